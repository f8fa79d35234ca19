// Object identifiers as dotted decimal text, and the short names by which
// names print their attribute types.
#pragma once

#include <span>
#include <string_view>

#include "core/types.h"

// Largest dotted text Oid_Dotted_Text writes for content of n octets: each
// octet adds at most three digits and a dot.
inline constexpr u32 Oid_Dotted_Room(u32 contentLength) { return 4 * contentLength + 4; }

// The dotted text of the content octets of an OBJECT IDENTIFIER (X.690 8.19)
// into text (room for Oid_Dotted_Room octets; no NUL) and its length. False
// when the content is not a well-formed identifier: empty, an arc that starts
// with the padding octet 80, a last octet that announces more, or an arc
// above 2^63 - 1.
bool Oid_Dotted_Text(std::span<const u8> content, char* text, u32* length);

// The short name of a naming attribute type (C, ST, L, O, OU, CN,
// emailAddress, DC, serialNumber, ...), as the usual tools print names, or
// the empty view for a type without one.
std::string_view Attribute_Short_Name(std::span<const u8> content);
