// DER encoders (X.690 clause 8, with the definite-length rules of clause 10.1):
// each writes one tag octet, the shortest length field and the content, in a
// single freshly allocated block.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/der_primitives.h"
#include "core/error_stack.h"
#include "core/unicode_strings.h"

namespace {

// Largest content a one-block encoding can carry: tag, a five-octet length
// field and the content must fit in a u32 length.
constexpr std::uint64_t kMaxContent = std::numeric_limits<u32>::max() - 6;

// Writes the length field for n (X.690 8.1.3.4 and 8.1.3.5: short form below
// 128, otherwise 0x80 | count followed by the count octets, high order first).
u8* put_length(u8* at, u32 n) {
    const u32 octets = ASN1_Length_Octets(n);
    if (octets == 1) {
        *at++ = static_cast<u8>(n);
        return at;
    }
    *at++ = static_cast<u8>(0x80 | (octets - 1));
    for (u32 shift = 8 * (octets - 2) + 8; shift > 0; shift -= 8) {
        *at++ = static_cast<u8>(n >> (shift - 8));
    }
    return at;
}

// Allocates tag + length field + content and writes the first two; returns
// where the content goes, or null when the block cannot be had.
u8* open_encoding(u8 tag, std::uint64_t contentLength, DATA_BUFFER* out) {
    if (contentLength > kMaxContent) return nullptr;
    const u32 content = static_cast<u32>(contentLength);
    const u32 total = 1 + ASN1_Length_Octets(content) + content;
    u8* block = static_cast<u8*>(std::malloc(total));
    if (!block) return nullptr;
    block[0] = tag;
    out->data = block;
    out->length = total;
    return put_length(block + 1, content);
}

// The common shape of the encoders whose content is a byte string taken as it is.
u32 encode_bytes(u32 func_no, u8 tag, u32 length, const u8* bytes, DATA_BUFFER* out) {
    Clear_Err();
    if (length == 0) return fail(func_no, 1, "data length equal zero");
    u8* content = open_encoding(tag, length, out);
    if (!content) return fail(func_no, 3, "memory");
    std::memcpy(content, bytes, length);
    return 0;
}

template <class Node>
u32 encode_list(u32 func_no, u8 tag, const Node* first, DATA_BUFFER* out) {
    Clear_Err();
    std::uint64_t contentLength = 0;
    for (const Node* node = first; node; node = node->next) contentLength += node->element.length;
    u8* content = open_encoding(tag, contentLength, out);
    if (!content) return fail(func_no, first ? 3 : 1, "memory");
    for (const Node* node = first; node; node = node->next) {
        if (node->element.length == 0) continue;
        std::memcpy(content, node->element.data, node->element.length);
        content += node->element.length;
    }
    return 0;
}

}  // namespace

u32 ASN1_Length_Octets(u32 contentLength) {
    if (contentLength < 0x80) return 1;
    if (contentLength < 0x100) return 2;
    if (contentLength < 0x10000) return 3;
    if (contentLength < 0x1000000) return 4;
    return 5;
}

u32 ASN1_Encode_Object(const ASN1_OBJECT_ID* oid, DATA_BUFFER* out) {
    return encode_bytes(103, kTagObject, oid->value.length, oid->value.data, out);
}

// X.690 8.6.2: the first content octet counts the unused bits of the last one.
u32 ASN1_Encode_Bit_String(const BIT_DATA_BUFFER* value, DATA_BUFFER* out) {
    Clear_Err();
    if (value->length == 0) return fail(105, 1, "data length equal zero");
    if (value->unusedBits > 7) return fail(105, 3, "unusedBits");
    u8* content = open_encoding(kTagBitString, std::uint64_t{value->length} + 1, out);
    if (!content) return fail(105, 4, "memory");
    content[0] = static_cast<u8>(value->unusedBits);
    std::memcpy(content + 1, value->data, value->length);
    return 0;
}

// The magnitude is unsigned: a 00 octet keeps a high first bit from reading as
// a sign (X.690 8.3.3). Leading zero octets of the caller are kept as given.
u32 ASN1_Encode_Integer(u32 length, const u8* magnitude, DATA_BUFFER* out) {
    Clear_Err();
    if (length == 0) return fail(111, 1, "data length equal zero");
    const bool padded = magnitude[0] >= 0x80;
    u8* content = open_encoding(kTagInteger, std::uint64_t{length} + (padded ? 1 : 0), out);
    if (!content) return fail(111, 3, "memory");
    if (padded) *content++ = 0x00;
    std::memcpy(content, magnitude, length);
    return 0;
}

// X.690 11.1: DER writes TRUE as FF.
u32 ASN1_Encode_Boolean(u8 value, DATA_BUFFER* out) {
    Clear_Err();
    u8* content = open_encoding(kTagBoolean, 1, out);
    if (!content) return fail(113, 1, "memory");
    content[0] = value ? 0xFF : 0x00;
    return 0;
}

u32 ASN1_Encode_PrintableString(u32 length, const u8* text, DATA_BUFFER* out) {
    return encode_bytes(115, kTagPrintableString, length, text, out);
}

u32 ASN1_Encode_IA5String(u32 length, const u8* text, DATA_BUFFER* out) {
    return encode_bytes(117, kTagIA5String, length, text, out);
}

// The caller checks that the text is well-formed UTF-8.
u32 ASN1_Encode_UTF8String(u32 length, const u8* text, DATA_BUFFER* out) {
    return encode_bytes(159, kTagUTF8String, length, text, out);
}

u32 ASN1_Encode_Octet_String(u32 length, const u8* bytes, DATA_BUFFER* out) {
    return encode_bytes(119, kTagOctetString, length, bytes, out);
}

u32 ASN1_Encode_UTCTime(u32 length, const u8* text, DATA_BUFFER* out) {
    return encode_bytes(121, kTagUTCTime, length, text, out);
}

u32 ASN1_Encode_GeneralizedTime(u32 length, const u8* text, DATA_BUFFER* out) {
    return encode_bytes(123, kTagGeneralizedTime, length, text, out);
}

u32 ASN1_Encode_Sequence(const ASN1_SEQUENCE* first, DATA_BUFFER* out) {
    return encode_list(107, kTagSequence, first, out);
}

// SET elements stay in list order; callers that need SET OF ordering sort first.
u32 ASN1_Encode_Set(const ASN1_SET* first, DATA_BUFFER* out) {
    return encode_list(109, kTagSet, first, out);
}

// A constructed context-specific tag around one complete encoding (X.690 8.14).
u32 ASN1_Encode_Explicit_Tag(u32 length, const u8* encoding, u8 tagNumber, DATA_BUFFER* out) {
    return encode_bytes(125, static_cast<u8>(kTagExplicit | tagNumber), length, encoding, out);
}

u32 ASN1_Encode_Explicit_Tag_P(const DATA_BUFFER* encoding, u8 tagNumber, DATA_BUFFER* out) {
    return encode_bytes(222, static_cast<u8>(kTagExplicit | tagNumber), encoding->length,
                        encoding->data, out);
}
