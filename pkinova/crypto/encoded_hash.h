// Sizes of the outputs of the exported hash functions, for the library's own
// callers (signing and verification) that reserve room for them.
#pragma once

#include "core/types.h"

// SHA-1's DigestInfo (15-byte prefix and 20-byte digest) is the longest.
inline constexpr u32 kMaxEncodedHashLength = 35;
