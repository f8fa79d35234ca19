// The operating system's cryptographically secure random source:
// getrandom(2) on Linux, BCryptGenRandom on Windows.
#pragma once

#include "core/types.h"

// Fills length bytes; false when the source cannot deliver them all.
bool os_random_bytes(u8* output, u32 length);
