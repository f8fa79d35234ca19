// RFC 4514 text of a distinguished name, written the way the usual tools
// print it in their RFC 2253 mode with UTF-8 output: every string type is
// read as characters (the one-octet types as ISO 8859-1, BMPString as UCS-2,
// UniversalString as UCS-4, UTF8String as UTF-8) and written as UTF-8.
// Escaped with a backslash: , + " \ < > ; anywhere, '#' and space at the
// start, space at the end; control characters become a backslash and two
// hexadecimal digits.
#include "core/name_text.h"

#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "core/element_list.h"
#include "core/error_stack.h"
#include "core/oid_text.h"
#include "core/unicode_strings.h"
#include "core/x500_name.h"
#include "pkinova.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Octets per character of the string types, 0 for UTF-8; -1 for a tag that
// is no character string.
int char_width(u8 tag) {
    switch (tag) {
        case kTagUTF8String:
            return 0;
        case 0x12:  // NumericString
        case kTagPrintableString:
        case kTagT61String:
        case kTagIA5String:
        case kTagUTCTime:
        case kTagGeneralizedTime:
        case 0x1A:  // VisibleString
            return 1;
        case kTagBMPString:
            return 2;
        case kTagUniversalString:
            return 4;
        default:
            return -1;
    }
}

// '#' and the hexadecimal octets of the whole element.
void put_dump(std::span<const u8> element, TextSink* out) {
    out->put('#');
    for (u8 octet : element) {
        out->put(kHexDigits[octet >> 4]);
        out->put(kHexDigits[octet & 0x0F]);
    }
}

// One character, escaped where it must be.
void put_char(u32 c, bool first, bool last, TextSink* out) {
    if (c < 0x80) {
        const char ascii = static_cast<char>(c);
        if (c < 0x20 || c == 0x7F) {
            const char escaped[3] = {'\\', kHexDigits[c >> 4], kHexDigits[c & 0x0F]};
            out->put(escaped, 3);
            return;
        }
        if (std::string_view(",+\"\\<>;").find(ascii) != std::string_view::npos ||
            (first && (ascii == '#' || ascii == ' ')) || (last && ascii == ' ')) {
            out->put('\\');
        }
        out->put(ascii);
        return;
    }
    u8 utf8[kUtf8MaxPerUnit];
    std::size_t n = 0;
    const u8 unit[4] = {static_cast<u8>(c >> 24), static_cast<u8>(c >> 16), static_cast<u8>(c >> 8),
                        static_cast<u8>(c)};
    Utf8_From_Code_Units(unit, 4, utf8, &n);
    out->put(reinterpret_cast<const char*>(utf8), static_cast<u32>(n));
}

// The next character of a UTF-8 text that has been checked well-formed.
u32 next_utf8(std::span<const u8> text, std::size_t* i) {
    const u8 lead = text[(*i)++];
    if (lead < 0x80) return lead;
    const u32 extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    u32 c = lead & (0x3F >> extra);
    for (u32 k = 0; k < extra; ++k) c = c << 6 | (text[(*i)++] & 0x3F);
    return c;
}

// Whether the content is a whole number of valid characters of its width.
bool whole_characters(std::span<const u8> content, int width) {
    if (width == 0) return Utf8_Is_Well_Formed(content);
    if (width > 1) {
        if (content.size() % static_cast<u32>(width) != 0) return false;
        for (std::size_t i = 0; i < content.size(); i += static_cast<u32>(width)) {
            u32 c = 0;
            for (int k = 0; k < width; ++k) c = c << 8 | content[i + static_cast<u32>(k)];
            if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        }
    }
    return true;
}

// The characters of a string value, or false (nothing written) when the
// content is not a whole number of valid characters.
bool put_string(std::span<const u8> content, int width, TextSink* out) {
    if (!whole_characters(content, width)) return false;
    std::size_t i = 0;
    while (i < content.size()) {
        const bool first = i == 0;
        u32 c = 0;
        if (width == 0) {
            c = next_utf8(content, &i);
        } else {
            for (int k = 0; k < width; ++k) c = c << 8 | content[i++];
        }
        put_char(c, first, i == content.size(), out);
    }
    return true;
}

// One AttributeTypeAndValue: type=value.
u32 put_attribute(const DATA_BUFFER& element, TextSink* out) {
    SequenceList items;
    if (ASN1_Decode_Sequence(element.length, element.data, items.out()) != 0) return 1;
    const ASN1_SEQUENCE* type = items.at(0);
    const ASN1_SEQUENCE* value = items.at(1);
    if (!type || !value) return 1;
    ASN1_OBJECT_ID oid;
    ini_ASN1_OBJECT_ID(&oid);
    if (ASN1_Decode_Object(type->element.length, type->element.data, &oid) != 0) return 1;
    const std::span<const u8> content(oid.value.data, oid.value.length);
    const std::string_view shortName = Attribute_Short_Name(content);
    bool dotted = false;
    if (!shortName.empty()) {
        out->put(shortName.data(), static_cast<u32>(shortName.size()));
    } else {
        // The dotted form needs at most four characters per content octet.
        char* text = static_cast<char*>(std::malloc(Oid_Dotted_Room(oid.value.length)));
        u32 n = 0;
        dotted = text && Oid_Dotted_Text(content, text, &n);
        if (dotted) out->put(text, n);
        std::free(text);
        if (!dotted) {
            free_ASN1_OBJECT_ID(&oid);
            return 1;
        }
    }
    free_ASN1_OBJECT_ID(&oid);
    out->put('=');

    const std::span<const u8> whole(value->element.data, value->element.length);
    const int width = char_width(whole[0]);
    std::span<const u8> text;
    const bool opened = width >= 0 && Open_Value_Encoding(208, whole[0], value->element.length,
                                                          value->element.data, &text) == 0;
    // A malformed UTF8String or UniversalString fails the name, as it fails
    // the name decoder, whatever the attribute type.
    const bool unicode = whole[0] == kTagUTF8String || whole[0] == kTagUniversalString;
    if (opened && unicode && !whole_characters(text, width)) return 1;
    if (dotted || !opened || !put_string(text, width, out)) put_dump(whole, out);
    return 0;
}

}  // namespace

void TextSink::put(const char* piece, u32 n) {
    if (text && length + n <= capacity) std::memcpy(text + length, piece, n);
    length += n;
}

u32 Name_Text(u32 length, const u8* name, TextSink* out) {
    SequenceList rdns;
    if (ASN1_Decode_Sequence(length, name, rdns.out()) != 0) return 1;
    bool firstAttribute = true;
    for (u32 r = rdns.size(); r-- > 0;) {
        const DATA_BUFFER& rdn = rdns.at(r)->element;
        SetList attributes;
        if (ASN1_Decode_Set(rdn.length, rdn.data, attributes.out()) != 0) return 1;
        const u32 count = attributes.size();
        for (u32 a = count; a-- > 0;) {
            if (!firstAttribute) out->put(a + 1 == count ? ',' : '+');
            firstAttribute = false;
            if (put_attribute(attributes.at(a)->element, out) != 0) return 1;
        }
    }
    return 0;
}

u32 Name_Text_Into(u32 length, const u8* name, char* text, u32 capacity, u32* textLength) {
    // Measure first; write only when the text and its NUL fit.
    TextSink measure{nullptr, 0, 0};
    if (Name_Text(length, name, &measure) != 0) return 1;
    *textLength = measure.length;
    if (measure.length >= capacity) return 2;
    TextSink sink{text, capacity, 0};
    Name_Text(length, name, &sink);
    text[sink.length] = '\0';
    return 0;
}

// The name is first read by the decoder every certificate, list and request
// name goes through, so that the text answers for exactly the names they
// accept; its entries stay on the error stack when it refuses one.
extern "C" PKINOVA_API uint32_t Crypt_Get_Name_Text(const uint8_t* name, uint32_t nameLength,
                                                    char* text, uint32_t capacity,
                                                    uint32_t* textLength) {
    Clear_Err();
    X500_NAME* decoded = nullptr;
    if (Der_Decode_X500_Name(nameLength, name, &decoded) != 0) return 1;
    free_X500_NAME(decoded);
    return Name_Text_Into(nameLength, name, text, capacity, textLength);
}
