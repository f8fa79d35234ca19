// Directory strings in Unicode: UTF8String checked as well-formed UTF-8, and
// the fixed-width forms (BMPString, UniversalString) converted to UTF-8.
#pragma once

#include <cstddef>
#include <span>

#include "core/der_primitives.h"
#include "core/types.h"

inline constexpr u8 kTagUTF8String = 0x0C;
inline constexpr u8 kTagUniversalString = 0x1C;

// The content of a UTF8String; refused unless it is well-formed UTF-8
// (RFC 3629: shortest form, no surrogates, nothing above U+10FFFF).
u32 ASN1_Decode_UTF8String(u32 length, const u8* encoding, DATA_BUFFER* out);
// The content of a UniversalString (UCS-4, big-endian) as UTF-8.
u32 ASN1_Decode_UniversalString(u32 length, const u8* encoding, DATA_BUFFER* out);

// True when the octets are well-formed UTF-8.
bool Utf8_Is_Well_Formed(std::span<const u8> text);
// Writes the big-endian code units of `width` octets each (1 for ISO 8859-1,
// 2 for UCS-2, 4 for UCS-4) to out as UTF-8 and their number of octets to written; out
// needs room for 4 octets per unit. False for a content that is not a whole
// number of units or holds a surrogate or a value above U+10FFFF.
inline constexpr std::size_t kUtf8MaxPerUnit = 4;
bool Utf8_From_Code_Units(std::span<const u8> content, u32 width, u8* out, std::size_t* written);
