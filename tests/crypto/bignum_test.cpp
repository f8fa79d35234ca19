// Cross-checks the library's multi-precision arithmetic against OpenSSL's BN
// on random operands of the sizes the RSA engine works with.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/err.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "crypto/bignum.h"
#include "crypto/montgomery.h"
#include "crypto/montgomery_ifma.h"
#include "crypto/montgomery_wide.h"
#include "openssl_rsa_oracle.h"

namespace {

struct BnFree {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

struct CtxFree {
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};

using oracle::random_bytes;

// A random value of exactly `bits` bits (top bit set), optionally odd.
std::vector<u8> random_value(u32 bits, bool odd = false) {
    std::vector<u8> bytes = random_bytes((bits + 7) / 8);
    if (bits == 0) return bytes;
    const u32 topBits = bits % 8 == 0 ? 8 : bits % 8;
    bytes[0] &= static_cast<u8>((1u << topBits) - 1);
    bytes[0] |= static_cast<u8>(1u << (topBits - 1));
    if (odd) bytes.back() |= 1;
    return bytes;
}

BigNum ours(const std::vector<u8>& bytes) {
    BigNum n;
    EXPECT_TRUE(n.set_bytes(bytes));
    return n;
}

Bn theirs(const std::vector<u8>& bytes) {
    return Bn(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
}

// Both values as minimal big-endian byte strings, for comparison.
std::vector<u8> bytes_of(const BigNum& n) {
    std::vector<u8> out((n.bit_length() + 7) / 8);
    n.get_bytes(out);
    return out;
}
std::vector<u8> bytes_of(const BIGNUM* n) {
    std::vector<u8> out(BN_num_bytes(n));
    BN_bn2bin(n, out.data());
    return out;
}

class BignumVsOpenSsl : public ::testing::Test {
protected:
    std::unique_ptr<BN_CTX, CtxFree> ctx{BN_CTX_new()};

    // The Montgomery product by its definition, a b R^-1 mod m with
    // R = 2^(64 limbs). OpenSSL's own BN_mod_mul_montgomery takes R from its
    // word size, which is 32 bits on 32-bit targets.
    class MontgomeryProduct {
    public:
        MontgomeryProduct(const std::vector<u8>& m, u32 limbs, BN_CTX* ctx)
            : m_(theirs(m)), rInverse_(BN_new()), ctx_(ctx) {
            Bn r(BN_new());
            BN_lshift(r.get(), BN_value_one(), static_cast<int>(64 * limbs));
            EXPECT_NE(BN_mod_inverse(rInverse_.get(), r.get(), m_.get(), ctx_), nullptr);
        }
        Bn operator()(const BIGNUM* a, const BIGNUM* b) const {
            Bn product(BN_new());
            BN_mod_mul(product.get(), a, b, m_.get(), ctx_);
            BN_mod_mul(product.get(), product.get(), rInverse_.get(), m_.get(), ctx_);
            return product;
        }

    private:
        Bn m_, rInverse_;
        BN_CTX* ctx_;
    };

    // base^e mod m by the fixed-window exponentiation for secret exponents,
    // in Montgomery form as big-endian octets (fully reduced, it equals the
    // expected form), and the same computed by OpenSSL.
    std::pair<std::vector<u8>, std::vector<u8>> secret_power(MontModulus& mont,
                                                             const std::vector<u8>& base,
                                                             const std::vector<u8>& e,
                                                             const std::vector<u8>& m) {
        u64 x[kMontMaxLimbs];
        mont_to(mont, x, ours(base));
        mont_exp_secret(mont, x, x, ours(e), 64 * mont.limbs);
        return {form_bytes(mont, x), expected_form(base, e, m)};
    }

    std::vector<u8> form_bytes(const MontModulus& mont, const u64* x) {
        BigNum r;
        r.set_limbs(x, mont.limbs);
        return bytes_of(r);
    }

    // OpenSSL's base^e mod m in the library's Montgomery form: times
    // R = 2^(64N) mod m, N the modulus's 64-bit limbs (OpenSSL's own
    // Montgomery form takes R from its word size, 32 bits on 32-bit targets).
    std::vector<u8> expected_form(const std::vector<u8>& base, const std::vector<u8>& e,
                                  const std::vector<u8>& m) {
        const Bn modulus = theirs(m);
        const int limbs = (BN_num_bits(modulus.get()) + 63) / 64;
        Bn power(BN_new());
        BN_mod_exp(power.get(), theirs(base).get(), theirs(e).get(), modulus.get(), ctx.get());
        BN_lshift(power.get(), power.get(), 64 * limbs);
        BN_mod(power.get(), power.get(), modulus.get(), ctx.get());
        return bytes_of(power.get());
    }
};

// 3^k, the largest power of 3 below 2^bits (of bits - 1 or bits bits), and
// 3^(k - 1): under a modulus with a square factor, a power of a multiple of
// its prime factors is 0 mod m, which a product below 2m may leave as m.
std::pair<std::vector<u8>, std::vector<u8>> power_of_three(u32 bits) {
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    Bn m(BN_new()), three(BN_new()), below(BN_new());
    BN_set_word(three.get(), 3);
    BN_set_word(m.get(), 1);
    while (BN_num_bits(m.get()) <= static_cast<int>(bits) - 2) {
        BN_mul(m.get(), m.get(), three.get(), ctx.get());
    }
    BN_div(below.get(), nullptr, m.get(), three.get(), ctx.get());
    return {bytes_of(m.get()), bytes_of(below.get())};
}

// Operand sizes in bits: small, limb-boundary and the engine's own sizes.
constexpr u32 kSizes[] = {1, 63, 64, 65, 127, 128, 200, 511, 512, 513, 1000, 1024, 1056};

TEST_F(BignumVsOpenSsl, BytesRoundTripAndBitLength) {
    for (u32 bits : kSizes) {
        const auto bytes = random_value(bits);
        const BigNum n = ours(bytes);
        EXPECT_EQ(n.bit_length(), bits);
        EXPECT_EQ(bytes_of(n), bytes);
        // Right-aligned and zero-filled; limbs that do not fit are dropped.
        std::vector<u8> wide(bytes.size() + 5, 0xAA);
        n.get_bytes(wide);
        EXPECT_EQ(std::vector<u8>(wide.begin(), wide.begin() + 5), std::vector<u8>(5, 0));
        std::vector<u8> narrow(bytes.size() > 1 ? bytes.size() - 1 : 0);
        n.get_bytes(narrow);
        EXPECT_TRUE(std::equal(narrow.begin(), narrow.end(), bytes.end() - narrow.size()));
    }
    BigNum tooWide;
    EXPECT_FALSE(tooWide.set_bytes(random_value(8 * 8 * kBigNumLimbs + 1)));
    EXPECT_TRUE(tooWide.is_zero());
}

TEST_F(BignumVsOpenSsl, MultiplyAddSubtract) {
    for (u32 aBits : kSizes) {
        for (u32 bBits : {1u, 64u, 512u, 1056u}) {
            const auto a = random_value(aBits);
            const auto b = random_value(bBits);
            BigNum product, sum, difference;
            ASSERT_TRUE(bn_mul(product, ours(a), ours(b)));
            ASSERT_TRUE(bn_add(sum, ours(a), ours(b)));
            Bn expected(BN_new());
            BN_mul(expected.get(), theirs(a).get(), theirs(b).get(), ctx.get());
            EXPECT_EQ(bytes_of(product), bytes_of(expected.get())) << aBits << "x" << bBits;
            BN_add(expected.get(), theirs(a).get(), theirs(b).get());
            EXPECT_EQ(bytes_of(sum), bytes_of(expected.get()));
            BigNum back;
            ASSERT_TRUE(bn_sub(back, sum, ours(b)));
            EXPECT_EQ(bytes_of(back), a);
            EXPECT_EQ(bn_sub(difference, ours(b), sum), false);
        }
    }
}

TEST_F(BignumVsOpenSsl, Divide) {
    for (int round = 0; round < 20; ++round) {
        for (u32 aBits : {64u, 130u, 1024u, 2048u, 2112u}) {
            for (u32 bBits : {1u, 17u, 64u, 65u, 128u, 511u, 512u, 1024u}) {
                const auto a = random_value(aBits);
                const auto b = random_value(bBits);
                BigNum q, r;
                ASSERT_TRUE(bn_divmod(&q, &r, ours(a), ours(b)));
                Bn eq(BN_new()), er(BN_new());
                BN_div(eq.get(), er.get(), theirs(a).get(), theirs(b).get(), ctx.get());
                EXPECT_EQ(bytes_of(q), bytes_of(eq.get())) << aBits << "/" << bBits;
                EXPECT_EQ(bytes_of(r), bytes_of(er.get())) << aBits << "%" << bBits;
            }
        }
    }
    // Divisors whose top limbs make the quotient estimate too large: the
    // all-ones limb patterns exercise both corrections of the estimate.
    std::vector<u8> ones(128, 0xFF);
    std::vector<u8> divisor(64, 0xFF);
    divisor[63] = 0xFE;
    BigNum q, r;
    ASSERT_TRUE(bn_divmod(&q, &r, ours(ones), ours(divisor)));
    Bn eq(BN_new()), er(BN_new());
    BN_div(eq.get(), er.get(), theirs(ones).get(), theirs(divisor).get(), ctx.get());
    EXPECT_EQ(bytes_of(q), bytes_of(eq.get()));
    EXPECT_EQ(bytes_of(r), bytes_of(er.get()));
    EXPECT_FALSE(bn_divmod(&q, &r, ours(ones), BigNum()));
    EXPECT_EQ(bn_mod_u32(ours(ones), 65537), BN_mod_word(theirs(ones).get(), 65537));
}

TEST_F(BignumVsOpenSsl, ModularExponentiation) {
    // Odd moduli go through Montgomery, even ones through long division.
    for (u32 mBits : {2u, 64u, 65u, 256u, 512u, 513u, 768u, 1024u}) {
        for (bool odd : {true, false}) {
            auto m = random_value(mBits, odd);
            if (!odd) m.back() &= 0xFE;
            const auto base = random_value(mBits + 40);  // wider than m on purpose
            for (u32 eBits : {0u, 1u, 17u, 100u, 512u, 1024u}) {
                const auto e = random_value(eBits);
                BigNum r;
                ASSERT_TRUE(bn_mod_exp(r, ours(base), ours(e), ours(m)));
                Bn expected(BN_new());
                BN_mod_exp(expected.get(), theirs(base).get(), theirs(e).get(), theirs(m).get(),
                           ctx.get());
                EXPECT_EQ(bytes_of(r), bytes_of(expected.get()))
                    << mBits << (odd ? " odd" : " even") << " e" << eBits;
            }
        }
    }
    BigNum r;
    EXPECT_FALSE(bn_mod_exp(r, BigNum(2), BigNum(3), BigNum()));
}

TEST_F(BignumVsOpenSsl, SecretExponentMatchesPublic) {
    for (u32 mBits : {130u, 512u, 1024u}) {
        const auto m = random_value(mBits, true);
        const auto base = random_value(mBits - 1);
        const auto e = random_value(mBits - 3);
        // R^2 found by constant-time doublings equals the divided one.
        MontModulus secret;
        ASSERT_TRUE(mont_setup(secret, ours(m), ModulusKind::Secret));
        MontModulus divided;
        ASSERT_TRUE(mont_setup(divided, ours(m), ModulusKind::Public));
        EXPECT_TRUE(std::equal(secret.rr, secret.rr + secret.limbs, divided.rr));
        const auto [got, want] = secret_power(secret, base, e, m);
        EXPECT_EQ(got, want) << mBits;
    }
}

// The fixed-window powers on every table lookup path this processor has
// (the plain one always), against OpenSSL; the exponent's 4-bit windows take
// every value from 0 to 15, so each table row is selected.
TEST_F(BignumVsOpenSsl, SecretPowersOnEveryLookupPath) {
    struct RestoreWidest {
        ~RestoreWidest() { mont_limit_lookup_path(LookupPath::Avx512); }
    } restore;
    constexpr u8 kEveryNibble[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    for (LookupPath path : {LookupPath::Scalar, LookupPath::Avx2, LookupPath::Avx512}) {
        mont_limit_lookup_path(path);
        if (mont_lookup_path() != path) continue;  // not on this processor
        for (u32 bits : {512u, 1024u}) {
            const auto m = random_value(bits, true);
            const auto base = random_value(bits - 1);
            std::vector<u8> e(bits / 8);
            for (std::size_t i = 0; i < e.size(); ++i) e[i] = kEveryNibble[i % 8];
            MontModulus mont;
            ASSERT_TRUE(mont_setup(mont, ours(m), ModulusKind::Secret));
            const auto [got, want] = secret_power(mont, base, e, m);
            EXPECT_EQ(got, want) << "path " << static_cast<int>(path) << ", " << bits << " bits";
        }
    }
}

// The secret powers on every product path this processor has (the portable
// one always), against OpenSSL, single and in pairs, for the sizes of the
// primes of 1024-, 2048-, 3072- and 4096-bit keys: random moduli and the edge ones
// (2^b - 1 and 2^(b-1) + 1, the largest and smallest of their width) and
// 3^k, bases 0, 1, m - 1, random and 3^(k-1), and exponents whose windows
// take every value.
TEST_F(BignumVsOpenSsl, SecretPowersOnEveryProductPath) {
    struct RestoreWidest {
        ~RestoreWidest() { mont_limit_product_path(ProductPath::Ifma); }
    } restore;
    constexpr u8 kEveryNibble[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    for (ProductPath path : {ProductPath::Portable, ProductPath::Mulx, ProductPath::Ifma}) {
        mont_limit_product_path(path);
        if (mont_product_path() != path) continue;  // not on this processor
        for (u32 bits : {512u, 1024u, 1536u, 2048u}) {
            std::vector<u8> largest(bits / 8, 0xFF), smallest(bits / 8, 0x00);
            smallest.front() = 0x80;
            smallest.back() = 0x01;
            const auto [threes, fewerThrees] = power_of_three(bits);
            for (const auto& m : {random_value(bits, true), largest, smallest, threes}) {
                Bn mMinus1(BN_dup(theirs(m).get()));
                BN_sub_word(mMinus1.get(), 1);
                std::vector<u8> nibbles(bits / 8);
                for (std::size_t i = 0; i < nibbles.size(); ++i) nibbles[i] = kEveryNibble[i % 8];
                const std::vector<u8> bases[] = {
                    {}, {0x01}, bytes_of(mMinus1.get()), random_value(bits - 1), fewerThrees};
                const std::vector<u8> exponents[] = {nibbles, random_value(bits - 3), {0x05}};
                const auto otherModulus = random_value(bits, true);
                MontModulus first, second;
                ASSERT_TRUE(mont_setup(first, ours(m), ModulusKind::Secret));
                ASSERT_TRUE(mont_setup(second, ours(otherModulus), ModulusKind::Secret));
                for (const auto& base : bases) {
                    for (const auto& e : exponents) {
                        SCOPED_TRACE(testing::Message()
                                     << "path " << static_cast<int>(path) << ", " << bits
                                     << " bits, base of " << base.size() << " bytes, exponent of "
                                     << e.size() << " bytes");
                        const auto [got, want] = secret_power(first, base, e, m);
                        EXPECT_EQ(got, want);
                        // In a pair, each half against its own power: the
                        // second under another modulus, base and exponent.
                        const auto& otherBase = bases[3];
                        u64 x[kMontMaxLimbs], y[kMontMaxLimbs];
                        mont_to(first, x, ours(base));
                        mont_to(second, y, ours(otherBase));
                        mont_exp_secret_pair(first, x, x, ours(e), second, y, y, ours(nibbles),
                                             64 * first.limbs);
                        EXPECT_EQ(form_bytes(first, x), want);
                        EXPECT_EQ(form_bytes(second, y),
                                  expected_form(otherBase, nibbles, otherModulus));
                    }
                }
            }
        }
    }
}

// The Montgomery products themselves (the unrolled, looped and MULX
// kernels, whichever this processor runs) against OpenSSL's arithmetic, on
// random operands and on the largest ones.
TEST_F(BignumVsOpenSsl, MontgomeryProducts) {
    for (u32 bits : {256u, 320u, 511u, 512u, 1024u}) {
        std::vector<std::vector<u8>> moduli = {random_value(bits, true)};
        if (bits == 512) {
            moduli.push_back(std::vector<u8>(64, 0xFF));  // 2^512 - 1
            std::vector<u8> justAbove(64, 0x00);          // 2^511 + 1
            justAbove[0] = 0x80;
            justAbove[63] = 0x01;
            moduli.push_back(justAbove);
        }
        for (const auto& m : moduli) {
            MontModulus mont;
            ASSERT_TRUE(mont_setup(mont, ours(m), ModulusKind::Public));
            const MontgomeryProduct expectedProduct(m, mont.limbs, ctx.get());
            Bn mMinus1(BN_dup(theirs(m).get()));
            BN_sub_word(mMinus1.get(), 1);
            for (int round = 0; round < 200; ++round) {
                Bn a(BN_new()), b(BN_new());
                if (round == 0) {
                    BN_copy(a.get(), mMinus1.get());
                    BN_copy(b.get(), mMinus1.get());
                } else {
                    BN_rand_range(a.get(), theirs(m).get());
                    BN_rand_range(b.get(), theirs(m).get());
                }
                u64 x[kMontMaxLimbs] = {}, y[kMontMaxLimbs] = {}, r[kMontMaxLimbs];
                const BigNum av = ours(bytes_of(a.get())), bv = ours(bytes_of(b.get()));
                std::copy(av.limbs(), av.limbs() + mont.limbs, x);
                std::copy(bv.limbs(), bv.limbs() + mont.limbs, y);
                BigNum got;

                mont_mul(mont, r, x, y);
                got.set_limbs(r, mont.limbs);
                ASSERT_EQ(bytes_of(got), bytes_of(expectedProduct(a.get(), b.get()).get()))
                    << bits << " bits, round " << round;

                mont_sqr(mont, r, x);
                got.set_limbs(r, mont.limbs);
                ASSERT_EQ(bytes_of(got), bytes_of(expectedProduct(a.get(), a.get()).get()))
                    << bits << " bits, round " << round;
            }
        }
    }
}

TEST_F(BignumVsOpenSsl, InverseAndGcd) {
    for (int round = 0; round < 20; ++round) {
        for (u32 bits : {64u, 512u, 1024u}) {
            const auto a = random_value(bits - 5);
            const auto m = random_value(bits);
            BigNum g;
            bn_gcd(g, ours(a), ours(m));
            Bn eg(BN_new());
            BN_gcd(eg.get(), theirs(a).get(), theirs(m).get(), ctx.get());
            EXPECT_EQ(bytes_of(g), bytes_of(eg.get()));

            BigNum inverse;
            Bn einv(BN_mod_inverse(nullptr, theirs(a).get(), theirs(m).get(), ctx.get()));
            ERR_clear_error();
            EXPECT_EQ(bn_mod_inverse(inverse, ours(a), ours(m)), einv != nullptr);
            if (einv) {
                EXPECT_EQ(bytes_of(inverse), bytes_of(einv.get()));
            }
        }
    }
    BigNum r;
    EXPECT_FALSE(bn_mod_inverse(r, BigNum(6), BigNum(9)));
    EXPECT_FALSE(bn_mod_inverse(r, BigNum(3), BigNum(1)));
    ASSERT_TRUE(bn_mod_inverse(r, BigNum(3), BigNum(7)));
    EXPECT_EQ(bn_compare(r, BigNum(5)), 0);
}

// ---- Wide moduli (1025 to 8192 bits) ------------------------------------------

// A value as n limbs, least significant first.
std::vector<u64> wide_limbs(const std::vector<u8>& bytes, u32 n) {
    std::vector<u64> limbs(n, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        limbs[i / 8] |= static_cast<u64>(bytes[bytes.size() - 1 - i]) << (8 * (i % 8));
    }
    return limbs;
}
std::vector<u8> wide_bytes(const u64* limbs, u32 n) {
    std::vector<u8> bytes(8 * n);
    for (u32 i = 0; i < 8 * n; ++i)
        bytes[8 * n - 1 - i] = static_cast<u8>(limbs[i / 8] >> (8 * (i % 8)));
    const auto first = std::find_if(bytes.begin(), bytes.end(), [](u8 b) { return b != 0; });
    return std::vector<u8>(first, bytes.end());
}

// Moduli of the wide sizes: the unrolled kernels (2048 and 4096 bits), the
// looped ones (every other limb count), the widest, and the largest 8192-bit
// value.
std::vector<std::vector<u8>> wide_moduli() {
    std::vector<std::vector<u8>> moduli;
    for (u32 bits : {1025u, 1600u, 2048u, 3072u, 4096u, 4097u, 8192u}) {
        moduli.push_back(random_value(bits, true));
    }
    moduli.push_back(std::vector<u8>(1024, 0xFF));  // 2^8192 - 1
    return moduli;
}

// The Montgomery products against OpenSSL's arithmetic, on random operands
// and on m - 1.
TEST_F(BignumVsOpenSsl, WideMontgomeryProducts) {
    for (const auto& m : wide_moduli()) {
        const u32 n = static_cast<u32>((m.size() + 7) / 8);
        SCOPED_TRACE(testing::Message() << m.size() << " bytes");
        WideModulus mont;
        ASSERT_TRUE(wide_setup(mont, wide_limbs(m, n).data(), n));
        const MontgomeryProduct expectedProduct(m, n, ctx.get());
        // R^2 mod m, found without division, against OpenSSL's division.
        Bn rr(BN_new());
        BN_lshift(rr.get(), BN_value_one(), static_cast<int>(128 * n));
        BN_mod(rr.get(), rr.get(), theirs(m).get(), ctx.get());
        EXPECT_EQ(wide_bytes(mont.rr, n), bytes_of(rr.get()));
        Bn mMinus1(BN_dup(theirs(m).get()));
        BN_sub_word(mMinus1.get(), 1);
        for (int round = 0; round < 20; ++round) {
            Bn a(BN_new()), b(BN_new());
            if (round == 0) {
                BN_copy(a.get(), mMinus1.get());
                BN_copy(b.get(), mMinus1.get());
            } else {
                BN_rand_range(a.get(), theirs(m).get());
                BN_rand_range(b.get(), theirs(m).get());
            }
            const auto x = wide_limbs(bytes_of(a.get()), n), y = wide_limbs(bytes_of(b.get()), n);
            std::vector<u64> r(n);
            wide_mul(mont, r.data(), x.data(), y.data());
            ASSERT_EQ(wide_bytes(r.data(), n), bytes_of(expectedProduct(a.get(), b.get()).get()))
                << "round " << round;
            wide_sqr(mont, r.data(), x.data());
            ASSERT_EQ(wide_bytes(r.data(), n), bytes_of(expectedProduct(a.get(), a.get()).get()))
                << "round " << round;
        }
    }
}

// Public powers against BN_mod_exp: exponents from 0 to the modulus's own
// width (every window size of the sliding windows), bases 0, 1, m - 1 and
// random ones.
TEST_F(BignumVsOpenSsl, WidePublicPowers) {
    for (const auto& m : wide_moduli()) {
        const u32 n = static_cast<u32>((m.size() + 7) / 8);
        const u32 bits = 8 * static_cast<u32>(m.size());
        WideModulus mont;
        ASSERT_TRUE(wide_setup(mont, wide_limbs(m, n).data(), n));
        Bn mMinus1(BN_dup(theirs(m).get()));
        BN_sub_word(mMinus1.get(), 1);
        std::vector<std::vector<u8>> exponents = {{}, {0x01}, {0x03}, {0x01, 0x00, 0x01}};
        for (u32 eBits : {24u, 80u, 240u, 672u}) exponents.push_back(random_value(eBits));
        // A full-width exponent costs a second per 8192-bit power: the
        // smaller moduli take it.
        if (bits <= 4096) exponents.push_back(random_value(bits - 1));
        for (const auto& e : exponents) {
            for (int which = 0; which < 4; ++which) {
                const std::vector<u8> base = which == 0   ? std::vector<u8>{}
                                             : which == 1 ? std::vector<u8>{0x01}
                                             : which == 2 ? bytes_of(mMinus1.get())
                                                          : random_value(bits - 9);
                const auto eLimbs = wide_limbs(e, kWideMaxLimbs);
                std::vector<u64> r = wide_limbs(base, n);
                wide_power_public(mont, r.data(), r.data(), eLimbs.data(), kWideMaxLimbs);
                Bn expected(BN_new());
                BN_mod_exp(expected.get(), theirs(base).get(), theirs(e).get(), theirs(m).get(),
                           ctx.get());
                EXPECT_EQ(wide_bytes(r.data(), n), bytes_of(expected.get()))
                    << m.size() << "-byte modulus, " << e.size() << "-byte exponent, base "
                    << which;
            }
        }
    }
}

// The public powers of the IFMA kernels against BN_mod_exp, for every
// modulus width they take: random moduli and 2^b - 1, bases 0, 1, m - 1,
// random, and 2^(b - 64), whose power by 1 has a long run of zero digits
// (the carries of the last product ripple through them), exponents 0, 1, 3,
// 65537 and one of the modulus's width; and 3^(k-1) under 3^k.
TEST_F(BignumVsOpenSsl, IfmaPublicPowers) {
    if (!ifma_available()) GTEST_SKIP() << "no AVX-512 IFMA on this processor";
    for (u32 bits : {512u, 1024u, 1536u, 2048u}) {
        const u32 n = bits / 64;
        ASSERT_TRUE(ifma_serves_limbs(n));
        for (const auto& m : {random_value(bits, true), std::vector<u8>(bits / 8, 0xFF)}) {
            Bn mMinus1(BN_dup(theirs(m).get()));
            BN_sub_word(mMinus1.get(), 1);
            std::vector<u8> powerOfTwo(bits / 8 - 7, 0x00);
            powerOfTwo.front() = 0x01;
            const std::vector<u8> bases[] = {
                {}, {0x01}, bytes_of(mMinus1.get()), random_value(bits - 1), powerOfTwo};
            const std::vector<u8> exponents[] = {
                {}, {0x01}, {0x03}, {0x01, 0x00, 0x01}, random_value(bits)};
            const auto mLimbs = wide_limbs(m, n);
            for (const auto& base : bases) {
                for (const auto& e : exponents) {
                    const auto eLimbs = wide_limbs(e, kWideMaxLimbs);
                    std::vector<u64> r = wide_limbs(base, n);
                    ifma_power_public(r.data(), r.data(), mLimbs.data(), n, eLimbs.data(),
                                      kWideMaxLimbs);
                    Bn expected(BN_new());
                    BN_mod_exp(expected.get(), theirs(base).get(), theirs(e).get(), theirs(m).get(),
                               ctx.get());
                    EXPECT_EQ(wide_bytes(r.data(), n), bytes_of(expected.get()))
                        << bits << " bits, base of " << base.size() << " bytes, exponent of "
                        << e.size() << " bytes";
                }
            }
        }
        const auto [threes, fewerThrees] = power_of_three(bits);
        const auto mLimbs = wide_limbs(threes, n);
        for (u64 e = 1; e <= 3; ++e) {
            std::vector<u64> r = wide_limbs(fewerThrees, n);
            ifma_power_public(r.data(), r.data(), mLimbs.data(), n, &e, 1);
            Bn expected(BN_new()), exponent(BN_new());
            BN_set_word(exponent.get(), e);
            BN_mod_exp(expected.get(), theirs(fewerThrees).get(), exponent.get(),
                       theirs(threes).get(), ctx.get());
            EXPECT_EQ(wide_bytes(r.data(), n), bytes_of(expected.get()))
                << bits << " bits, 3^k, exponent " << e;
        }
    }
}

TEST(WideModulus, RefusesWhatHasNoMontgomeryForm) {
    WideModulus mont;
    std::vector<u64> m(kWideMaxLimbs + 1, ~u64{0});
    EXPECT_FALSE(wide_setup(mont, m.data(), kWideMaxLimbs + 1)) << "wider than 8192 bits";
    EXPECT_TRUE(wide_setup(mont, m.data(), kWideMaxLimbs));
    m[0] = 0xFFFFFFFFFFFFFFFEu;
    EXPECT_FALSE(wide_setup(mont, m.data(), kWideMaxLimbs)) << "even";
    const u64 one = 1, zero = 0;
    EXPECT_FALSE(wide_setup(mont, &one, 1));
    EXPECT_FALSE(wide_setup(mont, &zero, 1));
    EXPECT_FALSE(wide_setup(mont, &one, 0));
}

TEST(Fermat, AgreesWithPrimality) {
    std::unique_ptr<BN_CTX, CtxFree> ctx(BN_CTX_new());
    // 341 = 11 * 31 is the smallest base-2 pseudoprime: it passes.
    for (u64 value : {3ull, 5ull, 7ull, 11ull, 13ull, 341ull, 561ull, 65537ull}) {
        EXPECT_TRUE(fermat_base2(BigNum(value))) << value;
    }
    for (u64 value : {9ull, 15ull, 21ull, 1ull, 4ull, 0ull, 65535ull}) {
        EXPECT_FALSE(fermat_base2(BigNum(value))) << value;
    }
    Bn prime(BN_new());
    BN_generate_prime_ex(prime.get(), 512, 0, nullptr, nullptr, nullptr);
    EXPECT_TRUE(fermat_base2(ours(bytes_of(prime.get()))));
    Bn composite(BN_new());
    BN_mul(composite.get(), prime.get(), prime.get(), ctx.get());
    EXPECT_FALSE(fermat_base2(ours(bytes_of(composite.get()))));
}

}  // namespace
