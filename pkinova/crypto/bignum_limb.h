// Double-limb steps on 64-bit limbs: the full product of two limbs, the sum
// of two limbs and a carry, and the division of a two-limb value by one limb.
//
// Compilers for 64-bit targets offer a 128-bit integer type and turn these
// steps into one or two instructions; 32-bit targets (i686 Windows among
// them) have none. Both ways are here: `limb_wide` uses the 128-bit type,
// `limb_portable` builds the same steps from 32-bit halves. They give
// identical results for all inputs; the one the arithmetic uses is chosen at
// compile time (the portable one also when PKINOVA_PORTABLE_LIMBS is
// defined). The product and the sum have no branches, so the constant-time
// routines stay constant-time on either path; the division is variable-time.
#pragma once

#include <bit>
#include <cstdint>

namespace limb_portable {

using u64 = std::uint64_t;
inline constexpr u64 kHalfMask = 0xffffffffu;

// a * b: the low limb, the high limb into hi.
[[gnu::always_inline]] inline u64 mul(u64 a, u64 b, u64& hi) {
    const u64 a0 = a & kHalfMask, a1 = a >> 32;
    const u64 b0 = b & kHalfMask, b1 = b >> 32;
    const u64 p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // At most 3 (2^32 - 1): the middle column cannot overflow.
    const u64 middle = (p00 >> 32) + (p01 & kHalfMask) + (p10 & kHalfMask);
    hi = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
    return (middle << 32) | (p00 & kHalfMask);
}

// a + b + carry (carry 0 or 1): the sum, the carry out into carry.
[[gnu::always_inline]] inline u64 add(u64 a, u64 b, u64& carry) {
    const u64 partial = a + b;
    const u64 first = partial < a;
    const u64 sum = partial + carry;
    carry = first | (sum < partial);
    return sum;
}

// (hi * 2^64 + lo) / d for hi < d (so the quotient fits a limb): the
// quotient, the remainder into rest. Two steps of long division in 32-bit
// digits with a normalised divisor.
inline u64 div(u64 hi, u64 lo, u64 d, u64& rest) {
    const u64 base = u64{1} << 32;
    const int shift = std::countl_zero(d);
    d <<= shift;
    const u64 d1 = d >> 32, d0 = d & kHalfMask;
    const u64 top = shift == 0 ? hi : (hi << shift) | (lo >> (64 - shift));
    const u64 low = lo << shift;
    const u64 l1 = low >> 32, l0 = low & kHalfMask;

    u64 q1 = top / d1;
    u64 r = top - q1 * d1;
    while (q1 >= base || q1 * d0 > ((r << 32) | l1)) {
        --q1;
        r += d1;
        if (r >= base) break;
    }
    const u64 middle = (top << 32) + l1 - q1 * d;

    u64 q0 = middle / d1;
    r = middle - q0 * d1;
    while (q0 >= base || q0 * d0 > ((r << 32) | l0)) {
        --q0;
        r += d1;
        if (r >= base) break;
    }
    rest = ((middle << 32) + l0 - q0 * d) >> shift;
    return (q1 << 32) + q0;
}

}  // namespace limb_portable

#if defined(__SIZEOF_INT128__)
namespace limb_wide {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

[[gnu::always_inline]] inline u64 mul(u64 a, u64 b, u64& hi) {
    const u128 product = static_cast<u128>(a) * b;
    hi = static_cast<u64>(product >> 64);
    return static_cast<u64>(product);
}

[[gnu::always_inline]] inline u64 add(u64 a, u64 b, u64& carry) {
    const u128 sum = static_cast<u128>(a) + b + carry;
    carry = static_cast<u64>(sum >> 64);
    return static_cast<u64>(sum);
}

inline u64 div(u64 hi, u64 lo, u64 d, u64& rest) {
    const u128 numerator = (static_cast<u128>(hi) << 64) | lo;
    rest = static_cast<u64>(numerator % d);
    return static_cast<u64>(numerator / d);
}

}  // namespace limb_wide
#endif

#if defined(__SIZEOF_INT128__) && !defined(PKINOVA_PORTABLE_LIMBS)
namespace limb = limb_wide;
#else
namespace limb = limb_portable;
#endif
