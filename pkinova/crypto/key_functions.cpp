// The exported key functions: key-pair generation into the key pair store,
// the public key of a stored pair, key DER taken apart field by field, and
// key pairs handed back to the store.
#include <cstring>

#include "crypto/key_store.h"
#include "crypto/rsa_key_der.h"
#include "crypto/rsa_keygen.h"
#include "crypto/secure_wipe.h"
#include "crypto/wide_key_refusal.h"
#include "pkinova.h"

namespace {

// Key records and DER of one call, wiped when the call returns.
struct KeyWork {
    RSA_PUBLIC_KEY publicKey;
    RSA_PRIVATE_KEY privateKey;
    u8 publicDer[kRsaPublicDerMax];
    u8 privateDer[kRsaPrivateDerMax];
    u32 publicLength = 0;
    u32 privateLength = 0;
    ~KeyWork() { secure_wipe(this, sizeof *this); }
};

// Encodes the public record into the work area; the result must fit the
// room the exported functions promise (140 bytes).
bool encode_public(KeyWork& work) {
    return Der_Encode_RSA_Public_Key(&work.publicKey, work.publicDer, &work.publicLength) == 0 &&
           work.publicLength <= kRsaPublicDer1024Length;
}

bool encode_private(KeyWork& work) {
    return Der_Encode_RSA_Private_Key(&work.privateKey, work.privateDer, &work.privateLength) ==
               0 &&
           work.privateLength <= kRsaPrivateDer1024Max;
}

void hand_out(const u8* bytes, u32 length, uint8_t* output, uint32_t* outputLength) {
    std::memcpy(output, bytes, length);
    *outputLength = length;
}

// Key records and DER of one call of the exports with capacities, for keys
// of either size, wiped when the call returns.
struct AnyKeyWork {
    KeyWork narrow;
    RSA_WIDE_PUBLIC_KEY publicKey{};
    RSA_WIDE_PRIVATE_KEY privateKey;
    u8 publicDer[kRsaWidePublicDerMax];
    u8 privateDer[kRsaWidePrivateDerMax];
    u32 publicLength = 0;
    u32 privateLength = 0;
    ~AnyKeyWork() { secure_wipe(this, sizeof *this); }
};

// Whether each length fits its capacity; the lengths needed are written
// when one does not.
bool fits(u32 publicLength, uint32_t publicCapacity, uint32_t* publicDerLength, u32 privateLength,
          uint32_t privateCapacity, uint32_t* privateDerLength) {
    if (publicLength <= publicCapacity && privateLength <= privateCapacity) return true;
    *publicDerLength = publicLength;
    if (privateDerLength) *privateDerLength = privateLength;
    return false;
}

// A generated pair of the requested size into the work area's DER: the key
// records' pair for 1024 bits, a wide one for the larger sizes.
bool generate_any(AnyKeyWork& work, uint32_t bits) {
    if (bits == kRsaMaxModulusBits) {
        if (!generate_library_key_pair(&work.narrow.publicKey, &work.narrow.privateKey) ||
            !encode_public(work.narrow) || !encode_private(work.narrow)) {
            return false;
        }
        std::memcpy(work.publicDer, work.narrow.publicDer, work.narrow.publicLength);
        std::memcpy(work.privateDer, work.narrow.privateDer, work.narrow.privateLength);
        work.publicLength = work.narrow.publicLength;
        work.privateLength = work.narrow.privateLength;
        return true;
    }
    return Rsa_Generate_Wide_Key_Pair(&work.publicKey, &work.privateKey, bits,
                                      thread_random_pool()) == kRsaOk &&
           Der_Encode_RSA_Wide_Public_Key(&work.publicKey, work.publicDer, &work.publicLength) ==
               0 &&
           Der_Encode_RSA_Wide_Private_Key(&work.privateKey, work.privateDer,
                                           &work.privateLength) == 0;
}

constexpr bool generated_size(uint32_t bits) {
    return bits == 1024 || bits == 2048 || bits == 3072 || bits == 4096;
}

}  // namespace

extern "C" PKINOVA_API uint32_t Crypt_GenRSAKeyPair(const char* keyName, const char* /*unused*/,
                                                    uint8_t* publicDer, uint32_t* publicDerLength,
                                                    uint8_t* privateDer,
                                                    uint32_t* privateDerLength) {
    if (!keyName) return 1;
    const KeyName kind = classify_key_name(keyName);
    KeyWork work;
    if (!generate_library_key_pair(&work.publicKey, &work.privateKey)) return 1;
    // No key is kept under a slot name: the pair is discarded.
    if (kind == KeyName::Slot) return 0;
    if (!encode_public(work) || !encode_private(work)) return 1;
    hand_out(work.publicDer, work.publicLength, publicDer, publicDerLength);
    hand_out(work.privateDer, work.privateLength, privateDer, privateDerLength);
    if (kind == KeyName::OutputOnly) return 0;
    return write_key_file(keyName, {work.privateDer, work.privateLength}) ? 0 : 1;
}

extern "C" PKINOVA_API uint32_t Crypt_GetRSAPublicKey(const char* keyName, const char* /*unused*/,
                                                      uint8_t* publicDer,
                                                      uint32_t* publicDerLength) {
    if (!keyName || classify_key_name(keyName) == KeyName::Slot) return 1;
    KeyWork work;
    if (Load_Private_Key(keyName, &work.privateKey) != 0)
        return Is_Wide_Key_File(keyName) ? Refuse_Wide_Key(kRefuseGetRsaPublicKey) : 1;
    work.publicKey.bits = work.privateKey.bits;
    std::memcpy(work.publicKey.modulus, work.privateKey.modulus, kRsaModulusBytes);
    std::memcpy(work.publicKey.publicExponent, work.privateKey.publicExponent, kRsaModulusBytes);
    if (!encode_public(work)) return 1;
    hand_out(work.publicDer, work.publicLength, publicDer, publicDerLength);
    return 0;
}

extern "C" PKINOVA_API int32_t Crypt_Decode_Pubkey_Info(const uint8_t* der, uint32_t derLength,
                                                        uint32_t* bits, uint8_t* modulus,
                                                        uint8_t* publicExponent) {
    KeyWork work;
    if (Decode_Narrow_Public_Key(der, derLength, &work.publicKey, kRefuseDecodePubkeyInfo) != 0)
        return -1;
    *bits = work.publicKey.bits;
    std::memcpy(modulus, work.publicKey.modulus, kRsaModulusBytes);
    std::memcpy(publicExponent, work.publicKey.publicExponent, kRsaModulusBytes);
    return 0;
}

extern "C" PKINOVA_API int32_t Crypt_Decode_Prikey_Info(const uint8_t* der, uint32_t derLength,
                                                        uint32_t* bits, uint8_t* modulus,
                                                        uint8_t* publicExponent,
                                                        uint8_t* privateExponent, uint8_t* prime1,
                                                        uint8_t* prime2, uint8_t* exponent1,
                                                        uint8_t* exponent2, uint8_t* coefficient) {
    KeyWork work;
    const RSA_PRIVATE_KEY& key = work.privateKey;
    if (Decode_Narrow_Private_Key(der, derLength, &work.privateKey, kRefuseDecodePrikeyInfo) != 0)
        return -1;
    *bits = key.bits;
    std::memcpy(modulus, key.modulus, kRsaModulusBytes);
    std::memcpy(publicExponent, key.publicExponent, kRsaModulusBytes);
    std::memcpy(privateExponent, key.privateExponent, kRsaModulusBytes);
    std::memcpy(prime1, key.prime1, kRsaPrimeBytes);
    std::memcpy(prime2, key.prime2, kRsaPrimeBytes);
    std::memcpy(exponent1, key.exponent1, kRsaPrimeBytes);
    std::memcpy(exponent2, key.exponent2, kRsaPrimeBytes);
    std::memcpy(coefficient, key.coefficient, kRsaPrimeBytes);
    return 0;
}

// The store keeps no pairs under slot names and writes no key file for a
// pair handed back, so restoring changes nothing: the result only says
// whether the pair was readable. It is 0 when either DER decodes, and always
// 0 for a slot name, whose (absent) slot store accepts anything.
extern "C" PKINOVA_API uint32_t Crypt_Restore_Key(const char* keyName, const uint8_t* publicDer,
                                                  uint32_t publicDerLength,
                                                  const uint8_t* privateDer,
                                                  uint32_t privateDerLength) {
    if (!keyName) return 1;
    const bool slot = classify_key_name(keyName) == KeyName::Slot;
    KeyWork work;
    const bool publicDecodes =
        Der_Decode_RSA_Public_Key(publicDer, publicDerLength, &work.publicKey) == 0;
    const bool privateDecodes =
        Der_Decode_RSA_Private_Key(privateDer, privateDerLength, &work.privateKey) == 0;
    return publicDecodes || privateDecodes || slot ? 0 : 1;
}

extern "C" PKINOVA_API uint32_t Crypt_GenRSAKeyPair_Ex(
    uint32_t bits, const char* keyName, const char* /*unused*/, uint8_t* publicDer,
    uint32_t publicDerCapacity, uint32_t* publicDerLength, uint8_t* privateDer,
    uint32_t privateDerCapacity, uint32_t* privateDerLength) {
    if (!keyName || !generated_size(bits)) return 1;
    const KeyName kind = classify_key_name(keyName);
    AnyKeyWork work;
    if (!generate_any(work, bits)) return 1;
    // No key is kept under a slot name: the pair is discarded.
    if (kind == KeyName::Slot) return 0;
    if (!fits(work.publicLength, publicDerCapacity, publicDerLength, work.privateLength,
              privateDerCapacity, privateDerLength)) {
        return 1;
    }
    if (kind == KeyName::File && !write_key_file(keyName, {work.privateDer, work.privateLength})) {
        return 1;
    }
    hand_out(work.publicDer, work.publicLength, publicDer, publicDerLength);
    hand_out(work.privateDer, work.privateLength, privateDer, privateDerLength);
    return 0;
}

extern "C" PKINOVA_API uint32_t Crypt_GetRSAPublicKey_Ex(const char* keyName,
                                                         const char* /*unused*/, uint8_t* publicDer,
                                                         uint32_t capacity,
                                                         uint32_t* publicDerLength) {
    if (!keyName || classify_key_name(keyName) == KeyName::Slot) return 1;
    AnyKeyWork work;
    bool wide = false;
    if (Load_Any_Private_Key(keyName, &work.narrow.privateKey, &work.privateKey, &wide) != 0)
        return 1;
    if (wide) {
        work.publicKey.bits = work.privateKey.bits;
        std::memcpy(work.publicKey.modulus + kRsaWideModulusBytes - kRsaWidePrivateModulusBytes,
                    work.privateKey.modulus, kRsaWidePrivateModulusBytes);
        std::memcpy(
            work.publicKey.publicExponent + kRsaWideModulusBytes - kRsaWidePrivateModulusBytes,
            work.privateKey.publicExponent, kRsaWidePrivateModulusBytes);
        if (Der_Encode_RSA_Wide_Public_Key(&work.publicKey, work.publicDer, &work.publicLength) !=
            0) {
            return 1;
        }
    } else {
        KeyWork& narrow = work.narrow;
        narrow.publicKey.bits = narrow.privateKey.bits;
        std::memcpy(narrow.publicKey.modulus, narrow.privateKey.modulus, kRsaModulusBytes);
        std::memcpy(narrow.publicKey.publicExponent, narrow.privateKey.publicExponent,
                    kRsaModulusBytes);
        if (Der_Encode_RSA_Public_Key(&narrow.publicKey, work.publicDer, &work.publicLength) != 0)
            return 1;
    }
    if (!fits(work.publicLength, capacity, publicDerLength, 0, 0, nullptr)) return 1;
    hand_out(work.publicDer, work.publicLength, publicDer, publicDerLength);
    return 0;
}
