// Crypt_Decode_Cert: a DER certificate taken apart into flat results. The
// caller-side body is filled first; every result is then copied out of its
// fixed field, whose width is the room the caller provides.
#include <cstring>

#include "cert/cert_record.h"
#include "cert/name_parameters.h"
#include "cert/x509_tbs_cert.h"
#include "core/error_stack.h"
#include "pkinova.h"

using namespace cert_record;

namespace {

using NameOutputs = char* const[kNameFieldCount];

// One policy group's outputs: the OID octets, their length and the CPS text, filled from row i of
// the decoded policies.
struct PolicyOutput {
    u8* oid;
    u32* oidLength;
    char* cps;
};

// Every output pointer of Crypt_Decode_Cert, gathered so that the helpers share one argument
// instead of ninety.
struct DecodeOutputs {
    u32* version;
    u8* serial;
    u32* serialLength;
    u32* algorithm;
    u8* parameters;
    u32* parametersLength;
    // Points to kNameFieldCount separate text outputs, one per field of USER_X500_NAME; subject
    // and akiIssuer have the same shape.
    char* const* issuer;
    char* notBefore;
    char* notAfter;
    char* const* subject;
    u8* publicKey;
    u32* publicKeyLength;
    u8* issuerUniqueId;
    u32* issuerUniqueIdLength;
    u8* subjectUniqueId;
    u32* subjectUniqueIdLength;
    u8* signature;
    u32* signatureLength;
    // Bit set of the extensions found and the subset of them marked critical, both built in
    // copy_extensions.
    u32* extensions;
    u32* critical;
    char* const* akiIssuer;
    u8* akiSerial;
    u32* akiSerialLength;
    PolicyOutput policies[kPolicyArguments];
    char* pkupNotBefore;
    char* pkupNotAfter;
    u32* cA;
    // Set to -1 when basic constraints carry no path length.
    i32* pathLength;
    u32* keyUsage;
    u32* netscapeCertType;
    u32* setCertType;
    u8* hashedRootKey;
    u32* hashedRootKeyLength;
    char* reservedText;
    // Receives a byte copy of the decoded record's private extensions on every successful decode.
    USER_PRIVATE_EXTENSIONS* privateExtensions;
};

// Every text and octet output starts empty, whatever happens next.
void empty_outputs(const DecodeOutputs& o) {
    // Only the first byte of each buffer is cleared, which makes a text read as empty. Each of
    // these pointers must therefore reach at least one writable byte, even for calls that fail.
    for (u8* octets : {o.serial, o.parameters, o.publicKey, o.issuerUniqueId, o.subjectUniqueId,
                       o.signature, o.akiSerial, o.hashedRootKey}) {
        octets[0] = 0;
    }
    // Each name array holds kNameFieldCount separate buffers, and all of them are cleared.
    for (char* const* name : {o.issuer, o.subject, o.akiIssuer}) {
        for (u32 i = 0; i < kNameFieldCount; ++i) name[i][0] = '\0';
    }
    for (char* text : {o.notBefore, o.notAfter, o.pkupNotBefore, o.pkupNotAfter, o.reservedText}) {
        text[0] = '\0';
    }
    for (const PolicyOutput& policy : o.policies) {
        policy.oid[0] = 0;
        policy.cps[0] = '\0';
    }
    *o.publicKeyLength = 0;
}

// A name is accepted only if each of its fields holds a NUL within kNameFieldSize bytes; one field
// with no NUL refuses the whole name.
bool name_terminated(const USER_X500_NAME& name) {
    for (const auto& field : name.fields) {
        if (!std::memchr(field, '\0', kNameFieldSize)) return false;
    }
    return true;
}

// True when a NUL lies within the first width bytes. For example, with width 4, "abc" followed by
// a NUL passes, while four nonzero bytes with no NUL fail.
bool terminated(const char* field, u32 width) { return std::memchr(field, '\0', width) != nullptr; }

// The decoders bound every value by its field; a record that breaks that
// bound is refused here rather than copied past an output.
u32 check_record(const USER_X509_TBS_CERT& body) {
    const CERT_EXTN_INFO& info = body.extensions;
    // Each length is compared with the width of the output it will be copied into, and each time
    // text must end inside kCallerTimeTextSize. copy_body copies by these lengths and widths
    // without checking again.
    if (body.serialNumber.serialLength > kSerialSize ||
        body.signature.parametersLength > kAlgParametersSize ||
        body.subjectPublicKeyInfo.publicKeyLength >= kPublicKeySize ||
        !name_terminated(body.issuer) || !name_terminated(body.subject) ||
        !terminated(body.notBefore, kCallerTimeTextSize) ||
        !terminated(body.notAfter, kCallerTimeTextSize)) {
        return fail(323, 1, "field too long");
    }
    // Without an extensions field, copy_extensions is not called, so the extension values need no
    // check.
    if (!body.extensionsPresent) return 0;
    const USER_XEXT_AuthorityKeyIdentifier& aki = info.authorityKeyIdentifier;
    // Only the first general name's directory name is checked, because it is the only one
    // copy_extensions reads.
    if (info.present[kExtAuthorityKeyIdentifier] &&
        (aki.authorityCertSerialNumber.serialLength > kSerialSize ||
         aki.authorityCertIssuer.count > kGeneralNameCount ||
         !name_terminated(aki.authorityCertIssuer.names[0].directoryName))) {
        return fail(323, 2, "authority key identifier too long");
    }
    const USER_XEXT_CertificatePolicies& policies = info.certificatePolicies;
    if (info.present[kExtCertificatePolicies]) {
        // Rows at or past kPolicyArguments are neither checked nor copied, matching the loop in
        // copy_extensions.
        for (u32 i = 0; i < kPolicyArguments && i < policies.count; ++i) {
            if (policies.policyOidLength[i] > kPolicyOidSize ||
                !terminated(policies.qualifier[i], kQualifierSize)) {
                return fail(323, 3, "policy too long");
            }
        }
    }
    const USER_XEXT_PrivateKeyUsagePeriod& period = info.privateKeyUsagePeriod;
    // Both time texts are checked whether or not each is marked present.
    if (info.present[kExtPrivateKeyUsagePeriod] &&
        (!terminated(period.notBefore, kCallerTimeTextSize) ||
         !terminated(period.notAfter, kCallerTimeTextSize))) {
        return fail(323, 4, "usage period too long");
    }
    // The digest length must fit kHashedRootKeyDigestSize before copy_extensions copies that many
    // bytes.
    if (info.present[kExtSetHashedRootKey] &&
        info.setHashedRootKey.digestLength > kHashedRootKeyDigestSize) {
        return fail(323, 5, "hashed root key too long");
    }
    return 0;
}

// Field i of the record goes to out[i], so the output array must follow the record's field order.
void get_name(char* const* out, const USER_X500_NAME& name) {
    for (u32 i = 0; i < kNameFieldCount; ++i) get_text(out[i], name.fields[i], kNameFieldSize);
}

// A zero length skips memcpy entirely, so the output keeps the zero first byte that empty_outputs
// wrote.
void copy_octets(u8* out, const u8* field, u32 length) {
    if (length != 0) std::memcpy(out, field, length);
}

// Runs only after check_record has passed, so every length and text copied here fits its output.
void copy_body(const USER_X509_TBS_CERT& body, const DecodeOutputs& o) {
    *o.version = body.version;
    copy_octets(o.serial, body.serialNumber.serial, body.serialNumber.serialLength);
    *o.serialLength = body.serialNumber.serialLength;
    *o.algorithm = body.signature.algorithm;
    copy_octets(o.parameters, body.signature.parameters, body.signature.parametersLength);
    *o.parametersLength = body.signature.parametersLength;
    get_name(o.issuer, body.issuer);
    get_text(o.notBefore, body.notBefore, kCallerTimeTextSize);
    get_text(o.notAfter, body.notAfter, kCallerTimeTextSize);
    get_name(o.subject, body.subject);
    const USER_X509_PUBLIC_KEY& key = body.subjectPublicKeyInfo;
    copy_octets(o.publicKey, key.publicKey, key.publicKeyLength);
    *o.publicKeyLength = key.publicKeyLength;
    // The unique identifiers are not handed out.
    *o.issuerUniqueIdLength = 0;
    *o.subjectUniqueIdLength = 0;
}

// Each present extension goes through note, which sets its bit in found and, when the extension is
// flagged critical, also in critical. For example, a critical key usage plus non-critical basic
// constraints gives extensions = kBitKeyUsage | kBitBasicConstraints and critical = kBitKeyUsage.
// Outputs of absent extensions are not touched.
void copy_extensions(const CERT_EXTN_INFO& info, const DecodeOutputs& o) {
    u32 found = 0;
    u32 critical = 0;
    auto note = [&](u32 bit, u32 isCritical) {
        found |= bit;
        if (isCritical) critical |= bit;
    };
    if (info.present[kExtAuthorityKeyIdentifier]) {
        const USER_XEXT_AuthorityKeyIdentifier& aki = info.authorityKeyIdentifier;
        note(kBitAuthorityKeyIdentifier, aki.critical);
        get_name(o.akiIssuer, aki.authorityCertIssuer.names[0].directoryName);
        copy_octets(o.akiSerial, aki.authorityCertSerialNumber.serial,
                    aki.authorityCertSerialNumber.serialLength);
        *o.akiSerialLength = aki.authorityCertSerialNumber.serialLength;
    }
    if (info.present[kExtKeyUsage]) {
        note(kBitKeyUsage, info.keyUsage.critical);
        *o.keyUsage = info.keyUsage.bits;
    }
    if (info.present[kExtPrivateKeyUsagePeriod]) {
        const USER_XEXT_PrivateKeyUsagePeriod& period = info.privateKeyUsagePeriod;
        note(kBitPrivateKeyUsagePeriod, period.critical);
        // Both texts are cleared first, so a half that is absent reads as empty.
        o.pkupNotBefore[0] = '\0';
        o.pkupNotAfter[0] = '\0';
        if (period.notBeforePresent)
            get_text(o.pkupNotBefore, period.notBefore, kCallerTimeTextSize);
        if (period.notAfterPresent) get_text(o.pkupNotAfter, period.notAfter, kCallerTimeTextSize);
    }
    if (info.present[kExtCertificatePolicies]) {
        const USER_XEXT_CertificatePolicies& policies = info.certificatePolicies;
        note(kBitCertificatePolicies, policies.critical);
        // Every group is reset first, so with two policies the third and fourth groups report
        // length 0 and an empty CPS.
        for (const PolicyOutput& policy : o.policies) {
            *policy.oidLength = 0;
            policy.cps[0] = '\0';
        }
        // Policies beyond the fourth are not returned.
        for (u32 i = 0; i < kPolicyArguments && i < policies.count; ++i) {
            copy_octets(o.policies[i].oid, policies.policyOid[i], policies.policyOidLength[i]);
            *o.policies[i].oidLength = policies.policyOidLength[i];
            get_text(o.policies[i].cps, policies.qualifier[i], kQualifierSize);
        }
    }
    // A missing path length is reported as -1. For example, cA with no pathLenConstraint gives
    // *pathLength == -1, while a constraint of 2 gives 2.
    if (info.present[kExtBasicConstraints]) {
        const USER_XEXT_BasicConstraints& basic = info.basicConstraints;
        note(kBitBasicConstraints, basic.critical);
        *o.cA = basic.cA;
        *o.pathLength = basic.pathLenPresent ? static_cast<i32>(basic.pathLenConstraint) : -1;
    }
    if (info.present[kExtNetscapeCertType]) {
        note(kBitNetscapeCertType, info.netscapeCertType.critical);
        *o.netscapeCertType = info.netscapeCertType.bits;
    }
    if (info.present[kExtSetCertType]) {
        note(kBitSetCertType, info.setCertType.critical);
        *o.setCertType = info.setCertType.bits;
    }
    if (info.present[kExtSetHashedRootKey]) {
        const USER_XEXT_SetHashedRootKey& root = info.setHashedRootKey;
        note(kBitSetHashedRootKey, root.critical);
        copy_octets(o.hashedRootKey, root.digest, root.digestLength);
        *o.hashedRootKeyLength = root.digestLength;
    }
    *o.extensions = found;
    *o.critical = critical;
}

// Order matters. Outputs are emptied first so that a failed decode leaves them empty. The record
// is checked before any copy. The extension masks are zeroed before copy_extensions, so a
// certificate without extensions reports 0 and 0.
u32 decode_certificate(const u8* certificate, u32 certificateLength, const DecodeOutputs& o) {
    empty_outputs(o);
    // d2c_USER_X509_CERT clears the body before it fills it.
    USER_X509_TBS_CERT& body = thread_tbs_record();
    // Receives the outer signature algorithm, which is not returned to the caller.
    USER_X509_ALG_ID outer{};
    // The signature is decoded into this local buffer and then copied out by its length.
    u8 signature[kCertSignatureSize];
    u32 signatureLength = 0;
    if (d2c_USER_X509_CERT(certificate, certificateLength, &body, &outer, signature,
                           &signatureLength) != 0 ||
        check_record(body) != 0) {
        // Returns 1 whether the decoder or the bounds check refused the certificate; no output has
        // been written beyond what empty_outputs did.
        return 1;
    }
    copy_body(body, o);
    copy_octets(o.signature, signature, signatureLength);
    *o.signatureLength = signatureLength;
    *o.extensions = 0;
    *o.critical = 0;
    if (body.extensionsPresent) copy_extensions(body.extensions, o);
    // Copied whether or not an extensions field was present.
    std::memcpy(o.privateExtensions, &body.extensions.privateExtensions,
                sizeof(USER_PRIVATE_EXTENSIONS));
    return 0;
}

}  // namespace

extern "C" PKINOVA_API uint32_t Crypt_Decode_Cert(
    const uint8_t* certificate, uint32_t certificateLength, uint32_t* version, uint8_t* serial,
    uint32_t* serialLength, uint32_t* algorithm, uint8_t* parameters, uint32_t* parametersLength,
    char* issuerC, char* issuerO, char* issuerOU, char* issuerST, char* issuerCN, char* issuerL,
    char* issuerTitle, char* issuerSurname, char* issuerGivenName, char* issuerInitials,
    char* issuerEmail, char* issuerPostalAddress, char* issuerPostalCode, char* issuerPostOfficeBox,
    char* issuerTelephone, char* issuerTelex, char* notBefore, char* notAfter, char* subjectC,
    char* subjectO, char* subjectOU, char* subjectST, char* subjectCN, char* subjectL,
    char* subjectTitle, char* subjectSurname, char* subjectGivenName, char* subjectInitials,
    char* subjectEmail, char* subjectPostalAddress, char* subjectPostalCode,
    char* subjectPostOfficeBox, char* subjectTelephone, char* subjectTelex, uint8_t* publicKey,
    uint32_t* publicKeyLength, uint8_t* issuerUniqueId, uint32_t* issuerUniqueIdLength,
    uint8_t* subjectUniqueId, uint32_t* subjectUniqueIdLength, uint8_t* signature,
    uint32_t* signatureLength, uint32_t* extensions, uint32_t* critical, char* akiC, char* akiO,
    char* akiOU, char* akiST, char* akiCN, char* akiL, char* akiTitle, char* akiSurname,
    char* akiGivenName, char* akiInitials, char* akiEmail, char* akiPostalAddress,
    char* akiPostalCode, char* akiPostOfficeBox, char* akiTelephone, char* akiTelex,
    uint8_t* akiSerial, uint32_t* akiSerialLength, uint8_t* policy1Oid, uint32_t* policy1OidLength,
    char* policy1Cps, uint8_t* policy2Oid, uint32_t* policy2OidLength, char* policy2Cps,
    uint8_t* policy3Oid, uint32_t* policy3OidLength, char* policy3Cps, uint8_t* policy4Oid,
    uint32_t* policy4OidLength, char* policy4Cps, char* pkupNotBefore, char* pkupNotAfter,
    uint32_t* cA, int32_t* pathLength, uint32_t* keyUsage, uint32_t* netscapeCertType,
    uint32_t* setCertType, uint8_t* hashedRootKey, uint32_t* hashedRootKeyLength,
    void* /*reserved91*/, char* reservedText, USER_PRIVATE_EXTENSIONS* privateExtensions) {
    // Each macro expansion lists one name's kNameFieldCount parameters; get_name pairs entry i
    // with record field i, so the order must match.
    NameOutputs issuer = {CERT_NAME_PARAMETERS(issuer)};
    NameOutputs subject = {CERT_NAME_PARAMETERS(subject)};
    NameOutputs aki = {CERT_NAME_PARAMETERS(aki)};
    // The pointers are only gathered here and reserved91 is never read; no output is touched until
    // decode_certificate runs.
    const DecodeOutputs outputs{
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
        issuerUniqueId,
        issuerUniqueIdLength,
        subjectUniqueId,
        subjectUniqueIdLength,
        signature,
        signatureLength,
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
        reservedText,
        privateExtensions,
    };
    return decode_certificate(certificate, certificateLength, outputs);
}
