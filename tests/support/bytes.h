// Byte strings for the tests: the Bytes type, hexadecimal text both ways and
// the 32-bit lengths the exported interface takes.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/types.h"

using Bytes = std::vector<u8>;

// Bytes from hexadecimal text; spaces are ignored.
inline Bytes hex(const std::string& text) {
    Bytes out;
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<u8>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

// Lower-case hexadecimal text of the bytes, two digits each, no spaces.
inline std::string to_hex(std::span<const u8> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const u8 byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// The length of a byte string as the exported functions take it.
inline u32 size32(const Bytes& bytes) { return static_cast<u32>(bytes.size()); }
