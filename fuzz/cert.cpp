// The certificate exports on arbitrary bytes: the full decoding into the
// caller's fields, every item of the text query, the public key, and both
// verifications that take a certificate from outside. Every output is a heap
// block of exactly the documented width.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "exact_room.h"
#include "pkinova.h"

namespace {

uint32_t decode(const uint8_t* data, uint32_t length) {
    ExactRoom room;
    uint32_t version = 0, serialLength = 0, algorithm = 0, parametersLength = 0;
    uint32_t publicKeyLength = 0, issuerUniqueIdLength = 0, subjectUniqueIdLength = 0;
    uint32_t signatureLength = 0, extensions = 0, critical = 0, akiSerialLength = 0;
    uint32_t policyOidLength[4] = {}, cA = 0, keyUsage = 0, netscapeCertType = 0;
    uint32_t setCertType = 0, hashedRootKeyLength = 0;
    int32_t pathLength = 0;
    char* issuer[16];
    char* subject[16];
    char* aki[16];
    for (auto& text : issuer) text = room.text(256);
    for (auto& text : subject) text = room.text(256);
    for (auto& text : aki) text = room.text(256);
    uint8_t* policyOid[4];
    char* policyCps[4];
    for (int i = 0; i < 4; ++i) {
        policyOid[i] = room.bytes(32);
        policyCps[i] = room.text(256);
    }
    auto* privateExtensions =
        reinterpret_cast<USER_PRIVATE_EXTENSIONS*>(room.bytes(sizeof(USER_PRIVATE_EXTENSIONS)));
    return Crypt_Decode_Cert(
        data, length, &version, room.bytes(128), &serialLength, &algorithm, room.bytes(1024),
        &parametersLength, issuer[0], issuer[1], issuer[2], issuer[3], issuer[4], issuer[5],
        issuer[6], issuer[7], issuer[8], issuer[9], issuer[10], issuer[11], issuer[12], issuer[13],
        issuer[14], issuer[15], room.text(64), room.text(64), subject[0], subject[1], subject[2],
        subject[3], subject[4], subject[5], subject[6], subject[7], subject[8], subject[9],
        subject[10], subject[11], subject[12], subject[13], subject[14], subject[15],
        room.bytes(1024), &publicKeyLength, room.bytes(128), &issuerUniqueIdLength, room.bytes(128),
        &subjectUniqueIdLength, room.bytes(PKINOVA_CERT_SIGNATURE_SIZE), &signatureLength,
        &extensions, &critical, aki[0], aki[1], aki[2], aki[3], aki[4], aki[5], aki[6], aki[7],
        aki[8], aki[9], aki[10], aki[11], aki[12], aki[13], aki[14], aki[15], room.bytes(128),
        &akiSerialLength, policyOid[0], &policyOidLength[0], policyCps[0], policyOid[1],
        &policyOidLength[1], policyCps[1], policyOid[2], &policyOidLength[2], policyCps[2],
        policyOid[3], &policyOidLength[3], policyCps[3], room.text(64), room.text(64), &cA,
        &pathLength, &keyUsage, &netscapeCertType, &setCertType, room.bytes(64),
        &hashedRootKeyLength, nullptr, room.text(1), privateExtensions);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const auto length = static_cast<uint32_t>(size);
    const bool decodes = decode(data, length) == 0;

    ExactRoom room;
    uint32_t textLength = 0;
    // Every item, unknown ones included, which must be refused without
    // writing. Each item decodes the whole certificate again, so when the
    // input does not decode only a known and an unknown item are asked.
    for (uint32_t item = 0; item <= 22; ++item) {
        if (decodes || item == 1 || item == 22)
            Crypt_Get_Char_Info_FromCert(data, length, item, room.text(PKINOVA_CERT_ITEM_SIZE),
                                         &textLength);
    }
    uint32_t keyLength = 0;
    Crypt_Get_PubKey_FromCert(data, length, room.bytes(1024), &keyLength);

    // The input as its own root, and split in two at a point the first byte
    // chooses, so that either side can be the one that is malformed.
    Crypt_Ver_Cert_ByRootCert(data, length, data, length);
    const uint32_t split = size ? data[0] * length / 256 : 0;
    Crypt_Ver_Cert_ByRootCert(data + split, length - split, data, split);
    Crypt_Ver_Cert_ByRootCert(data, split, data + split, length - split);
    // A signature over the input's tail under the key of the certificate head.
    const int32_t algorithm = size > 1 ? data[1] % 8 : 0;
    Crypt_Ver_Signature_ByCert(algorithm, data, split, data + split, length - split, data + split,
                               (length - split) / 2);
    return 0;
}
