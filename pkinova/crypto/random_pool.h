// The random pool: a 128-bit counter whose MD5 digests are the output,
// advanced by every draw, and seeded from the operating system's secure
// random source.
//
// The library keeps one pool per thread (thread_random_pool()), each seeded
// from the operating system on its own: concurrent draws share no state and
// no lock, and two threads never draw the same bytes.
#pragma once

#include "core/types.h"

inline constexpr u32 kRandomPoolSeedBytes = 256;
inline constexpr u32 kRandomPoolBlockBytes = 16;

struct RANDOM_POOL {
    u32 seedNeeded;                         // seed bytes still required; 0 once seeded
    u8 state[kRandomPoolBlockBytes];        // 128-bit big-endian counter, byte 15 lowest
    u32 outputLeft;                         // unused bytes at the end of outputBlock (0 to 16)
    u8 outputBlock[kRandomPoolBlockBytes];  // the most recent MD5 output
};

// Empties the pool: seedNeeded 256, state 0, no output left.
void Random_Pool_Init(RANDOM_POOL* pool);

// Adds the MD5 digest of the block to the state and counts the block's
// length against seedNeeded (stopping at 0). A block whose digest fails
// changes nothing, so a pool seeded through it stays unseeded.
void Random_Pool_Update(RANDOM_POOL* pool, const u8* block, u32 length);

// Draws length bytes into output: 0, or kRsaNeedRandomError (1032) with
// nothing written while the pool still needs seed. Should the digest of a
// new output block fail midway, the pool is initialised again (unseeded)
// and the draw returns 1032; bytes already copied to output stay there.
u32 Random_Pool_Generate(RANDOM_POOL* pool, u8* output, u32 length);

// Initialises the pool and feeds it 256 bytes from the operating system's
// secure random source. Should that source fail, the pool is left
// initialised but unseeded, so that every draw fails with 1032 rather than
// hand out predictable bytes.
void Random_Pool_Seed(RANDOM_POOL* pool);

// The calling thread's pool, seeded at its first use (and again at any later
// use while an earlier seeding has failed).
RANDOM_POOL* thread_random_pool();
