// The Montgomery kernels shared by the arithmetic of the RSA engine's key
// sizes (crypto/montgomery.h) and of the wide public moduli
// (crypto/montgomery_wide.h): products, squares and sums modulo an odd
// modulus of n limbs, least significant first, written once for both. The
// limb count is a compile-time constant (fully unrolled kernels) or a
// run-time value; every kernel runs in constant time for a given count.
#pragma once

#include <type_traits>

#if defined(__x86_64__) && !defined(PKINOVA_PORTABLE_LIMBS)
#include <x86intrin.h>
#endif

#include "core/types.h"
#include "crypto/bignum.h"
#include "crypto/bignum_limb.h"

namespace mont_kernel {

// Product-scanning accumulator: three limbs hold the sum of one column of
// partial products (at most 2N + 1 products below 2^128 each) plus the carry
// from the column before.
struct Accumulator {
    u64 c0 = 0;
    u64 c1 = 0;
    u64 c2 = 0;
};

// acc += a * b, without branches. On x86-64 the carry intrinsics give one
// add and two add-with-carry instructions per product; elsewhere the carries
// come from comparisons.
[[gnu::always_inline]] inline void mac(Accumulator& acc, u64 a, u64 b) {
    u64 hi;
    const u64 lo = limb::mul(a, b, hi);
#if defined(__x86_64__) && !defined(PKINOVA_PORTABLE_LIMBS)
    unsigned long long c0, c1, c2;
    unsigned char carry = _addcarry_u64(0, acc.c0, lo, &c0);
    carry = _addcarry_u64(carry, acc.c1, hi, &c1);
    _addcarry_u64(carry, acc.c2, 0, &c2);
    acc.c0 = c0;
    acc.c1 = c1;
    acc.c2 = c2;
#else
    acc.c0 += lo;
    const u64 high = hi + (acc.c0 < lo);  // hi is at most 2^64 - 2: no wrap
    acc.c1 += high;
    acc.c2 += acc.c1 < high;
#endif
}

// acc += 2x.
[[gnu::always_inline]] inline void add_twice(Accumulator& acc, const Accumulator& x) {
#if defined(__x86_64__) && !defined(PKINOVA_PORTABLE_LIMBS)
    unsigned long long c0, c1, c2;
    for (int twice = 0; twice < 2; ++twice) {
        unsigned char carry = _addcarry_u64(0, acc.c0, x.c0, &c0);
        carry = _addcarry_u64(carry, acc.c1, x.c1, &c1);
        _addcarry_u64(carry, acc.c2, x.c2, &c2);
        acc.c0 = c0;
        acc.c1 = c1;
        acc.c2 = c2;
    }
#else
    const u64 d0 = x.c0 << 1;
    const u64 d1 = (x.c1 << 1) | (x.c0 >> 63);
    const u64 d2 = (x.c2 << 1) | (x.c1 >> 63);
    u64 carry = 0;
    acc.c0 = limb::add(acc.c0, d0, carry);
    acc.c1 = limb::add(acc.c1, d1, carry);
    acc.c2 += d2 + carry;
#endif
}

// The column's low limb as it stands.
[[gnu::always_inline]] inline u64 low_limb(const Accumulator& acc) { return acc.c0; }

// Hands out the finished low limb of the column and moves on to the next.
[[gnu::always_inline]] inline u64 next_column(Accumulator& acc) {
    const u64 done = acc.c0;
    acc.c0 = acc.c1;
    acc.c1 = acc.c2;
    acc.c2 = 0;
    return done;
}

// All ones when the flag (0 or 1) is 1, else zero.
constexpr u64 mask_of(u64 flag) { return 0 - flag; }

// All ones when a == b, computed without a comparison the compiler could
// turn into a branch.
constexpr u64 mask_equal(u64 a, u64 b) {
    const u64 x = a ^ b;
    return mask_of(((x | (0 - x)) >> 63) ^ 1);
}

// The limb count is either a compile-time constant (the kernels for the
// common sizes, fully unrolled) or a run-time value (every other size); the
// same source serves both.
template <u32 N>
using Fixed = std::integral_constant<u32, N>;

// r = t - m when (top, t) >= m, else t; t has n limbs and top is 0 or 1. r may
// be the same array as an operand. Constant-time.
template <class Size>
[[gnu::always_inline]] inline void subtract_if_not_below(Size size, u64* r, const u64* t, u64 top,
                                                         const u64* m, u64* difference) {
    const u32 n = size;
    u64 borrow = 0;
#pragma GCC unroll 16
    for (u32 i = 0; i < n; ++i) {
        const u64 subtrahend = m[i] + borrow;
        const u64 wrapped = subtrahend < borrow;
        borrow = wrapped | (t[i] < subtrahend);
        difference[i] = t[i] - subtrahend;
    }
    // (top, t) >= m exactly when the top limb is set or no borrow came out.
    const u64 keepDifference = mask_of(top | (borrow ^ 1));
#pragma GCC unroll 16
    for (u32 i = 0; i < n; ++i) r[i] = (difference[i] & keepDifference) | (t[i] & ~keepDifference);
}

// Montgomery multiplication, product scanning with the reduction folded into
// the same columns (Koc, Acar and Kaliski's FIPS method): column i collects
// a[j] b[i-j] and q[j] m[i-j]; for the low N columns the multiplier digit
// q[i] = c0 * (-m^-1) mod 2^64 is chosen so that the column's low limb
// vanishes, and the high N columns are the result, below 2m.
// scratch holds 2N limbs: the digits q and the unreduced result.
template <class Size>
void mul_kernel(Size size, u64* r, const u64* a, const u64* b, const u64* m, u64 m0inv,
                u64* scratch) {
    const u32 n = size;
    u64* q = scratch;
    u64* t = scratch + n;
    Accumulator acc;
#pragma GCC unroll 16
    for (u32 i = 0; i < n; ++i) {
#pragma GCC unroll 16
        for (u32 j = 0; j < i; ++j) {
            mac(acc, a[j], b[i - j]);
            mac(acc, q[j], m[i - j]);
        }
        mac(acc, a[i], b[0]);
        q[i] = low_limb(acc) * m0inv;
        mac(acc, q[i], m[0]);
        next_column(acc);
    }
#pragma GCC unroll 16
    for (u32 i = n; i < 2 * n; ++i) {
#pragma GCC unroll 16
        for (u32 j = i - n + 1; j < n; ++j) {
            mac(acc, a[j], b[i - j]);
            mac(acc, q[j], m[i - j]);
        }
        t[i - n] = next_column(acc);
    }
    subtract_if_not_below(size, r, t, acc.c0, m, q);
}

// Montgomery squaring: as the multiplication, but each column's cross
// products a[j] a[k-j] (j < k-j) are summed once and doubled, which saves
// nearly half of the products of the square.
template <class Size>
void sqr_kernel(Size size, u64* r, const u64* a, const u64* m, u64 m0inv, u64* scratch) {
    const u32 n = size;
    u64* q = scratch;
    u64* t = scratch + n;
    Accumulator acc;
#pragma GCC unroll 32
    for (u32 k = 0; k < 2 * n; ++k) {
        Accumulator cross;
        const u32 low = k >= n ? k - n + 1 : 0;
#pragma GCC unroll 16
        for (u32 j = low; 2 * j < k; ++j) mac(cross, a[j], a[k - j]);
        add_twice(acc, cross);
        if (k % 2 == 0 && k / 2 < n) mac(acc, a[k / 2], a[k / 2]);
        if (k < n) {
#pragma GCC unroll 16
            for (u32 j = 0; j < k; ++j) mac(acc, q[j], m[k - j]);
            q[k] = low_limb(acc) * m0inv;
            mac(acc, q[k], m[0]);
            next_column(acc);
        } else {
#pragma GCC unroll 16
            for (u32 j = k - n + 1; j < n; ++j) mac(acc, q[j], m[k - j]);
            t[k - n] = next_column(acc);
        }
    }
    subtract_if_not_below(size, r, t, acc.c0, m, q);
}

// r = a + b mod m for a, b < m; scratch holds 2N limbs (the sum and its
// difference with m).
template <class Size>
void add_kernel(Size size, u64* r, const u64* a, const u64* b, const u64* m, u64* scratch) {
    const u32 n = size;
    u64* sum = scratch;
    u64 carry = 0;
#pragma GCC unroll 16
    for (u32 i = 0; i < n; ++i) sum[i] = limb::add(a[i], b[i], carry);
    subtract_if_not_below(size, r, sum, carry, m, scratch + n);
}

// -m0^-1 mod 2^64 by Newton's iteration: x = m0 is right modulo 2^3 for odd
// m0, and each step x(2 - m0 x) doubles the number of correct bits.
inline u64 negated_inverse(u64 m0) {
    u64 x = m0;
    for (int i = 0; i < 5; ++i) x *= 2 - m0 * x;
    return 0 - x;
}

}  // namespace mont_kernel
