// The IDEA block cipher: 64-bit blocks, 128-bit keys, eight rounds and an
// output transformation on 16-bit big-endian words.
#pragma once

#include <array>
#include <cstddef>

#include "core/types.h"

inline constexpr u32 kIdeaKeyLength = 16;
inline constexpr u32 kIdeaBlockLength = 8;
inline constexpr u32 kIdeaSubkeyCount = 52;

// The 52 subkeys of one direction. Wiped when it goes out of scope.
struct IdeaSchedule {
    std::array<u16, kIdeaSubkeyCount> k{};

    IdeaSchedule() = default;
    IdeaSchedule(const IdeaSchedule&) = delete;
    IdeaSchedule& operator=(const IdeaSchedule&) = delete;
    ~IdeaSchedule();
};

// Encryption subkeys: the key's eight words, then the words of the key
// rotated left by 25 bits, again and again.
void idea_encrypt_schedule(const u8 key[kIdeaKeyLength], IdeaSchedule& schedule);

// Decryption subkeys: the encryption subkeys in reverse round order, with
// multiplicative inverses modulo 65537 and additive inverses modulo 65536.
void idea_decrypt_schedule(const u8 key[kIdeaKeyLength], IdeaSchedule& schedule);

// Runs `blocks` 8-byte blocks through the cipher with the given subkeys (the
// same routine encrypts or decrypts), on the fastest path the processor
// offers. Input and output may be the same memory; otherwise they must not
// overlap.
void idea_crypt_blocks(const IdeaSchedule& schedule, const u8* input, u8* output,
                       std::size_t blocks);

// The ways of running the blocks; all give the same output.
enum class IdeaPath { Scalar, Sse2, Avx2 };

// Whether this build and processor can run the path (Scalar always can).
bool idea_path_available(IdeaPath path);

// idea_crypt_blocks on the given path, which must be available.
void idea_crypt_blocks_on(IdeaPath path, const IdeaSchedule& schedule, const u8* input, u8* output,
                          std::size_t blocks);
