/*
 * Implements fixed-capacity unsigned integers of kBigNumLimbs 64-bit limbs, least significant
 * first, and the free arithmetic routines over them. Every value is produced through set_limbs,
 * set_bytes or the constructors, which zero the limbs at or above size_ and trim zero top limbs.
 * Routines can therefore compare by size first and read whole limb arrays past a value's size as
 * zeros. Add, multiply and left shift build the result in a wider temporary and return false
 * rather than truncate, while subtraction refuses a negative result. Division underlies mod, gcd
 * and the modular inverse, and temporary limb buffers are wiped before they go out of scope.
 */
#include "crypto/bignum.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "crypto/bignum_limb.h"
#include "crypto/secure_wipe.h"

namespace {

// Limbs of a big-endian byte string of the given length.
constexpr u32 limbs_for_bytes(std::size_t bytes) { return static_cast<u32>((bytes + 7) / 8); }

// r[0..n) = a[0..n) - b[0..n); returns the borrow out.
u64 sub_limbs(u64* r, const u64* a, const u64* b, u32 n) {
    u64 borrow = 0;
    for (u32 i = 0; i < n; ++i) {
        const u64 subtrahend = b[i] + borrow;
        const u64 wrapped = subtrahend < borrow;  // b[i] + borrow overflowed
        const u64 out = a[i] - subtrahend;
        // Example: a = 5, b = 2^64 - 1, borrow 1 gives subtrahend 0 and out 5, the right limb for
        // 5 - 2^64, with wrapped forcing the borrow out.
        borrow = wrapped | (a[i] < subtrahend);
        r[i] = out;
    }
    return borrow;
}

// r[0..n) = a[0..n) + b[0..n); returns the carry out.
u64 add_limbs(u64* r, const u64* a, const u64* b, u32 n) {
    u64 carry = 0;
    for (u32 i = 0; i < n; ++i) r[i] = limb::add(a[i], b[i], carry);
    return carry;
}

// Single-limb divisor: the quotient into q (a.size() limbs) and the remainder.
u64 divide_by_limb(u64* q, const BigNum& a, u64 divisor) {
    u64 remainder = 0;
    // Runs from the top limb down; each remainder stays below divisor, which meets limb::div's hi
    // < d rule. A zero a yields remainder 0, and divisor must not be zero.
    for (u32 i = a.size(); i-- > 0;) {
        const u64 digit = limb::div(remainder, a.limb(i), divisor, remainder);
        if (q) q[i] = digit;
    }
    return remainder;
}

// Work buffers of the long division, wiped when the division ends.
struct DivisionWork {
    // One limb more than a dividend, to take the bits that normalising shifts out of its top.
    u64 u[kBigNumLimbs + 1];
    u64 v[kBigNumLimbs];
    u64 q[kBigNumLimbs];
    ~DivisionWork() { secure_wipe(this, sizeof *this); }
};

}  // namespace

BigNum::BigNum(u64 value) {
    limb_[0] = value;
    // Zero gets size 0, so is_zero and bn_compare treat it like any other zero.
    size_ = value != 0 ? 1 : 0;
}

BigNum::BigNum(const BigNum& other) : size_(other.size_) {
    std::memcpy(limb_, other.limb_, sizeof limb_);
}

BigNum& BigNum::operator=(const BigNum& other) {
    if (this != &other) {
        std::memcpy(limb_, other.limb_, sizeof limb_);
        size_ = other.size_;
    }
    return *this;
}

BigNum::~BigNum() { secure_wipe(limb_, sizeof limb_); }

bool BigNum::set_bytes(std::span<const u8> bytes) {
    std::memset(limb_, 0, sizeof limb_);
    size_ = 0;
    std::size_t first = 0;
    while (first < bytes.size() && bytes[first] == 0) ++first;
    const std::size_t count = bytes.size() - first;
    // At most 66 * 8 = 528 significant bytes fit; the cleared value remains on refusal.
    if (limbs_for_bytes(count) > kBigNumLimbs) return false;
    // Byte i counted from the least significant end goes to limb i / 8.
    for (std::size_t i = 0; i < count; ++i) {
        // Example: bytes {0x12, 0x34} put 0x34 at shift 0 and 0x12 at shift 8, so limb 0 = 0x1234.
        limb_[i / 8] |= static_cast<u64>(bytes[bytes.size() - 1 - i]) << (8 * (i % 8));
    }
    normalize(kBigNumLimbs);
    return true;
}

void BigNum::get_bytes(std::span<u8> out) const {
    const std::size_t length = out.size();
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t limbIndex = i / 8;
        // Example: 0x1234 into 4 bytes gives 00 00 12 34; bytes past the capacity read as zero,
        // and an out shorter than the value keeps only its low bytes.
        const u8 byte =
            limbIndex < kBigNumLimbs ? static_cast<u8>(limb_[limbIndex] >> (8 * (i % 8))) : 0;
        out[length - 1 - i] = byte;
    }
}

void BigNum::set_limbs(const u64* limbs, u32 count) {
    // Extra limbs are dropped silently, so callers check fit before calling.
    count = std::min(count, kBigNumLimbs);
    std::memset(limb_, 0, sizeof limb_);
    std::memcpy(limb_, limbs, count * sizeof(u64));
    normalize(count);
}

void BigNum::normalize(u32 upperBound) {
    u32 n = std::min(upperBound, kBigNumLimbs);
    while (n > 0 && limb_[n - 1] == 0) --n;
    size_ = n;
}

u32 BigNum::bit_length() const {
    if (size_ == 0) return 0;
    // Example: size 2 with top limb 1 gives 128 - 63 = 65 bits, the length of 2^64.
    return 64 * size_ - static_cast<u32>(std::countl_zero(limb_[size_ - 1]));
}

bool BigNum::bit(u32 index) const {
    const u32 limbIndex = index / 64;
    return limbIndex < size_ && ((limb_[limbIndex] >> (index % 64)) & 1) != 0;
}

int bn_compare(const BigNum& a, const BigNum& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (u32 i = a.size(); i-- > 0;) {
        if (a.limb(i) != b.limb(i)) return a.limb(i) < b.limb(i) ? -1 : 1;
    }
    return 0;
}

bool bn_add(BigNum& r, const BigNum& a, const BigNum& b) {
    const u32 n = std::max(a.size(), b.size());
    u64 sum[kBigNumLimbs + 1] = {};
    const u64 carry = add_limbs(sum, a.limbs(), b.limbs(), n);
    sum[n] = carry;
    // The sum needs n + 1 limbs only when there is a carry; with n = 66 that does not fit, and r
    // is left unchanged.
    const bool fits = carry == 0 || n < kBigNumLimbs;
    // Summing into a temporary first lets r be the same object as a or b.
    if (fits) r.set_limbs(sum, n + 1);
    secure_wipe(sum, sizeof sum);
    return fits;
}

bool bn_add_u64(BigNum& r, const BigNum& a, u64 b) { return bn_add(r, a, BigNum(b)); }

bool bn_sub(BigNum& r, const BigNum& a, const BigNum& b) {
    if (bn_compare(a, b) < 0) return false;
    u64 difference[kBigNumLimbs] = {};
    // a >= b implies a.size() >= b.size(), and b's limbs above its size are zero, so the final
    // borrow is always 0.
    sub_limbs(difference, a.limbs(), b.limbs(), a.size());
    r.set_limbs(difference, a.size());
    secure_wipe(difference, sizeof difference);
    return true;
}

bool bn_sub_u64(BigNum& r, const BigNum& a, u64 b) { return bn_sub(r, a, BigNum(b)); }

bool bn_mul(BigNum& r, const BigNum& a, const BigNum& b) {
    const u32 na = a.size();
    const u32 nb = b.size();
    if (na == 0 || nb == 0) {
        r = BigNum();
        return true;
    }
    // The product of na and nb limbs needs at most na + nb limbs. 67 is allowed here, and the top
    // limb is then checked below.
    if (na + nb > kBigNumLimbs + 1) return false;
    u64 product[2 * kBigNumLimbs] = {};
    for (u32 i = 0; i < na; ++i) {
        u64 carry = 0;
        for (u32 j = 0; j < nb; ++j) {
            u64 high;
            u64 low = limb::mul(a.limb(i), b.limb(j), high);
            u64 carryOut = 0;
            low = limb::add(low, product[i + j], carryOut);
            u64 carryIn = 0;
            product[i + j] = limb::add(low, carry, carryIn);
            carry = high + carryOut + carryIn;  // the full sum fits two limbs
        }
        // No earlier row reaches index i + nb, so this slot is still zero and can be set directly.
        product[i + nb] = carry;
    }
    // Example: na = 33 and nb = 34 give 67 limbs, which fit only if limb 66 came out zero.
    const bool fits = na + nb <= kBigNumLimbs || product[na + nb - 1] == 0;
    if (fits) r.set_limbs(product, std::min(na + nb, kBigNumLimbs));
    secure_wipe(product, sizeof product);
    return fits;
}

bool bn_shift_left(BigNum& r, const BigNum& a, u32 bits) {
    if (a.is_zero()) {
        r = BigNum();
        return true;
    }
    // This bound keeps every shifted significant limb inside the array. Example: bits = 70 gives
    // limbShift 1 and bitShift 6.
    if (a.bit_length() + bits > 64 * kBigNumLimbs) return false;
    const u32 limbShift = bits / 64;
    const u32 bitShift = bits % 64;
    u64 out[kBigNumLimbs] = {};
    for (u32 i = 0; i < a.size(); ++i) {
        out[i + limbShift] |= a.limb(i) << bitShift;
        // A bitShift of 0 would otherwise shift by 64, which is undefined; the index check drops a
        // spill past the top, which the bound above shows is zero.
        if (bitShift != 0 && i + limbShift + 1 < kBigNumLimbs) {
            out[i + limbShift + 1] |= a.limb(i) >> (64 - bitShift);
        }
    }
    r.set_limbs(out, kBigNumLimbs);
    secure_wipe(out, sizeof out);
    return true;
}

void bn_shift_right(BigNum& r, const BigNum& a, u32 bits) {
    const u32 limbShift = bits / 64;
    const u32 bitShift = bits % 64;
    u64 out[kBigNumLimbs] = {};
    // Limbs below limbShift fall out; shifting by at least 64 * size leaves zero.
    for (u32 i = limbShift; i < a.size(); ++i) {
        out[i - limbShift] |= a.limb(i) >> bitShift;
        if (bitShift != 0 && i > limbShift) out[i - limbShift - 1] |= a.limb(i) << (64 - bitShift);
    }
    r.set_limbs(out, kBigNumLimbs);
    secure_wipe(out, sizeof out);
}

// Knuth, TAOCP vol. 2, 4.3.1, algorithm D, with 64-bit digits: the divisor is
// normalised so that its top digit has its high bit set, which keeps each
// estimated quotient digit at most two above the true one.
bool bn_divmod(BigNum* quotient, BigNum* remainder, const BigNum& a, const BigNum& b) {
    // A zero divisor returns false with quotient and remainder untouched.
    if (b.is_zero()) return false;
    if (bn_compare(a, b) < 0) {
        const BigNum dividend = a;  // a may be the remainder's own object
        if (quotient) *quotient = BigNum();
        if (remainder) *remainder = dividend;
        return true;
    }
    DivisionWork work{};
    const u32 n = b.size();
    const u32 m = a.size() - n;

    if (n == 1) {
        const u64 rest = divide_by_limb(work.q, a, b.limb(0));
        if (quotient) quotient->set_limbs(work.q, a.size());
        if (remainder) *remainder = BigNum(rest);
        return true;
    }

    // Shifts the divisor so that its top limb has its high bit set; the dividend gets the same
    // shift, and the remainder is shifted back at the end.
    const u32 shift = static_cast<u32>(std::countl_zero(b.limb(n - 1)));
    for (u32 i = n; i-- > 0;) {
        work.v[i] = b.limb(i) << shift;
        if (shift != 0 && i > 0) work.v[i] |= b.limb(i - 1) >> (64 - shift);
    }
    work.u[a.size()] = shift != 0 ? a.limb(a.size() - 1) >> (64 - shift) : 0;
    for (u32 i = a.size(); i-- > 0;) {
        work.u[i] = a.limb(i) << shift;
        if (shift != 0 && i > 0) work.u[i] |= a.limb(i - 1) >> (64 - shift);
    }

    const u64 vTop = work.v[n - 1];
    const u64 vNext = work.v[n - 2];
    for (u32 j = m + 1; j-- > 0;) {
        // Estimate the quotient digit from the top two digits of the current
        // remainder, then correct it with the next divisor digit.
        // When the top digits are equal the quotient digit would reach
        // 2^64: start from the largest digit instead.
        u64 qhat;
        u64 rhat;
        bool rhatWide = false;  // rhat reached 2^64: the estimate is right
        if (work.u[j + n] >= vTop) {
            qhat = ~u64{0};
            // With qhat = 2^64 - 1, the remainder of the top two digits over vTop is u[j+n-1] +
            // vTop, which may exceed a limb.
            rhat = work.u[j + n - 1] + vTop;
            rhatWide = rhat < vTop;
        } else {
            qhat = limb::div(work.u[j + n], work.u[j + n - 1], vTop, rhat);
        }
        while (!rhatWide) {
            u64 high;
            const u64 low = limb::mul(qhat, vNext, high);
            // Compares the two-limb value qhat * vNext with rhat * 2^64 + u[j+n-2], high limbs
            // first; no excess means qhat is no longer too large.
            if (high < rhat || (high == rhat && low <= work.u[j + n - 2])) break;
            --qhat;
            rhat += vTop;
            rhatWide = rhat < vTop;
        }
        // Multiply and subtract; a borrow out means qhat was still one too
        // large, so add the divisor back once.
        u64 carry = 0;
        u64 borrow = 0;
        for (u32 i = 0; i < n; ++i) {
            u64 high;
            u64 low = limb::mul(qhat, work.v[i], high);
            u64 carryIn = 0;
            low = limb::add(low, carry, carryIn);
            carry = high + carryIn;
            const u64 subtrahend = low + borrow;
            const u64 wrapped = subtrahend < borrow;
            borrow = wrapped | (work.u[i + j] < subtrahend);
            work.u[i + j] -= subtrahend;
        }
        // The last carry of the product and the running borrow come off the top digit of this
        // window.
        const u64 subtrahend = carry + borrow;
        const u64 wrapped = subtrahend < borrow;
        borrow = wrapped | (work.u[j + n] < subtrahend);
        work.u[j + n] -= subtrahend;
        if (borrow != 0) {
            --qhat;
            // The carry out of adding the divisor back cancels the earlier borrow, so it wraps the
            // top digit back.
            work.u[j + n] += add_limbs(&work.u[j], &work.u[j], work.v, n);
        }
        work.q[j] = qhat;
    }

    // The quotient has m + 1 digits; set_limbs trims a zero top digit.
    if (quotient) quotient->set_limbs(work.q, m + 1);
    if (remainder) {
        u64 rest[kBigNumLimbs] = {};
        for (u32 i = 0; i < n; ++i) {
            rest[i] = work.u[i] >> shift;
            // Undoes the normalising shift across u[0..n]; with shift 0 this is skipped, because a
            // shift by 64 is undefined.
            if (shift != 0) rest[i] |= work.u[i + 1] << (64 - shift);
        }
        remainder->set_limbs(rest, n);
        secure_wipe(rest, sizeof rest);
    }
    return true;
}

bool bn_mod(BigNum& r, const BigNum& a, const BigNum& m) { return bn_divmod(nullptr, &r, a, m); }

u32 bn_mod_u32(const BigNum& a, u32 divisor) {
    // The remainder is below divisor, so the cast loses nothing.
    return static_cast<u32>(divide_by_limb(nullptr, a, divisor));
}

u32 bn_div_u32(BigNum& quotient, const BigNum& a, u32 divisor) {
    u64 q[kBigNumLimbs] = {};
    const u32 rest = static_cast<u32>(divide_by_limb(q, a, divisor));
    quotient.set_limbs(q, a.size());
    secure_wipe(q, sizeof q);
    return rest;
}

void bn_gcd(BigNum& r, const BigNum& a, const BigNum& b) {
    BigNum x = a;
    BigNum y = b;
    // Euclid's algorithm: y is nonzero whenever bn_mod runs, so it always succeeds. Example: (12,
    // 18) passes through (18, 12), (12, 6) and (6, 0), giving 6.
    while (!y.is_zero()) {
        BigNum rest;
        bn_mod(rest, x, y);
        x = y;
        y = rest;
    }
    r = x;
}

// Extended Euclid keeping both coefficients reduced modulo m:
// x1 * a = u and x2 * a = v (mod m) throughout.
bool bn_mod_inverse(BigNum& r, const BigNum& a, const BigNum& m) {
    if (bn_compare(m, BigNum(2)) < 0) return false;
    BigNum u;
    // If a mod m is 0, the loop is skipped and v = m >= 2 makes the result false.
    bn_mod(u, a, m);
    BigNum v = m;
    BigNum x1(1);
    BigNum x2;
    while (!u.is_zero()) {
        BigNum q;
        BigNum rest;
        bn_divmod(&q, &rest, v, u);
        BigNum qx1;
        BigNum qx1Reduced;
        bn_mul(qx1, q, x1);
        bn_mod(qx1Reduced, qx1, m);
        BigNum next;
        // x2 and qx1Reduced are both below m, so adding m once before subtracting keeps next
        // within [0, m).
        if (!bn_sub(next, x2, qx1Reduced)) {
            BigNum lifted;
            bn_add(lifted, x2, m);
            bn_sub(next, lifted, qx1Reduced);
        }
        v = u;
        u = rest;
        x2 = x1;
        x1 = next;
    }
    // v ends as gcd(a, m). Example: a = 3, m = 7 ends with v = 1 and r = 5, and 3 * 5 = 15 = 1
    // (mod 7).
    if (bn_compare(v, BigNum(1)) != 0) return false;
    r = x2;
    return true;
}
