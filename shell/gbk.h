#pragma once

// Character boundaries in GBK (code page 936), the ANSI code page both
// programs run under. A byte from 0x81 to 0xFE opens a double-byte
// character; its second byte may be any value from 0x40 up, backslash and
// '<' included, so a byte-wise search must step over whole characters.

#include <cstddef>
#include <string_view>

namespace kit {

constexpr bool IsGbkLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// Length in bytes of the character that starts at text[pos]: 2 for a lead
// byte that has a following byte, 1 otherwise.
constexpr std::size_t GbkCharLength(std::string_view text, std::size_t pos) {
    return IsGbkLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() ? 2 : 1;
}

// Position of the last backslash that is a character of its own (not the
// trail byte of a double-byte character), or npos.
constexpr std::size_t FindLastGbkBackslash(std::string_view text) {
    std::size_t found = std::string_view::npos;
    for (std::size_t pos = 0; pos < text.size(); pos += GbkCharLength(text, pos)) {
        if (text[pos] == '\\') found = pos;
    }
    return found;
}

}  // namespace kit
