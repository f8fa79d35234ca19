// Vector paths of the IDEA block routine: several independent blocks in the
// 16-bit lanes of one SSE2 or AVX2 register. Each processes whole groups of
// its width and returns how many blocks it did; the caller finishes the rest.
#pragma once

#include <cstddef>

#include "core/types.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define PKINOVA_IDEA_X86_SIMD 1
#endif

#ifdef PKINOVA_IDEA_X86_SIMD
inline constexpr std::size_t kIdeaSse2Group = 8;
inline constexpr std::size_t kIdeaAvx2Group = 16;

// Whether the running processor has the instructions (checked once).
bool idea_cpu_has_sse2();
bool idea_cpu_has_avx2();

std::size_t idea_crypt_blocks_sse2(const u16* subkeys, const u8* input, u8* output,
                                   std::size_t blocks);
std::size_t idea_crypt_blocks_avx2(const u16* subkeys, const u8* input, u8* output,
                                   std::size_t blocks);
#endif
