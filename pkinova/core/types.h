// Basic integer types and the two byte-buffer records in which every encoded
// value travels inside the library.
#pragma once

#include <cstddef>
#include <cstdint>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using i32 = std::int32_t;

// A length and an owned heap block of that many bytes (null when empty).
struct DATA_BUFFER {
    u32 length;
    u8* data;
};

// The value of a BIT STRING: data bytes and the unused bits (0 to 7) of the last one.
struct BIT_DATA_BUFFER {
    u32 length;
    u32 unusedBits;
    u8* data;
};
