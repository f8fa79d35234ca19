// The two key decoders of the exported interface on arbitrary bytes, with
// outputs of exactly the documented sizes.
#include <array>
#include <cstddef>
#include <cstdint>

#include "pkinova.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    const auto length = static_cast<uint32_t>(size);
    uint32_t bits = 0;
    std::array<uint8_t, 128> modulus, publicExponent, privateExponent;
    std::array<uint8_t, 64> prime1, prime2, exponent1, exponent2, coefficient;
    Crypt_Decode_Pubkey_Info(data, length, &bits, modulus.data(), publicExponent.data());
    Crypt_Decode_Prikey_Info(data, length, &bits, modulus.data(), publicExponent.data(),
                             privateExponent.data(), prime1.data(), prime2.data(), exponent1.data(),
                             exponent2.data(), coefficient.data());
    return 0;
}
