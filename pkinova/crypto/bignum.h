// Multi-precision unsigned integers for the RSA engine and key generation.
//
// A BigNum holds a non-negative value in 64-bit limbs, least significant
// first, with room for the widest values of the private operations and key
// generation: a 4096-bit modulus, the products of its 2048-bit primes, and
// R^2 for a 4096-bit Montgomery modulus. Values are copied, never
// shared, and every BigNum overwrites its limbs with zeros when it dies, so
// intermediate values of the key operations do not outlive them.
//
// These general routines are variable-time; the operations that work on
// secret values in the RSA private operation and key generation use the
// constant-time Montgomery routines of crypto/montgomery.h instead.
#pragma once

#include <cstdint>
#include <span>

#include "core/types.h"

using u64 = std::uint64_t;

inline constexpr u32 kBigNumLimbs = 66;  // 4224 bits

class BigNum {
public:
    BigNum() = default;
    explicit BigNum(u64 value);
    BigNum(const BigNum& other);
    BigNum& operator=(const BigNum& other);
    ~BigNum();

    // Reads big-endian bytes; leading zero bytes are ignored. False (value
    // left 0) when the significant bytes do not fit.
    bool set_bytes(std::span<const u8> bytes);

    // Writes the value big-endian and right-aligned into out, zero-filled on
    // the left. Limbs that do not fit are dropped.
    void get_bytes(std::span<u8> out) const;

    // Sets the value from limbs, least significant first (at most
    // kBigNumLimbs).
    void set_limbs(const u64* limbs, u32 count);

    u32 size() const { return size_; }  // significant limbs; 0 for zero
    u64 limb(u32 index) const { return index < size_ ? limb_[index] : 0; }
    const u64* limbs() const { return limb_; }

    bool is_zero() const { return size_ == 0; }
    bool is_odd() const { return size_ != 0 && (limb_[0] & 1) != 0; }
    u32 bit_length() const;
    bool bit(u32 index) const;

    // Writable access for the arithmetic routines: set the limbs, then call
    // normalize() to recount the significant ones.
    u64* raw() { return limb_; }
    void normalize(u32 upperBound);

private:
    u64 limb_[kBigNumLimbs] = {};
    u32 size_ = 0;
};

// -1, 0 or 1 as a is below, equal to or above b.
int bn_compare(const BigNum& a, const BigNum& b);

// r = a + b; false when the sum does not fit.
bool bn_add(BigNum& r, const BigNum& a, const BigNum& b);
bool bn_add_u64(BigNum& r, const BigNum& a, u64 b);

// r = a - b; false (r unchanged) when b > a.
bool bn_sub(BigNum& r, const BigNum& a, const BigNum& b);
bool bn_sub_u64(BigNum& r, const BigNum& a, u64 b);

// r = a * b; false when the product does not fit.
bool bn_mul(BigNum& r, const BigNum& a, const BigNum& b);

// r = a * 2^bits and r = a / 2^bits; the left shift fails when the result
// does not fit.
bool bn_shift_left(BigNum& r, const BigNum& a, u32 bits);
void bn_shift_right(BigNum& r, const BigNum& a, u32 bits);

// quotient = a / b and remainder = a mod b (either may be null); false when
// b is zero. Knuth's algorithm D.
bool bn_divmod(BigNum* quotient, BigNum* remainder, const BigNum& a, const BigNum& b);
bool bn_mod(BigNum& r, const BigNum& a, const BigNum& m);

// Division by a small divisor (not zero): the remainder, and the quotient
// when asked for.
u32 bn_mod_u32(const BigNum& a, u32 divisor);
u32 bn_div_u32(BigNum& quotient, const BigNum& a, u32 divisor);

// Greatest common divisor (gcd(0, 0) = 0).
void bn_gcd(BigNum& r, const BigNum& a, const BigNum& b);

// r = a^-1 mod m; false when a and m are not coprime or m < 2.
bool bn_mod_inverse(BigNum& r, const BigNum& a, const BigNum& m);
