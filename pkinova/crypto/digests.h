// The three message digests the library offers and uses for its signatures
// and its random pool. Each digests a whole message in one pass.
#pragma once

#include "core/types.h"

inline constexpr u32 kMd2Length = 16;
inline constexpr u32 kMd5Length = 16;
inline constexpr u32 kSha1Length = 20;

// Each returns true with the digest in out, or false with out untouched when
// the platform's digest provider cannot be used. MD2 is the library's own
// code and always succeeds.
bool md2_digest(const u8* data, u32 length, u8 out[kMd2Length]);
bool md5_digest(const u8* data, u32 length, u8 out[kMd5Length]);
bool sha1_digest(const u8* data, u32 length, u8 out[kSha1Length]);

// Test seam: while set, every MD5 and SHA-1 digest asks the platform for an
// algorithm it does not have, so the provider call fails and tests reach
// the callers' failure paths. The library itself never sets it.
void digests_fail_for_testing(bool fail);

// Sets the seam for the lifetime of the object, so that a failing test
// assertion cannot leave it set.
struct DigestFailureForTesting {
    DigestFailureForTesting() { digests_fail_for_testing(true); }
    ~DigestFailureForTesting() { digests_fail_for_testing(false); }
    DigestFailureForTesting(const DigestFailureForTesting&) = delete;
    DigestFailureForTesting& operator=(const DigestFailureForTesting&) = delete;
};
