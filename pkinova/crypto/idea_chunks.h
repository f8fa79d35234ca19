// The symmetric data format: IDEA in electronic-codebook mode over text
// padded with 01 and zero bytes to the next multiple of 8 strictly above its
// length, processed in chunks of 4096 bytes.
#pragma once

#include "core/types.h"

inline constexpr u32 kChunkLength = 4096;

// Chunk modes: the first, a middle and the last chunk of a longer text, and
// the only chunk of a short one. Only the last or only chunk is padded.
enum ChunkMode : u32 {
    kChunkFirst = 1,
    kChunkMiddle = 2,
    kChunkLast = 3,
    kChunkOnly = 4,
};

// Chunk result codes.
inline constexpr u32 kChunkOk = 0;
inline constexpr u32 kChunkBadLength = 195;   // encryption: first or middle chunk not 4096 bytes
inline constexpr u32 kChunkTooLong = 196;     // last or only chunk over 4096 bytes
inline constexpr u32 kChunkBadPadding = 197;  // decryption: no 01 in the final 8 bytes, or empty
inline constexpr u32 kChunkNotBlocks =
    201;  // decryption: not whole blocks, or first/middle not 4096
inline constexpr u32 kChunkBadMode = 255;

// The symmetric layer's last failure, kept for each thread and read by
// nobody outside the library: a key that is not 16 bytes, a failed encryption chunk, a
// failed decryption chunk.
inline constexpr u32 kSymmetricBadKeyLength = 0x1000003D;
inline constexpr u32 kSymmetricEncryptFailed = 0x1000003E;
inline constexpr u32 kSymmetricDecryptFailed = 0x1000003F;

u32 Symmetric_Last_Error();

// Length of the encrypted form of `length` bytes: the next multiple of 8
// strictly above it.
constexpr u32 padded_length(u32 length) { return length - length % 8 + 8; }

// Encrypts one chunk; *output_length receives 4096 for first and middle
// chunks and the padded length for the last or only one.
u32 Idea_Encrypt_Chunk(u32 mode, const u8* input, u16 length, u8* output, u16* output_length,
                       const u8 key[16]);

// Decrypts one chunk; for the last or only one, *output_length receives the
// length of the data in front of the padding.
u32 Idea_Decrypt_Chunk(u32 mode, u8* output, u16* output_length, const u8* input, u16 length,
                       const u8 key[16]);

// Whole texts, split into chunks; each chunk's output lands at its input's
// offset. Output room: padded_length(input_length) for encryption, the input
// length for decryption. Return 0, or 1 with the reason in the last-error
// value. Input and output may be the same buffer.
u32 Idea_Encrypt_Data(u8* output, u32* output_length, const u8* input, u32 input_length,
                      const u8* key, u32 key_length);
u32 Idea_Decrypt_Data(u8* output, u32* output_length, const u8* input, u32 input_length,
                      const u8* key, u32 key_length);
