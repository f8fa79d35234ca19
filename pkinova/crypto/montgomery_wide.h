// Montgomery arithmetic for the public operation of RSA keys wider than the
// engine's 1024-bit records: odd moduli of up to 8192 bits, held as arrays of
// 64-bit limbs, least significant first.
//
// With N the modulus's limb count and R = 2^(64N), a value x is held in
// Montgomery form xR mod m; the products are the looped kernels of the
// 1024-bit arithmetic (crypto/montgomery_kernels.h). The power is
// variable-time by design: its exponent is public.
#pragma once

#include "core/types.h"
#include "crypto/bignum.h"

inline constexpr u32 kWideMaxLimbs = 128;  // 8192 bits

struct WideModulus {
    u32 limbs = 0;                        // N
    u64 m[kWideMaxLimbs] = {};            // the modulus
    u64 m0inv = 0;                        // -m^-1 mod 2^64
    u64 rr[kWideMaxLimbs] = {};           // R^2 mod m
    u64 scratch[2 * kWideMaxLimbs] = {};  // working limbs of one product or sum
    WideModulus() = default;
    WideModulus(const WideModulus&) = delete;
    WideModulus& operator=(const WideModulus&) = delete;
    ~WideModulus();
};

// Whether m (`limbs` limbs, the top one not zero) is a modulus the
// arithmetic takes: odd, above 1 and at most kWideMaxLimbs limbs long.
bool wide_modulus_usable(const u64* m, u32 limbs);

// Prepares the modulus of `limbs` limbs (the top one not zero); false unless
// it is odd, above 1 and at most kWideMaxLimbs limbs long.
bool wide_setup(WideModulus& ctx, const u64* m, u32 limbs);

// r = a * b * R^-1 mod m and r = a^2 * R^-1 mod m, fully reduced, for
// operands below m. r may be the same array as a or b.
void wide_mul(WideModulus& ctx, u64* r, const u64* a, const u64* b);
void wide_sqr(WideModulus& ctx, u64* r, const u64* a);

// r = base^e mod m for base below m, e of eLimbs limbs (any value), all as
// plain values of N limbs (e excepted); r may be the same array as base.
// Sliding windows over e's own length.
void wide_power_public(WideModulus& ctx, u64* r, const u64* base, const u64* e, u32 eLimbs);
