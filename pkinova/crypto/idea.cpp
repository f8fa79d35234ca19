// IDEA as published by Lai and Massey. Words are taken big-endian from the
// bytes; multiplication is modulo 65537 with the word 0 standing for 65536.
#include "crypto/idea.h"

#include <cstdint>

#include "crypto/idea_simd.h"
#include "crypto/secure_wipe.h"

namespace {

using u64 = std::uint64_t;

// a * b mod 65537 with 0 meaning 65536, without a data-dependent branch.
// For non-zero a and b write the product p = hi * 65536 + lo; since
// 65536 = -1 (mod 65537), p = lo - hi, and adding 65537 when lo < hi gives
// lo - hi + 1 in 16 bits. When a or b is 0 (65536 = -1), the product is
// -b or -a, i.e. 1 - b or 1 - a, which 1 - a - b covers in both cases.
inline u16 mul(u32 a, u32 b) {
    const u32 p = a * b;
    const u32 lo = p & 0xFFFF;
    const u32 hi = p >> 16;
    const u32 nonzero = lo - hi + (lo < hi);
    const u32 zero = 1 - a - b;
    const u32 mask = 0u - static_cast<u32>(p == 0);
    return static_cast<u16>((nonzero & ~mask) | (zero & mask));
}

// Multiplicative inverse modulo 65537 by Fermat: x^(65537 - 2). The word 0
// (65536 = -1) is its own inverse, which the same power yields.
u16 mul_inverse(u16 x) {
    u32 result = 1;
    u32 base = x;
    for (u32 e = 65535; e != 0; e >>= 1) {
        if (e & 1) result = mul(result, base);
        base = mul(base, base);
    }
    return static_cast<u16>(result);
}

inline u16 add_inverse(u16 x) { return static_cast<u16>(0u - x); }

inline u16 load_word(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }

inline void store_word(u8* p, u32 w) {
    p[0] = static_cast<u8>(w >> 8);
    p[1] = static_cast<u8>(w);
}

// N blocks side by side: eight rounds of (multiply, add, add, multiply, then
// the multiply-add structure mixing the halves), then the output
// transformation, which undoes the last round's swap of the middle words.
// The blocks are independent (no chaining), so running several at once lets
// the processor overlap their multiplication chains.
template <std::size_t N>
inline void crypt_blocks(const u16* k, const u8* in, u8* out) {
    u32 x1[N], x2[N], x3[N], x4[N];
    for (std::size_t b = 0; b < N; ++b) {
        const u8* p = in + b * kIdeaBlockLength;
        x1[b] = load_word(p);
        x2[b] = load_word(p + 2);
        x3[b] = load_word(p + 4);
        x4[b] = load_word(p + 6);
    }
    for (int round = 0; round < 8; ++round, k += 6) {
        for (std::size_t b = 0; b < N; ++b) {
            const u32 a1 = mul(x1[b], k[0]);
            const u32 a2 = (x2[b] + k[1]) & 0xFFFF;
            const u32 a3 = (x3[b] + k[2]) & 0xFFFF;
            const u32 a4 = mul(x4[b], k[3]);
            const u32 t0 = mul(k[4], a1 ^ a3);
            const u32 t1 = mul(k[5], (t0 + (a2 ^ a4)) & 0xFFFF);
            const u32 t2 = (t0 + t1) & 0xFFFF;
            x1[b] = a1 ^ t1;
            x4[b] = a4 ^ t2;
            x2[b] = a3 ^ t1;
            x3[b] = a2 ^ t2;
        }
    }
    for (std::size_t b = 0; b < N; ++b) {
        u8* p = out + b * kIdeaBlockLength;
        store_word(p, mul(x1[b], k[0]));
        store_word(p + 2, x3[b] + k[1]);
        store_word(p + 4, x2[b] + k[2]);
        store_word(p + 6, mul(x4[b], k[3]));
    }
}

constexpr std::size_t kLanes = 4;

}  // namespace

IdeaSchedule::~IdeaSchedule() { secure_wipe(k.data(), sizeof(k)); }

void idea_encrypt_schedule(const u8 key[kIdeaKeyLength], IdeaSchedule& schedule) {
    // The key as one 128-bit number in two halves; each group of eight
    // subkeys is its words, most significant first, then it turns by 25.
    u64 hi = 0, lo = 0;
    for (u32 i = 0; i < 8; ++i) hi = hi << 8 | key[i];
    for (u32 i = 8; i < 16; ++i) lo = lo << 8 | key[i];
    for (u32 i = 0; i < kIdeaSubkeyCount; ++i) {
        const u32 word = i % 8;
        schedule.k[i] =
            static_cast<u16>(word < 4 ? hi >> (48 - 16 * word) : lo >> (48 - 16 * (word - 4)));
        if (word == 7) {
            const u64 new_hi = hi << 25 | lo >> 39;
            lo = lo << 25 | hi >> 39;
            hi = new_hi;
        }
    }
    secure_wipe(&hi, sizeof(hi));
    secure_wipe(&lo, sizeof(lo));
}

void idea_decrypt_schedule(const u8 key[kIdeaKeyLength], IdeaSchedule& schedule) {
    IdeaSchedule enc;
    idea_encrypt_schedule(key, enc);
    const auto& e = enc.k;
    auto& d = schedule.k;
    // Decryption round r undoes encryption round 8 - r: its multiply and add
    // keys are the inverses of those that follow that round (the middle pair
    // swapped, except around the output transformation), and its
    // multiply-add keys are that round's own.
    for (u32 r = 0; r <= 8; ++r) {
        const u32 base = 48 - 6 * r;
        const bool outer = r == 0 || r == 8;
        d[6 * r] = mul_inverse(e[base]);
        d[6 * r + 1] = add_inverse(e[base + (outer ? 1 : 2)]);
        d[6 * r + 2] = add_inverse(e[base + (outer ? 2 : 1)]);
        d[6 * r + 3] = mul_inverse(e[base + 3]);
        if (r < 8) {
            d[6 * r + 4] = e[base - 2];
            d[6 * r + 5] = e[base - 1];
        }
    }
}

namespace {

void crypt_scalar(const u16* k, const u8* input, u8* output, std::size_t blocks) {
    std::size_t i = 0;
    for (; i + kLanes <= blocks; i += kLanes) {
        crypt_blocks<kLanes>(k, input + i * kIdeaBlockLength, output + i * kIdeaBlockLength);
    }
    for (; i < blocks; ++i)
        crypt_blocks<1>(k, input + i * kIdeaBlockLength, output + i * kIdeaBlockLength);
}

IdeaPath best_path() {
    static const IdeaPath best = idea_path_available(IdeaPath::Avx2)   ? IdeaPath::Avx2
                                 : idea_path_available(IdeaPath::Sse2) ? IdeaPath::Sse2
                                                                       : IdeaPath::Scalar;
    return best;
}

}  // namespace

bool idea_path_available(IdeaPath path) {
    switch (path) {
        case IdeaPath::Scalar:
            return true;
#ifdef PKINOVA_IDEA_X86_SIMD
        case IdeaPath::Sse2:
            return idea_cpu_has_sse2();
        case IdeaPath::Avx2:
            return idea_cpu_has_avx2();
#endif
        default:
            return false;
    }
}

void idea_crypt_blocks_on(IdeaPath path, const IdeaSchedule& schedule, const u8* input, u8* output,
                          std::size_t blocks) {
    const u16* k = schedule.k.data();
    std::size_t done = 0;
#ifdef PKINOVA_IDEA_X86_SIMD
    // The vector paths take whole groups; the narrower ones finish the rest.
    if (path == IdeaPath::Avx2) {
        done += idea_crypt_blocks_avx2(k, input, output, blocks);
        path = IdeaPath::Sse2;
    }
    if (path == IdeaPath::Sse2) {
        done += idea_crypt_blocks_sse2(k, input + done * kIdeaBlockLength,
                                       output + done * kIdeaBlockLength, blocks - done);
    }
#else
    (void)path;
#endif
    crypt_scalar(k, input + done * kIdeaBlockLength, output + done * kIdeaBlockLength,
                 blocks - done);
}

void idea_crypt_blocks(const IdeaSchedule& schedule, const u8* input, u8* output,
                       std::size_t blocks) {
    idea_crypt_blocks_on(best_path(), schedule, input, output, blocks);
}
