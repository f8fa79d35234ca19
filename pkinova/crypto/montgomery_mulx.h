// The 8-limb (512-bit) Montgomery product with the x86-64 instructions MULX,
// ADCX and ADOX, for the primes of 1024-bit keys, where the private
// operation spends nearly all its time.
#pragma once

#include "core/types.h"
#include "crypto/bignum.h"

inline constexpr u32 kMulxLimbs = 8;
// Working limbs the products need: operands (and, for a square, the limbs of
// 2a), modulus, -m^-1 and the result.
inline constexpr u32 kMulxScratchLimbs = 43;

// Whether this processor has the instructions (BMI2 and ADX); false on every
// other architecture.
bool mulx_available();

// r = a * b * 2^-512 mod m for a, b < m (odd); the same contract as the
// portable kernels. Only to be called when mulx_available().
void mont_mul8_mulx(u64* r, const u64* a, const u64* b, const u64* m, u64 m0inv, u64* scratch);

// r = a^2 * 2^-512 mod m, with the cross products of the square computed
// once.
void mont_sqr8_mulx(u64* r, const u64* a, const u64* m, u64 m0inv, u64* scratch);
