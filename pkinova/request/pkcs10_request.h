// PKCS #10 certification requests: the caller-side request body (one flat
// record), the internal body, the conversions between them and DER, and the
// signed request built on them. Requests carry an RSA key, are signed with
// md5WithRSAEncryption and have an empty attribute set; decoding neither
// checks nor hands out the signature.
#pragma once

#include "cert/x509_tbs_cert.h"
#include "core/der_primitives.h"
#include "core/oid_registry.h"
#include "core/types.h"
#include "core/x500_name.h"
#include "core/x509_fields.h"
#include "request/signed_request.h"

// The request body is encoded into a work buffer of this size; a signed
// request longer than this is refused as well.
inline constexpr u32 kRequestWorkSize = 8192;

// Caller-side request body.
struct USER_PKCS10_CERT_REQ_INFO {
    u8 version;  // only 0
    USER_X500_NAME subject;
    USER_X509_PUBLIC_KEY subjectPublicKeyInfo;
    u32 attributes;  // not used: the attribute set is written empty and ignored when read
};

// Internal request body.
struct PKCS10_CERT_REQ_INFO {
    u8 version;
    X500_NAME* subject;  // null when empty
    X509_PUBLIC_KEY subjectPublicKeyInfo;
    DATA_BUFFER attributes;  // complete DER of the [0] attributes element
};

u32 Der_Encode_PKCS10_Version(u32 length, const u8* version, DATA_BUFFER* out);
u32 Der_Decode_PKCS10_Version(u32 length, const u8* encoding, DATA_BUFFER* out);
u32 Der_Encode_PKCS10_CERT_REQ_INFO(u8 version, const X500_NAME* subject, X509_PUBLIC_KEY key,
                                    DATA_BUFFER attributes, DATA_BUFFER* out);
u32 Der_Decode_PKCS10_CERT_REQ_INFO(u32 length, const u8* encoding, PKCS10_CERT_REQ_INFO* body);

u32 u2l_pkcs10_version(u8 version, PKCS10_CERT_REQ_INFO* body);
u32 l2u_pkcs10_version(u8 version, u8* userVersion);
u32 u2l_attributes(u32 attributes, DATA_BUFFER* out);
u32 l2u_attributes(const DATA_BUFFER* attributes, u32* userAttributes);

u32 u2l_USER_PKCS10_CERT_REQ_INFO(const USER_PKCS10_CERT_REQ_INFO* user,
                                  PKCS10_CERT_REQ_INFO* body);
u32 l2u_USER_PKCS10_CERT_REQ_INFO(const PKCS10_CERT_REQ_INFO* body,
                                  USER_PKCS10_CERT_REQ_INFO* user);

// out must hold kRequestWorkSize octets; a longer body is refused.
u32 c2d_USER_PKCS10_CERT_REQ_INFO(const USER_PKCS10_CERT_REQ_INFO* user, u8* out, u32* outLength);
u32 d2c_USER_PKCS10_CERT_REQ_INFO(const u8* der, u32 derLength, USER_PKCS10_CERT_REQ_INFO* user);

// out must hold kRequestWorkSize octets; a longer request is refused.
u32 c2d_USER_PKCS10_CERT_REQ(const USER_PKCS10_CERT_REQ_INFO* user,
                             const USER_X509_ALG_ID* signatureAlgorithm,
                             const USER_KEY_REFERENCE* key, u8* out, u32* outLength);
// signature must hold kRequestSignatureSize octets; a longer one is refused.
u32 d2c_USER_PKCS10_CERT_REQ(const u8* der, u32 derLength, USER_PKCS10_CERT_REQ_INFO* user,
                             USER_X509_ALG_ID* signatureAlgorithm, u8* signature,
                             u32* signatureLength);

u32 ini_PKCS10_CERT_REQ_INFO(PKCS10_CERT_REQ_INFO* body);
u32 free_PKCS10_CERT_REQ_INFO(PKCS10_CERT_REQ_INFO* body);
void ini_USER_PKCS10_CERT_REQ_INFO(USER_PKCS10_CERT_REQ_INFO* user);
