// The per-extension steps behind the record conversions: for each supported
// extension an encoder that writes the value into a node's extnValue, a
// decoder that reads it back into an intermediate record, and the two
// converters between the caller's sub-record and the list.
//
// u2l steps append a node to the list and fill it. l2u steps look their
// extension up by extension number; an absent extension sets *present = 0
// and succeeds, a present one sets *present = 1 and fills the sub-record.
// Every fixed field of the caller's record is a bound in both directions: a
// caller value that does not fit its field, and a decoded value that would
// not fit, are refused with an error entry of their own.
#pragma once

#include "cert/x509_extensions.h"
#include "core/types.h"

// Registry numbers of the extensions and identifiers written here.
inline constexpr u32 kOidAuthorityKeyIdentifier = 73;
inline constexpr u32 kOidSubjectKeyIdentifier = 74;
inline constexpr u32 kOidKeyUsage = 75;
inline constexpr u32 kOidPrivateKeyUsagePeriod = 76;
inline constexpr u32 kOidCertificatePolicies = 77;
inline constexpr u32 kOidBasicConstraints = 82;
inline constexpr u32 kOidExtKeyUsage = 86;
inline constexpr u32 kOidCpsQualifier = 94;
inline constexpr u32 kOidFirstKeyPurpose =
    98;  // serverAuth; the eight purposes follow in flag order
inline constexpr u32 kOidNetscapeCertType = 106;
inline constexpr u32 kOidSetHashedRootKey = 115;
inline constexpr u32 kOidSetCertType = 116;

// Extension numbers of Cert_Find_X509_Extension.
inline constexpr i32 kExtnNoAuthorityKeyIdentifier = 1;
inline constexpr i32 kExtnNoSubjectKeyIdentifier = 2;
inline constexpr i32 kExtnNoKeyUsage = 3;
inline constexpr i32 kExtnNoPrivateKeyUsagePeriod = 4;
inline constexpr i32 kExtnNoCertificatePolicies = 5;
inline constexpr i32 kExtnNoBasicConstraints = 10;
inline constexpr i32 kExtnNoExtKeyUsage = 14;
inline constexpr i32 kExtnNoNetscapeCertType = 40;
inline constexpr i32 kExtnNoSetHashedRootKey = 60;
inline constexpr i32 kExtnNoSetCertType = 61;

// ---- Intermediate records ------------------------------------------------------

struct XEXT_AuthorityKeyIdentifier {
    u8 keyIdentifierPresent;
    u8 issuerAndSerialPresent;
    DATA_BUFFER keyIdentifier;
    DATA_BUFFER authorityCertIssuer;  // the GeneralNames DER, re-tagged as a SEQUENCE
    DATA_BUFFER authorityCertSerialNumber;
    u8 critical;
};

struct XEXT_SubjectKeyIdentifier {
    DATA_BUFFER keyIdentifier;
    u8 critical;
};

// Time texts of a GeneralizedTime: at most 31 characters and the NUL.
inline constexpr u32 kPeriodTimeSize = 32;

struct XEXT_PrivateKeyUsagePeriod {
    u8 notBeforePresent;
    u8 notAfterPresent;
    u8 notBeforeSet;
    char notBefore[kPeriodTimeSize];
    u8 notAfterSet;
    char notAfter[kPeriodTimeSize];
    u8 critical;
};

struct POLICY_QUALIFIER {
    u32 id;  // registry number; not looked up when decoding
    DATA_BUFFER oid;
    DATA_BUFFER text;
    u32 textPresent;
    u32 userNotice;  // 1: a UserNotice, whose explicitText (as UTF-8, maybe empty) is in text
    POLICY_QUALIFIER* next;
};

struct POLICY_INFO {
    u32 reserved;
    DATA_BUFFER policyOid;
    POLICY_QUALIFIER* first;
    u32 hasQualifiers;
    POLICY_INFO* next;
};

// ---- Structure operations ----------------------------------------------------------

u32 ini_XEXT_AuthorityKeyIdentifier(XEXT_AuthorityKeyIdentifier* record);
u32 free_XEXT_AuthorityKeyIdentifier(XEXT_AuthorityKeyIdentifier* record);
u32 ini_XEXT_SubjectKeyIdentifier(XEXT_SubjectKeyIdentifier* record);
u32 free_XEXT_SubjectKeyIdentifier(XEXT_SubjectKeyIdentifier* record);
u32 new_POLICY_INFO(POLICY_INFO** out);
u32 free_POLICY_INFO(POLICY_INFO* first);
u32 new_POLICY_QUALIFIER(POLICY_QUALIFIER** out);
u32 free_POLICY_QUALIFIER(POLICY_QUALIFIER* first);
// The explicitText of a UserNotice qualifier as UTF-8; empty when it has none.
u32 Decode_UserNotice(const DATA_BUFFER& element, DATA_BUFFER* explicitText);

// ---- authorityKeyIdentifier (read only) -------------------------------------------

u32 Encode_XEXT_AuthorityKeyIdentifier(X509_EXTN* node,
                                       const USER_XEXT_AuthorityKeyIdentifier* user);
u32 u2l_XEXT_AuthorityKeyIdentifier(X509_EXTN_LIST* list,
                                    const USER_XEXT_AuthorityKeyIdentifier* user);
u32 Decode_XEXT_AuthorityKeyIdentifier(const X509_EXTN* node, XEXT_AuthorityKeyIdentifier* out);

// ---- subjectKeyIdentifier -------------------------------------------------------------

u32 Encode_XEXT_SubjectKeyIdentifier(X509_EXTN* node, const XEXT_SubjectKeyIdentifier* record);
u32 Decode_XEXT_SubjectKeyIdentifier(const X509_EXTN* node, XEXT_SubjectKeyIdentifier* out);
u32 u2l_XEXT_SubjectKeyIdentifier(X509_EXTN_LIST* list, const USER_XEXT_SubjectKeyIdentifier* user);
u32 l2u_XEXT_SubjectKeyIdentifier(X509_EXTN_LIST* list, USER_XEXT_SubjectKeyIdentifier* user,
                                  u32* present);

// ---- privateKeyUsagePeriod ---------------------------------------------------------------

u32 Encode_XEXT_PrivateKeyUsagePeriod(X509_EXTN* node, const XEXT_PrivateKeyUsagePeriod* record);
u32 Decode_XEXT_PrivateKeyUsagePeriod(const X509_EXTN* node, XEXT_PrivateKeyUsagePeriod* out);
u32 u2l_XEXT_PrivateKeyUsagePeriod(X509_EXTN_LIST* list,
                                   const USER_XEXT_PrivateKeyUsagePeriod* user);
u32 l2u_XEXT_PrivateKeyUsagePeriod(X509_EXTN_LIST* list, USER_XEXT_PrivateKeyUsagePeriod* user,
                                   u32* present);

// ---- certificatePolicies ------------------------------------------------------------------

u32 Encode_PolicyQualifiers(const POLICY_QUALIFIER* first, DATA_BUFFER* out);
u32 Decode_PolicyQualifiers(u32 length, const u8* encoding, POLICY_QUALIFIER** out);
u32 Encode_XEXT_CertificatePolicies(X509_EXTN* node, const POLICY_INFO* first, u8 critical);
u32 Decode_XEXT_CertificatePolicies(const X509_EXTN* node, POLICY_INFO** out);
// The step of u2l_CERT_EXTN_INFO: builds the policy chain from the caller's
// rows, appends a node and encodes it. Its entries carry func_no 313.
u32 u2l_certificate_policies_step(X509_EXTN_LIST* list, const USER_XEXT_CertificatePolicies* user);
u32 l2u_XEXT_CertificatePolicies(X509_EXTN_LIST* list, USER_XEXT_CertificatePolicies* user,
                                 u32* present);

// ---- basicConstraints ----------------------------------------------------------------------

u32 Encode_XEXT_BasicConstraints(X509_EXTN* node, const USER_XEXT_BasicConstraints* user);
u32 Decode_XEXT_BasicConstraints(const X509_EXTN* node, USER_XEXT_BasicConstraints* out);
u32 u2l_XEXT_BasicConstraints(X509_EXTN_LIST* list, const USER_XEXT_BasicConstraints* user);
u32 l2u_XEXT_BasicConstraints(X509_EXTN_LIST* list, USER_XEXT_BasicConstraints* user, u32* present);

// ---- keyUsage, netscapeCertType, setCertType: named-bit BIT STRINGs --------------------------

// The content octets of a named-bit value: octets[0] holds bits 0 to 7, octets[1] bits 8 to 15.
struct NamedBits {
    u8 octets[2];
};

u32 Encode_XEXT_KeyUsage(X509_EXTN* node, NamedBits bits, u8 critical);
u32 Decode_XEXT_KeyUsage(const X509_EXTN* node, u32* bits);
u32 u2l_XEXT_KeyUsage(X509_EXTN_LIST* list, const USER_XEXT_BitFlags* user);
u32 l2u_XEXT_KeyUsage(X509_EXTN_LIST* list, USER_XEXT_BitFlags* user, u32* present);

u32 Encode_NE_EXT_CertType(X509_EXTN* node, u8 octet, u8 critical);
u32 Decode_NE_EXT_CertType(const X509_EXTN* node, u32* bits);
u32 u2l_NE_EXT_CertType(X509_EXTN_LIST* list, const USER_XEXT_BitFlags* user);
u32 l2u_NE_EXT_CertType(X509_EXTN_LIST* list, USER_XEXT_BitFlags* user, u32* present);

u32 Encode_SET_EXT_CertType(X509_EXTN* node, NamedBits bits, u8 critical);
u32 Decode_SET_EXT_CertType(const X509_EXTN* node, u32* bits);
u32 u2l_SET_EXT_CertType(X509_EXTN_LIST* list, const USER_XEXT_BitFlags* user);
u32 l2u_SET_EXT_CertType(X509_EXTN_LIST* list, USER_XEXT_BitFlags* user, u32* present);

// ---- extKeyUsage ------------------------------------------------------------------------------

u32 Encode_XEXT_ExtKeyUsage(X509_EXTN* node, const USER_XEXT_ExtKeyUsage* user);
u32 Decode_XEXT_ExtKeyUsage(const X509_EXTN* node, u32 purposes[kExtKeyPurposeCount]);
u32 u2l_XEXT_ExtKeyUsage(X509_EXTN_LIST* list, const USER_XEXT_ExtKeyUsage* user);
u32 l2u_XEXT_ExtKeyUsage(X509_EXTN_LIST* list, USER_XEXT_ExtKeyUsage* user, u32* present);

// ---- SET hashedRootKey
// ----------------------------------------------------------------------------

// Length of the fixed DigestedData prefix in front of the digest.
inline constexpr u32 kHashedRootKeyPrefixSize = 29;

u32 Encode_SET_EXT_hashedRootKey(X509_EXTN* node, const USER_XEXT_SetHashedRootKey* user);
u32 Decode_SET_EXT_hashedRootKey(const X509_EXTN* node, DATA_BUFFER* out);
u32 u2l_SET_EXT_hashedRootKey(X509_EXTN_LIST* list, const USER_XEXT_SetHashedRootKey* user);
u32 l2u_SET_EXT_hashedRootKey(X509_EXTN_LIST* list, USER_XEXT_SetHashedRootKey* user, u32* present);

// ---- private extensions
// ----------------------------------------------------------------------------

u32 u2l_privateExt(X509_EXTN_LIST* list, const USER_PRIVATE_EXTENSIONS* user);
u32 l2u_privateExt(const X509_EXTN_LIST* list, USER_PRIVATE_EXTENSIONS* user, u32* present);
