#include "crypto/montgomery.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(PKINOVA_PORTABLE_LIMBS)
#include <immintrin.h>
#define PKINOVA_MONT_AVX2 1
#endif

#include "crypto/bignum_limb.h"
#include "crypto/montgomery_ifma.h"
#include "crypto/montgomery_kernels.h"
#include "crypto/montgomery_mulx.h"
#include "crypto/secure_wipe.h"

using namespace mont_kernel;

namespace {

// The widest product kernels the powers may use (tests narrow it).
std::atomic<ProductPath> productLimit{ProductPath::Ifma};

bool use_mulx() {
    return productLimit.load(std::memory_order_relaxed) >= ProductPath::Mulx && mulx_available();
}

bool use_ifma(u32 limbs) {
    return productLimit.load(std::memory_order_relaxed) >= ProductPath::Ifma &&
           ifma_serves_limbs(limbs) && ifma_available();
}

using MulKernel = void (*)(u64*, const u64*, const u64*, const u64*, u64, u64*);
using SqrKernel = void (*)(u64*, const u64*, const u64*, u64, u64*);

template <u32 N>
void mul_fixed(u64* r, const u64* a, const u64* b, const u64* m, u64 m0inv, u64* scratch) {
    mul_kernel(Fixed<N>{}, r, a, b, m, m0inv, scratch);
}
template <u32 N>
void sqr_fixed(u64* r, const u64* a, const u64* m, u64 m0inv, u64* scratch) {
    sqr_kernel(Fixed<N>{}, r, a, m, m0inv, scratch);
}

// Unrolled kernels for the sizes of 512- and 1024-bit moduli and their
// primes; every other size runs the looped form.
MulKernel fixed_mul_kernel(u32 n) {
    switch (n) {
        case 4:
            return &mul_fixed<4>;
        case 8:
            return use_mulx() ? &mont_mul8_mulx : &mul_fixed<8>;
        case 16:
            return &mul_fixed<16>;
        default:
            return nullptr;
    }
}
SqrKernel fixed_sqr_kernel(u32 n) {
    switch (n) {
        case 4:
            return &sqr_fixed<4>;
        case 8:
            return &sqr_fixed<8>;
        case 16:
            return &sqr_fixed<16>;
        default:
            return nullptr;
    }
}

// R mod m by doublings from 2^(b-1), b the bit length of m: m > 2^(b-1)
// since m is odd and above 1, so the start is already reduced.
void r_mod_m(MontModulus& ctx, u64* r, u32 bitLength) {
    std::memset(r, 0, ctx.limbs * sizeof(u64));
    r[(bitLength - 1) / 64] = u64{1} << ((bitLength - 1) % 64);
    for (u32 i = 0; i < 64 * ctx.limbs - bitLength + 1; ++i) mont_add(ctx, r, r, r);
}

// Working values of one exponentiation, wiped when it ends.
struct alignas(64) ExpWork {
    // Rows for the widest window: the fixed four-bit window needs 16, the
    // sliding six-bit window the 32 odd powers.
    static constexpr u32 kRows = 32;
    u64 table[kRows][kMontMaxLimbs];
    u64 acc[kMontMaxLimbs];
    u64 factor[kMontMaxLimbs];
    ExpWork() = default;
    ExpWork(const ExpWork&) = delete;
    ExpWork& operator=(const ExpWork&) = delete;
    ~ExpWork() { secure_wipe(this, sizeof *this); }
};

// out = table[index] for a table of `entries` rows of n limbs, reading every
// row under a mask so that the memory touched does not depend on index. out
// is not a row of the table.
template <class Size>
void select_row(Size size, u64* __restrict out, const u64 (*table)[kMontMaxLimbs], u32 entries,
                u32 index) {
    const u32 n = size;
#pragma GCC unroll 16
    for (u32 l = 0; l < n; ++l) out[l] = 0;
    for (u32 i = 0; i < entries; ++i) {
        const u64 take = mask_equal(i, index);
#pragma GCC unroll 16
        for (u32 l = 0; l < n; ++l) out[l] |= table[i][l] & take;
    }
}

#if defined(PKINOVA_MONT_AVX2)
// The processor's features are read by a constructor of the runtime; asking
// for them explicitly makes the answer right even when the first call comes
// from another static constructor.
bool cpu_has_avx2() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}

// The same scan in 256-bit registers, four limbs at a time: the mask of each
// row comes from a vector comparison of the row number with the index, and
// the selected row never passes through memory other than out.
template <u32 N>
[[gnu::target("avx2")]] void select_row_avx2(u64* out, const u64 (*table)[kMontMaxLimbs],
                                             u32 entries, u32 index) {
    static_assert(N % 4 == 0 && N <= kMontMaxLimbs);
    __m256i row[N / 4];
#pragma GCC unroll 4
    for (u32 l = 0; l < N / 4; ++l) row[l] = _mm256_setzero_si256();
    const __m256i wanted = _mm256_set1_epi64x(index);
    const __m256i one = _mm256_set1_epi64x(1);
    __m256i number = _mm256_setzero_si256();
    for (u32 i = 0; i < entries; ++i) {
        const __m256i take = _mm256_cmpeq_epi64(number, wanted);
#pragma GCC unroll 4
        for (u32 l = 0; l < N / 4; ++l) {
            const __m256i limbs =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table[i] + 4 * l));
            row[l] = _mm256_or_si256(row[l], _mm256_and_si256(limbs, take));
        }
        number = _mm256_add_epi64(number, one);
    }
#pragma GCC unroll 4
    for (u32 l = 0; l < N / 4; ++l) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * l), row[l]);
    }
}

bool cpu_has_avx512f() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f"));
    return has;
}

// With 512-bit registers a row of 8 limbs is one register, taken or kept by
// a masked move (a register operation: every row is loaded either way).
template <u32 N>
[[gnu::target("avx512f")]] void select_row_avx512(u64* out, const u64 (*table)[kMontMaxLimbs],
                                                  u32 entries, u32 index) {
    static_assert(N % 8 == 0 && N <= kMontMaxLimbs);
    __m512i row[N / 8];
#pragma GCC unroll 2
    for (u32 l = 0; l < N / 8; ++l) row[l] = _mm512_setzero_si512();
    const __m512i wanted = _mm512_set1_epi64(index);
    const __m512i one = _mm512_set1_epi64(1);
    __m512i number = _mm512_setzero_si512();
    for (u32 i = 0; i < entries; ++i) {
        const __mmask8 take = _mm512_cmpeq_epi64_mask(number, wanted);
#pragma GCC unroll 2
        for (u32 l = 0; l < N / 8; ++l) {
            row[l] = _mm512_mask_mov_epi64(row[l], take, _mm512_loadu_si512(table[i] + 8 * l));
        }
        number = _mm512_add_epi64(number, one);
    }
#pragma GCC unroll 2
    for (u32 l = 0; l < N / 8; ++l) _mm512_storeu_si512(out + 8 * l, row[l]);
}
#endif

// The widest lookup the fixed-window powers may use (tests narrow it).
std::atomic<LookupPath> lookupLimit{LookupPath::Avx512};

void select_row(u32 n, u64* out, const u64 (*table)[kMontMaxLimbs], u32 entries, u32 index) {
#if defined(PKINOVA_MONT_AVX2)
    const LookupPath limit = lookupLimit.load(std::memory_order_relaxed);
    if (limit >= LookupPath::Avx512 && cpu_has_avx512f()) {
        if (n == 8) return select_row_avx512<8>(out, table, entries, index);
        if (n == 16) return select_row_avx512<16>(out, table, entries, index);
    }
    if (limit >= LookupPath::Avx2 && cpu_has_avx2()) {
        if (n == 8) return select_row_avx2<8>(out, table, entries, index);
        if (n == 16) return select_row_avx2<16>(out, table, entries, index);
    }
#endif
    switch (n) {
        case 8:
            return select_row(Fixed<8>{}, out, table, entries, index);
        case 16:
            return select_row(Fixed<16>{}, out, table, entries, index);
        default:
            return select_row<u32>(n, out, table, entries, index);
    }
}

}  // namespace

static_assert(kMulxScratchLimbs <= 3 * kMontMaxLimbs, "the MULX kernels work in ctx.scratch");

LookupPath mont_lookup_path() {
    const LookupPath limit = lookupLimit.load(std::memory_order_relaxed);
#if defined(PKINOVA_MONT_AVX2)
    if (limit >= LookupPath::Avx512 && cpu_has_avx512f()) return LookupPath::Avx512;
    if (limit >= LookupPath::Avx2 && cpu_has_avx2()) return LookupPath::Avx2;
#endif
    (void)limit;
    return LookupPath::Scalar;
}

void mont_limit_lookup_path(LookupPath widest) {
    lookupLimit.store(widest, std::memory_order_relaxed);
}

ProductPath mont_product_path() {
    if (use_ifma(16)) return ProductPath::Ifma;
    if (use_mulx()) return ProductPath::Mulx;
    return ProductPath::Portable;
}

void mont_limit_product_path(ProductPath widest) {
    productLimit.store(widest, std::memory_order_relaxed);
}

u32 mont_exponent_bits(const BigNum& e, u32 from, u32 w) {
    const u32 limb = from / 64;
    const u32 shift = from % 64;
    u64 value = e.limb(limb) >> shift;
    if (shift + w > 64) value |= e.limb(limb + 1) << (64 - shift);
    return static_cast<u32>(value & ((u64{1} << w) - 1));
}

MontModulus::~MontModulus() { secure_wipe(this, sizeof *this); }

bool mont_setup(MontModulus& ctx, const BigNum& m, ModulusKind kind) {
    if (!m.is_odd() || m.bit_length() < 2 || m.size() > kMontMaxLimbs) return false;
    const u32 n = m.size();
    ctx.limbs = n;
    std::memset(ctx.m, 0, sizeof ctx.m);
    std::memcpy(ctx.m, m.limbs(), n * sizeof(u64));
    ctx.m0inv = negated_inverse(ctx.m[0]);

    if (kind == ModulusKind::Public) {
        BigNum r2;
        bn_shift_left(r2, BigNum(1), 128 * n);
        bn_mod(r2, r2, m);
        std::memset(ctx.rr, 0, sizeof ctx.rr);
        std::memcpy(ctx.rr, r2.limbs(), n * sizeof(u64));
        return true;
    }
    // R^2 is the Montgomery form of R = 2^(64N) = (2^4)^(16N): raise the
    // Montgomery form of 2^4 (four doublings of the form of 1) to the public
    // power 16N, where a multiplication by 2^4 is four more doublings.
    // Starting from 2^4 saves two squarings for four cheaper doublings.
    constexpr u32 kStartBits = 4;
    u64* y = ctx.rr;
    r_mod_m(ctx, y, m.bit_length());
    for (u32 i = 0; i < kStartBits; ++i) mont_add(ctx, y, y, y);
    const u32 power = 64 * n / kStartBits;
    for (u32 bit = static_cast<u32>(std::bit_width(power)) - 1; bit-- > 0;) {
        mont_sqr(ctx, y, y);
        if ((power >> bit) & 1) {
            for (u32 i = 0; i < kStartBits; ++i) mont_add(ctx, y, y, y);
        }
    }
    return true;
}

void mont_mul(MontModulus& ctx, u64* r, const u64* a, const u64* b) {
    if (MulKernel kernel = fixed_mul_kernel(ctx.limbs)) {
        kernel(r, a, b, ctx.m, ctx.m0inv, ctx.scratch);
    } else {
        mul_kernel(ctx.limbs, r, a, b, ctx.m, ctx.m0inv, ctx.scratch);
    }
}

void mont_sqr(MontModulus& ctx, u64* r, const u64* a) {
    if (ctx.limbs == kMulxLimbs && use_mulx()) {
        mont_sqr8_mulx(r, a, ctx.m, ctx.m0inv, ctx.scratch);
        return;
    }
    if (SqrKernel kernel = fixed_sqr_kernel(ctx.limbs)) {
        kernel(r, a, ctx.m, ctx.m0inv, ctx.scratch);
    } else {
        sqr_kernel(ctx.limbs, r, a, ctx.m, ctx.m0inv, ctx.scratch);
    }
}

void mont_add(MontModulus& ctx, u64* r, const u64* a, const u64* b) {
    switch (ctx.limbs) {
        case 8:
            return add_kernel(Fixed<8>{}, r, a, b, ctx.m, ctx.scratch);
        case 16:
            return add_kernel(Fixed<16>{}, r, a, b, ctx.m, ctx.scratch);
        default:
            return add_kernel(ctx.limbs, r, a, b, ctx.m, ctx.scratch);
    }
}

void mont_sub(MontModulus& ctx, u64* r, const u64* a, const u64* b) {
    u64 borrow = 0;
    for (u32 i = 0; i < ctx.limbs; ++i) {
        const u64 subtrahend = b[i] + borrow;
        const u64 wrapped = subtrahend < borrow;
        borrow = wrapped | (a[i] < subtrahend);
        r[i] = a[i] - subtrahend;
    }
    // A borrow out means a < b: add m back.
    const u64 addBack = mask_of(borrow);
    u64 carry = 0;
    for (u32 i = 0; i < ctx.limbs; ++i) r[i] = limb::add(r[i], ctx.m[i] & addBack, carry);
}

// Horner's rule over N-limb chunks c_i of x = sum c_i R^i: with X the
// Montgomery form of the chunks above, X R + c_i R is the form including c_i,
// and both terms are one Montgomery product with R^2 away. The top chunk is
// a single product.
void mont_to(MontModulus& ctx, u64* r, const BigNum& x) {
    const u32 n = ctx.limbs;
    const u32 chunks = (x.size() + n - 1) / n;
    u64 chunk[kMontMaxLimbs] = {};
    std::memset(r, 0, n * sizeof(u64));
    for (u32 c = chunks; c-- > 0;) {
        for (u32 i = 0; i < n; ++i) chunk[i] = x.limb(c * n + i);
        if (c + 1 == chunks) {
            mont_mul(ctx, r, chunk, ctx.rr);
            continue;
        }
        mont_mul(ctx, chunk, chunk, ctx.rr);
        mont_mul(ctx, r, r, ctx.rr);
        mont_add(ctx, r, r, chunk);
    }
    secure_wipe(chunk, sizeof chunk);
}

void mont_from(MontModulus& ctx, BigNum& r, const u64* a) {
    u64 one[kMontMaxLimbs] = {1};
    u64 value[kMontMaxLimbs];
    mont_mul(ctx, value, a, one);
    r.set_limbs(value, ctx.limbs);
    secure_wipe(value, sizeof value);
}

namespace {

// One exponentiation by fixed windows, split into steps so that several
// independent ones can run in lockstep.
class FixedWindowPower {
public:
    FixedWindowPower(MontModulus& ctx, const u64* base, const BigNum& e, u32 width)
        : ctx_(ctx), base_(base), e_(e) {
        if (width == 0) width = 1;
        // Four-bit windows: wider ones save products but cost more in the
        // lookups, which read the whole table every time.
        w_ = width >= 64 ? 4 : 2;
        windows_ = (width + w_ - 1) / w_;
    }

    u32 windows() const { return windows_; }
    u32 window_bits() const { return w_; }
    u32 entries() const { return 1u << w_; }

    // table[i] = base^i, in Montgomery form; one product per call from i = 2.
    void start_table() {
        mont_to(ctx_, work_.table[0], BigNum(1));
        std::memcpy(work_.table[1], base_, ctx_.limbs * sizeof(u64));
    }
    void table_entry(u32 i) { mont_mul(ctx_, work_.table[i], work_.table[i - 1], base_); }

    // acc = base^(window value), fetched by reading every entry under a mask.
    void select(u64* out, u32 window) {
        select_row(ctx_.limbs, out, work_.table, entries(),
                   mont_exponent_bits(e_, window * w_, w_));
    }
    void first_window() { select(work_.acc, windows_ - 1); }
    void square() { mont_sqr(ctx_, work_.acc, work_.acc); }
    void multiply_window(u32 window) {
        select(work_.factor, window);
        mont_mul(ctx_, work_.acc, work_.acc, work_.factor);
    }
    void result(u64* r) const { std::memcpy(r, work_.acc, ctx_.limbs * sizeof(u64)); }

private:
    MontModulus& ctx_;
    const u64* base_;
    const BigNum& e_;
    u32 w_ = 4;
    u32 windows_ = 1;
    ExpWork work_;
};

// Runs the powers in lockstep: the same sequence of squarings, lookups and
// products for each, step by step. Independent powers overlap in the
// processor's pipeline; the sequence depends on the window count alone.
template <std::size_t K>
void run_in_lockstep(std::array<FixedWindowPower*, K> powers) {
    for (FixedWindowPower* power : powers) power->start_table();
    for (u32 i = 2; i < powers[0]->entries(); ++i) {
        for (FixedWindowPower* power : powers) power->table_entry(i);
    }
    for (FixedWindowPower* power : powers) power->first_window();
    for (u32 window = powers[0]->windows() - 1; window-- > 0;) {
        for (u32 i = 0; i < powers[0]->window_bits(); ++i) {
            for (FixedWindowPower* power : powers) power->square();
        }
        for (FixedWindowPower* power : powers) power->multiply_window(window);
    }
}

}  // namespace

void mont_exp_secret(MontModulus& ctx, u64* r, const u64* base, const BigNum& e, u32 exponentBits) {
    if (use_ifma(ctx.limbs) && exponentBits >= 64) {
        MontModulus* const moduli[] = {&ctx};
        u64* const results[] = {r};
        const u64* const bases[] = {base};
        const BigNum* const exponents[] = {&e};
        ifma_exp_secret(moduli, results, bases, exponents, 1, exponentBits);
        return;
    }
    FixedWindowPower power(ctx, base, e, exponentBits);
    run_in_lockstep<1>({&power});
    power.result(r);
}

void mont_exp_secret_pair(MontModulus& ctx1, u64* r1, const u64* base1, const BigNum& e1,
                          MontModulus& ctx2, u64* r2, const u64* base2, const BigNum& e2,
                          u32 exponentBits) {
    if (ctx1.limbs == ctx2.limbs && use_ifma(ctx1.limbs) && exponentBits >= 64) {
        MontModulus* const moduli[] = {&ctx1, &ctx2};
        u64* const results[] = {r1, r2};
        const u64* const bases[] = {base1, base2};
        const BigNum* const exponents[] = {&e1, &e2};
        ifma_exp_secret(moduli, results, bases, exponents, 2, exponentBits);
        return;
    }
    FixedWindowPower first(ctx1, base1, e1, exponentBits);
    FixedWindowPower second(ctx2, base2, e2, exponentBits);
    run_in_lockstep<2>({&first, &second});
    first.result(r1);
    second.result(r2);
}

// Sliding windows: runs of zero bits cost one squaring each, and every
// window of up to w bits that starts and ends with a one costs one product
// with a precomputed odd power of the base.
void mont_exp_public(MontModulus& ctx, u64* r, const u64* base, const BigNum& e) {
    const u32 n = ctx.limbs;
    const u32 bits = e.bit_length();
    ExpWork work;
    if (bits == 0) {
        mont_to(ctx, r, BigNum(1));
        return;
    }
    const u32 w = bits > 671 ? 6 : bits > 239 ? 5 : bits > 79 ? 4 : bits > 23 ? 3 : 1;
    // table[i] = base^(2i + 1); factor = base^2.
    std::memcpy(work.table[0], base, n * sizeof(u64));
    if (w > 1) {
        mont_sqr(ctx, work.factor, base);
        for (u32 i = 1; i < (1u << (w - 1)); ++i) {
            mont_mul(ctx, work.table[i], work.table[i - 1], work.factor);
        }
    }
    bool started = false;
    u32 i = bits;
    while (i-- > 0) {
        if (!e.bit(i)) {
            if (started) mont_sqr(ctx, work.acc, work.acc);
            continue;
        }
        // The window runs from bit i down to the lowest set bit within w bits.
        u32 low = i + 1 > w ? i + 1 - w : 0;
        while (!e.bit(low)) ++low;
        const u32 value = mont_exponent_bits(e, low, i - low + 1);
        if (started) {
            for (u32 s = low; s <= i; ++s) mont_sqr(ctx, work.acc, work.acc);
            mont_mul(ctx, work.acc, work.acc, work.table[value >> 1]);
        } else {
            std::memcpy(work.acc, work.table[value >> 1], n * sizeof(u64));
            started = true;
        }
        i = low;
    }
    std::memcpy(r, work.acc, n * sizeof(u64));
}

// Left to right over the bits of a: square, then double when the bit is
// set; doubling is a modular addition, far cheaper than a product with the
// Montgomery form of 2, and is always computed and then kept or dropped
// under a mask.
bool fermat_base2(const BigNum& a) {
    MontModulus ctx;
    if (!a.is_odd() || a.bit_length() < 2 || a.size() > kMontMaxLimbs) return false;
    const u32 n = a.size();
    ctx.limbs = n;
    std::memcpy(ctx.m, a.limbs(), n * sizeof(u64));
    ctx.m0inv = negated_inverse(ctx.m[0]);

    u64 y[kMontMaxLimbs] = {};
    u64 doubled[kMontMaxLimbs] = {};
    r_mod_m(ctx, y, a.bit_length());  // the Montgomery form of 1
    for (u32 i = a.bit_length(); i-- > 0;) {
        mont_sqr(ctx, y, y);
        mont_add(ctx, doubled, y, y);
        const u64 keep = mask_of(static_cast<u64>(a.bit(i)));
        for (u32 l = 0; l < n; ++l) y[l] = (doubled[l] & keep) | (y[l] & ~keep);
    }
    BigNum result;
    mont_from(ctx, result, y);
    secure_wipe(y, sizeof y);
    secure_wipe(doubled, sizeof doubled);
    return bn_compare(result, BigNum(2)) == 0;
}

bool bn_mod_exp(BigNum& r, const BigNum& base, const BigNum& exponent, const BigNum& m) {
    if (m.is_zero() || m.size() > kMontMaxLimbs) return false;
    if (bn_compare(m, BigNum(1)) == 0) {
        r = BigNum();
        return true;
    }
    if (m.is_odd()) {
        MontModulus ctx;
        mont_setup(ctx, m, ModulusKind::Public);
        u64 x[kMontMaxLimbs];
        mont_to(ctx, x, base);
        mont_exp_public(ctx, x, x, exponent);
        mont_from(ctx, r, x);
        secure_wipe(x, sizeof x);
        return true;
    }
    // Even modulus: square and multiply with long division.
    BigNum b;
    bn_mod(b, base, m);
    BigNum result(1);
    for (u32 i = exponent.bit_length(); i-- > 0;) {
        BigNum t;
        bn_mul(t, result, result);
        bn_mod(result, t, m);
        if (exponent.bit(i)) {
            bn_mul(t, result, b);
            bn_mod(result, t, m);
        }
    }
    r = result;
    return true;
}
