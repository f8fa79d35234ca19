// The message digests the library offers and uses for its signatures and its
// random pool. Each digests a whole message in one pass.
#pragma once

#include "core/types.h"

inline constexpr u32 kMd2Length = 16;
inline constexpr u32 kMd5Length = 16;
inline constexpr u32 kSha1Length = 20;
inline constexpr u32 kSha224Length = 28;
inline constexpr u32 kSha256Length = 32;
inline constexpr u32 kSha384Length = 48;
inline constexpr u32 kSha512Length = 64;

// The longest digest (SHA-512).
inline constexpr u32 kMaxDigestLength = kSha512Length;

// Each returns true with the digest in out, or false with out untouched when
// the platform's digest provider cannot be used. MD2 is the library's own
// code and always succeeds.
bool md2_digest(const u8* data, u32 length, u8 out[kMd2Length]);
bool md5_digest(const u8* data, u32 length, u8 out[kMd5Length]);
bool sha1_digest(const u8* data, u32 length, u8 out[kSha1Length]);
bool sha224_digest(const u8* data, u32 length, u8 out[kSha224Length]);
bool sha256_digest(const u8* data, u32 length, u8 out[kSha256Length]);
bool sha384_digest(const u8* data, u32 length, u8 out[kSha384Length]);
bool sha512_digest(const u8* data, u32 length, u8 out[kSha512Length]);

// SHA-224 in the library's own code (FIPS 180-4), for the Windows build:
// the platform's CNG primitives offer SHA-256 but not its truncated variant.
void sha224_own_digest(const u8* data, u32 length, u8 out[kSha224Length]);

// Test seam: while set, every digest that the platform provides asks it for
// an algorithm it does not have, so the provider call fails and tests reach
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
