// Sizes of the outputs of the exported hash functions, for the library's own
// callers (signing and verification) that reserve room for them.
#pragma once

#include "core/types.h"

// SHA-512's DigestInfo (19-byte prefix and 64-byte digest) is the longest.
inline constexpr u32 kMaxEncodedHashLength = 83;

// Whether the code selects a digest of the hash functions (1 to 3, 5 to 7,
// 11 to 14),
// for callers that tell an unknown code from a digest that failed.
bool digest_code_supported(i32 algorithm);
