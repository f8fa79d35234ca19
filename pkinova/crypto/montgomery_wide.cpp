#include "crypto/montgomery_wide.h"

#include <bit>
#include <cstring>

#include "crypto/montgomery_kernels.h"
#include "crypto/secure_wipe.h"

using namespace mont_kernel;

namespace {

void add(WideModulus& ctx, u64* r, const u64* a, const u64* b) {
    add_kernel(ctx.limbs, r, a, b, ctx.m, ctx.scratch);
}

// Whether bit i of the exponent is set.
bool bit(const u64* e, u32 eLimbs, u32 i) {
    return i / 64 < eLimbs && ((e[i / 64] >> (i % 64)) & 1);
}

// The w bits (w at most 6) of e from bit position `from` upwards.
u32 bits_at(const u64* e, u32 eLimbs, u32 from, u32 w) {
    u32 value = 0;
    for (u32 i = w; i-- > 0;) value = value << 1 | (bit(e, eLimbs, from + i) ? 1u : 0u);
    return value;
}

u32 bit_length(const u64* e, u32 eLimbs) {
    for (u32 i = eLimbs; i-- > 0;) {
        if (e[i] != 0) return 64 * i + 64 - static_cast<u32>(std::countl_zero(e[i]));
    }
    return 0;
}

// Working values of one power: the odd powers of the base for the widest
// window, the running value and the square of the base. Only the rows a
// power fills are wiped.
struct PowerWork {
    static constexpr u32 kRows = 32;
    u64 table[kRows][kWideMaxLimbs];
    u64 acc[kWideMaxLimbs];
    u64 square[kWideMaxLimbs];
    u32 rowsUsed = 0;
    PowerWork() = default;
    PowerWork(const PowerWork&) = delete;
    PowerWork& operator=(const PowerWork&) = delete;
    ~PowerWork() {
        secure_wipe(table, rowsUsed * sizeof table[0]);
        secure_wipe(acc, sizeof acc);
        secure_wipe(square, sizeof square);
    }
};

}  // namespace

WideModulus::~WideModulus() { secure_wipe(this, sizeof *this); }

bool wide_modulus_usable(const u64* m, u32 limbs) {
    if (limbs == 0 || limbs > kWideMaxLimbs || m[limbs - 1] == 0 || (m[0] & 1) == 0) return false;
    return limbs > 1 || m[0] != 1;
}

bool wide_setup(WideModulus& ctx, const u64* m, u32 limbs) {
    if (!wide_modulus_usable(m, limbs)) return false;
    ctx.limbs = limbs;
    std::memset(ctx.m, 0, sizeof ctx.m);
    std::memcpy(ctx.m, m, limbs * sizeof(u64));
    ctx.m0inv = negated_inverse(ctx.m[0]);

    // R mod m (the Montgomery form of 1) by doublings from 2^(b-1), b the
    // bit length of m: m > 2^(b-1) since m is odd and above 1, so the start
    // is already reduced.
    u64* y = ctx.rr;
    const u32 b = bit_length(m, limbs);
    std::memset(y, 0, sizeof ctx.rr);
    y[(b - 1) / 64] = u64{1} << ((b - 1) % 64);
    for (u32 i = 0; i < 64 * limbs - b + 1; ++i) add(ctx, y, y, y);
    // R^2 is the Montgomery form of R = 2^(64N) = (2^4)^(16N): four more
    // doublings give the form of 2^4, which is raised to the power 16N by
    // squarings, a multiplication by 2^4 being four doublings.
    constexpr u32 kStartBits = 4;
    for (u32 i = 0; i < kStartBits; ++i) add(ctx, y, y, y);
    const u32 power = 64 * limbs / kStartBits;
    for (u32 i = static_cast<u32>(std::bit_width(power)) - 1; i-- > 0;) {
        wide_sqr(ctx, y, y);
        if ((power >> i) & 1) {
            for (u32 d = 0; d < kStartBits; ++d) add(ctx, y, y, y);
        }
    }
    return true;
}

// The looped kernels: unrolled ones for these widths run slower, their code
// no longer fitting the processor's instruction cache.
void wide_mul(WideModulus& ctx, u64* r, const u64* a, const u64* b) {
    mul_kernel(ctx.limbs, r, a, b, ctx.m, ctx.m0inv, ctx.scratch);
}

void wide_sqr(WideModulus& ctx, u64* r, const u64* a) {
    sqr_kernel(ctx.limbs, r, a, ctx.m, ctx.m0inv, ctx.scratch);
}

// Sliding windows: runs of zero bits cost one squaring each, and every
// window of up to w bits that starts and ends with a one costs one product
// with a precomputed odd power of the base. The base enters Montgomery form
// by one product with R^2 and the result leaves it by one product with 1.
void wide_power_public(WideModulus& ctx, u64* r, const u64* base, const u64* e, u32 eLimbs) {
    const u32 n = ctx.limbs;
    const u32 bits = bit_length(e, eLimbs);
    PowerWork work;
    u64 one[kWideMaxLimbs] = {1};
    if (bits == 0) {
        std::memcpy(r, one, n * sizeof(u64));  // m > 1
        return;
    }
    const u32 w = bits > 671 ? 6 : bits > 239 ? 5 : bits > 79 ? 4 : bits > 23 ? 3 : 1;
    // table[i] = base^(2i + 1) R; square = base^2 R.
    work.rowsUsed = 1u << (w - 1);
    wide_mul(ctx, work.table[0], base, ctx.rr);
    if (w > 1) {
        wide_sqr(ctx, work.square, work.table[0]);
        for (u32 i = 1; i < work.rowsUsed; ++i) {
            wide_mul(ctx, work.table[i], work.table[i - 1], work.square);
        }
    }
    bool started = false;
    u32 i = bits;
    while (i-- > 0) {
        if (!bit(e, eLimbs, i)) {
            if (started) wide_sqr(ctx, work.acc, work.acc);
            continue;
        }
        // The window runs from bit i down to the lowest set bit within w bits.
        u32 low = i + 1 > w ? i + 1 - w : 0;
        while (!bit(e, eLimbs, low)) ++low;
        const u32 value = bits_at(e, eLimbs, low, i - low + 1);
        if (started) {
            for (u32 s = low; s <= i; ++s) wide_sqr(ctx, work.acc, work.acc);
            wide_mul(ctx, work.acc, work.acc, work.table[value >> 1]);
        } else {
            std::memcpy(work.acc, work.table[value >> 1], n * sizeof(u64));
            started = true;
        }
        i = low;
    }
    wide_mul(ctx, r, work.acc, one);
}
