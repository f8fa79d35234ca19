// Crypt_Decode_Cert with every output a heap block of exactly the documented
// width, so that the address sanitizer reports a write even one byte past
// any of them; the fields stay readable after the call.
#pragma once

#include <cstdint>

#include "exact_room.h"
#include "pkinova.h"

// Holds every output of one Crypt_Decode_Cert call. The pointer members have no initialiser and
// hold nothing usable until run has set them.
struct DecodedCert {
    ExactRoom room;
    // Lengths and flags start at zero, so any the decoder leaves unset read as 0.
    uint32_t version = 0, serialLength = 0, algorithm = 0, parametersLength = 0;
    uint32_t publicKeyLength = 0, issuerUniqueIdLength = 0, subjectUniqueIdLength = 0;
    uint32_t signatureLength = 0, extensions = 0, critical = 0, akiSerialLength = 0;
    // Four policy slots, matched by the four policyOid and policyCps blocks.
    uint32_t policyOidLength[4] = {}, cA = 0, keyUsage = 0, netscapeCertType = 0;
    uint32_t setCertType = 0, hashedRootKeyLength = 0;
    int32_t pathLength = 0;
    uint8_t *serial, *parameters, *publicKey, *signature, *akiSerial;
    char *issuer[16], *subject[16], *aki[16], *notBefore, *notAfter, *pkupNotBefore, *pkupNotAfter;
    uint8_t* policyOid[4];
    char* policyCps[4];
    USER_PRIVATE_EXTENSIONS* privateExtensions;

    // Takes each output block from room first, then passes them all to Crypt_Decode_Cert and
    // returns its result. Callers treat 0 as decoded. The two unique identifiers and one 64-octet
    // block are given unnamed blocks, so only their lengths can be read afterwards.
    uint32_t run(const uint8_t* data, uint32_t length) {
        serial = room.bytes(128);
        parameters = room.bytes(1024);
        publicKey = room.bytes(1024);
        signature = room.bytes(PKINOVA_CERT_SIGNATURE_SIZE);
        akiSerial = room.bytes(128);
        for (auto& text : issuer) text = room.text(256);
        for (auto& text : subject) text = room.text(256);
        for (auto& text : aki) text = room.text(256);
        notBefore = room.text(64);
        notAfter = room.text(64);
        pkupNotBefore = room.text(64);
        pkupNotAfter = room.text(64);
        for (int i = 0; i < 4; ++i) {
            policyOid[i] = room.bytes(32);
            policyCps[i] = room.text(256);
        }
        // A block of raw bytes the size of USER_PRIVATE_EXTENSIONS, reinterpreted as that struct.
        // diff_cert reads the private extensions from it after run.
        privateExtensions =
            reinterpret_cast<USER_PRIVATE_EXTENSIONS*>(room.bytes(sizeof(USER_PRIVATE_EXTENSIONS)));
        return Crypt_Decode_Cert(
            data, length, &version, serial, &serialLength, &algorithm, parameters,
            &parametersLength, issuer[0], issuer[1], issuer[2], issuer[3], issuer[4], issuer[5],
            issuer[6], issuer[7], issuer[8], issuer[9], issuer[10], issuer[11], issuer[12],
            issuer[13], issuer[14], issuer[15], notBefore, notAfter, subject[0], subject[1],
            subject[2], subject[3], subject[4], subject[5], subject[6], subject[7], subject[8],
            subject[9], subject[10], subject[11], subject[12], subject[13], subject[14],
            subject[15], publicKey, &publicKeyLength, room.bytes(128), &issuerUniqueIdLength,
            room.bytes(128), &subjectUniqueIdLength, signature, &signatureLength, &extensions,
            &critical, aki[0], aki[1], aki[2], aki[3], aki[4], aki[5], aki[6], aki[7], aki[8],
            aki[9], aki[10], aki[11], aki[12], aki[13], aki[14], aki[15], akiSerial,
            &akiSerialLength, policyOid[0], &policyOidLength[0], policyCps[0], policyOid[1],
            &policyOidLength[1], policyCps[1], policyOid[2], &policyOidLength[2], policyCps[2],
            policyOid[3], &policyOidLength[3], policyCps[3], pkupNotBefore, pkupNotAfter, &cA,
            &pathLength, &keyUsage, &netscapeCertType, &setCertType, room.bytes(64),
            &hashedRootKeyLength, nullptr, room.text(1), privateExtensions);
    }
};
