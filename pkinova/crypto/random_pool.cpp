#include "crypto/random_pool.h"

#include <algorithm>
#include <cstring>

#include "crypto/digests.h"
#include "crypto/os_random.h"
#include "crypto/rsa_key.h"
#include "crypto/secure_wipe.h"

namespace {

// Adds a 16-byte big-endian number to another, byte 15 first; the carry out
// of byte 0 is dropped.
void add_big_endian(u8 (&sum)[kRandomPoolBlockBytes], const u8 (&addend)[kRandomPoolBlockBytes]) {
    unsigned carry = 0;
    for (u32 i = kRandomPoolBlockBytes; i-- > 0;) {
        carry += static_cast<unsigned>(sum[i]) + addend[i];
        sum[i] = static_cast<u8>(carry);
        carry >>= 8;
    }
}

void increment_big_endian(u8 (&counter)[kRandomPoolBlockBytes]) {
    for (u32 i = kRandomPoolBlockBytes; i-- > 0;) {
        if (++counter[i] != 0) break;
    }
}

}  // namespace

void Random_Pool_Init(RANDOM_POOL* pool) {
    pool->seedNeeded = kRandomPoolSeedBytes;
    std::memset(pool->state, 0, sizeof pool->state);
    pool->outputLeft = 0;
    secure_wipe(pool->outputBlock, sizeof pool->outputBlock);
}

void Random_Pool_Update(RANDOM_POOL* pool, const u8* block, u32 length) {
    u8 digest[kMd5Length];
    // A block that cannot be digested adds nothing and counts for no seed.
    if (md5_digest(block, length, digest)) {
        add_big_endian(pool->state, digest);
        pool->seedNeeded -= std::min(pool->seedNeeded, length);
    }
    secure_wipe(digest, sizeof digest);
}

u32 Random_Pool_Generate(RANDOM_POOL* pool, u8* output, u32 length) {
    if (pool->seedNeeded != 0) return kRsaNeedRandomError;
    if (length == 0) return kRsaOk;
    // Hand out what is left of the current block, then digest the counter
    // for the next block and advance it.
    while (length > pool->outputLeft) {
        std::memcpy(output, pool->outputBlock + kRandomPoolBlockBytes - pool->outputLeft,
                    pool->outputLeft);
        output += pool->outputLeft;
        length -= pool->outputLeft;
        if (!md5_digest(pool->state, kRandomPoolBlockBytes, pool->outputBlock)) {
            // The old block has been handed out already; rather than repeat
            // it, the pool drops back to unseeded until it is seeded again.
            Random_Pool_Init(pool);
            return kRsaNeedRandomError;
        }
        pool->outputLeft = kRandomPoolBlockBytes;
        increment_big_endian(pool->state);
    }
    std::memcpy(output, pool->outputBlock + kRandomPoolBlockBytes - pool->outputLeft, length);
    pool->outputLeft -= length;
    return kRsaOk;
}

void Random_Pool_Seed(RANDOM_POOL* pool) {
    Random_Pool_Init(pool);
    u8 seed[kRandomPoolSeedBytes];
    if (os_random_bytes(seed, sizeof seed)) Random_Pool_Update(pool, seed, sizeof seed);
    secure_wipe(seed, sizeof seed);
}

RANDOM_POOL* thread_random_pool() {
    // Unseeded until the first use: the library runs nothing when it is
    // loaded or when a thread starts. Plain data without a destructor, so
    // thread-local storage serves it alike in a shared object and in a DLL
    // loaded at run time.
    static thread_local RANDOM_POOL pool = {kRandomPoolSeedBytes, {}, 0, {}};
    if (pool.seedNeeded != 0) Random_Pool_Seed(&pool);
    return &pool;
}
