// PKCS #1 v1.5 signatures (RSASSA-PKCS1-v1_5 over MD2, MD5, SHA-1 or a SHA-2
// digest): the encoded hash of the data, padded as block type 1 under the
// private key; verification opens the block with the public key and
// compares. Signing also takes wide private keys of up to 4096 bits (through
// the exports with a capacity and the key-file signing of the encoders);
// verification takes public keys wider than the key records, up to 8192 bits.
#include <cstring>

#include "crypto/encoded_hash.h"
#include "crypto/key_signing.h"
#include "crypto/key_store.h"
#include "crypto/rsa_engine.h"
#include "crypto/rsa_key_der.h"
#include "crypto/secure_wipe.h"
#include "crypto/wide_key_refusal.h"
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

// A private key in either form, the hash and the block of one signing
// call with a capacity, wiped when the call returns.
struct AnySignatureWork {
    RSA_PRIVATE_KEY privateKey;
    RSA_WIDE_PRIVATE_KEY wideKey;
    bool wide = false;
    u8 encodedHash[kMaxEncodedHashLength];
    u32 encodedLength = 0;
    u8 block[kRsaWidePrivateModulusBytes];
    u32 blockLength = 0;
    ~AnySignatureWork() { secure_wipe(this, sizeof *this); }
};

// Decodes a private key DER into the record that holds it: a key record
// exactly as the 128-byte exports decode it, else a wide key.
u32 decode_any_private_key(AnySignatureWork& work, const u8* der, u32 length) {
    work.wide = false;
    if (Der_Decode_RSA_Private_Key(der, length, &work.privateKey) == 0) return 0;
    work.wide = true;
    return Der_Decode_RSA_Wide_Private_Key(der, length, &work.wideKey);
}

// Signs with the key in the work area into a caller's room of `capacity`
// bytes: a signature of a key record is that of the 128-byte exports; one
// that would not fit leaves only the length it needs.
u32 sign_into(AnySignatureWork& work, i32 algorithm, const u8* data, u32 dataLength, u8* signature,
              u32 capacity, u32* signatureLength) {
    if (Crypt_Gen_Encoded_Hash(algorithm, data, dataLength, work.encodedHash,
                               &work.encodedLength) != 0) {
        return 1;
    }
    const u32 k = rsa_block_length(work.wide ? work.wideKey.bits : work.privateKey.bits);
    if (capacity < k) {
        *signatureLength = k;
        return 1;
    }
    const u32 result =
        work.wide ? Pkcs1_Wide_Private_Encrypt(work.block, &work.blockLength, work.encodedHash,
                                               work.encodedLength, &work.wideKey)
                  : Pkcs1_Private_Encrypt(work.block, &work.blockLength, work.encodedHash,
                                          work.encodedLength, &work.privateKey);
    if (result != kRsaOk) return 1;
    std::memcpy(signature, work.block, work.blockLength);
    *signatureLength = work.blockLength;
    return 0;
}

constexpr uint32_t kValid = 0, kMalformed = 1, kMismatch = 2, kUnknownAlgorithm = 3;
// Not a result of the interface: the key is no wide key either.
constexpr uint32_t kWideKeyAbsent = 4;

// The encoded hash of the data for a verification: 0, or the result that
// ends the verification.
uint32_t expected_hash(int32_t algorithm, const uint8_t* data, uint32_t dataLength, u8* encoded,
                       u32* encodedLength) {
    // A known code whose digest cannot be computed leaves the signature
    // unchecked: the general failure 1, never a verdict on the signature.
    if (Crypt_Gen_Encoded_Hash(algorithm, data, dataLength, encoded, encodedLength) != 0) {
        return digest_code_supported(algorithm) ? kMalformed : kUnknownAlgorithm;
    }
    return kValid;
}

uint32_t compare(const u8* opened, u32 openedLength, const u8* encoded, u32 encodedLength) {
    const bool same =
        openedLength == encodedLength && std::memcmp(opened, encoded, encodedLength) == 0;
    return same ? kValid : kMismatch;
}

// Key, hash and opened block of a verification under a wide key, wiped when
// the call returns.
struct WideVerificationWork {
    RSA_WIDE_PUBLIC_KEY publicKey;
    u8 encodedHash[kMaxEncodedHashLength];
    u32 encodedLength = 0;
    u8 block[kRsaWideModulusBytes];
    u32 blockLength = 0;
    ~WideVerificationWork() { secure_wipe(this, sizeof *this); }
};

// Verification under a public key wider than RSA_PUBLIC_KEY holds, the same
// steps as for the records. A key that decodes as neither is decoded again
// by the record's decoder, so that the error stack is left as that decoder
// leaves it.
uint32_t verify_wide(int32_t algorithm, const uint8_t* publicDer, uint32_t publicDerLength,
                     const uint8_t* data, uint32_t dataLength, const uint8_t* signature,
                     uint32_t signatureLength) {
    WideVerificationWork work;
    if (Der_Decode_RSA_Wide_Public_Key(publicDer, publicDerLength, &work.publicKey) != 0) {
        RSA_PUBLIC_KEY unused;
        Der_Decode_RSA_Public_Key(publicDer, publicDerLength, &unused);
        return kWideKeyAbsent;
    }
    if (const uint32_t result =
            expected_hash(algorithm, data, dataLength, work.encodedHash, &work.encodedLength);
        result != kValid) {
        return result;
    }
    if (Pkcs1_Wide_Public_Decrypt(work.block, &work.blockLength, signature, signatureLength,
                                  &work.publicKey) != kRsaOk) {
        return kMalformed;
    }
    return compare(work.block, work.blockLength, work.encodedHash, work.encodedLength);
}

}  // namespace

extern "C" PKINOVA_API uint32_t Crypt_Gen_Signature(int32_t algorithm, const char* keyName,
                                                    const char* /*unused*/, const uint8_t* data,
                                                    uint32_t dataLength, uint8_t* signature,
                                                    uint32_t* signatureLength) {
    SignatureWork work;
    if (Load_Private_Key(keyName, &work.privateKey) != 0)
        return Is_Wide_Key_File(keyName) ? Refuse_Wide_Key(kRefuseGenSignature) : 1;
    return sign(work, algorithm, data, dataLength, signature, signatureLength);
}

extern "C" PKINOVA_API uint32_t Crypt_Gen_Signature_By_Prikey(
    int32_t algorithm, const uint8_t* privateDer, uint32_t privateDerLength, const uint8_t* data,
    uint32_t dataLength, uint8_t* signature, uint32_t* signatureLength) {
    SignatureWork work;
    if (Decode_Narrow_Private_Key(privateDer, privateDerLength, &work.privateKey,
                                  kRefuseGenSignatureByPrikey) != 0)
        return 1;
    return sign(work, algorithm, data, dataLength, signature, signatureLength);
}

u32 Sign_With_Key_File(i32 algorithm, const char* keyName, const u8* data, u32 dataLength,
                       u8* signature, u32 capacity, u32* signatureLength) {
    AnySignatureWork work;
    if (Load_Any_Private_Key(keyName, &work.privateKey, &work.wideKey, &work.wide) != 0) return 1;
    return sign_into(work, algorithm, data, dataLength, signature, capacity, signatureLength);
}

extern "C" PKINOVA_API uint32_t Crypt_Gen_Signature_Ex(int32_t algorithm, const char* keyName,
                                                       const char* /*unused*/, const uint8_t* data,
                                                       uint32_t dataLength, uint8_t* signature,
                                                       uint32_t capacity,
                                                       uint32_t* signatureLength) {
    return Sign_With_Key_File(algorithm, keyName, data, dataLength, signature, capacity,
                              signatureLength);
}

extern "C" PKINOVA_API uint32_t Crypt_Gen_Signature_By_Prikey_Ex(
    int32_t algorithm, const uint8_t* privateDer, uint32_t privateDerLength, const uint8_t* data,
    uint32_t dataLength, uint8_t* signature, uint32_t capacity, uint32_t* signatureLength) {
    AnySignatureWork work;
    if (decode_any_private_key(work, privateDer, privateDerLength) != 0) return 1;
    return sign_into(work, algorithm, data, dataLength, signature, capacity, signatureLength);
}

extern "C" PKINOVA_API uint32_t Crypt_Ver_Signature(int32_t algorithm, const uint8_t* publicDer,
                                                    uint32_t publicDerLength, const uint8_t* data,
                                                    uint32_t dataLength, const uint8_t* signature,
                                                    uint32_t signatureLength) {
    SignatureWork work;
    // A key that does not decode into the record may be a wider one; any
    // other leaves the record all zero, under which no block opens.
    if (Der_Decode_RSA_Public_Key(publicDer, publicDerLength, &work.publicKey) != 0) {
        if (const uint32_t result = verify_wide(algorithm, publicDer, publicDerLength, data,
                                                dataLength, signature, signatureLength);
            result != kWideKeyAbsent) {
            return result;
        }
    }
    if (const uint32_t result =
            expected_hash(algorithm, data, dataLength, work.encodedHash, &work.encodedLength);
        result != kValid) {
        return result;
    }
    if (Pkcs1_Public_Decrypt(work.block, &work.blockLength, signature, signatureLength,
                             &work.publicKey) != kRsaOk) {
        return kMalformed;
    }
    return compare(work.block, work.blockLength, work.encodedHash, work.encodedLength);
}
