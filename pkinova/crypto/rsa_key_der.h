// PKCS #1 DER forms of the key records (RFC 2313 RSAPublicKey and
// RSAPrivateKey), built from and taken apart into the DER primitives.
//
// Encoders drop the leading zero bytes of each field (an all-zero field is
// written as the single content byte 00). Decoders place each INTEGER's
// content right-aligned in its field and refuse one wider than the field;
// they derive `bits` (public: 512 for a modulus of 1 to 64 bytes, 1024 for 65
// to 128; private: always 1024). Each returns 0 or 1; the DER primitives they
// call clear the error stack and record their own failures there.
#pragma once

#include "core/types.h"
#include "crypto/rsa_key.h"

// Room the outputs need for any key record (a generated 1024-bit key takes
// 140 and at most 611 bytes).
inline constexpr u32 kRsaPublicDerMax = 270;
inline constexpr u32 kRsaPrivateDerMax = 740;
// Exact public DER length of a 1024-bit key with exponent 65537.
inline constexpr u32 kRsaPublicDer1024Length = 140;
// Room the exported functions promise their callers for a generated key.
inline constexpr u32 kRsaPrivateDer1024Max = 611;
// Room the outputs need for any wide private key record (nine INTEGERs of at
// most 513 content bytes, each with a 4-byte header, and the SEQUENCE's).
inline constexpr u32 kRsaWidePrivateDerMax = 4 + 3 * (4 + 513) + 5 * (4 + 257) + 3;

u32 Der_Encode_RSA_Public_Key(const RSA_PUBLIC_KEY* key, u8* output, u32* outputLength);
u32 Der_Decode_RSA_Public_Key(const u8* der, u32 length, RSA_PUBLIC_KEY* key);
// Room the output needs for a wide public key record (two INTEGERs of at
// most 1025 content bytes, each with a 4-byte header, and the SEQUENCE's).
inline constexpr u32 kRsaWidePublicDerMax = 4 + 2 * (4 + 1025);
u32 Der_Encode_RSA_Wide_Public_Key(const RSA_WIDE_PUBLIC_KEY* key, u8* output, u32* outputLength);
// A public key whose modulus is wider than RSA_PUBLIC_KEY holds: 1025 to
// 8192 bits, with an exponent of at most as many bytes as the record's
// field. 1 for any other key, a narrow one included.
u32 Der_Decode_RSA_Wide_Public_Key(const u8* der, u32 length, RSA_WIDE_PUBLIC_KEY* key);
u32 Der_Encode_RSA_Private_Key(const RSA_PRIVATE_KEY* key, u8* output, u32* outputLength);
u32 Der_Decode_RSA_Private_Key(const u8* der, u32 length, RSA_PRIVATE_KEY* key);
// The same for wide private keys: a modulus of 1025 to 4096 bits (`bits`
// its exact length), each field within the wide record's widths. 1 for any
// other key, a narrow one included.
u32 Der_Encode_RSA_Wide_Private_Key(const RSA_WIDE_PRIVATE_KEY* key, u8* output, u32* outputLength);
u32 Der_Decode_RSA_Wide_Private_Key(const u8* der, u32 length, RSA_WIDE_PRIVATE_KEY* key);
