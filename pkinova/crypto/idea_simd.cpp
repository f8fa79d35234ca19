// SSE2 and AVX2 versions of the IDEA block routine. Electronic codebook
// blocks are independent, so 8 (SSE2) or 16 (AVX2) of them run in the 16-bit
// lanes of one register. Only these functions are compiled for the wider
// instruction sets; the library keeps its baseline flags and chooses a path
// at run time.
#include "crypto/idea_simd.h"

#ifdef PKINOVA_IDEA_X86_SIMD

#include <immintrin.h>

#include "crypto/idea.h"
#include "crypto/secure_wipe.h"

// The processor's features are read by a constructor of the runtime; asking
// for them explicitly makes the answer right even when the first call comes
// from another static constructor. The runtime also checks that the system
// saves the AVX registers.
bool idea_cpu_has_sse2() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("sse2"));
    return has;
}

bool idea_cpu_has_avx2() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}

namespace {

#define IDEA_OPS __attribute__((target("sse2"), always_inline)) inline

namespace sse2 {

using V = __m128i;
constexpr std::size_t kGroup = kIdeaSse2Group;

IDEA_OPS V set1(u16 x) { return _mm_set1_epi16(static_cast<short>(x)); }
IDEA_OPS V zero() { return _mm_setzero_si128(); }
IDEA_OPS V add(V a, V b) { return _mm_add_epi16(a, b); }
IDEA_OPS V sub(V a, V b) { return _mm_sub_epi16(a, b); }
IDEA_OPS V vxor(V a, V b) { return _mm_xor_si128(a, b); }
IDEA_OPS V vand(V a, V b) { return _mm_and_si128(a, b); }
IDEA_OPS V vor(V a, V b) { return _mm_or_si128(a, b); }
IDEA_OPS V mullo(V a, V b) { return _mm_mullo_epi16(a, b); }
IDEA_OPS V mulhi(V a, V b) { return _mm_mulhi_epu16(a, b); }
IDEA_OPS V eq(V a, V b) { return _mm_cmpeq_epi16(a, b); }
IDEA_OPS V gt_signed(V a, V b) { return _mm_cmpgt_epi16(a, b); }
// Big-endian words to the lane order and back.
IDEA_OPS V swap_bytes(V a) { return _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8)); }

// Eight blocks in four registers (two blocks each) become word 1..4 of every
// block, block i in lane i.
IDEA_OPS void load_group(const u8* in, V& x1, V& x2, V& x3, V& x4) {
    const V v0 = swap_bytes(_mm_loadu_si128(reinterpret_cast<const V*>(in)));
    const V v1 = swap_bytes(_mm_loadu_si128(reinterpret_cast<const V*>(in + 16)));
    const V v2 = swap_bytes(_mm_loadu_si128(reinterpret_cast<const V*>(in + 32)));
    const V v3 = swap_bytes(_mm_loadu_si128(reinterpret_cast<const V*>(in + 48)));
    const V t0 = _mm_unpacklo_epi16(v0, v1);
    const V t1 = _mm_unpackhi_epi16(v0, v1);
    const V t2 = _mm_unpacklo_epi16(v2, v3);
    const V t3 = _mm_unpackhi_epi16(v2, v3);
    const V u0 = _mm_unpacklo_epi16(t0, t1);
    const V u1 = _mm_unpackhi_epi16(t0, t1);
    const V u2 = _mm_unpacklo_epi16(t2, t3);
    const V u3 = _mm_unpackhi_epi16(t2, t3);
    x1 = _mm_unpacklo_epi64(u0, u2);
    x2 = _mm_unpackhi_epi64(u0, u2);
    x3 = _mm_unpacklo_epi64(u1, u3);
    x4 = _mm_unpackhi_epi64(u1, u3);
}

IDEA_OPS void store_group(u8* out, V x1, V x2, V x3, V x4) {
    const V t0 = _mm_unpacklo_epi16(x1, x2);
    const V t1 = _mm_unpacklo_epi16(x3, x4);
    const V t2 = _mm_unpackhi_epi16(x1, x2);
    const V t3 = _mm_unpackhi_epi16(x3, x4);
    _mm_storeu_si128(reinterpret_cast<V*>(out), swap_bytes(_mm_unpacklo_epi32(t0, t1)));
    _mm_storeu_si128(reinterpret_cast<V*>(out + 16), swap_bytes(_mm_unpackhi_epi32(t0, t1)));
    _mm_storeu_si128(reinterpret_cast<V*>(out + 32), swap_bytes(_mm_unpacklo_epi32(t2, t3)));
    _mm_storeu_si128(reinterpret_cast<V*>(out + 48), swap_bytes(_mm_unpackhi_epi32(t2, t3)));
}

#define IDEA_SIMD_TARGET "sse2"
#include "crypto/idea_simd_kernel.h"
#undef IDEA_SIMD_TARGET

}  // namespace sse2

#undef IDEA_OPS
#define IDEA_OPS __attribute__((target("avx2"), always_inline)) inline

namespace avx2 {

using V = __m256i;
constexpr std::size_t kGroup = kIdeaAvx2Group;

IDEA_OPS V set1(u16 x) { return _mm256_set1_epi16(static_cast<short>(x)); }
IDEA_OPS V zero() { return _mm256_setzero_si256(); }
IDEA_OPS V add(V a, V b) { return _mm256_add_epi16(a, b); }
IDEA_OPS V sub(V a, V b) { return _mm256_sub_epi16(a, b); }
IDEA_OPS V vxor(V a, V b) { return _mm256_xor_si256(a, b); }
IDEA_OPS V vand(V a, V b) { return _mm256_and_si256(a, b); }
IDEA_OPS V vor(V a, V b) { return _mm256_or_si256(a, b); }
IDEA_OPS V mullo(V a, V b) { return _mm256_mullo_epi16(a, b); }
IDEA_OPS V mulhi(V a, V b) { return _mm256_mulhi_epu16(a, b); }
IDEA_OPS V eq(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
IDEA_OPS V gt_signed(V a, V b) { return _mm256_cmpgt_epi16(a, b); }
IDEA_OPS V swap_bytes(V a) {
    return _mm256_or_si256(_mm256_slli_epi16(a, 8), _mm256_srli_epi16(a, 8));
}

// The same word shuffle as the SSE2 path; the unpack instructions work within
// each 128-bit half, so each half gathers its own eight blocks in some lane
// order, which store_group undoes exactly.
IDEA_OPS void load_group(const u8* in, V& x1, V& x2, V& x3, V& x4) {
    const V v0 = swap_bytes(_mm256_loadu_si256(reinterpret_cast<const V*>(in)));
    const V v1 = swap_bytes(_mm256_loadu_si256(reinterpret_cast<const V*>(in + 32)));
    const V v2 = swap_bytes(_mm256_loadu_si256(reinterpret_cast<const V*>(in + 64)));
    const V v3 = swap_bytes(_mm256_loadu_si256(reinterpret_cast<const V*>(in + 96)));
    const V t0 = _mm256_unpacklo_epi16(v0, v1);
    const V t1 = _mm256_unpackhi_epi16(v0, v1);
    const V t2 = _mm256_unpacklo_epi16(v2, v3);
    const V t3 = _mm256_unpackhi_epi16(v2, v3);
    const V u0 = _mm256_unpacklo_epi16(t0, t1);
    const V u1 = _mm256_unpackhi_epi16(t0, t1);
    const V u2 = _mm256_unpacklo_epi16(t2, t3);
    const V u3 = _mm256_unpackhi_epi16(t2, t3);
    x1 = _mm256_unpacklo_epi64(u0, u2);
    x2 = _mm256_unpackhi_epi64(u0, u2);
    x3 = _mm256_unpacklo_epi64(u1, u3);
    x4 = _mm256_unpackhi_epi64(u1, u3);
}

IDEA_OPS void store_group(u8* out, V x1, V x2, V x3, V x4) {
    const V t0 = _mm256_unpacklo_epi16(x1, x2);
    const V t1 = _mm256_unpacklo_epi16(x3, x4);
    const V t2 = _mm256_unpackhi_epi16(x1, x2);
    const V t3 = _mm256_unpackhi_epi16(x3, x4);
    _mm256_storeu_si256(reinterpret_cast<V*>(out), swap_bytes(_mm256_unpacklo_epi32(t0, t1)));
    _mm256_storeu_si256(reinterpret_cast<V*>(out + 32), swap_bytes(_mm256_unpackhi_epi32(t0, t1)));
    _mm256_storeu_si256(reinterpret_cast<V*>(out + 64), swap_bytes(_mm256_unpacklo_epi32(t2, t3)));
    _mm256_storeu_si256(reinterpret_cast<V*>(out + 96), swap_bytes(_mm256_unpackhi_epi32(t2, t3)));
}

#define IDEA_SIMD_TARGET "avx2"
#include "crypto/idea_simd_kernel.h"
#undef IDEA_SIMD_TARGET

}  // namespace avx2

#undef IDEA_OPS

}  // namespace

std::size_t idea_crypt_blocks_sse2(const u16* subkeys, const u8* input, u8* output,
                                   std::size_t blocks) {
    return sse2::crypt_groups(subkeys, input, output, blocks);
}

std::size_t idea_crypt_blocks_avx2(const u16* subkeys, const u8* input, u8* output,
                                   std::size_t blocks) {
    return avx2::crypt_groups(subkeys, input, output, blocks);
}

#endif
