// Everything Crypt_Decode_Cert returns, each output with the room it needs,
// for the exports that read one part of a certificate: they decode the whole
// certificate first, so that each refuses exactly what Crypt_Decode_Cert
// refuses, and share the decoding of the certificate read last.
#pragma once

#include "cert/cert_record.h"
#include "core/types.h"
#include "core/x500_name.h"
#include "pkinova.h"

// The results of Crypt_Decode_Cert, each output with the room it needs.
struct DecodedCertificate {
    u32 version;
    u8 serial[kSerialSize];
    u32 serialLength;
    u32 algorithm;
    u8 parameters[kAlgParametersSize];
    u32 parametersLength;
    char issuer[kNameFieldCount][kNameFieldSize];
    char notBefore[kCallerTimeTextSize];
    char notAfter[kCallerTimeTextSize];
    char subject[kNameFieldCount][kNameFieldSize];
    u8 publicKey[kPublicKeySize];
    u32 publicKeyLength;
    u8 issuerUniqueId[kUniqueIdSize];
    u32 issuerUniqueIdLength;
    u8 subjectUniqueId[kUniqueIdSize];
    u32 subjectUniqueIdLength;
    u8 signature[kCertSignatureSize];
    u32 signatureLength;
    u32 extensions;
    u32 critical;
    char aki[kNameFieldCount][kNameFieldSize];
    u8 akiSerial[kSerialSize];
    u32 akiSerialLength;
    u8 policyOid[cert_record::kPolicyArguments][kPolicyOidSize];
    u32 policyOidLength[cert_record::kPolicyArguments];
    char policyCps[cert_record::kPolicyArguments][kQualifierSize];
    char pkupNotBefore[kCallerTimeTextSize];
    char pkupNotAfter[kCallerTimeTextSize];
    u32 cA;
    i32 pathLength;
    u32 keyUsage;
    u32 netscapeCertType;
    u32 setCertType;
    u8 hashedRootKey[kHashedRootKeyDigestSize];
    u32 hashedRootKeyLength;
    char reservedText[1];
    USER_PRIVATE_EXTENSIONS privateExtensions;
};

// Decodes into `d`, except that the public key goes to the given buffer.
inline u32 decode(const u8* certificate, u32 length, DecodedCertificate& d, u8* publicKey,
                  u32* publicKeyLength) {
    char(&i)[kNameFieldCount][kNameFieldSize] = d.issuer;
    char(&s)[kNameFieldCount][kNameFieldSize] = d.subject;
    char(&a)[kNameFieldCount][kNameFieldSize] = d.aki;
    return Crypt_Decode_Cert(
        certificate, length, &d.version, d.serial, &d.serialLength, &d.algorithm, d.parameters,
        &d.parametersLength, i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], i[8], i[9], i[10],
        i[11], i[12], i[13], i[14], i[15], d.notBefore, d.notAfter, s[0], s[1], s[2], s[3], s[4],
        s[5], s[6], s[7], s[8], s[9], s[10], s[11], s[12], s[13], s[14], s[15], publicKey,
        publicKeyLength, d.issuerUniqueId, &d.issuerUniqueIdLength, d.subjectUniqueId,
        &d.subjectUniqueIdLength, d.signature, &d.signatureLength, &d.extensions, &d.critical, a[0],
        a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13], a[14],
        a[15], d.akiSerial, &d.akiSerialLength, d.policyOid[0], &d.policyOidLength[0],
        d.policyCps[0], d.policyOid[1], &d.policyOidLength[1], d.policyCps[1], d.policyOid[2],
        &d.policyOidLength[2], d.policyCps[2], d.policyOid[3], &d.policyOidLength[3],
        d.policyCps[3], d.pkupNotBefore, d.pkupNotAfter, &d.cA, &d.pathLength, &d.keyUsage,
        &d.netscapeCertType, &d.setCertType, d.hashedRootKey, &d.hashedRootKeyLength, nullptr,
        d.reservedText, &d.privateExtensions);
}

// The calling thread's decoding of `certificate`, or null when
// Crypt_Decode_Cert refuses it (its error stack then as that call left it).
// The last certificate a thread decoded is kept with its results, keyed on
// its whole DER, so that reading its items one by one decodes it once; a hit
// clears the error stack as the decoder does. The record stays valid until
// the thread's next call. It is not cleared between certificates: the results
// of an extension the `extensions` bits do not name are left from an earlier
// one.
const DecodedCertificate* decoded_certificate(const u8* certificate, u32 length);

// True when Crypt_Decode_Cert accepts the certificate.
inline bool certificate_decodes(const u8* certificate, u32 length) {
    return decoded_certificate(certificate, length) != nullptr;
}
