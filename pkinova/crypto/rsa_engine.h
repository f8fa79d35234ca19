// The RSA engine: the raw public and private operations and the four
// PKCS #1 v1.5 block operations (RFC 2313, block types 1 and 2).
//
// Every operation takes its output first (a buffer of at least
// kRsaMaxBlockBytes = 128 bytes, and a pointer to the output length), then
// the input and its length, then the key record. Results are the engine codes
// of crypto/rsa_key.h: 0, kRsaDataError (1025), kRsaLengthError (1030) or,
// where random padding is drawn, kRsaNeedRandomError (1032). A failing
// operation writes nothing to its output or output length. Every buffer that
// held key material, a padded block or an intermediate value is overwritten
// with zeros before an operation returns. None of them touches the error
// stack.
#pragma once

#include "core/types.h"
#include "crypto/random_pool.h"
#include "crypto/rsa_key.h"

// RSAEP: m = c^e mod n, written as k = (bits + 7) / 8 bytes. 1025 when the
// input value is not below n.
u32 Rsa_Public_Block(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                     const RSA_PUBLIC_KEY* key);

// RSADP by the Chinese remainder theorem from p, q, dP, dQ and qInv (the
// private exponent is not used). 1025 when the input value is not below n.
u32 Rsa_Private_Block(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                      const RSA_PRIVATE_KEY* key);

// Encryption: pads the data as 00 02 PS 00 D with non-zero random bytes drawn
// from the pool (which must already be seeded) and applies the public
// operation. 1030 when the data is longer than k - 11 bytes.
u32 Pkcs1_Public_Encrypt(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                         const RSA_PUBLIC_KEY* key, RANDOM_POOL* pool);

// Signature opening: applies the public operation and takes the data out of
// a 00 01 FF..FF 00 D block. 1030 for an input longer than k; 1025 for a bad
// block.
u32 Pkcs1_Public_Decrypt(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                         const RSA_PUBLIC_KEY* key);

// The same two for wide public keys: RSAEP and the opening of a type-1
// block of k = (bits + 7) / 8 bytes, up to kRsaWideModulusBytes, which the
// output must hold. The results are those of the narrow operations.
u32 Rsa_Wide_Public_Block(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                          const RSA_WIDE_PUBLIC_KEY* key);
u32 Pkcs1_Wide_Public_Decrypt(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                              const RSA_WIDE_PUBLIC_KEY* key);

// RSADP, signing and decryption for wide private keys: as the operations on
// the records below, with blocks of k = (bits + 7) / 8 bytes, up to
// kRsaWidePrivateModulusBytes, which the output must hold. 1030 for a key
// whose bits are not 1025 to 4096.
u32 Rsa_Wide_Private_Block(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                           const RSA_WIDE_PRIVATE_KEY* key);
u32 Pkcs1_Wide_Private_Encrypt(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                               const RSA_WIDE_PRIVATE_KEY* key);
u32 Pkcs1_Wide_Private_Decrypt(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                               const RSA_WIDE_PRIVATE_KEY* key);

// Signing: pads the data as 00 01 FF..FF 00 D and applies the private
// operation. 1030 when the data is longer than k - 11 bytes.
u32 Pkcs1_Private_Encrypt(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                          const RSA_PRIVATE_KEY* key);

// Decryption: applies the private operation and takes the data out of a
// 00 02 PS 00 D block. 1030 for an input longer than k; 1025 for a bad block.
u32 Pkcs1_Private_Decrypt(u8* output, u32* outputLength, const u8* input, u32 inputLength,
                          const RSA_PRIVATE_KEY* key);
