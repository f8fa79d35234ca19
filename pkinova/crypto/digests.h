// The three message digests the library offers and uses for its signatures
// and its random pool. Each digests a whole message in one pass.
#pragma once

#include "core/types.h"

inline constexpr u32 kMd2Length = 16;
inline constexpr u32 kMd5Length = 16;
inline constexpr u32 kSha1Length = 20;

void md2_digest(const u8* data, u32 length, u8 out[kMd2Length]);
void md5_digest(const u8* data, u32 length, u8 out[kMd5Length]);
void sha1_digest(const u8* data, u32 length, u8 out[kSha1Length]);
