// Base64 as RFC 2045 defines it: three bytes become four symbols of six bits,
// and "=" pads a final group of one or two bytes.
#include <cstring>

#include "core/base64_pem.h"
#include "core/error_stack.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr u8 kNotASymbol = 0xFF;
constexpr u8 kPad = 0xFE;

// Six-bit value of every character; padding and strangers marked apart.
constexpr auto kDecodeTable = [] {
    struct Table {
        u8 value[256];
    } table{};
    for (u8& v : table.value) v = kNotASymbol;
    for (u8 i = 0; i < 64; ++i) table.value[static_cast<u8>(kAlphabet[i])] = i;
    table.value[static_cast<u8>('=')] = kPad;
    return table;
}();

}  // namespace

bool base64_is_symbol(char c) { return kDecodeTable.value[static_cast<u8>(c)] != kNotASymbol; }

u32 base64_encode(const u8* data, u32 length, char* text) {
    Clear_Err();
    u32 i = 0;
    for (; i + 3 <= length; i += 3) {
        const u32 group = (u32{data[i]} << 16) | (u32{data[i + 1]} << 8) | data[i + 2];
        *text++ = kAlphabet[(group >> 18) & 0x3F];
        *text++ = kAlphabet[(group >> 12) & 0x3F];
        *text++ = kAlphabet[(group >> 6) & 0x3F];
        *text++ = kAlphabet[group & 0x3F];
    }
    const u32 rest = length - i;
    if (rest != 0) {
        const u32 group = (u32{data[i]} << 16) | (rest == 2 ? u32{data[i + 1]} << 8 : 0);
        *text++ = kAlphabet[(group >> 18) & 0x3F];
        *text++ = kAlphabet[(group >> 12) & 0x3F];
        *text++ = rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        *text++ = '=';
    }
    *text = '\0';
    return 0;
}

// Decodes groups of four symbols; characters outside the alphabet are skipped.
// The first group that holds "=" ends the text: nothing after it is read. One
// to three characters left at the end are ignored.
u32 base64_decode(const char* text, u8* data, u32* length) {
    Clear_Err();
    const std::size_t n = std::strlen(text);
    u32 written = 0;
    std::size_t pos = 0;
    while (n - pos >= 4) {
        u8 symbols[4];
        u32 collected = 0;
        while (collected < 4) {
            if (pos == n) return fail(151, 1, "base64 decode, not 4");
            const u8 value = kDecodeTable.value[static_cast<u8>(text[pos++])];
            if (value != kNotASymbol) symbols[collected++] = value;
        }
        u32 pads = 0;
        for (u8& s : symbols) {
            if (s == kPad) {
                ++pads;
                s = 0;
            }
        }
        const u32 group =
            (u32{symbols[0]} << 18) | (u32{symbols[1]} << 12) | (u32{symbols[2]} << 6) | symbols[3];
        const u32 bytes = pads < 3 ? 3 - pads : 0;
        for (u32 b = 0; b < bytes; ++b) data[written++] = static_cast<u8>(group >> (16 - 8 * b));
        if (pads != 0) break;
    }
    *length = written;
    return 0;
}
