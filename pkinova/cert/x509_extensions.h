// X.509 version 3 extensions: the internal extension list shared with the
// revocation lists, the caller-side record CERT_EXTN_INFO with its
// sub-records, and the conversions between record, list and the DER of the
// [3] Extensions field.
#pragma once

#include <cstddef>

#include "core/der_primitives.h"
#include "core/types.h"
#include "core/x500_name.h"
#include "core/x509_fields.h"
#include "pkinova.h"

// One extension: object identifier (registry number 0 when the registry does
// not know it), critical flag and the DER of the extension's value.
struct X509_EXTN {
    X509_EXTN* next;
    ASN1_OBJECT_ID extnID;
    u8 critical;
    DATA_BUFFER extnValue;
};

// List head, owned by the caller.
struct X509_EXTN_LIST {
    X509_EXTN* first;
    X509_EXTN* last;     // the node an encoder fills
    X509_EXTN* scratch;  // the node most recently allocated
    X509_EXTN* found;    // result of the last Cert_Find_X509_Extension
    u32 started;
};

// ---- Caller-side record --------------------------------------------------

inline constexpr u32 kGeneralNameCount = 8;
inline constexpr u32 kKeyIdentifierSize = 32;
inline constexpr u32 kPolicyCount = 16;
inline constexpr u32 kPolicyOidSize = 32;
inline constexpr u32 kQualifierSize = 256;
inline constexpr u32 kExtKeyPurposeCount = 8;
inline constexpr u32 kHashedRootKeyDigestSize = 64;

struct USER_GENERAL_NAME {
    u32 directoryNamePresent;
    USER_X500_NAME directoryName;
};

// Only the directoryName choice is represented.
struct USER_GENERAL_NAMES {
    USER_GENERAL_NAME names[kGeneralNameCount];
    u32 count;
};

struct USER_XEXT_AuthorityKeyIdentifier {
    u32 keyIdentifierPresent;
    u32 issuerAndSerialPresent;
    u8 keyIdentifier[kKeyIdentifierSize];
    u32 keyIdentifierLength;
    USER_GENERAL_NAMES authorityCertIssuer;
    USER_SERIAL_NUMBER authorityCertSerialNumber;
    u8 critical;
};

struct USER_XEXT_SubjectKeyIdentifier {
    u8 keyIdentifier[kKeyIdentifierSize];
    u32 length;
    u8 critical;
};

struct USER_XEXT_PrivateKeyUsagePeriod {
    u32 notBeforePresent;
    u32 notAfterPresent;
    char notBefore[kCallerTimeTextSize];
    char notAfter[kCallerTimeTextSize];
    u8 critical;
};

struct USER_XEXT_CertificatePolicies {
    u8 policyOid[kPolicyCount][kPolicyOidSize];  // OID content octets, one row per policy
    u32 policyOidLength[kPolicyCount];
    char qualifier[kPolicyCount][kQualifierSize];  // CPS text per policy
    u32 count;
    u8 critical;
};

struct USER_XEXT_BasicConstraints {
    u8 cA;
    u32 pathLenConstraint;
    u8 pathLenPresent;
    u8 critical;
};

// keyUsage, netscapeCertType and setCertType: caller bit i is the i-th named bit.
struct USER_XEXT_BitFlags {
    u32 bits;
    u32 critical;
};

// Flags in the order serverAuth, clientAuth, codeSigning, emailProtection,
// ipsecEndSystem, ipsecTunnel, ipsecUser, timeStamping.
struct USER_XEXT_ExtKeyUsage {
    u32 purposes[kExtKeyPurposeCount];
    u8 critical;
};

struct USER_XEXT_SetHashedRootKey {
    u8 digest[kHashedRootKeyDigestSize];
    u32 digestLength;
    u8 critical;
};

// Presence flags, in the order of the sub-records that follow them.
enum CertExtension : u32 {
    kExtAuthorityKeyIdentifier,
    kExtSubjectKeyIdentifier,
    kExtPrivateKeyUsagePeriod,
    kExtCertificatePolicies,
    kExtBasicConstraints,
    kExtKeyUsage,
    kExtExtKeyUsage,
    kExtNetscapeCertType,
    kExtSetCertType,
    kExtSetHashedRootKey,
    kExtPrivateExtensions,
    kCertExtensionCount
};

struct CERT_EXTN_INFO {
    u32 present[kCertExtensionCount];
    USER_XEXT_AuthorityKeyIdentifier authorityKeyIdentifier;
    USER_XEXT_SubjectKeyIdentifier subjectKeyIdentifier;
    USER_XEXT_PrivateKeyUsagePeriod privateKeyUsagePeriod;
    USER_XEXT_CertificatePolicies certificatePolicies;
    USER_XEXT_BasicConstraints basicConstraints;
    USER_XEXT_BitFlags keyUsage;
    USER_XEXT_ExtKeyUsage extKeyUsage;
    USER_XEXT_BitFlags netscapeCertType;
    USER_XEXT_BitFlags setCertType;
    USER_XEXT_SetHashedRootKey setHashedRootKey;
    USER_PRIVATE_EXTENSIONS privateExtensions;
};

// The layout callers bind when the record crosses the interface.
static_assert(sizeof(USER_PRIVATE_EXTENSIONS) == 8524);
static_assert(offsetof(USER_PRIVATE_EXTENSIONS, oidLength) == 256);
static_assert(offsetof(USER_PRIVATE_EXTENSIONS, critical) == 288);
static_assert(offsetof(USER_PRIVATE_EXTENSIONS, value) == 296);
static_assert(offsetof(USER_PRIVATE_EXTENSIONS, valueLength) == 8488);
static_assert(offsetof(USER_PRIVATE_EXTENSIONS, count) == 8520);

// ---- List frame ------------------------------------------------------------

u32 new_X509_EXTN(X509_EXTN** out);
u32 free_X509_EXTN(X509_EXTN* first);
u32 Cert_Encode_X509_Extensions_Begin(X509_EXTN_LIST* list);
u32 Create_One_New_X509_EXTN(X509_EXTN_LIST* list);
u32 Cert_Encode_X509_Extensions_End(X509_EXTN_LIST* list, DATA_BUFFER* out);
u32 Cert_Decode_X509_Extensions_Begin(u32 length, const u8* encoding, X509_EXTN_LIST* list);
u32 Cert_Find_X509_Extension(X509_EXTN_LIST* list, i32 extensionNumber);
u32 Cert_Decode_X509_Extensions_End(X509_EXTN_LIST* list);
u32 Cert_Free_X509_Extensions(X509_EXTN_LIST* list);
u32 Der_Encode_X509_Extn(const X509_EXTN* first, DATA_BUFFER* out);
u32 Der_Decode_X509_Extn(u32 length, const u8* encoding, X509_EXTN** out);

// ---- Record conversions ------------------------------------------------------

u32 u2l_CERT_EXTN_INFO(const CERT_EXTN_INFO* info, DATA_BUFFER* out);
u32 l2u_extensions(u32 length, const u8* encoding, CERT_EXTN_INFO* info);

// Also read by the revocation lists.
u32 l2u_XEXT_AuthorityKeyIdentifier(X509_EXTN_LIST* list, USER_XEXT_AuthorityKeyIdentifier* user,
                                    u32* present);
u32 DER_Decode_GeneralNames(u32 length, const u8* encoding, USER_GENERAL_NAMES* out);

// The DER of an AuthorityKeyIdentifier, for certificates and revocation
// lists; failures are entries of func_no.
u32 Der_Encode_AuthorityKeyIdentifier(u32 func_no, const USER_XEXT_AuthorityKeyIdentifier& aki,
                                      DATA_BUFFER* out);
