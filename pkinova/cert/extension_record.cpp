// The caller's extension record and the DER of the [3] Extensions field:
// each direction runs the per-extension steps in one fixed order, which is
// also the order of the extensions in an encoded certificate.
#include <cstring>

#include "cert/extension_codecs.h"
#include "core/error_stack.h"

namespace {

// ---- record to DER --------------------------------------------------------------

// A step that appends its extension to the list. `name` is the text of the
// entry pushed when it fails; null for the policies step, which pushes its
// own entries.
struct EncodeStep {
    CertExtension flag;
    const char* name;
    u32 (*run)(X509_EXTN_LIST* list, const CERT_EXTN_INFO* info);
};

// The authority key identifier is written only when it carries a key
// identifier: the issuer-and-serial form alone, all the record could hold
// before key identifiers were computed, is never written.
constexpr EncodeStep kEncodeSteps[] = {
    {kExtAuthorityKeyIdentifier, "u2l_XEXT_AuthorityKeyIdentifier",
     [](X509_EXTN_LIST* l, const CERT_EXTN_INFO* i) {
         if (!i->authorityKeyIdentifier.keyIdentifierPresent) return 0u;
         return u2l_XEXT_AuthorityKeyIdentifier(l, &i->authorityKeyIdentifier);
     }},
    {kExtSubjectKeyIdentifier, "u2l_XEXT_SubjectKeyIdentifier",
     [](X509_EXTN_LIST* l, const CERT_EXTN_INFO* i) {
         return u2l_XEXT_SubjectKeyIdentifier(l, &i->subjectKeyIdentifier);
     }},
    {kExtPrivateKeyUsagePeriod, "u2l_XEXT_PrivateKeyUsagePeriod",
     [](X509_EXTN_LIST* l, const CERT_EXTN_INFO* i) {
         return u2l_XEXT_PrivateKeyUsagePeriod(l, &i->privateKeyUsagePeriod);
     }},
    {kExtCertificatePolicies, nullptr,
     [](X509_EXTN_LIST* l, const CERT_EXTN_INFO* i) {
         return u2l_certificate_policies_step(l, &i->certificatePolicies);
     }},
    {kExtKeyUsage, "u2l_XEXT_KeyUsage",
     [](X509_EXTN_LIST* l, const CERT_EXTN_INFO* i) { return u2l_XEXT_KeyUsage(l, &i->keyUsage); }},
    {kExtBasicConstraints, "u2l_XEXT_BasicConstraints",
     [](X509_EXTN_LIST* l, const CERT_EXTN_INFO* i) {
         return u2l_XEXT_BasicConstraints(l, &i->basicConstraints);
     }},
    {kExtExtKeyUsage, "u2l_XEXT_ExtKeyUsage",
     [](X509_EXTN_LIST* l, const CERT_EXTN_INFO* i) {
         return u2l_XEXT_ExtKeyUsage(l, &i->extKeyUsage);
     }},
    {kExtNetscapeCertType, "u2l_NE_EXT_CertType",
     [](X509_EXTN_LIST* l, const CERT_EXTN_INFO* i) {
         return u2l_NE_EXT_CertType(l, &i->netscapeCertType);
     }},
    {kExtSetCertType, "u2l_SET_EXT_CertType",
     [](X509_EXTN_LIST* l, const CERT_EXTN_INFO* i) {
         return u2l_SET_EXT_CertType(l, &i->setCertType);
     }},
    {kExtSetHashedRootKey, "u2l_SET_EXT_hashedRootKey",
     [](X509_EXTN_LIST* l, const CERT_EXTN_INFO* i) {
         return u2l_SET_EXT_hashedRootKey(l, &i->setHashedRootKey);
     }},
    {kExtPrivateExtensions, "u2l_privateExt",
     [](X509_EXTN_LIST* l, const CERT_EXTN_INFO* i) {
         return u2l_privateExt(l, &i->privateExtensions);
     }},
};

// ---- DER to record ------------------------------------------------------------------

struct DecodeStep {
    CertExtension flag;
    const char* name;
    u32 (*run)(X509_EXTN_LIST* list, CERT_EXTN_INFO* info, u32* present);
};

constexpr DecodeStep kDecodeSteps[] = {
    {kExtAuthorityKeyIdentifier, "l2u_XEXT_AuthorityKeyIdentifier",
     [](X509_EXTN_LIST* l, CERT_EXTN_INFO* i, u32* p) {
         return l2u_XEXT_AuthorityKeyIdentifier(l, &i->authorityKeyIdentifier, p);
     }},
    {kExtSubjectKeyIdentifier, "l2u_XEXT_SubjectKeyIdentifier",
     [](X509_EXTN_LIST* l, CERT_EXTN_INFO* i, u32* p) {
         return l2u_XEXT_SubjectKeyIdentifier(l, &i->subjectKeyIdentifier, p);
     }},
    {kExtPrivateKeyUsagePeriod, "l2u_XEXT_PrivateKeyUsagePeriod",
     [](X509_EXTN_LIST* l, CERT_EXTN_INFO* i, u32* p) {
         return l2u_XEXT_PrivateKeyUsagePeriod(l, &i->privateKeyUsagePeriod, p);
     }},
    {kExtCertificatePolicies, "l2u_XEXT_CertificatePolicies",
     [](X509_EXTN_LIST* l, CERT_EXTN_INFO* i, u32* p) {
         return l2u_XEXT_CertificatePolicies(l, &i->certificatePolicies, p);
     }},
    {kExtBasicConstraints, "l2u_XEXT_BasicConstraints",
     [](X509_EXTN_LIST* l, CERT_EXTN_INFO* i, u32* p) {
         return l2u_XEXT_BasicConstraints(l, &i->basicConstraints, p);
     }},
    {kExtKeyUsage, "l2u_XEXT_KeyUsage",
     [](X509_EXTN_LIST* l, CERT_EXTN_INFO* i, u32* p) {
         return l2u_XEXT_KeyUsage(l, &i->keyUsage, p);
     }},
    {kExtExtKeyUsage, "l2u_XEXT_ExtKeyUsage",
     [](X509_EXTN_LIST* l, CERT_EXTN_INFO* i, u32* p) {
         return l2u_XEXT_ExtKeyUsage(l, &i->extKeyUsage, p);
     }},
    {kExtNetscapeCertType, "l2u_NE_EXT_CertType",
     [](X509_EXTN_LIST* l, CERT_EXTN_INFO* i, u32* p) {
         return l2u_NE_EXT_CertType(l, &i->netscapeCertType, p);
     }},
    {kExtSetCertType, "l2u_SET_EXT_CertType",
     [](X509_EXTN_LIST* l, CERT_EXTN_INFO* i, u32* p) {
         return l2u_SET_EXT_CertType(l, &i->setCertType, p);
     }},
    {kExtSetHashedRootKey, "l2u_SET_EXT_hashedRootKey",
     [](X509_EXTN_LIST* l, CERT_EXTN_INFO* i, u32* p) {
         return l2u_SET_EXT_hashedRootKey(l, &i->setHashedRootKey, p);
     }},
    {kExtPrivateExtensions, "l2u_privateExt",
     [](X509_EXTN_LIST* l, CERT_EXTN_INFO* i, u32* p) {
         return l2u_privateExt(l, &i->privateExtensions, p);
     }},
};

}  // namespace

// The first failing step ends the conversion: what was converted so far is
// dropped and nothing is returned. Running the later steps could not change
// that outcome, and each of them would clear the error stack first, taking
// the failing step's entries away from the caller.
u32 u2l_CERT_EXTN_INFO(const CERT_EXTN_INFO* info, DATA_BUFFER* out) {
    Clear_Err();
    X509_EXTN_LIST list;
    if (Cert_Encode_X509_Extensions_Begin(&list) != 0) {
        Push_Err(313, 1, "Cert_Encode_X509_Extensions_Begin");
        return fail(313, 11, "u2l_CERT_EXTN_INFO");
    }
    for (const EncodeStep& step : kEncodeSteps) {
        if (info->present[step.flag] == 0 || step.run(&list, info) == 0) continue;
        if (step.name) Push_Err(313, 2, step.name);
        Cert_Free_X509_Extensions(&list);
        return fail(313, 11, "u2l_CERT_EXTN_INFO");
    }
    if (Cert_Encode_X509_Extensions_End(&list, out) != 0) {
        Push_Err(313, 18, "Cert_Encode_X509_Extensions_End");
        return fail(313, 11, "u2l_CERT_EXTN_INFO");
    }
    return 0;
}

// Only the first occurrence of an extension is read; extensions with a
// registry number that no step reads are dropped, and those the registry
// does not know go to the private extensions.
u32 l2u_extensions(u32 length, const u8* encoding, CERT_EXTN_INFO* info) {
    Clear_Err();
    std::memset(info, 0, sizeof *info);
    X509_EXTN_LIST list;
    if (Cert_Decode_X509_Extensions_Begin(length, encoding, &list) != 0)
        return fail(523, 1, "Cert_Decode_X509_Extensions_Begin");
    for (const DecodeStep& step : kDecodeSteps) {
        if (step.run(&list, info, &info->present[step.flag]) == 0) continue;
        Push_Err(523, 2, step.name);
        Cert_Free_X509_Extensions(&list);
        return 1;
    }
    if (Cert_Decode_X509_Extensions_End(&list) != 0)
        return fail(523, 19, "Cert_Decode_X509_Extensions_End");
    return 0;
}
