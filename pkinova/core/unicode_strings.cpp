// UTF8String and UniversalString values. UTF-8 is checked per RFC 3629: a
// lead octet announces one to three continuation octets (10xxxxxx), the value
// must need that many (no over-long forms), and neither the surrogates
// D800-DFFF nor values above 10FFFF are characters.
#include "core/unicode_strings.h"

#include <cstdlib>
#include <cstring>

#include "core/error_stack.h"

namespace {

constexpr u32 kMaxCodePoint = 0x10FFFF;

bool is_character(u32 value) {
    return value <= kMaxCodePoint && !(value >= 0xD800 && value <= 0xDFFF);
}

// One character as UTF-8 at out; returns the number of octets written.
std::size_t put_utf8(u32 value, u8* out) {
    if (value < 0x80) {
        out[0] = static_cast<u8>(value);
        return 1;
    }
    if (value < 0x800) {
        out[0] = static_cast<u8>(0xC0 | value >> 6);
        out[1] = static_cast<u8>(0x80 | (value & 0x3F));
        return 2;
    }
    if (value < 0x10000) {
        out[0] = static_cast<u8>(0xE0 | value >> 12);
        out[1] = static_cast<u8>(0x80 | (value >> 6 & 0x3F));
        out[2] = static_cast<u8>(0x80 | (value & 0x3F));
        return 3;
    }
    out[0] = static_cast<u8>(0xF0 | value >> 18);
    out[1] = static_cast<u8>(0x80 | (value >> 12 & 0x3F));
    out[2] = static_cast<u8>(0x80 | (value >> 6 & 0x3F));
    out[3] = static_cast<u8>(0x80 | (value & 0x3F));
    return 4;
}

// Copies the text into a fresh block; the empty text gives the empty buffer.
u32 take_text(u32 func_no, std::span<const u8> text, DATA_BUFFER* out) {
    if (text.empty()) {
        out->length = 0;
        out->data = nullptr;
        return 0;
    }
    u8* block = static_cast<u8*>(std::malloc(text.size()));
    if (!block) return fail(func_no, 6, "memory");
    std::memcpy(block, text.data(), text.size());
    out->length = static_cast<u32>(text.size());
    out->data = block;
    return 0;
}

}  // namespace

bool Utf8_Is_Well_Formed(std::span<const u8> text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const u8 lead = text[i];
        u32 extra = 0;
        u32 value = 0;
        u32 smallest = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, value = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, value = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, value = lead & 0x07, smallest = 0x10000;
        } else {
            return false;
        }
        if (text.size() - i <= extra) return false;
        for (u32 k = 1; k <= extra; ++k) {
            const u8 next = text[i + k];
            if ((next & 0xC0) != 0x80) return false;
            value = value << 6 | (next & 0x3F);
        }
        if (value < smallest || !is_character(value)) return false;
        i += extra + 1;
    }
    return true;
}

bool Utf8_From_Code_Units(std::span<const u8> content, u32 width, u8* out, std::size_t* written) {
    if (content.size() % width != 0) return false;
    std::size_t n = 0;
    for (std::size_t i = 0; i < content.size(); i += width) {
        u32 value = 0;
        for (u32 k = 0; k < width; ++k) value = value << 8 | content[i + k];
        if (!is_character(value)) return false;
        n += put_utf8(value, out + n);
    }
    *written = n;
    return true;
}

u32 ASN1_Decode_UTF8String(u32 length, const u8* encoding, DATA_BUFFER* out) {
    Clear_Err();
    std::span<const u8> content;
    if (Open_Value_Encoding(157, kTagUTF8String, length, encoding, &content) != 0) return 1;
    if (!Utf8_Is_Well_Formed(content)) return fail(157, 7, "invalid UTF-8");
    return take_text(157, content, out);
}

u32 ASN1_Decode_UniversalString(u32 length, const u8* encoding, DATA_BUFFER* out) {
    Clear_Err();
    std::span<const u8> content;
    if (Open_Value_Encoding(158, kTagUniversalString, length, encoding, &content) != 0) return 1;
    if (content.empty()) return take_text(158, content, out);
    // Four octets per character in, at most four octets of UTF-8 out.
    u8* text = static_cast<u8*>(std::malloc(content.size()));
    if (!text) return fail(158, 6, "memory");
    std::size_t written = 0;
    if (!Utf8_From_Code_Units(content, 4, text, &written)) {
        std::free(text);
        return fail(158, 7, "invalid UCS-4");
    }
    out->length = static_cast<u32>(written);
    out->data = text;
    return 0;
}
