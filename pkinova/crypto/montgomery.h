// Montgomery arithmetic modulo an odd modulus of at most 2048 bits (the
// primes of a 4096-bit key, or a whole key of up to 2048 bits), and the
// modular exponentiations built on it.
//
// With N the modulus's limb count and R = 2^(64N), a value x is held in
// Montgomery form xR mod m as N limbs; the product of two such values is
// abR * R^-1 = (ab)R. The multiplication, squaring, the conversions, the
// modular addition and subtraction and the secret-exponent exponentiation run
// in constant time: their instruction and memory-access sequence depends only
// on N and the exponent width, never on the values. The public-exponent
// exponentiation is variable-time by design.
#pragma once

#include "core/types.h"
#include "crypto/bignum.h"

inline constexpr u32 kMontMaxLimbs = 32;

// How R^2 mod m is found: by long division for a public modulus, by
// constant-time doublings and squarings for a secret one (a prime).
enum class ModulusKind { Public, Secret };

struct MontModulus {
    u32 limbs = 0;                                    // N
    u64 m[kMontMaxLimbs] = {};                        // the modulus
    u64 m0inv = 0;                                    // -m^-1 mod 2^64
    u64 rr[kMontMaxLimbs] = {};                       // R^2 mod m
    alignas(64) u64 scratch[3 * kMontMaxLimbs] = {};  // working limbs of one product or sum
    MontModulus() = default;
    MontModulus(const MontModulus&) = delete;
    MontModulus& operator=(const MontModulus&) = delete;
    ~MontModulus();
};

// Prepares the modulus; false unless m is odd, above 1 and at most
// kMontMaxLimbs limbs.
bool mont_setup(MontModulus& ctx, const BigNum& m, ModulusKind kind);

// r = a * b * R^-1 mod m and r = a^2 * R^-1 mod m, fully reduced, for
// operands below m. r may be the same array as a or b.
void mont_mul(MontModulus& ctx, u64* r, const u64* a, const u64* b);
void mont_sqr(MontModulus& ctx, u64* r, const u64* a);

// r = a + b mod m and r = a - b mod m, for operands below m.
void mont_add(MontModulus& ctx, u64* r, const u64* a, const u64* b);
void mont_sub(MontModulus& ctx, u64* r, const u64* a, const u64* b);

// r = xR mod m for any x (its Montgomery form), and r = aR^-1 mod m (the
// value a Montgomery form stands for).
void mont_to(MontModulus& ctx, u64* r, const BigNum& x);
void mont_from(MontModulus& ctx, BigNum& r, const u64* a);

// r = base^e in Montgomery form, base in Montgomery form. The secret form
// scans exactly exponentBits bits of e (at least e's length) in fixed
// windows with a constant-time table lookup; the public form uses sliding
// windows over e's own length.
void mont_exp_secret(MontModulus& ctx, u64* r, const u64* base, const BigNum& e, u32 exponentBits);

// Two secret-exponent powers modulo different moduli, computed in lockstep
// (the halves of a CRT private operation): the processor overlaps the
// products of one with those of the other. Both scan exponentBits bits.
void mont_exp_secret_pair(MontModulus& ctx1, u64* r1, const u64* base1, const BigNum& e1,
                          MontModulus& ctx2, u64* r2, const u64* base2, const BigNum& e2,
                          u32 exponentBits);
void mont_exp_public(MontModulus& ctx, u64* r, const u64* base, const BigNum& e);

// The table lookups of the secret-exponent powers read every row in plain
// 64-bit operations, or in AVX2 or AVX-512 registers on x86-64 processors
// that have them (for 8- and 16-limb moduli).
enum class LookupPath { Scalar, Avx2, Avx512 };

// The path the lookups take now: the widest the processor has, up to the
// limit.
LookupPath mont_lookup_path();

// Caps the lookups at a narrower path, so that tests can run each one the
// processor has; the widest is the default.
void mont_limit_lookup_path(LookupPath widest);

// The kernels of the products: unrolled or looped C++ with 64-bit limbs, the
// MULX/ADCX/ADOX assembly for 8-limb moduli, and AVX-512 IFMA for the
// secret-exponent powers of 8-, 16-, 24- and 32-limb moduli (and the public
// power of wide 2048-bit moduli), each where the processor has it.
enum class ProductPath { Portable, Mulx, Ifma };

// The widest path the processor has, up to the limit.
ProductPath mont_product_path();

// Caps the products at a narrower path, so that tests can run each one the
// processor has; the widest is the default.
void mont_limit_product_path(ProductPath widest);

// The w bits (w at most 32) of e starting at bit position `from`; bits past
// e's top are 0.
u32 mont_exponent_bits(const BigNum& e, u32 from, u32 w);

// Fermat test to base 2: whether 2^a mod a = 2, for an odd a above 1 of at
// most kMontMaxLimbs limbs (false otherwise). Constant-time in the value of a.
bool fermat_base2(const BigNum& a);

// r = base^exponent mod m for any m of at most kMontMaxLimbs limbs (Montgomery when m
// is odd, plain division otherwise); false when m is zero or wider.
// Variable-time: for public values.
bool bn_mod_exp(BigNum& r, const BigNum& base, const BigNum& exponent, const BigNum& m);
