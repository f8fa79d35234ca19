// PKCS #1 v1.5 signatures (RSASSA-PKCS1-v1_5 over MD2, MD5 or SHA-1): the
// encoded hash of the data, padded as block type 1 under the private key;
// verification opens the block with the public key and compares.
#include <cstring>

#include "crypto/encoded_hash.h"
#include "crypto/key_store.h"
#include "crypto/rsa_engine.h"
#include "crypto/rsa_key_der.h"
#include "crypto/secure_wipe.h"
#include "pkinova.h"

namespace {

// Key record and blocks of one call, wiped when the call returns.
struct SignatureWork {
    RSA_PRIVATE_KEY privateKey;
    RSA_PUBLIC_KEY publicKey;
    u8 encodedHash[kMaxEncodedHashLength];
    u32 encodedLength = 0;
    u8 block[kRsaMaxBlockBytes];
    u32 blockLength = 0;
    ~SignatureWork() { secure_wipe(this, sizeof *this); }
};

// Signs the encoded hash of the data with the key in the work area.
uint32_t sign(SignatureWork& work, int32_t algorithm, const uint8_t* data, uint32_t dataLength,
              uint8_t* signature, uint32_t* signatureLength) {
    if (Crypt_Gen_Encoded_Hash(algorithm, data, dataLength, work.encodedHash,
                               &work.encodedLength) != 0 ||
        Pkcs1_Private_Encrypt(work.block, &work.blockLength, work.encodedHash, work.encodedLength,
                              &work.privateKey) != kRsaOk) {
        return 1;
    }
    std::memcpy(signature, work.block, work.blockLength);
    *signatureLength = work.blockLength;
    return 0;
}

}  // namespace

extern "C" PKINOVA_API uint32_t Crypt_Gen_Signature(int32_t algorithm, const char* keyName,
                                                    const char* /*unused*/, const uint8_t* data,
                                                    uint32_t dataLength, uint8_t* signature,
                                                    uint32_t* signatureLength) {
    SignatureWork work;
    if (Load_Private_Key(keyName, &work.privateKey) != 0) return 1;
    return sign(work, algorithm, data, dataLength, signature, signatureLength);
}

extern "C" PKINOVA_API uint32_t Crypt_Gen_Signature_By_Prikey(
    int32_t algorithm, const uint8_t* privateDer, uint32_t privateDerLength, const uint8_t* data,
    uint32_t dataLength, uint8_t* signature, uint32_t* signatureLength) {
    SignatureWork work;
    if (Der_Decode_RSA_Private_Key(privateDer, privateDerLength, &work.privateKey) != 0) return 1;
    return sign(work, algorithm, data, dataLength, signature, signatureLength);
}

extern "C" PKINOVA_API uint32_t Crypt_Ver_Signature(int32_t algorithm, const uint8_t* publicDer,
                                                    uint32_t publicDerLength, const uint8_t* data,
                                                    uint32_t dataLength, const uint8_t* signature,
                                                    uint32_t signatureLength) {
    constexpr uint32_t kValid = 0, kMalformed = 1, kMismatch = 2, kUnknownAlgorithm = 3;
    SignatureWork work;
    // A key that does not decode leaves the record all zero, under which no
    // block opens.
    Der_Decode_RSA_Public_Key(publicDer, publicDerLength, &work.publicKey);
    // A known code whose digest cannot be computed leaves the signature
    // unchecked: the general failure 1, never a verdict on the signature.
    if (Crypt_Gen_Encoded_Hash(algorithm, data, dataLength, work.encodedHash,
                               &work.encodedLength) != 0) {
        return digest_code_supported(algorithm) ? kMalformed : kUnknownAlgorithm;
    }
    if (Pkcs1_Public_Decrypt(work.block, &work.blockLength, signature, signatureLength,
                             &work.publicKey) != kRsaOk) {
        return kMalformed;
    }
    const bool same = work.blockLength == work.encodedLength &&
                      std::memcmp(work.block, work.encodedHash, work.encodedLength) == 0;
    return same ? kValid : kMismatch;
}
