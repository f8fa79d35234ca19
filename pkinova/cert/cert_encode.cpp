// Crypt_Encode_Cert: a version 3 certificate from flat arguments. The
// arguments are checked against the widths of the caller-side body first,
// so that nothing is copied that would not fit; then the body and its
// extension record are filled and signed.
#include <cstring>

#include "cert/cert_record.h"
#include "cert/name_parameters.h"
#include "cert/x509_tbs_cert.h"
#include "core/error_stack.h"
#include "core/x500_name.h"
#include "crypto/digests.h"
#include "crypto/rsa_key_der.h"
#include "pkinova.h"

using namespace cert_record;

namespace {

// Widths the arguments must fit.
constexpr u32 kNameChars = kNameFieldSize - 1;
// Each character limit is one less than its field, which leaves one byte of the field for the
// terminator.
constexpr u32 kValidityChars = kCallerTimeTextSize - 1;
constexpr u32 kUsagePeriodChars = 30;  // the period's time texts get a "Z" in a 32-byte field
constexpr u32 kCpsChars = kQualifierSize - 1;
constexpr u32 kKeyTextChars = kKeyReferenceSize - 1;

// Room for the DER of the signing key's public key.
constexpr u32 kSignerPublicKeySize = kRsaWidePublicDerMax;

// rsaEncryption keys carry NULL parameters.
constexpr u8 kNullParameters[] = {0x05, 0x00};

using NameTexts = const char* const[kNameFieldCount];

// One policy group as passed. An oidLength of zero or less marks the group as absent, and then its
// oid and cps are not read.
struct Policy {
    const u8* oid;
    i32 oidLength;
    const char* cps;
};

// Everything the arguments carry, gathered so that it can be checked before
// anything is copied.
struct EncodeArguments {
    u8 version;
    const u8* serial;
    u16 serialLength;
    u16 algorithm;
    const u8* parameters;
    u32 parametersLength;
    const char* const* issuer;
    const char* notBefore;
    const char* notAfter;
    const char* const* subject;
    const u8* publicKey;
    u32 publicKeyLength;
    // Bit set of the extensions to build and the subset to mark critical; other bits, such as
    // kBitUtf8Names, select encoding options.
    u32 extensions;
    u32 critical;
    const char* const* akiIssuer;
    const u8* akiSerial;
    u32 akiSerialLength;
    Policy policies[kPolicyArguments];
    const char* pkupNotBefore;
    const char* pkupNotAfter;
    u8 cA;
    i32 pathLength;
    u32 keyUsage;
    u32 netscapeCertType;
    u32 setCertType;
    const u8* hashedRootKey;
    u32 hashedRootKeyLength;
    // Identify the signing key: both are passed to Crypt_GetRSAPublicKey_Ex and copied into the
    // USER_KEY_REFERENCE given to the encoder.
    const char* keyReference;
    const char* secondText;
};

// A name fits only if every one of its kNameFieldCount fields passes text_length at kNameChars;
// the length itself is discarded.
bool name_fits(const char* const* fields) {
    u32 length = 0;
    for (u32 i = 0; i < kNameFieldCount; ++i) {
        if (!text_length(fields[i], kNameChars, &length)) return false;
    }
    return true;
}

// Relies on check_arguments having accepted every field already, so the result of text_length is
// not tested and its length is used as it is.
void put_name(USER_X500_NAME* name, const char* const* fields) {
    u32 length = 0;
    for (u32 i = 0; i < kNameFieldCount; ++i) {
        text_length(fields[i], kNameChars, &length);
        put_text(name->fields[i], fields[i], length);
    }
}

bool fits(const char* text, u32 maxChars) {
    u32 length = 0;
    return text_length(text, maxChars, &length);
}

// Refuses every argument that would not fit its field; extension arguments
// are looked at only when their extension is asked for.
u32 check_arguments(const EncodeArguments& a) {
    // The error stack is cleared first, so a refusal leaves only its own entry.
    Clear_Err();
    if (a.serialLength > kSerialSize) return fail(322, 1, "serial number too long");
    if (a.parametersLength > kAlgParametersSize) return fail(322, 2, "parameters too long");
    if (!name_fits(a.issuer)) return fail(322, 3, "issuer name too long");
    if (!fits(a.notBefore, kValidityChars) || !fits(a.notAfter, kValidityChars))
        return fail(322, 4, "validity too long");
    if (!name_fits(a.subject)) return fail(322, 5, "subject name too long");
    if (a.publicKeyLength > kPublicKeySize) return fail(322, 6, "public key too long");
    // Authority arguments are read only when their bit is set, so a caller need not fill them in
    // otherwise.
    if (a.extensions & kBitAuthorityKeyIdentifier) {
        if (!name_fits(a.akiIssuer)) return fail(322, 7, "authority name too long");
        if (a.akiSerialLength > kSerialSize) return fail(322, 8, "authority serial too long");
    }
    if (a.extensions & kBitCertificatePolicies) {
        for (const Policy& policy : a.policies) {
            // Absent groups are skipped. For example, lengths {20, 0, -1, 0} check only the first
            // group.
            if (policy.oidLength <= 0) continue;
            if (static_cast<u32>(policy.oidLength) > kPolicyOidSize)
                return fail(322, 9, "policy too long");
            if (!fits(policy.cps, kCpsChars)) return fail(322, 10, "CPS too long");
        }
    }
    if ((a.extensions & kBitPrivateKeyUsagePeriod) &&
        (!fits(a.pkupNotBefore, kUsagePeriodChars) || !fits(a.pkupNotAfter, kUsagePeriodChars))) {
        return fail(322, 11, "usage period too long");
    }
    if ((a.extensions & kBitSetHashedRootKey) && a.hashedRootKeyLength > kHashedRootKeyDigestSize)
        return fail(322, 12, "hashed root key too long");
    // The key texts are always checked, because encode_certificate copies them into the key
    // reference on every call.
    if (!fits(a.keyReference, kKeyTextChars) || !fits(a.secondText, kKeyTextChars))
        return fail(322, 13, "key reference too long");
    return 0;
}

// A null or empty text counts as absent.
bool nonempty(const char* text) { return text && text[0] != '\0'; }

void fill_body(const EncodeArguments& a, USER_X509_TBS_CERT* body) {
    // The version is always marked present, whatever value it has.
    body->version = a.version;
    body->versionPresent = 1;
    if (a.serialLength != 0) std::memcpy(body->serialNumber.serial, a.serial, a.serialLength);
    body->serialNumber.serialLength = a.serialLength;
    body->signature.algorithm = a.algorithm;
    if (a.parametersLength != 0)
        std::memcpy(body->signature.parameters, a.parameters, a.parametersLength);
    body->signature.parametersLength = static_cast<u16>(a.parametersLength);
    put_name(&body->issuer, a.issuer);
    u32 length = 0;
    text_length(a.notBefore, kValidityChars, &length);
    put_text(body->notBefore, a.notBefore, length);
    text_length(a.notAfter, kValidityChars, &length);
    put_text(body->notAfter, a.notAfter, length);
    put_name(&body->subject, a.subject);
    USER_X509_PUBLIC_KEY& key = body->subjectPublicKeyInfo;
    if (a.publicKeyLength != 0) std::memcpy(key.publicKey, a.publicKey, a.publicKeyLength);
    key.publicKeyLength = static_cast<u16>(a.publicKeyLength);
    // The subject key is always labelled kAlgRsaKey with NULL parameters, whatever the signature
    // algorithm is.
    key.algorithm.algorithm = kAlgRsaKey;
    std::memcpy(key.algorithm.parameters, kNullParameters, sizeof kNullParameters);
    key.algorithm.parametersLength = sizeof kNullParameters;
}

void fill_policies(const EncodeArguments& a, USER_XEXT_CertificatePolicies* policies) {
    // Policy k goes into row k - 1 whatever the groups before it held; the
    // count only says how many groups were given.
    policies->count = 0;
    // For example, if groups 1 and 3 are given, rows 0 and 2 are filled and count ends at 2.
    for (u32 k = 0; k < kPolicyArguments; ++k) {
        const Policy& policy = a.policies[k];
        if (policy.oidLength <= 0) continue;
        const auto oidLength = static_cast<u32>(policy.oidLength);
        std::memcpy(policies->policyOid[k], policy.oid, oidLength);
        policies->policyOidLength[k] = oidLength;
        u32 cpsLength = 0;
        text_length(policy.cps, kCpsChars, &cpsLength);
        put_text(policies->qualifier[k], policy.cps, cpsLength);
        ++policies->count;
    }
}

void fill_extensions(const EncodeArguments& a, CERT_EXTN_INFO* info) {
    const u32 set = a.extensions;
    // Maps a bit to 1 when it is also set in the critical mask, and to 0 otherwise.
    auto critical = [&](u32 bit) -> u8 { return (a.critical & bit) != 0; };
    if (set & kBitAuthorityKeyIdentifier) {
        info->present[kExtAuthorityKeyIdentifier] = 1;
        USER_XEXT_AuthorityKeyIdentifier& aki = info->authorityKeyIdentifier;
        // Only the issuer-and-serial half is filled here, and keyIdentifierPresent is cleared.
        // fill_key_identifiers runs afterwards and may set the key identifier half, so the two
        // calls must stay in this order.
        aki.issuerAndSerialPresent = 1;
        aki.keyIdentifierPresent = 0;
        aki.authorityCertIssuer.names[0].directoryNamePresent = 1;
        put_name(&aki.authorityCertIssuer.names[0].directoryName, a.akiIssuer);
        // Exactly one general name is written, in slot 0.
        aki.authorityCertIssuer.count = 1;
        if (a.akiSerialLength != 0)
            std::memcpy(aki.authorityCertSerialNumber.serial, a.akiSerial, a.akiSerialLength);
        aki.authorityCertSerialNumber.serialLength = static_cast<u16>(a.akiSerialLength);
        aki.critical = critical(kBitAuthorityKeyIdentifier);
    }
    if (set & kBitKeyUsage) {
        info->present[kExtKeyUsage] = 1;
        info->keyUsage = {a.keyUsage, critical(kBitKeyUsage)};
    }
    if (set & kBitPrivateKeyUsagePeriod) {
        info->present[kExtPrivateKeyUsagePeriod] = 1;
        USER_XEXT_PrivateKeyUsagePeriod& period = info->privateKeyUsagePeriod;
        u32 length = 0;
        // Each half is present only when its text is non-null and non-empty. For example, an empty
        // pkupNotBefore with pkupNotAfter set gives a period with only notAfter.
        period.notBeforePresent = nonempty(a.pkupNotBefore);
        if (period.notBeforePresent) {
            text_length(a.pkupNotBefore, kUsagePeriodChars, &length);
            put_text(period.notBefore, a.pkupNotBefore, length);
        }
        period.notAfterPresent = nonempty(a.pkupNotAfter);
        if (period.notAfterPresent) {
            text_length(a.pkupNotAfter, kUsagePeriodChars, &length);
            put_text(period.notAfter, a.pkupNotAfter, length);
        }
        period.critical = critical(kBitPrivateKeyUsagePeriod);
    }
    if (set & kBitCertificatePolicies) {
        info->present[kExtCertificatePolicies] = 1;
        fill_policies(a, &info->certificatePolicies);
        info->certificatePolicies.critical = critical(kBitCertificatePolicies);
    }
    if (set & kBitBasicConstraints) {
        info->present[kExtBasicConstraints] = 1;
        USER_XEXT_BasicConstraints& basic = info->basicConstraints;
        basic.cA = a.cA;
        // A negative pathLength means no constraint. For example, -1 gives pathLenPresent 0 and
        // constraint 0, while 3 gives a present constraint of 3.
        basic.pathLenPresent = a.pathLength >= 0;
        basic.pathLenConstraint = a.pathLength >= 0 ? static_cast<u32>(a.pathLength) : 0;
        basic.critical = critical(kBitBasicConstraints);
    }
    if (set & kBitNetscapeCertType) {
        info->present[kExtNetscapeCertType] = 1;
        info->netscapeCertType = {a.netscapeCertType, critical(kBitNetscapeCertType)};
    }
    if (set & kBitSetCertType) {
        info->present[kExtSetCertType] = 1;
        info->setCertType = {a.setCertType, critical(kBitSetCertType)};
    }
    if (set & kBitSetHashedRootKey) {
        info->present[kExtSetHashedRootKey] = 1;
        USER_XEXT_SetHashedRootKey& root = info->setHashedRootKey;
        if (a.hashedRootKeyLength != 0)
            std::memcpy(root.digest, a.hashedRootKey, a.hashedRootKeyLength);
        root.digestLength = a.hashedRootKeyLength;
        root.critical = critical(kBitSetHashedRootKey);
    }
}

// Key identifiers are the SHA-1 of the subjectPublicKey BIT STRING's value,
// which for an RSA key is its public key DER (RFC 5280 4.2.1.2, method 1).
// The authority's comes from the public half of the signing key file, so it
// equals the subject key identifier of the issuer's certificate.
u32 fill_key_identifiers(const EncodeArguments& a, CERT_EXTN_INFO* info) {
    auto critical = [&](u32 bit) -> u8 { return (a.critical & bit) != 0; };
    if (a.extensions & kBitSubjectKeyIdentifier) {
        USER_XEXT_SubjectKeyIdentifier& subject = info->subjectKeyIdentifier;
        // The digest is taken over the publicKey argument bytes exactly as given.
        if (!sha1_digest(a.publicKey, a.publicKeyLength, subject.keyIdentifier))
            return fail(322, 15, "sha1_digest");
        subject.length = kSha1Length;
        subject.critical = critical(kBitSubjectKeyIdentifier);
        info->present[kExtSubjectKeyIdentifier] = 1;
    }
    if (a.extensions & kBitAuthorityKeyIdentifierOfSigner) {
        // The signer's public key DER goes into this stack buffer, and its size is passed along
        // with it.
        u8 signerKey[kSignerPublicKeySize];
        u32 signerKeyLength = 0;
        if (Crypt_GetRSAPublicKey_Ex(a.keyReference, a.secondText, signerKey, sizeof signerKey,
                                     &signerKeyLength) != 0) {
            return fail(322, 16, "Crypt_GetRSAPublicKey");
        }
        USER_XEXT_AuthorityKeyIdentifier& authority = info->authorityKeyIdentifier;
        if (!sha1_digest(signerKey, signerKeyLength, authority.keyIdentifier))
            return fail(322, 15, "sha1_digest");
        authority.keyIdentifierLength = kSha1Length;
        authority.keyIdentifierPresent = 1;
        // When kBitAuthorityKeyIdentifier is also set, this replaces the critical flag that
        // fill_extensions wrote with the one for the signer bit.
        authority.critical = critical(kBitAuthorityKeyIdentifierOfSigner);
        info->present[kExtAuthorityKeyIdentifier] = 1;
    }
    return 0;
}

u32 encode_certificate(const EncodeArguments& a, u8* certificate, u32* certificateLength) {
    // Nothing is allocated or copied until every argument has passed its check.
    if (check_arguments(a) != 0) return 1;
    const TbsRecord body = new_tbs_record();
    if (!body) {
        // The error stack is cleared before this failure is recorded, as check_arguments does for
        // its own refusals.
        Clear_Err();
        return fail(322, 14, "malloc");
    }
    fill_body(a, body.get());
    fill_extensions(a, &body->extensions);
    // Returns 1 if the digest or the signer key fails; the error was already recorded by fail
    // inside.
    if (fill_key_identifiers(a, &body->extensions) != 0) return 1;
    // The extensions field is marked present only when some bit in kMeaningfulBits is set; other
    // bits alone do not produce one.
    body->extensionsPresent = (a.extensions & kMeaningfulBits) != 0;

    USER_X509_ALG_ID algorithm{};
    algorithm.algorithm = a.algorithm;
    // The signature algorithm given to the encoder copies the body's own, so the two always agree.
    std::memcpy(algorithm.parameters, body->signature.parameters, a.parametersLength);
    algorithm.parametersLength = static_cast<u16>(a.parametersLength);
    USER_KEY_REFERENCE key{};
    u32 length = 0;
    // keyReference and secondText were already checked against kKeyTextChars, so the result of
    // text_length is not tested here.
    text_length(a.keyReference, kKeyTextChars, &length);
    put_text(key.keyReference, a.keyReference, length);
    text_length(a.secondText, kKeyTextChars, &length);
    put_text(key.secondText, a.secondText, length);

    // Lives until the function returns, so it spans the c2d_USER_X509_CERT call; it is built from
    // whether kBitUtf8Names is set.
    const ScopedUtf8Names names((a.extensions & kBitUtf8Names) != 0);
    u32 written = 0;
    // *certificateLength is written only when encoding succeeds.
    if (c2d_USER_X509_CERT(body.get(), &algorithm, &key, certificate, &written) != 0) return 1;
    *certificateLength = written;
    return 0;
}

}  // namespace

extern "C" PKINOVA_API uint32_t Crypt_Encode_Cert(
    uint8_t version, const uint8_t* serial, uint16_t serialLength, uint16_t algorithm,
    const uint8_t* parameters, uint32_t parametersLength, const char* issuerC, const char* issuerO,
    const char* issuerOU, const char* issuerST, const char* issuerCN, const char* issuerL,
    const char* issuerTitle, const char* issuerSurname, const char* issuerGivenName,
    const char* issuerInitials, const char* issuerEmail, const char* issuerPostalAddress,
    const char* issuerPostalCode, const char* issuerPostOfficeBox, const char* issuerTelephone,
    const char* issuerTelex, const char* notBefore, const char* notAfter, const char* subjectC,
    const char* subjectO, const char* subjectOU, const char* subjectST, const char* subjectCN,
    const char* subjectL, const char* subjectTitle, const char* subjectSurname,
    const char* subjectGivenName, const char* subjectInitials, const char* subjectEmail,
    const char* subjectPostalAddress, const char* subjectPostalCode,
    const char* subjectPostOfficeBox, const char* subjectTelephone, const char* subjectTelex,
    const uint8_t* publicKey, uint32_t publicKeyLength, const void* /*reserved42*/,
    const void* /*reserved43*/, const void* /*reserved44*/, const void* /*reserved45*/,
    uint32_t extensions, uint32_t critical, const char* akiC, const char* akiO, const char* akiOU,
    const char* akiST, const char* akiCN, const char* akiL, const char* akiTitle,
    const char* akiSurname, const char* akiGivenName, const char* akiInitials, const char* akiEmail,
    const char* akiPostalAddress, const char* akiPostalCode, const char* akiPostOfficeBox,
    const char* akiTelephone, const char* akiTelex, const uint8_t* akiSerial,
    uint32_t akiSerialLength, const uint8_t* policy1Oid, int32_t policy1OidLength,
    const char* policy1Cps, const uint8_t* policy2Oid, int32_t policy2OidLength,
    const char* policy2Cps, const uint8_t* policy3Oid, int32_t policy3OidLength,
    const char* policy3Cps, const uint8_t* policy4Oid, int32_t policy4OidLength,
    const char* policy4Cps, const char* pkupNotBefore, const char* pkupNotAfter, uint8_t cA,
    int32_t pathLength, uint32_t keyUsage, uint32_t netscapeCertType, uint32_t setCertType,
    const uint8_t* hashedRootKey, uint32_t hashedRootKeyLength, const void* /*reserved87*/,
    const void* /*reserved88*/, const void* /*reserved89*/, const char* keyReference,
    const char* secondText, uint8_t* certificate, uint32_t* certificateLength) {
    // put_name puts entry i of each array into field i, so the macro's order must follow the
    // record's field order.
    NameTexts issuer = {CERT_NAME_PARAMETERS(issuer)};
    NameTexts subject = {CERT_NAME_PARAMETERS(subject)};
    NameTexts aki = {CERT_NAME_PARAMETERS(aki)};
    // The reserved arguments are never read; only the named arguments are gathered for checking.
    const EncodeArguments arguments{
        version,
        serial,
        serialLength,
        algorithm,
        parameters,
        parametersLength,
        issuer,
        notBefore,
        notAfter,
        subject,
        publicKey,
        publicKeyLength,
        extensions,
        critical,
        aki,
        akiSerial,
        akiSerialLength,
        {{policy1Oid, policy1OidLength, policy1Cps},
         {policy2Oid, policy2OidLength, policy2Cps},
         {policy3Oid, policy3OidLength, policy3Cps},
         {policy4Oid, policy4OidLength, policy4Cps}},
        pkupNotBefore,
        pkupNotAfter,
        cA,
        pathLength,
        keyUsage,
        netscapeCertType,
        setCertType,
        hashedRootKey,
        hashedRootKeyLength,
        keyReference,
        secondText,
    };
    return encode_certificate(arguments, certificate, certificateLength);
}
