// Crypt_Dec_Data_S on arbitrary ciphertext under a fixed key; the output has
// the documented room, the input's own length.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pkinova.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    static const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::vector<uint8_t> plain(size ? size : 1);
    uint32_t length = 0;
    Crypt_Dec_Data_S(data, static_cast<uint32_t>(size), plain.data(), &length, key);
    if (length > size) __builtin_trap();
    return 0;
}
