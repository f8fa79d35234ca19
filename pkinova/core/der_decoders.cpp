// DER decoders. Each takes a byte range that must hold exactly one complete
// encoding, checks the tag and the length field before it reads any content
// octet, and returns a copy of the value.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/der_primitives.h"
#include "core/element_list.h"
#include "core/error_stack.h"

namespace {

constexpr const char* kShort = "data length less than 2";

// The content octets of an encoding, inside the caller's input.
struct Content {
    const u8* data;
    u32 length;
};

// Failure numbers of the length checks, which differ from decoder to decoder.
struct LengthErrors {
    u32 tooMany;  // long form with more than four length octets
    const char* tooManyText;
    u32 longForm;   // long form that does not match the input length
    u32 shortForm;  // short form that does not match the input length
};

constexpr LengthErrors kValueLengthErrors{3, "data length", 4, 5};
constexpr LengthErrors kSequenceLengthErrors{3, "data length", 3, 4};

// Reads the length field at in[1] (X.690 8.1.3): short form, or 0x8k followed
// by k octets, high order first. Any k from 0 to 4 is accepted, minimal or
// not; the indefinite form is not supported. The encoding must fill the input
// exactly. The caller has checked that the input holds at least two octets.
u32 read_length(u32 func_no, const u8* in, u32 length, const LengthErrors& errors,
                Content* content) {
    const u8 first = in[1];
    if (first < 0x80) {
        if (2u + first != length) return fail(func_no, errors.shortForm, "data length");
        *content = {in + 2, first};
        return 0;
    }
    const u32 octets = first & 0x7Fu;
    if (octets > 4) return fail(func_no, errors.tooMany, errors.tooManyText);
    if (length < 2 + octets) return fail(func_no, errors.longForm, "data length");
    u32 n = 0;
    for (u32 i = 0; i < octets; ++i) n = (n << 8) | in[2 + i];
    if (std::uint64_t{2} + octets + n != length)
        return fail(func_no, errors.longForm, "data length");
    *content = {in + 2 + octets, n};
    return 0;
}

// Copies length bytes into a fresh block; an empty range gives a null block.
bool copy_out(const u8* bytes, u32 length, DATA_BUFFER* out) {
    u8* block = nullptr;
    if (length != 0) {
        block = static_cast<u8*>(std::malloc(length));
        if (!block) return false;
        std::memcpy(block, bytes, length);
    }
    out->data = block;
    out->length = length;
    return true;
}

// Header checks shared by the primitive decoders: input of at least two
// octets, the expected tag, and a length field matching the input.
u32 open_primitive(u32 func_no, u8 tag, const char* tagText, const LengthErrors& errors, u32 length,
                   const u8* in, Content* content) {
    if (length < 2) return fail(func_no, 1, kShort);
    if (in[0] != tag) return fail(func_no, 2, tagText);
    return read_length(func_no, in, length, errors, content);
}

// Decoders whose value is the content octets as they are.
u32 decode_bytes(u32 func_no, u8 tag, u32 length, const u8* in, DATA_BUFFER* out) {
    Clear_Err();
    Content content{};
    if (open_primitive(func_no, tag, "tag type", kValueLengthErrors, length, in, &content) != 0)
        return 1;
    if (!copy_out(content.data, content.length, out)) return fail(func_no, 6, "memory");
    return 0;
}

// The size of the element at pos inside a SEQUENCE or SET's content, header
// included (X.690 8.9, 8.11): its length field is checked against the content
// before an octet of it is read, and it may not run past the content's end.
// 0, or the failure number of the list decoder.
u32 element_size(Content content, u32 pos, u32* size) {
    const u32 left = content.length - pos;
    if (left < 2) return 11;
    const u8* element = content.data + pos;
    u32 header = 2;
    u32 inner = element[1];
    if (inner >= 0x80) {
        const u32 octets = inner & 0x7Fu;
        if (octets > 4) return 8;
        if (left < 2 + octets) return 11;
        inner = 0;
        for (u32 i = 0; i < octets; ++i) inner = (inner << 8) | element[2 + i];
        header += octets;
    }
    const std::uint64_t total = std::uint64_t{header} + inner;
    if (total > content.length) return 9;
    if (total > left) return 11;
    *size = static_cast<u32>(total);
    return 0;
}

// Splits the content of a SEQUENCE or SET into its elements, each copied
// into a node of its own.
template <class Node>
u32 walk_elements(u32 func_no, const char* nodeText, Content content, Node** out) {
    ElementList<Node> list;
    u32 pos = 0;
    while (pos < content.length) {
        Node* node = list.append_node();
        if (!node) return fail(func_no, list.empty() ? 6 : 7, nodeText);
        u32 size = 0;
        if (const u32 err_no = element_size(content, pos, &size); err_no != 0)
            return fail(func_no, err_no, "data length");
        if (!copy_out(content.data + pos, size, &node->element)) return fail(func_no, 10, "memory");
        pos += size;
    }
    *out = list.release();
    return 0;
}

// Header checks of a SEQUENCE or SET: at least two octets, the tag, and a
// length field matching the input. The empty list (length octet 00) has no
// content; octets after it are not looked at.
u32 open_list(u32 func_no, u8 tag, const LengthErrors& errors, u32 length, const u8* in,
              Content* content) {
    if (length < 2) return fail(func_no, 1, kShort);
    if (in[0] != tag) return fail(func_no, 2, "tag type error");
    if (in[1] == 0x00) {
        *content = {in + 2, 0};
        return 0;
    }
    return read_length(func_no, in, length, errors, content);
}

template <class Node>
u32 decode_list(u32 func_no, u8 tag, const char* nodeText, const LengthErrors& errors, u32 length,
                const u8* in, Node** out) {
    Clear_Err();
    *out = nullptr;
    Content content{};
    if (open_list(func_no, tag, errors, length, in, &content) != 0) return 1;
    return walk_elements(func_no, nodeText, content, out);
}

// Explicit context tags: any tag octet with the context (0x80) and
// constructed (0x20) bits; the caller compares the tag number it expects.
u32 decode_explicit(u32 func_no, u32 length, const u8* in, DATA_BUFFER* out, u8* tagNumber) {
    Clear_Err();
    if (length < 2) return fail(func_no, 1, kShort);
    if ((in[0] & 0x80) == 0) return fail(func_no, 2, "tag type");
    if ((in[0] & 0x20) == 0) return fail(func_no, 3, "tag type");
    Content content{};
    if (read_length(func_no, in, length, LengthErrors{4, "data length", 5, 6}, &content) != 0)
        return 1;
    if (!copy_out(content.data, content.length, out)) return fail(func_no, 7, "memory");
    *tagNumber = static_cast<u8>(in[0] & 0x1F);
    return 0;
}

}  // namespace

u32 ASN1_Decode_Object(u32 length, const u8* in, ASN1_OBJECT_ID* out) {
    Clear_Err();
    Content content{};
    if (open_primitive(104, kTagObject, "tag type error", LengthErrors{3, "data too length", 4, 5},
                       length, in, &content) != 0) {
        return 1;
    }
    if (!copy_out(content.data, content.length, &out->value)) return fail(104, 6, "memory");
    return 0;
}

// X.690 8.6.2: the first content octet gives the unused bits, 0 to 7.
u32 ASN1_Decode_Bit_String(u32 length, const u8* in, BIT_DATA_BUFFER* out) {
    Clear_Err();
    Content content{};
    if (open_primitive(106, kTagBitString, "tag type", kValueLengthErrors, length, in, &content) !=
        0)
        return 1;
    if (content.length == 0 || content.data[0] > 7) return fail(106, 6, "unusedBits");
    DATA_BUFFER bits{};
    if (!copy_out(content.data + 1, content.length - 1, &bits)) return fail(106, 7, "memory");
    out->length = bits.length;
    out->data = bits.data;
    out->unusedBits = content.data[0];
    return 0;
}

// One 00 octet in front of a longer content is a sign octet and is dropped.
u32 ASN1_Decode_Integer(u32 length, const u8* in, DATA_BUFFER* out) {
    Clear_Err();
    Content content{};
    if (open_primitive(112, kTagInteger, "tag type", kValueLengthErrors, length, in, &content) != 0)
        return 1;
    if (content.length >= 2 && content.data[0] == 0x00) {
        ++content.data;
        --content.length;
    }
    if (!copy_out(content.data, content.length, out)) return fail(112, 6, "memory");
    return 0;
}

u32 ASN1_Decode_Boolean(u32 length, const u8* in, u8* out) {
    Clear_Err();
    if (length < 3) return fail(114, 1, kShort);
    Content content{};
    if (open_primitive(114, kTagBoolean, "tag type", kValueLengthErrors, length, in, &content) != 0)
        return 1;
    // A long form can announce an empty content, which holds no value to read.
    if (content.length == 0) return fail(114, 4, "data length");
    *out = content.data[0] != 0 ? 1 : 0;
    return 0;
}

u32 ASN1_Decode_PrintableString(u32 length, const u8* in, DATA_BUFFER* out) {
    return decode_bytes(116, kTagPrintableString, length, in, out);
}

u32 ASN1_Decode_IA5String(u32 length, const u8* in, DATA_BUFFER* out) {
    return decode_bytes(118, kTagIA5String, length, in, out);
}

u32 ASN1_Decode_T61String(u32 length, const u8* in, DATA_BUFFER* out) {
    return decode_bytes(226, kTagT61String, length, in, out);
}

u32 ASN1_Decode_Octet_String(u32 length, const u8* in, DATA_BUFFER* out) {
    return decode_bytes(120, kTagOctetString, length, in, out);
}

u32 ASN1_Decode_UTCTime(u32 length, const u8* in, DATA_BUFFER* out) {
    return decode_bytes(122, kTagUTCTime, length, in, out);
}

u32 ASN1_Decode_GeneralizedTime(u32 length, const u8* in, DATA_BUFFER* out) {
    return decode_bytes(124, kTagGeneralizedTime, length, in, out);
}

u32 ASN1_Decode_Sequence(u32 length, const u8* in, ASN1_SEQUENCE** out) {
    return decode_list(108, kTagSequence, "new ASN1_SEQUENCE", kSequenceLengthErrors, length, in,
                       out);
}

// The same checks as ASN1_Decode_Sequence, with the same failures, but the
// elements stay where they are: out spans their encodings inside the input
// and counts them, for callers that walk a long list once.
u32 ASN1_Decode_Sequence_Elements(u32 length, const u8* in, ASN1_ELEMENTS* out) {
    Clear_Err();
    *out = ASN1_ELEMENTS{};
    Content content{};
    if (open_list(108, kTagSequence, kSequenceLengthErrors, length, in, &content) != 0) return 1;
    u32 count = 0;
    for (u32 pos = 0, size = 0; pos < content.length; pos += size, ++count) {
        if (const u32 err_no = element_size(content, pos, &size); err_no != 0)
            return fail(108, err_no, "data length");
    }
    *out = ASN1_ELEMENTS{content.data, content.length, count};
    return 0;
}

std::span<const u8> ASN1_Next_Element(ASN1_ELEMENTS* elements) {
    u32 size = 0;
    if (elements->length == 0 ||
        element_size(Content{elements->data, elements->length}, 0, &size) != 0)
        return {};
    const std::span<const u8> element(elements->data, size);
    elements->data += size;
    elements->length -= size;
    return element;
}

u32 ASN1_Decode_Set(u32 length, const u8* in, ASN1_SET** out) {
    return decode_list(110, kTagSet, "new ASN1_SET", kValueLengthErrors, length, in, out);
}

u32 ASN1_Decode_Explicit_Tag(u32 length, const u8* in, DATA_BUFFER* out, u8* tagNumber) {
    return decode_explicit(126, length, in, out, tagNumber);
}

u32 ASN1_Decode_Explicit_Tag_P(const DATA_BUFFER* in, DATA_BUFFER* out, u8* tagNumber) {
    return decode_explicit(223, in->length, in->data, out, tagNumber);
}

u32 Open_Value_Encoding(u32 func_no, u8 tag, u32 length, const u8* in,
                        std::span<const u8>* content) {
    Content found{};
    if (open_primitive(func_no, tag, "tag type", kValueLengthErrors, length, in, &found) != 0)
        return 1;
    *content = {found.data, found.length};
    return 0;
}
