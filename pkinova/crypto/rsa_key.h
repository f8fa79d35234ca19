// The two fixed-layout RSA key records every key-handling function works on,
// and the result codes of the RSA engine.
//
// Every byte-array field is an unsigned big-endian integer, right-aligned in
// its field (unused leading bytes are zero). The field widths are the limits
// of the engine: a modulus of at most 1024 bits, primes and CRT values of at
// most 512 bits. Records are plain values owned by whoever declares them.
#pragma once

#include "core/types.h"

inline constexpr u32 kRsaModulusBytes = 128;  // n, e and d
inline constexpr u32 kRsaPrimeBytes = 64;     // p, q, dP, dQ and qInv
inline constexpr u32 kRsaMaxModulusBits = 1024;

// Room every block operation needs for its output: one block of the largest
// modulus.
inline constexpr u32 kRsaMaxBlockBytes = kRsaModulusBytes;

struct RSA_PUBLIC_KEY {
    u16 bits;  // nominal modulus length; blocks are (bits + 7) / 8 bytes
    u8 modulus[kRsaModulusBytes];
    u8 publicExponent[kRsaModulusBytes];
};

struct RSA_PRIVATE_KEY {
    u16 bits;
    u8 modulus[kRsaModulusBytes];          // n
    u8 publicExponent[kRsaModulusBytes];   // e
    u8 privateExponent[kRsaModulusBytes];  // d
    u8 prime1[kRsaPrimeBytes];             // p, the larger prime
    u8 prime2[kRsaPrimeBytes];             // q
    u8 exponent1[kRsaPrimeBytes];          // d mod (p - 1)
    u8 exponent2[kRsaPrimeBytes];          // d mod (q - 1)
    u8 coefficient[kRsaPrimeBytes];        // q^-1 mod p
};

// A public key wider than the records above, for verification: a modulus
// of 1025 to 8192 bits. Unlike RSA_PUBLIC_KEY's nominal length, `bits` is the
// modulus's exact bit length, so blocks are as long as the modulus itself.
inline constexpr u32 kRsaWideModulusBytes = 1024;
inline constexpr u32 kRsaWideMaxModulusBits = 8 * kRsaWideModulusBytes;

struct RSA_WIDE_PUBLIC_KEY {
    u16 bits;  // the modulus's bit length, 1025 to 8192
    u8 modulus[kRsaWideModulusBytes];
    u8 publicExponent[kRsaWideModulusBytes];
};

// A private key wider than RSA_PRIVATE_KEY holds, for the wide signing and
// decryption exports: a modulus of 1025 to 4096 bits (the key generator
// makes 2048, 3072 and 4096), primes and CRT values of at most 2048 bits.
// As for the wide public key, `bits` is the modulus's exact bit length.
inline constexpr u32 kRsaWidePrivateModulusBytes = 512;
inline constexpr u32 kRsaWidePrimeBytes = 256;
inline constexpr u32 kRsaWidePrivateMaxModulusBits = 8 * kRsaWidePrivateModulusBytes;

struct RSA_WIDE_PRIVATE_KEY {
    u16 bits;  // the modulus's bit length, 1025 to 4096
    u8 modulus[kRsaWidePrivateModulusBytes];
    u8 publicExponent[kRsaWidePrivateModulusBytes];
    u8 privateExponent[kRsaWidePrivateModulusBytes];
    u8 prime1[kRsaWidePrimeBytes];
    u8 prime2[kRsaWidePrimeBytes];
    u8 exponent1[kRsaWidePrimeBytes];
    u8 exponent2[kRsaWidePrimeBytes];
    u8 coefficient[kRsaWidePrimeBytes];
};

static_assert(sizeof(RSA_PUBLIC_KEY) == 2 + 2 * kRsaModulusBytes);
static_assert(sizeof(RSA_PRIVATE_KEY) == 2 + 3 * kRsaModulusBytes + 5 * kRsaPrimeBytes);

// Block length in bytes for a record's nominal modulus length.
constexpr u32 rsa_block_length(u16 bits) { return (static_cast<u32>(bits) + 7) / 8; }

// Result codes of the engine and the key generator (0 is success).
inline constexpr u32 kRsaOk = 0;
// The input value is not below the modulus, a decrypted block has the wrong
// type or malformed padding, or a prime search ran out of its range.
inline constexpr u32 kRsaDataError = 1025;
// The input is too long for the key, or a decrypted block is not k bytes.
inline constexpr u32 kRsaLengthError = 1030;
// Key generation was asked for a modulus length it does not make.
inline constexpr u32 kRsaModulusLengthError = 1031;
// The random pool is not seeded.
inline constexpr u32 kRsaNeedRandomError = 1032;
