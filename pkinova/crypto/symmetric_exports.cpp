// The exported symmetric functions: the symmetric data format under a
// caller's 16-byte IDEA key. Failures are reported by the result alone.
#include "crypto/idea.h"
#include "crypto/idea_chunks.h"
#include "pkinova.h"

extern "C" PKINOVA_API uint32_t Crypt_Enc_Data_S(const uint8_t* input, uint32_t inputLength,
                                                 uint8_t* output, uint32_t* outputLength,
                                                 const uint8_t* key) {
    return Idea_Encrypt_Data(output, outputLength, input, inputLength, key, kIdeaKeyLength) == 0
               ? 0
               : 1;
}

extern "C" PKINOVA_API uint32_t Crypt_Dec_Data_S(const uint8_t* input, uint32_t inputLength,
                                                 uint8_t* output, uint32_t* outputLength,
                                                 const uint8_t* key) {
    return Idea_Decrypt_Data(output, outputLength, input, inputLength, key, kIdeaKeyLength) == 0
               ? 0
               : 1;
}
