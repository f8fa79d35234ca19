#include "crypto/montgomery_ifma.h"

#include <array>
#include <cstring>

#include "crypto/montgomery_kernels.h"
#include "crypto/secure_wipe.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(PKINOVA_PORTABLE_LIMBS)
#include <cpuid.h>
#include <immintrin.h>
#define PKINOVA_HAVE_IFMA 1
#endif

#if defined(PKINOVA_HAVE_IFMA)

using namespace mont_kernel;

namespace {

#define IFMA_TARGET [[gnu::target("avx512f,avx512ifma")]]

constexpr u64 kDigitMask = (u64{1} << 52) - 1;

// Every lane: the zero-masked shifts and permutations under it compile to the
// plain instructions, whose intrinsics GCC 12 warns about (their undefined
// pass-through operand).
constexpr __mmask8 kAll = 0xFF;

// The digit layout for moduli of N limbs: D digits of 52 bits, with
// 52D >= 64N + 2 so that 4m < R' and the almost-Montgomery products stay
// below 2m; the digits fill the lanes of `kRegs` registers, the lanes past
// D holding zeros.
template <u32 N>
struct Layout {
    static constexpr u32 kDigits = (64 * N + 51) / 52;
    static constexpr u32 kRegs = (kDigits + 7) / 8;
    static_assert(52 * kDigits >= 64 * N + 2);
};

template <u32 N>
struct alignas(64) Digits {
    u64 d[8 * Layout<N>::kRegs];
};

// A value of N limbs (least significant first) as digits.
template <u32 N>
void to_digits(Digits<N>& out, const u64* limbs) {
    for (u32 j = 0; j < 8 * Layout<N>::kRegs; ++j) {
        const u32 bit = 52 * j;
        const u32 l = bit / 64;
        const u32 s = bit % 64;
        u64 v = 0;
        if (l < N) {
            v = limbs[l] >> s;
            if (s > 12 && l + 1 < N) v |= limbs[l + 1] << (64 - s);
        }
        out.d[j] = v & kDigitMask;
    }
}

// Digits (each below 2^52, the value below 2^(64N + 1)) as N + 1 limbs.
template <u32 N>
void from_digits(u64* limbs, const Digits<N>& in) {
    std::memset(limbs, 0, (N + 1) * sizeof(u64));
    for (u32 j = 0; j < Layout<N>::kDigits; ++j) {
        const u32 bit = 52 * j;
        const u32 l = bit / 64;
        const u32 s = bit % 64;
        limbs[l] |= in.d[j] << s;
        if (s > 12) limbs[l + 1] |= in.d[j] >> (64 - s);
    }
}

// The modulus of one power as digits, and -m^-1 mod 2^52.
template <u32 N>
struct DigitModulus {
    Digits<N> m;
    u64 k0 = 0;
};

// One almost-Montgomery product: r = a b R'^-1 mod m, up to a multiple of m,
// for a, b below 2m with normalised digits; r is below 2m, normalised.
template <u32 N>
struct Product {
    Digits<N>* r;
    const Digits<N>* a;
    const Digits<N>* b;
    const DigitModulus<N>* mod;
};

// Brings every lane below 2^52 by moving the part above into the next lane.
// One pass leaves lanes below 2^52 + 2^12, whose carries (0 or 1) may ripple
// through lanes that hold exactly 2^52 - 1: those ripples are found at once as
// an addition on the lane masks, generating lanes shifted up by one plus the
// propagating lanes, whose sum's bits differing from the propagating ones are
// the lanes receiving a carry.
template <u32 R>
IFMA_TARGET [[gnu::always_inline]] inline void normalize(__m512i (&x)[R]) {
    const __m512i mask = _mm512_set1_epi64(static_cast<long long>(kDigitMask));
    const __m512i one = _mm512_set1_epi64(1);
    __m512i carry[R];
    for (u32 r = 0; r < R; ++r) {
        carry[r] = _mm512_maskz_srli_epi64(kAll, x[r], 52);
        x[r] = _mm512_and_si512(x[r], mask);
    }
    for (u32 r = 0; r < R; ++r) {
        const __m512i below = r == 0 ? _mm512_setzero_si512() : carry[r - 1];
        x[r] = _mm512_add_epi64(x[r], _mm512_maskz_alignr_epi64(kAll, carry[r], below, 7));
    }
    u64 generate = 0;
    u64 propagate = 0;
    for (u32 r = 0; r < R; ++r) {
        generate |= u64{_mm512_cmpgt_epu64_mask(x[r], mask)} << (8 * r);
        propagate |= u64{_mm512_cmpeq_epu64_mask(x[r], mask)} << (8 * r);
    }
    const u64 receives = ((generate << 1) + propagate) ^ propagate;
    for (u32 r = 0; r < R; ++r) {
        x[r] = _mm512_mask_add_epi64(x[r], static_cast<__mmask8>(receives >> (8 * r)), x[r], one);
        x[r] = _mm512_and_si512(x[r], mask);
    }
}

// K independent products in one pass, operand scanning. Round i adds the
// low halves of a b_i, picks q = x_0 (-m^-1) mod 2^52 so that the lowest lane
// becomes a multiple of 2^52, adds the low halves of q m, and divides by 2^52
// by moving every lane down one place (the lowest lane's carry goes to its
// successor). The high halves of a b_i and q m belong one lane up, which is
// their own lane after the move: they are gathered apart in y and enter with
// the next round's low halves. The next quotient digit comes from the lanes
// broadcast before they move, so the chain from one digit to the next is a
// low product, a broadcast, two additions and the quotient's product. Lanes
// stay below 2^62: each receives at most four halves below 2^52 per round.
template <u32 N, u32 K>
IFMA_TARGET [[gnu::noinline]] void almost_mont_mul(const std::array<Product<N>, K>& p) {
    constexpr u32 D = Layout<N>::kDigits;
    constexpr u32 R = Layout<N>::kRegs;
    const __m512i zero = _mm512_setzero_si512();
    const __m512i lane1 = _mm512_set1_epi64(1);
    __m512i x[K][R];
    __m512i y[K][R];
    __m512i carry[K];  // the lowest lane's carry, in every lane
    __m512i next[K];   // the next lowest lane before the round's additions, in every lane
    __m512i k0[K];
    for (u32 h = 0; h < K; ++h) {
        for (u32 r = 0; r < R; ++r) x[h][r] = y[h][r] = zero;
        carry[h] = next[h] = zero;
        k0[h] = _mm512_set1_epi64(static_cast<long long>(p[h].mod->k0));
    }
    for (u32 i = 0; i < D; ++i) {
        __m512i bi[K];
        __m512i q[K];
        for (u32 h = 0; h < K; ++h) {
            bi[h] = _mm512_set1_epi64(static_cast<long long>(p[h].b->d[i]));
#pragma GCC unroll 5
            for (u32 r = 0; r < R; ++r) {
                __m512i t =
                    _mm512_madd52lo_epu64(y[h][r], _mm512_load_si512(p[h].a->d + 8 * r), bi[h]);
                if (r == 0) {
                    // The new lowest lane in every lane, for the quotient
                    // digit, without waiting for the lanes to move.
                    const __m512i low =
                        _mm512_add_epi64(next[h], _mm512_maskz_permutexvar_epi64(kAll, zero, t));
                    q[h] = _mm512_madd52lo_epu64(zero, low, k0[h]);
                    t = _mm512_mask_add_epi64(t, 1, t, carry[h]);
                }
                x[h][r] = _mm512_add_epi64(x[h][r], t);
            }
        }
        for (u32 h = 0; h < K; ++h) {
#pragma GCC unroll 5
            for (u32 r = 0; r < R; ++r) {
                const __m512i a = _mm512_load_si512(p[h].a->d + 8 * r);
                const __m512i m = _mm512_load_si512(p[h].mod->m.d + 8 * r);
                x[h][r] = _mm512_madd52lo_epu64(x[h][r], m, q[h]);
                y[h][r] = _mm512_madd52hi_epu64(_mm512_madd52hi_epu64(zero, a, bi[h]), m, q[h]);
            }
        }
        for (u32 h = 0; h < K; ++h) {
            carry[h] = _mm512_maskz_srli_epi64(
                kAll, _mm512_maskz_permutexvar_epi64(kAll, zero, x[h][0]), 52);
            next[h] =
                _mm512_add_epi64(_mm512_maskz_permutexvar_epi64(kAll, lane1, x[h][0]), carry[h]);
#pragma GCC unroll 5
            for (u32 r = 0; r + 1 < R; ++r)
                x[h][r] = _mm512_maskz_alignr_epi64(kAll, x[h][r + 1], x[h][r], 1);
            x[h][R - 1] = _mm512_maskz_alignr_epi64(kAll, zero, x[h][R - 1], 1);
        }
    }
    for (u32 h = 0; h < K; ++h) {
        for (u32 r = 0; r < R; ++r) x[h][r] = _mm512_add_epi64(x[h][r], y[h][r]);
        x[h][0] = _mm512_mask_add_epi64(x[h][0], 1, x[h][0], carry[h]);
        normalize(x[h]);
        for (u32 r = 0; r < R; ++r) _mm512_store_si512(p[h].r->d + 8 * r, x[h][r]);
    }
}

// out = table[index] of 16 rows, reading every row and keeping one under a
// mask, so that the memory touched does not depend on index.
template <u32 N>
IFMA_TARGET void select_row(Digits<N>& out, const Digits<N> (&table)[16], u32 index) {
    constexpr u32 R = Layout<N>::kRegs;
    __m512i row[R];
    for (u32 r = 0; r < R; ++r) row[r] = _mm512_setzero_si512();
    const __m512i wanted = _mm512_set1_epi64(index);
    const __m512i one = _mm512_set1_epi64(1);
    __m512i number = _mm512_setzero_si512();
    for (u32 i = 0; i < 16; ++i) {
        const __mmask8 take = _mm512_cmpeq_epi64_mask(number, wanted);
        for (u32 r = 0; r < R; ++r) {
            row[r] = _mm512_mask_mov_epi64(row[r], take, _mm512_load_si512(table[i].d + 8 * r));
        }
        number = _mm512_add_epi64(number, one);
    }
    for (u32 r = 0; r < R; ++r) _mm512_store_si512(out.d + 8 * r, row[r]);
}

// The working values of one secret power, wiped when it ends.
template <u32 N>
struct SecretPower {
    DigitModulus<N> mod;
    Digits<N> table[16];  // base^i R'
    Digits<N> acc;
    Digits<N> factor;
    Digits<N> intoForm;   // R'^2 / R mod m: takes the 64-bit form xR to xR'
    Digits<N> outOfForm;  // R mod m: takes xR' back to xR
    u64 limbs[N + 1];
    SecretPower() = default;
    SecretPower(const SecretPower&) = delete;
    SecretPower& operator=(const SecretPower&) = delete;
    ~SecretPower() { secure_wipe(this, sizeof *this); }
};

template <u32 N>
void load_modulus(DigitModulus<N>& mod, const u64* m, u64 m0inv) {
    to_digits(mod.m, m);
    mod.k0 = m0inv & kDigitMask;  // -m^-1 mod 2^64, reduced mod 2^52
}

// r = x mod m for x = limbs (N + 1 of them, below 2m), in constant time.
template <u32 N>
void reduce_once(u64* r, u64* limbs, const u64* m) {
    u64 difference[N];
    subtract_if_not_below(Fixed<N>{}, r, limbs, limbs[N], m, difference);
    secure_wipe(difference, sizeof difference);
}

template <u32 N, u32 K>
void exp_secret(MontModulus* const ctx[], u64* const r[], const u64* const base[],
                const BigNum* const e[], u32 exponentBits) {
    using Step = Product<N>;
    std::array<SecretPower<N>, K> s;
    // 2^(104D - 128N) as limbs: its product with R^2 is R'^2 / R.
    constexpr u32 kShift = 2 * 52 * Layout<N>::kDigits - 128 * N;
    static_assert(kShift < 64 * N - 1);
    u64 power[N] = {};
    power[kShift / 64] = u64{1} << (kShift % 64);
    u64 one[N] = {1};
    for (u32 h = 0; h < K; ++h) {
        load_modulus(s[h].mod, ctx[h]->m, ctx[h]->m0inv);
        mont_mul(*ctx[h], s[h].limbs, ctx[h]->rr, one);
        to_digits(s[h].outOfForm, s[h].limbs);
        mont_mul(*ctx[h], s[h].limbs, ctx[h]->rr, power);
        to_digits(s[h].intoForm, s[h].limbs);
        to_digits(s[h].acc, base[h]);
    }
    auto each = [&](auto make) {
        std::array<Step, K> steps;
        for (u32 h = 0; h < K; ++h) steps[h] = make(s[h]);
        almost_mont_mul<N, K>(steps);
    };
    // table[0] = R', table[1] = base R', table[i] = table[i - 1] table[1].
    each([](SecretPower<N>& p) { return Step{&p.table[1], &p.acc, &p.intoForm, &p.mod}; });
    each([](SecretPower<N>& p) { return Step{&p.table[0], &p.intoForm, &p.outOfForm, &p.mod}; });
    for (u32 i = 2; i < 16; ++i) {
        each([i](SecretPower<N>& p) {
            return Step{&p.table[i], &p.table[i - 1], &p.table[1], &p.mod};
        });
    }
    const u32 windows = (exponentBits + 3) / 4;
    for (u32 h = 0; h < K; ++h) {
        select_row(s[h].acc, s[h].table, mont_exponent_bits(*e[h], 4 * (windows - 1), 4));
    }
    for (u32 window = windows - 1; window-- > 0;) {
        for (u32 i = 0; i < 4; ++i) {
            each([](SecretPower<N>& p) { return Step{&p.acc, &p.acc, &p.acc, &p.mod}; });
        }
        for (u32 h = 0; h < K; ++h) {
            select_row(s[h].factor, s[h].table, mont_exponent_bits(*e[h], 4 * window, 4));
        }
        each([](SecretPower<N>& p) { return Step{&p.acc, &p.acc, &p.factor, &p.mod}; });
    }
    each([](SecretPower<N>& p) { return Step{&p.acc, &p.acc, &p.outOfForm, &p.mod}; });
    for (u32 h = 0; h < K; ++h) {
        from_digits(s[h].limbs, s[h].acc);
        reduce_once<N>(r[h], s[h].limbs, ctx[h]->m);
    }
}

template <u32 N>
void exp_secret(MontModulus* const ctx[], u64* const r[], const u64* const base[],
                const BigNum* const e[], u32 count, u32 exponentBits) {
    if (count == 2) return exp_secret<N, 2>(ctx, r, base, e, exponentBits);
    exp_secret<N, 1>(ctx, r, base, e, exponentBits);
}

// The working values of one public power, wiped when it ends (the base may
// be a secret message).
template <u32 N>
struct PublicPower {
    DigitModulus<N> mod;
    Digits<N> base;
    Digits<N> acc;
    Digits<N> square;  // R'^2 mod m
    Digits<N> unit;    // 1
    u64 limbs[N + 1];
    PublicPower() = default;
    PublicPower(const PublicPower&) = delete;
    PublicPower& operator=(const PublicPower&) = delete;
    ~PublicPower() { secure_wipe(this, sizeof *this); }
};

// Left to right over the bits of e: one square per bit, one product per set
// bit. R'^2 mod m, for entering the form, comes from a long division: the
// modulus is public.
template <u32 N>
void power_public(u64* r, const u64* base, const u64* m, const u64* e, u32 eLimbs) {
    using Step = Product<N>;
    PublicPower<N> s;
    load_modulus(s.mod, m, negated_inverse(m[0]));
    BigNum modulus, square;
    modulus.set_limbs(m, N);
    bn_shift_left(square, BigNum(1), 2 * 52 * Layout<N>::kDigits);
    bn_mod(square, square, modulus);
    std::memset(s.limbs, 0, sizeof s.limbs);
    std::memcpy(s.limbs, square.limbs(), square.size() * sizeof(u64));
    to_digits(s.square, s.limbs);
    s.unit = Digits<N>{};
    s.unit.d[0] = 1;
    to_digits(s.acc, base);

    u32 bits = 64 * eLimbs;
    while (bits > 0 && ((e[(bits - 1) / 64] >> ((bits - 1) % 64)) & 1) == 0) --bits;
    if (bits == 0) {
        std::memset(r, 0, N * sizeof(u64));
        r[0] = 1;  // m > 1
        return;
    }
    auto run = [&s](Digits<N>* out, const Digits<N>* a, const Digits<N>* b) {
        almost_mont_mul<N, 1>({Step{out, a, b, &s.mod}});
    };
    run(&s.base, &s.acc, &s.square);
    s.acc = s.base;
    for (u32 i = bits - 1; i-- > 0;) {
        run(&s.acc, &s.acc, &s.acc);
        if ((e[i / 64] >> (i % 64)) & 1) run(&s.acc, &s.acc, &s.base);
    }
    run(&s.acc, &s.acc, &s.unit);
    from_digits(s.limbs, s.acc);
    reduce_once<N>(r, s.limbs, m);
}

}  // namespace

bool ifma_available() {
    static const bool available = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        constexpr unsigned kOsxsave = 1u << 27;
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || (ecx & kOsxsave) == 0) return false;
        if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
        constexpr unsigned kAvx512f = 1u << 16;
        constexpr unsigned kAvx512ifma = 1u << 21;
        if ((ebx & kAvx512f) == 0 || (ebx & kAvx512ifma) == 0) return false;
        // The operating system must save the SSE, AVX, mask and both halves
        // of the 512-bit register state.
        unsigned low = 0, high = 0;
        asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        constexpr unsigned kZmmState = 0xE6;
        return (low & kZmmState) == kZmmState;
    }();
    return available;
}

bool ifma_serves_limbs(u32 limbs) {
    return limbs == 8 || limbs == 16 || limbs == 24 || limbs == 32;
}

void ifma_exp_secret(MontModulus* const ctx[], u64* const r[], const u64* const base[],
                     const BigNum* const e[], u32 count, u32 exponentBits) {
    switch (ctx[0]->limbs) {
        case 8:
            return exp_secret<8>(ctx, r, base, e, count, exponentBits);
        case 16:
            return exp_secret<16>(ctx, r, base, e, count, exponentBits);
        case 24:
            return exp_secret<24>(ctx, r, base, e, count, exponentBits);
        case 32:
            return exp_secret<32>(ctx, r, base, e, count, exponentBits);
        default:
            return;
    }
}

void ifma_power_public(u64* r, const u64* base, const u64* m, u32 limbs, const u64* e, u32 eLimbs) {
    switch (limbs) {
        case 8:
            return power_public<8>(r, base, m, e, eLimbs);
        case 16:
            return power_public<16>(r, base, m, e, eLimbs);
        case 24:
            return power_public<24>(r, base, m, e, eLimbs);
        case 32:
            return power_public<32>(r, base, m, e, eLimbs);
        default:
            return;
    }
}

#else

bool ifma_available() { return false; }
bool ifma_serves_limbs(u32) { return false; }
void ifma_exp_secret(MontModulus* const[], u64* const[], const u64* const[], const BigNum* const[],
                     u32, u32) {}
void ifma_power_public(u64*, const u64*, const u64*, u32, const u64*, u32) {}

#endif
