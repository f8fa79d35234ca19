// A distinguished name as one line of text in the form of RFC 4514.
#pragma once

#include "core/types.h"

// Collects text up to a capacity: every piece is counted, and written only
// while the whole text so far fits. A sink without room (text null) counts.
struct TextSink {
    char* text;
    u32 capacity;
    u32 length;

    void put(const char* piece, u32 n);
    void put(char c) { put(&c, 1); }
};

// Writes the RFC 4514 text of the DER Name (SEQUENCE OF RDN) to out: the last
// RDN first, the attributes of a multi-valued RDN joined by '+' in reverse
// order as well, RDNs joined by ','. A type with a short name (CN, O, DC,
// serialNumber, ...) prints it and its value as UTF-8 with the special
// characters escaped; any other type prints its dotted identifier and the
// value as '#' and the hexadecimal DER, as does a value that is no
// character string. 0, or 1 when the Name does not parse or holds a
// UTF8String or UniversalString value that is no whole number of valid
// characters.
u32 Name_Text(u32 length, const u8* name, TextSink* out);

// Name_Text into a caller's room: the text and its NUL when they fit
// capacity, textLength the length without the NUL. 0; 1 as Name_Text; 2 the
// text and its NUL do not fit (textLength receives the length needed and
// nothing is written).
u32 Name_Text_Into(u32 length, const u8* name, char* text, u32 capacity, u32* textLength);
