// Modular exponentiation with the AVX-512 IFMA instructions (52-bit
// multiply-add in eight 64-bit lanes), for moduli of 8, 16, 24 and 32 limbs:
// the primes of 1024-, 2048-, 3072- and 4096-bit keys, and 2048-bit public
// moduli.
//
// A value is held as D digits of 52 bits (D = 10, 20, 30 or 40, D * 52 just
// above the modulus's width) in the lanes of two to five 512-bit registers, and multiplied by
// "almost Montgomery" products with R' = 2^(52D): operands and results stay below 2m, and only the
// final result is reduced below m. The powers take and return values in the 64-bit Montgomery form
// of crypto/montgomery.h (R = 2^(64N)) or plain values, and convert to and from digits once per
// power.
#pragma once

#include "core/types.h"
#include "crypto/bignum.h"
#include "crypto/montgomery.h"

// Whether this processor has AVX-512F and IFMA and the operating system saves
// the 512-bit register state; false on every other architecture.
bool ifma_available();

// Whether the kernels take moduli of this many 64-bit limbs.
bool ifma_serves_limbs(u32 limbs);

// count (1 or 2) secret powers r[i] = base[i]^e[i] in the Montgomery form of
// ctx[i], computed in lockstep (the second hides the latency of the first's
// quotient digits); every ctx[i] has the same limb count, one the kernels
// serve. The exponents are scanned over exponentBits bits (at least 64, at
// least their lengths) in fixed four-bit windows with a table lookup that
// reads every row: the instruction and memory-access sequence depends only on
// the limb count and exponentBits. r[i] may be base[i].
void ifma_exp_secret(MontModulus* const ctx[], u64* const r[], const u64* const base[],
                     const BigNum* const e[], u32 count, u32 exponentBits);

// r = base^e mod m for an odd modulus m above 1 of `limbs` limbs (a count the
// kernels serve), base below m and e of eLimbs limbs, all plain values; r may
// be base. Variable-time: for public moduli and exponents.
void ifma_power_public(u64* r, const u64* base, const u64* m, u32 limbs, const u64* e, u32 eLimbs);
