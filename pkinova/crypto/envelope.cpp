// Envelopes: a fresh 16-byte IDEA session key sealed in a PKCS #1 type-2
// block under the recipient's public key, followed by the data in the
// symmetric data format under that session key. There is no header; the
// opening side takes the first 128 bytes as the key block.
#include <array>
#include <cstring>

#include "crypto/idea.h"
#include "crypto/idea_chunks.h"
#include "crypto/key_store.h"
#include "crypto/random_bytes.h"
#include "crypto/random_pool.h"
#include "crypto/rsa_engine.h"
#include "crypto/rsa_key_der.h"
#include "crypto/secure_wipe.h"
#include "crypto/wide_key_refusal.h"
#include "pkinova.h"

namespace {

// The key block every opening function expects: one block of a 1024-bit key.
constexpr u32 kKeyBlockLength = 128;

using SessionKey = Wiped<std::array<u8, kIdeaKeyLength>>;

// Steps after the private key is in hand, shared by both opening functions.
u32 open_envelope(const u8* envelope, u32 envelope_length, u8* output, u32* output_length,
                  const RSA_PRIVATE_KEY& key) {
    if (envelope_length <= kKeyBlockLength) return 1;
    Wiped<std::array<u8, kRsaMaxBlockBytes>> opened;
    u32 opened_length = 0;
    if (Pkcs1_Private_Decrypt(opened.value.data(), &opened_length, envelope, kKeyBlockLength,
                              &key) != kRsaOk) {
        return 1;
    }
    // A sealed session key is 16 bytes; a key block that opens to less does
    // not define one.
    if (opened_length < kIdeaKeyLength) return 1;
    u32 data_length = 0;
    if (Idea_Decrypt_Data(output, &data_length, envelope + kKeyBlockLength,
                          envelope_length - kKeyBlockLength, opened.value.data(),
                          kIdeaKeyLength) != 0) {
        return 1;
    }
    *output_length = data_length;
    return 0;
}

bool opening_arguments_usable(const u8* envelope, const u8* output, const u32* output_length) {
    return envelope != nullptr && output != nullptr && output_length != nullptr;
}

}  // namespace

extern "C" PKINOVA_API uint32_t Crypt_Enc_Data(const uint8_t* input, uint32_t inputLength,
                                               uint8_t* envelope, uint32_t* envelopeLength,
                                               const uint8_t* publicDer, uint32_t publicDerLength) {
    if (envelope == nullptr || envelopeLength == nullptr || publicDer == nullptr ||
        (input == nullptr && inputLength != 0)) {
        return 1;
    }
    SessionKey session;
    if (Random_Bytes(session.value.data(), kIdeaKeyLength) != 0) return 1;
    RSA_PUBLIC_KEY recipient;
    if (Decode_Narrow_Public_Key(publicDer, publicDerLength, &recipient, kRefuseEncData) != 0)
        return 1;

    Wiped<std::array<u8, kRsaMaxBlockBytes>> key_block;
    u32 key_block_length = 0;
    if (Pkcs1_Public_Encrypt(key_block.value.data(), &key_block_length, session.value.data(),
                             kIdeaKeyLength, &recipient, thread_random_pool()) != kRsaOk) {
        return 1;
    }
    // The opening side always takes 128 bytes as the key block: an envelope
    // sealed for a shorter key could never be opened again, so none is made.
    if (key_block_length != kKeyBlockLength) return 1;
    // The whole envelope's length must itself be a 32-bit length.
    if (inputLength > 0xFFFFFFFFu - kIdeaBlockLength - key_block_length) return 1;

    std::memcpy(envelope, key_block.value.data(), key_block_length);
    u32 data_length = 0;
    if (Idea_Encrypt_Data(envelope + key_block_length, &data_length, input, inputLength,
                          session.value.data(), kIdeaKeyLength) != 0) {
        return 1;
    }
    *envelopeLength = key_block_length + data_length;
    return 0;
}

extern "C" PKINOVA_API uint32_t Crypt_Dec_Data(const uint8_t* envelope, uint32_t envelopeLength,
                                               uint8_t* output, uint32_t* outputLength,
                                               const char* keyName) {
    if (keyName == nullptr || !opening_arguments_usable(envelope, output, outputLength)) return 1;
    Wiped<RSA_PRIVATE_KEY> key;
    if (Load_Private_Key(keyName, &key.value) != 0)
        return Is_Wide_Key_File(keyName) ? Refuse_Wide_Key(kRefuseDecData) : 1;
    return open_envelope(envelope, envelopeLength, output, outputLength, key.value);
}

extern "C" PKINOVA_API uint32_t Crypt_Dec_Data_By_Prikey(const uint8_t* envelope,
                                                         uint32_t envelopeLength, uint8_t* output,
                                                         uint32_t* outputLength,
                                                         const uint8_t* privateDer,
                                                         uint32_t privateDerLength) {
    if (privateDer == nullptr || !opening_arguments_usable(envelope, output, outputLength))
        return 1;
    Wiped<RSA_PRIVATE_KEY> key;
    if (Decode_Narrow_Private_Key(privateDer, privateDerLength, &key.value,
                                  kRefuseDecDataByPrikey) != 0)
        return 1;
    return open_envelope(envelope, envelopeLength, output, outputLength, key.value);
}
