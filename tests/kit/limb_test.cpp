// The two ways of the double-limb steps must agree on every input: the
// portable one (32-bit Windows) is checked against the 128-bit one here, on
// the values where carries and quotient corrections happen and on random
// ones.
#include "crypto/bignum_limb.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using u64 = std::uint64_t;

constexpr u64 kMax = ~u64{0};

#if defined(__SIZEOF_INT128__)
const std::vector<u64> kEdges = {0,
                                 1,
                                 2,
                                 0xffffffffu,
                                 0x100000000u,
                                 0x100000001u,
                                 0x7fffffffffffffffu,
                                 0x8000000000000000u,
                                 0x8000000000000001u,
                                 0xfffffffeffffffffu,
                                 0xffffffff00000000u,
                                 kMax - 1,
                                 kMax};

std::vector<u64> Values() {
    std::vector<u64> values = kEdges;
    std::mt19937_64 random(20261216);
    for (int i = 0; i < 200; ++i) values.push_back(random());
    // Values of few significant bits, where the divisor's normalising shift
    // is large.
    for (int i = 0; i < 60; ++i) values.push_back(random() >> (i + 1));
    return values;
}

TEST(LimbSteps, PortableProductAndSumMatchTheWideOnes) {
    const std::vector<u64> values = Values();
    for (u64 a : values) {
        for (u64 b : values) {
            u64 wideHigh = 0, portableHigh = 0;
            ASSERT_EQ(limb_portable::mul(a, b, portableHigh), limb_wide::mul(a, b, wideHigh))
                << a << " * " << b;
            ASSERT_EQ(portableHigh, wideHigh) << a << " * " << b;
            for (u64 carryIn : {0u, 1u}) {
                u64 wideCarry = carryIn, portableCarry = carryIn;
                ASSERT_EQ(limb_portable::add(a, b, portableCarry), limb_wide::add(a, b, wideCarry))
                    << a << " + " << b << " + " << carryIn;
                ASSERT_EQ(portableCarry, wideCarry) << a << " + " << b << " + " << carryIn;
            }
        }
    }
}

TEST(LimbSteps, PortableDivisionMatchesTheWideOne) {
    const std::vector<u64> values = Values();
    for (u64 d : values) {
        if (d == 0) continue;
        for (u64 hi : {u64{0}, d - 1, d / 2, (d >> 1) ^ 1})
            for (u64 lo : values) {
                if (hi >= d) continue;
                u64 wideRest = 0, portableRest = 0;
                ASSERT_EQ(limb_portable::div(hi, lo, d, portableRest),
                          limb_wide::div(hi, lo, d, wideRest))
                    << hi << ":" << lo << " / " << d;
                ASSERT_EQ(portableRest, wideRest) << hi << ":" << lo << " / " << d;
            }
    }
}
#endif

// Known answers, independent of either implementation.
TEST(LimbSteps, KnownAnswers) {
    u64 high = 0;
    EXPECT_EQ(limb_portable::mul(kMax, kMax, high), 1u);  // (2^64-1)^2 = 2^128 - 2^65 + 1
    EXPECT_EQ(high, kMax - 1);
    u64 carry = 1;
    EXPECT_EQ(limb_portable::add(kMax, 0, carry), 0u);
    EXPECT_EQ(carry, 1u);
    u64 rest = 0;
    // (2^64 - 2) * 2^64 + (2^64 - 1) = (2^64 - 1) * (2^64 - 1) + (2^64 - 2)
    EXPECT_EQ(limb_portable::div(kMax - 1, kMax, kMax, rest), kMax);
    EXPECT_EQ(rest, kMax - 1);
    // 2^64 / 3 = 6148914691236517205 rest 1
    EXPECT_EQ(limb_portable::div(1, 0, 3, rest), 6148914691236517205u);
    EXPECT_EQ(rest, 1u);
}

}  // namespace
