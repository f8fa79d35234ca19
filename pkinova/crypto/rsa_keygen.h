// RSA key-pair generation: two probable primes searched from random starts
// drawn from the random pool, and the complete key records built from them.
#pragma once

#include "core/types.h"
#include "crypto/bignum.h"
#include "crypto/random_pool.h"
#include "crypto/rsa_key.h"

inline constexpr u32 kRsaMinGeneratedBits = 508;
inline constexpr u32 kRsaPublicExponent = 65537;

// Re-seeds the pool, then fills both records for a modulus of exactly
// modulusBits bits (508 to 1024) with e = 65537 and p > q. Results: 0;
// kRsaModulusLengthError (1031) for a length outside the range, with the
// records untouched; kRsaNeedRandomError (1032) when the pool cannot give
// random bytes; kRsaDataError (1025) when a prime search runs out of its range.
u32 Rsa_Generate_Key_Pair(RSA_PUBLIC_KEY* publicKey, RSA_PRIVATE_KEY* privateKey, u32 modulusBits,
                          RANDOM_POOL* pool);

// The same for the wide records: a modulus of exactly modulusBits bits, 1025
// to 4096 (the key-pair exports ask for 2048, 3072 or 4096), with the results
// above.
u32 Rsa_Generate_Wide_Key_Pair(RSA_WIDE_PUBLIC_KEY* publicKey, RSA_WIDE_PRIVATE_KEY* privateKey,
                               u32 modulusBits, RANDOM_POOL* pool);

// The library's key-pair step: a 1024-bit pair with e = 65537 from the
// calling thread's pool. True when both records are complete.
bool generate_library_key_pair(RSA_PUBLIC_KEY* publicKey, RSA_PRIVATE_KEY* privateKey);

// The prime search of key generation, on its own for the tests: from a
// random start of digits * 4 bytes drawn from the pool, placed in the range
// [3 * 2^(bits-2), 2^bits - 1] and made odd, the first probable prime in
// steps of 2 (trial division by 3, 5, 7 and 11, then one Fermat test to base
// 2). 0, kRsaNeedRandomError (1032), or kRsaDataError (1025) when the range
// runs out.
u32 find_probable_prime(BigNum& prime, u32 bits, u32 digits, RANDOM_POOL* pool);
