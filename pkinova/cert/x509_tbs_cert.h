// The certificate body in its caller-side form (one flat record) and its
// internal form, the conversions between them and DER, and the signed
// certificate built on them.
#pragma once

#include "cert/x509_extensions.h"
#include "core/oid_registry.h"
#include "core/types.h"
#include "core/x500_name.h"
#include "core/x509_fields.h"

inline constexpr u32 kPublicKeySize = 1024;
inline constexpr u32 kUniqueIdSize = 128;
inline constexpr u32 kKeyReferenceSize = 128;

// The body DER and the signature of a certificate being signed pass through
// one work buffer of this size; a signed certificate never exceeds it either,
// so it is the room the encoders' outputs need.
inline constexpr u32 kCertWorkBufferSize = 8192;
// The largest signature a decoded certificate may carry (a 4096-bit key).
inline constexpr u32 kCertSignatureSize = 512;

// Caller-side SubjectPublicKeyInfo: the octets inside the BIT STRING (for RSA
// the DER of the public key) and the key's algorithm.
struct USER_X509_PUBLIC_KEY {
    u8 publicKey[kPublicKeySize];
    u16 publicKeyLength;
    USER_X509_ALG_ID algorithm;
};

// Names the signing key: the key pair store's key name and the second text
// handed to the signature function with it.
struct USER_KEY_REFERENCE {
    u16 reserved;
    char keyReference[kKeyReferenceSize];
    char secondText[kKeyReferenceSize];
};

struct USER_UNIQUE_ID {
    u8 octets[kUniqueIdSize];
    u16 length;
};

struct USER_X509_TBS_CERT {
    u8 version;  // 0, 1 or 2 for X.509 versions 1, 2 and 3
    USER_SERIAL_NUMBER serialNumber;
    USER_X509_ALG_ID signature;
    USER_X500_NAME issuer;
    char notBefore[kCallerTimeTextSize];  // YYYYMMDDHHMMSS, UTC
    char notAfter[kCallerTimeTextSize];
    USER_X500_NAME subject;
    USER_X509_PUBLIC_KEY subjectPublicKeyInfo;
    USER_UNIQUE_ID issuerUniqueID;
    USER_UNIQUE_ID subjectUniqueID;
    CERT_EXTN_INFO extensions;
    u8 versionPresent;
    u8 issuerUniqueIDPresent;
    u8 subjectUniqueIDPresent;
    u8 extensionsPresent;
};

struct X509_TBS_CERT {
    u8 version;
    DATA_BUFFER serialNumber;
    X509_ALG_ID signature;
    X500_NAME* issuer;
    X509_VALIDITY validity;
    X500_NAME* subject;
    X509_PUBLIC_KEY subjectPublicKeyInfo;
    BIT_DATA_BUFFER issuerUniqueID;
    BIT_DATA_BUFFER subjectUniqueID;
    DATA_BUFFER extensions;  // complete DER of the [3] field
    u8 versionPresent;
    u8 issuerUniqueIDPresent;
    u8 subjectUniqueIDPresent;
    u8 extensionsPresent;
};

u32 ini_X509_TBS_CERT(X509_TBS_CERT* body);
u32 free_X509_TBS_CERT(X509_TBS_CERT* body);
u32 ini_USER_X509_TBS_CERT(USER_X509_TBS_CERT* body);

u32 u2l_USER_X509_TBS_CERT(const USER_X509_TBS_CERT* user, X509_TBS_CERT* body);
u32 l2u_USER_X509_TBS_CERT(const X509_TBS_CERT* body, USER_X509_TBS_CERT* user);
// out needs kCertWorkBufferSize octets; a longer body is refused.
u32 c2d_USER_X509_TBS_CERT(const USER_X509_TBS_CERT* user, u8* out, u32* outLength);
u32 d2c_USER_X509_TBS_CERT(const u8* der, u32 derLength, USER_X509_TBS_CERT* user);
// out needs kCertWorkBufferSize octets; signature (d2c) needs kCertSignatureSize.
u32 c2d_USER_X509_CERT(const USER_X509_TBS_CERT* user, const USER_X509_ALG_ID* signatureAlgorithm,
                       const USER_KEY_REFERENCE* key, u8* out, u32* outLength);
u32 d2c_USER_X509_CERT(const u8* der, u32 derLength, USER_X509_TBS_CERT* user,
                       USER_X509_ALG_ID* signatureAlgorithm, u8* signature, u32* signatureLength);

u32 Der_Encode_X509_Tbs_Cert(const X509_TBS_CERT* body, DATA_BUFFER* out);
u32 Der_Decode_X509_Tbs_Cert(u32 length, const u8* encoding, X509_TBS_CERT* body);
// Sets the four presence flags of the body from the first octets of the
// split body's elements, wherever they stand.
u32 Scan_X509_Tbs_Cert(const ASN1_SEQUENCE* elements, X509_TBS_CERT* body);

u32 u2l_X509_VALIDITY(const char* notBefore, const char* notAfter, X509_VALIDITY* out);
u32 l2u_X509_VALIDITY(const X509_VALIDITY* validity, char* notBefore, char* notAfter);
u32 u2l_subjectPublicKeyInfo(const USER_X509_PUBLIC_KEY* user, X509_PUBLIC_KEY* key);
u32 l2u_subjectPublickeyInfo(const X509_PUBLIC_KEY* key, USER_X509_PUBLIC_KEY* user);
u32 u2l_certUniqueID(const USER_UNIQUE_ID* user, BIT_DATA_BUFFER* id);
u32 l2u_certUniqueID(const BIT_DATA_BUFFER* id, USER_UNIQUE_ID* user);
