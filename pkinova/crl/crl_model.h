// Certificate revocation lists (X.509 version 2): the caller-side body and
// entry list, the internal body and entry, the entry and list extensions the
// library supports, the DER codecs of all of them, and the signed list.
#pragma once

#include "cert/x509_extensions.h"
#include "cert/x509_tbs_cert.h"
#include "core/oid_registry.h"
#include "core/types.h"
#include "core/x500_name.h"
#include "core/x509_fields.h"

// Reason mask of CRLReason: one bit per ReasonFlags bit the list can carry.
inline constexpr u32 kReasonUnspecified = 0x01;
inline constexpr u32 kReasonKeyCompromise = 0x02;
inline constexpr u32 kReasonCaCompromise = 0x04;
inline constexpr u32 kReasonAffiliationChanged = 0x08;
inline constexpr u32 kReasonSuperseded = 0x10;
inline constexpr u32 kReasonCessationOfOperation = 0x20;
inline constexpr u32 kReasonCertificateHold = 0x40;
inline constexpr u32 kReasonAaCompromise = 0x80;

// Registry numbers of the extensions written and read here.
inline constexpr u32 kOidAuthorityKeyIdentifier = 73;
inline constexpr u32 kOidCrlNumber = 87;
inline constexpr u32 kOidCrlReason = 91;
inline constexpr u32 kOidInvalidityDate = 93;

// Extension numbers of Cert_Find_X509_Extension.
inline constexpr i32 kFindAuthorityKeyIdentifier = 1;
inline constexpr i32 kFindCrlNumber = 15;
inline constexpr i32 kFindCrlReason = 19;
inline constexpr i32 kFindInvalidityDate = 21;

// Bounds of the caller-side fields.
inline constexpr u32 kCrlNumberSize = 128;
inline constexpr u32 kInvalidityTextMax = 30;  // caller text; a Z is appended when written
inline constexpr u32 kCallerTimeTextMax = kCallerTimeTextSize - 1;
inline constexpr u32 kSignatureSize = 512;

// One revoked certificate, caller side; a node of a singly linked list.
struct USER_revokedCert_INFO {
    u8 serial[kSerialSize];
    u16 serialLength;
    char revocationDate[kCallerTimeTextSize];
    u32 reason;  // reason mask
    u32 reasonCritical;
    char invalidityDate[kCallerTimeTextSize];
    u32 invalidityCritical;
    u8 reasonPresent;
    u8 invalidityPresent;
    u8 entryExtensionsPresent;
    USER_revokedCert_INFO* next;
    // Nodes allocated together as one block starting at this node and linked
    // in order (a decoded list); 0 for a node allocated alone.
    u32 blockNodes;
};

// The caller-side body of a revocation list.
struct USER_crlTbsCertList_INFO {
    u8 version;
    USER_X509_ALG_ID signature;
    USER_X500_NAME issuer;
    char thisUpdate[kCallerTimeTextSize];
    char nextUpdate[kCallerTimeTextSize];
    USER_revokedCert_INFO* revokedCertificates;
    u32 authorityKeyIdentifierPresent;
    u32 crlNumberPresent;
    USER_XEXT_AuthorityKeyIdentifier authorityKeyIdentifier;
    u8 crlNumber[kCrlNumberSize];
    u32 crlNumberLength;
    u32 crlNumberCritical;
    u8 versionPresent;
    u8 nextUpdatePresent;
    u8 revokedPresent;
    u8 extensionsPresent;
};

// The internal body: entries and list extensions are kept as finished DER.
struct CRL_TBS_CERT_LIST {
    u8 version;
    X509_ALG_ID signature;
    X500_NAME* issuer;
    X509_TIME thisUpdate;
    X509_TIME nextUpdate;
    DATA_BUFFER revokedCertificates;  // the SEQUENCE OF entries
    DATA_BUFFER crlExtensions;        // the [0] EXPLICIT Extensions
    u8 versionPresent;
    u8 nextUpdatePresent;
    u8 revokedPresent;
    u8 extensionsPresent;
};

struct CRL_REVOKED_CERT {
    DATA_BUFFER userCertificate;  // serial number bytes
    X509_TIME revocationDate;
    DATA_BUFFER crlEntryExtensions;  // the entry's SEQUENCE OF Extension
    u32 hasExtensions;
};

// ---- Structure operations ------------------------------------------------

u32 ini_USER_crlTbsCertList_INFO(USER_crlTbsCertList_INFO* body);
u32 new_USER_revokedCert_INFO(USER_revokedCert_INFO** out);
u32 new_USER_revokedCert_INFO_block(u32 count, USER_revokedCert_INFO** out);
u32 free_USER_revokedCert_INFO(USER_revokedCert_INFO* first);
u32 ini_CRL_TBS_CERT_LIST(CRL_TBS_CERT_LIST* body);
u32 free_CRL_TBS_CERT_LIST(CRL_TBS_CERT_LIST* body);
u32 ini_CRL_REVOKED_CERT(CRL_REVOKED_CERT* entry);
u32 free_CRL_REVOKED_CERT(CRL_REVOKED_CERT* entry);

// ---- Version ---------------------------------------------------------------

u32 u2l_crl_version(u8 user, u8* internal);
u32 l2u_crl_version(u8 internal, u8* user);
u32 Der_Encode_CRL_Version(u8 version, DATA_BUFFER* out);
u32 Der_Decode_CRL_Version(u32 length, const u8* encoding, u8* version);

// ---- Extension lists without a tag of their own -----------------------------

u32 Der_Encode_X509_Extensions(const X509_EXTN* first, DATA_BUFFER* out);
u32 Der_Encode_X509_Extensions_End(X509_EXTN_LIST* list, DATA_BUFFER* out);
u32 Der_Decode_X509_Extensions(u32 length, const u8* encoding, X509_EXTN** out);
u32 Der_Decode_X509_Extensions_Begin(u32 length, const u8* encoding, X509_EXTN_LIST* list);
u32 Der_Decode_X509_Extensions_End(X509_EXTN_LIST* list);

// ---- Entry and list extensions ------------------------------------------------

u32 Encode_XEXT_CRLReason(X509_EXTN* node, u32 reason, u8 critical);
u32 u2l_XEXT_CrlReason(X509_EXTN_LIST* list, const USER_revokedCert_INFO* entry);
u32 Decode_XEXT_CRLReason(const X509_EXTN* node, u32* reason);
u32 l2u_XEXT_CrlReason(X509_EXTN_LIST* list, USER_revokedCert_INFO* entry);
u32 Encode_XEXT_InvalidityDate(X509_EXTN* node, const char* text, u8 critical);
u32 u2l_XEXT_CrlInvalidDate(X509_EXTN_LIST* list, const USER_revokedCert_INFO* entry);
u32 Decode_XEXT_InvalidityDate(const X509_EXTN* node, char* text);
u32 l2u_XEXT_CrlInvalidityDate(X509_EXTN_LIST* list, USER_revokedCert_INFO* entry);
u32 Encode_XEXT_CRLNumber(X509_EXTN* node, u32 length, const u8* number, u8 critical);
u32 u2l_XEXT_CrlNumber(X509_EXTN_LIST* list, const USER_crlTbsCertList_INFO* body);
u32 Decode_XEXT_CRLNumber(const X509_EXTN* node, DATA_BUFFER* number);
u32 l2u_XEXT_CrlNumber(X509_EXTN_LIST* list, USER_crlTbsCertList_INFO* body);
u32 free_XEXT_CRLNumber(DATA_BUFFER* number);
u32 u2l_XEXT_CrlAuthorityKeyIdentifier(X509_EXTN_LIST* list,
                                       const USER_XEXT_AuthorityKeyIdentifier* aki);

u32 u2l_CRL_ENTRY_EXTENSIONS(const USER_revokedCert_INFO* entry, DATA_BUFFER* out);
u32 l2u_CRL_ENTRY_EXTENSIONS(const DATA_BUFFER* encoding, USER_revokedCert_INFO* entry);
u32 u2l_CRL_EXTENSIONS(const USER_crlTbsCertList_INFO* body, DATA_BUFFER* out);
u32 l2u_CRL_EXTENSIONS(const DATA_BUFFER* encoding, USER_crlTbsCertList_INFO* body);

// ---- Entries --------------------------------------------------------------------

u32 u2l_REVOKED_CERT(const USER_revokedCert_INFO* user, CRL_REVOKED_CERT* entry);
u32 l2u_REVOKED_CERT(const CRL_REVOKED_CERT* entry, USER_revokedCert_INFO* user);
u32 Der_Encode_CRL_REVOKED_CERT(const CRL_REVOKED_CERT* entry, DATA_BUFFER* out);
u32 Der_Decode_CRL_REVOKED_CERT(u32 length, const u8* encoding, CRL_REVOKED_CERT* entry);
u32 u2l_REVOKED_CERT_LIST(const USER_revokedCert_INFO* first, DATA_BUFFER* out);
u32 l2u_REVOKED_CERT_LIST(const DATA_BUFFER* encoding, USER_revokedCert_INFO** first);

// ---- Body and signed list ------------------------------------------------------------

u32 u2l_CRL_TBS_CERT_LIST(const USER_crlTbsCertList_INFO* user, CRL_TBS_CERT_LIST* body);
u32 l2u_CRL_TBS_CERT_LIST(const CRL_TBS_CERT_LIST* body, USER_crlTbsCertList_INFO* user);
u32 Der_Encode_CRL_TBS_CERT_LIST(const CRL_TBS_CERT_LIST* body, DATA_BUFFER* out);
u32 Scan_Options_CRL_TBS_CERT_LIST(const ASN1_SEQUENCE* first, CRL_TBS_CERT_LIST* body);
u32 Der_Decode_CRL_TBS_CERT_LIST(u32 length, const u8* encoding, CRL_TBS_CERT_LIST* body);
u32 c2d_USER_crlTbsCertList(const USER_crlTbsCertList_INFO* user, DATA_BUFFER* out);
u32 d2c_USER_crlTbsCertList(u32 length, const u8* encoding, USER_crlTbsCertList_INFO* user);

u32 Gen_Signed_Crl(const USER_crlTbsCertList_INFO* body, u32 algorithm,
                   const USER_KEY_REFERENCE* key, u8* output, u32* outputLength);
// signature needs kSignatureSize bytes.
u32 Decode_Signed_Crl(u32 length, const u8* encoding, USER_crlTbsCertList_INFO* body,
                      USER_X509_ALG_ID* algorithm, u8* signature, u32* signatureLength);
