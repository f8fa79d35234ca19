// The exported PKCS #1 v1.5 block functions: encryption and decryption of
// short data (at most k - 11 bytes) with either key of a pair, the key given
// as DER.
#include <cstring>

#include "crypto/random_pool.h"
#include "crypto/rsa_engine.h"
#include "crypto/rsa_key_der.h"
#include "crypto/secure_wipe.h"
#include "crypto/wide_key_refusal.h"
#include "pkinova.h"

// Private-key block encryption. The DER must get past Decode_Narrow_Private_Key, which receives
// this entry point's own refusal code. A decode failure or a failed block operation returns 1 and
// success returns 0. With a 2048-bit modulus (k = 256), input may be at most 256 - 11 = 245 bytes.
extern "C" PKINOVA_API uint32_t Crypt_Asyn_Enc_Data_By_Prikey(const uint8_t* input,
                                                              uint32_t inputLength, uint8_t* output,
                                                              uint32_t* outputLength,
                                                              const uint8_t* privateDer,
                                                              uint32_t privateDerLength) {
    Wiped<RSA_PRIVATE_KEY> record;
    if (Decode_Narrow_Private_Key(privateDer, privateDerLength, &record.value,
                                  kRefuseAsynEncByPrikey) != 0)
        return 1;
    // No random source is passed here, unlike the public-key encryption below.
    return Pkcs1_Private_Encrypt(output, outputLength, input, inputLength, &record.value) == kRsaOk
               ? 0
               : 1;
}

extern "C" PKINOVA_API uint32_t Crypt_Asyn_Dec_Data_By_Pubkey(const uint8_t* input,
                                                              uint32_t inputLength, uint8_t* output,
                                                              uint32_t* outputLength,
                                                              const uint8_t* publicDer,
                                                              uint32_t publicDerLength) {
    // A key that does not decode leaves the record all zero, under which no
    // block opens.
    Wiped<RSA_PUBLIC_KEY> record;
    // The width check runs only when decoding failed, because of the short-circuit. A key that
    // fails to decode but is not wide falls through to the decryption with the untouched record.
    if (Der_Decode_RSA_Public_Key(publicDer, publicDerLength, &record.value) != 0 &&
        Is_Wide_Public_Key(publicDer, publicDerLength)) {
        // A wide key returns whatever Refuse_Wide_Key yields for this entry point, not the 1 of
        // other failures.
        return Refuse_Wide_Key(kRefuseAsynDecByPubkey);
    }
    return Pkcs1_Public_Decrypt(output, outputLength, input, inputLength, &record.value) == kRsaOk
               ? 0
               : 1;
}

extern "C" PKINOVA_API uint32_t Crypt_Asyn_Enc_Data_By_Pubkey(const uint8_t* input,
                                                              uint32_t inputLength, uint8_t* output,
                                                              uint32_t* outputLength,
                                                              const uint8_t* publicDer,
                                                              uint32_t publicDerLength) {
    Wiped<RSA_PUBLIC_KEY> record;
    if (Decode_Narrow_Public_Key(publicDer, publicDerLength, &record.value,
                                 kRefuseAsynEncByPubkey) != 0)
        return 1;
    // The random pool supplies the random padding that PKCS #1 v1.5 encryption blocks carry; the
    // private-key entry points take none.
    return Pkcs1_Public_Encrypt(output, outputLength, input, inputLength, &record.value,
                                thread_random_pool()) == kRsaOk
               ? 0
               : 1;
}

extern "C" PKINOVA_API uint32_t Crypt_Asyn_Dec_Data_By_Prikey(const uint8_t* input,
                                                              uint32_t inputLength, uint8_t* output,
                                                              uint32_t* outputLength,
                                                              const uint8_t* privateDer,
                                                              uint32_t privateDerLength) {
    // This follows the same pattern as the private-key encryption above: the same decoder with
    // this entry's refusal code, then 0 on kRsaOk and 1 otherwise.
    Wiped<RSA_PRIVATE_KEY> record;
    if (Decode_Narrow_Private_Key(privateDer, privateDerLength, &record.value,
                                  kRefuseAsynDecByPrikey) != 0)
        return 1;
    return Pkcs1_Private_Decrypt(output, outputLength, input, inputLength, &record.value) == kRsaOk
               ? 0
               : 1;
}
