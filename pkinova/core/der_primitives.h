// DER primitives: one encoder and one decoder per ASN.1 type the library uses,
// the SEQUENCE and SET element lists, and explicit context tags (X.690).
//
// Encoders turn a value into one complete tag-length-content encoding in a
// freshly allocated DATA_BUFFER. Decoders take a byte range that must hold
// exactly one complete encoding and return a copy of its value; nothing they
// return points into the input.
#pragma once

#include <span>

#include "core/data_buffer.h"
#include "core/types.h"

// Universal tags of the types the library reads and writes.
inline constexpr u8 kTagBoolean = 0x01;
inline constexpr u8 kTagInteger = 0x02;
inline constexpr u8 kTagBitString = 0x03;
inline constexpr u8 kTagOctetString = 0x04;
inline constexpr u8 kTagNull = 0x05;
inline constexpr u8 kTagObject = 0x06;
inline constexpr u8 kTagPrintableString = 0x13;
inline constexpr u8 kTagT61String = 0x14;
inline constexpr u8 kTagIA5String = 0x16;
inline constexpr u8 kTagUTCTime = 0x17;
inline constexpr u8 kTagGeneralizedTime = 0x18;
inline constexpr u8 kTagBMPString = 0x1E;
inline constexpr u8 kTagSequence = 0x30;
inline constexpr u8 kTagSet = 0x31;
inline constexpr u8 kTagExplicit = 0xA0;

// Registry number and content octets of an OBJECT IDENTIFIER.
struct ASN1_OBJECT_ID {
    u32 id;
    DATA_BUFFER value;
};

// Element lists: each node owns one complete encoded element. A list is named
// by its first node; the empty list is a null pointer.
struct ASN1_SEQUENCE {
    ASN1_SEQUENCE* next;
    DATA_BUFFER element;
};

struct ASN1_SET {
    ASN1_SET* next;
    DATA_BUFFER element;
};

// Structure operations.
u32 new_ASN1_SEQUENCE(ASN1_SEQUENCE** out);
u32 new_ASN1_SET(ASN1_SET** out);
u32 free_ASN1_SEQUENCE(ASN1_SEQUENCE* first);
u32 free_ASN1_SET(ASN1_SET* first);
u32 ini_ASN1_OBJECT_ID(ASN1_OBJECT_ID* oid);
u32 free_ASN1_OBJECT_ID(ASN1_OBJECT_ID* oid);

// Number of octets the DER length field takes for a content length (1 to 5).
u32 ASN1_Length_Octets(u32 contentLength);

// Encoders.
u32 ASN1_Encode_Object(const ASN1_OBJECT_ID* oid, DATA_BUFFER* out);
u32 ASN1_Encode_Bit_String(const BIT_DATA_BUFFER* value, DATA_BUFFER* out);
u32 ASN1_Encode_Integer(u32 length, const u8* magnitude, DATA_BUFFER* out);
u32 ASN1_Encode_Boolean(u8 value, DATA_BUFFER* out);
u32 ASN1_Encode_PrintableString(u32 length, const u8* text, DATA_BUFFER* out);
u32 ASN1_Encode_IA5String(u32 length, const u8* text, DATA_BUFFER* out);
u32 ASN1_Encode_UTF8String(u32 length, const u8* text, DATA_BUFFER* out);
u32 ASN1_Encode_Octet_String(u32 length, const u8* bytes, DATA_BUFFER* out);
u32 ASN1_Encode_UTCTime(u32 length, const u8* text, DATA_BUFFER* out);
u32 ASN1_Encode_GeneralizedTime(u32 length, const u8* text, DATA_BUFFER* out);
u32 ASN1_Encode_Sequence(const ASN1_SEQUENCE* first, DATA_BUFFER* out);
u32 ASN1_Encode_Set(const ASN1_SET* first, DATA_BUFFER* out);
u32 ASN1_Encode_Explicit_Tag(u32 length, const u8* encoding, u8 tagNumber, DATA_BUFFER* out);
u32 ASN1_Encode_Explicit_Tag_P(const DATA_BUFFER* encoding, u8 tagNumber, DATA_BUFFER* out);

// A SET OF up to five stored encodings: five slots of 2048 bytes followed by
// their five lengths; the first length of 0 ends the set.
inline constexpr u32 kSetSlotCount = 5;
inline constexpr u32 kSetSlotSize = 2048;
struct ASN1_SET_SLOTS {
    u8 slots[kSetSlotCount][kSetSlotSize];
    u32 lengths[kSetSlotCount];
};
static_assert(sizeof(ASN1_SET_SLOTS) == kSetSlotCount * kSetSlotSize + kSetSlotCount * sizeof(u32));
u32 ASN1_Encode_Set_Slots(const ASN1_SET_SLOTS* table, u8* output, u32* outputLength);

// Decoders.
u32 ASN1_Decode_Object(u32 length, const u8* in, ASN1_OBJECT_ID* out);
u32 ASN1_Decode_Bit_String(u32 length, const u8* in, BIT_DATA_BUFFER* out);
u32 ASN1_Decode_Integer(u32 length, const u8* in, DATA_BUFFER* out);
u32 ASN1_Decode_Boolean(u32 length, const u8* in, u8* out);
u32 ASN1_Decode_PrintableString(u32 length, const u8* in, DATA_BUFFER* out);
u32 ASN1_Decode_IA5String(u32 length, const u8* in, DATA_BUFFER* out);
u32 ASN1_Decode_T61String(u32 length, const u8* in, DATA_BUFFER* out);
u32 ASN1_Decode_Octet_String(u32 length, const u8* in, DATA_BUFFER* out);
u32 ASN1_Decode_UTCTime(u32 length, const u8* in, DATA_BUFFER* out);
u32 ASN1_Decode_GeneralizedTime(u32 length, const u8* in, DATA_BUFFER* out);
u32 ASN1_Decode_Sequence(u32 length, const u8* in, ASN1_SEQUENCE** out);
u32 ASN1_Decode_Set(u32 length, const u8* in, ASN1_SET** out);

// The elements of a SEQUENCE left in place: the content octets and how many
// elements they hold. ASN1_Decode_Sequence_Elements checks the list exactly
// as ASN1_Decode_Sequence does and fails with the same entries;
// ASN1_Next_Element takes the next element's encoding off the front (empty
// once none is left).
struct ASN1_ELEMENTS {
    const u8* data;
    u32 length;
    u32 count;
};
u32 ASN1_Decode_Sequence_Elements(u32 length, const u8* in, ASN1_ELEMENTS* out);
std::span<const u8> ASN1_Next_Element(ASN1_ELEMENTS* elements);
u32 ASN1_Decode_Explicit_Tag(u32 length, const u8* in, DATA_BUFFER* out, u8* tagNumber);
u32 ASN1_Decode_Explicit_Tag_P(const DATA_BUFFER* in, DATA_BUFFER* out, u8* tagNumber);

// The header checks every value decoder makes, for decoders of further string
// types: at least two octets (failure 1), the tag (2), the length field (3 to
// 5). Pushes (func_no, n, text) like them; does not clear the error stack.
// On success, content points at the content octets inside the input.
u32 Open_Value_Encoding(u32 func_no, u8 tag, u32 length, const u8* in,
                        std::span<const u8>* content);
