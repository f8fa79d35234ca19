// Sizes of the outputs of the exported hash functions, for the library's own
// callers (signing and verification) that reserve room for them.
#pragma once

#include "core/types.h"

// SHA-1's DigestInfo (15-byte prefix and 20-byte digest) is the longest.
inline constexpr u32 kMaxEncodedHashLength = 35;

// Whether the code selects a digest of the hash functions (1 to 3, 5 to 7),
// for callers that tell an unknown code from a digest that failed.
bool digest_code_supported(i32 algorithm);
