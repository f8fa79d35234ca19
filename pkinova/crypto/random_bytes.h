// Random bytes for callers and for session keys, drawn from the calling
// thread's random pool after reseeding it from the operating system.
#pragma once

#include "core/types.h"

inline constexpr u32 kRandomBytesMax = 256;

// Reseeds the pool, then draws length (1 to 256) bytes. 0, or 1 with
// nothing written for a length outside that range, a pool that could not
// be seeded, or a draw that failed.
u32 Random_Bytes(u8* output, u32 length);
