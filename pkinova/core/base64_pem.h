// Base64 (RFC 2045) and the PEM armour around DER.
#pragma once

#include "core/types.h"

u32 base64_encode(const u8* data, u32 length, char* text);
u32 base64_decode(const char* text, u8* data, u32* length);

// True for the 64 symbols of the alphabet and for "=".
bool base64_is_symbol(char c);
