// The random pool: MD5 of a 128-bit counter, seeded from the system.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <vector>

#include "crypto/digests.h"
#include "crypto/random_pool.h"
#include "crypto/rsa_key.h"
#include "pkinova.h"

namespace {

std::vector<u8> md5(const u8* data, std::size_t length) {
    std::vector<u8> out(16);
    unsigned int outLength = 0;
    EVP_Digest(data, length, out.data(), &outLength, EVP_md5(), nullptr);
    return out;
}

// The 16-byte big-endian counter plus a small number.
std::vector<u8> plus(const u8* counter, unsigned add) {
    std::vector<u8> out(counter, counter + 16);
    for (int i = 15; i >= 0 && add != 0; --i) {
        add += out[i];
        out[i] = static_cast<u8>(add);
        add >>= 8;
    }
    return out;
}

TEST(RandomPool, UnfedPoolRefusesToDraw) {
    RANDOM_POOL pool;
    Random_Pool_Init(&pool);
    EXPECT_EQ(pool.seedNeeded, 256u);
    u8 feed[255] = {};
    Random_Pool_Update(&pool, feed, sizeof feed);
    EXPECT_EQ(pool.seedNeeded, 1u);
    u8 out[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(Random_Pool_Generate(&pool, out, sizeof out), kRsaNeedRandomError);
    EXPECT_EQ(out[0], 1);
    Random_Pool_Update(&pool, feed, 100);
    EXPECT_EQ(pool.seedNeeded, 0u);
    EXPECT_EQ(Random_Pool_Generate(&pool, out, sizeof out), kRsaOk);
}

TEST(RandomPool, OutputIsMd5OfTheCounter) {
    RANDOM_POOL pool;
    Random_Pool_Init(&pool);
    std::vector<u8> seed(256);
    for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<u8>(i * 7);
    Random_Pool_Update(&pool, seed.data(), 256);
    // The state is 0 plus MD5 of the seed.
    const std::vector<u8> start = md5(seed.data(), seed.size());
    ASSERT_EQ(std::vector<u8>(pool.state, pool.state + 16), start);

    // 40 bytes: three blocks (16 + 16 + 8), the counter advanced by 3.
    u8 out[40];
    ASSERT_EQ(Random_Pool_Generate(&pool, out, 40), kRsaOk);
    std::vector<u8> expected;
    for (unsigned i = 0; i < 3; ++i) {
        const std::vector<u8> counter = plus(start.data(), i);
        const std::vector<u8> block = md5(counter.data(), 16);
        expected.insert(expected.end(), block.begin(), block.end());
    }
    EXPECT_EQ(std::vector<u8>(out, out + 40),
              std::vector<u8>(expected.begin(), expected.begin() + 40));
    EXPECT_EQ(pool.outputLeft, 8u);
    EXPECT_EQ(std::vector<u8>(pool.state, pool.state + 16), plus(start.data(), 3));

    // Draws continue where the last one stopped, one byte at a time too.
    u8 more[9];
    for (u8& byte : more) ASSERT_EQ(Random_Pool_Generate(&pool, &byte, 1), kRsaOk);
    EXPECT_EQ(std::vector<u8>(more, more + 8),
              std::vector<u8>(expected.begin() + 40, expected.end()));
    const std::vector<u8> fourth = md5(plus(start.data(), 3).data(), 16);
    EXPECT_EQ(more[8], fourth[0]);
}

TEST(RandomPool, StateAdditionCarriesAndDropsTheTopCarry) {
    RANDOM_POOL pool;
    Random_Pool_Init(&pool);
    std::memset(pool.state, 0xFF, 16);
    const u8 block[3] = {'a', 'b', 'c'};
    Random_Pool_Update(&pool, block, 3);
    // FF..FF + x = x - 1 modulo 2^128.
    std::vector<u8> digest = md5(block, 3);
    for (int i = 15; i >= 0; --i) {
        if (digest[i]-- != 0) break;
    }
    EXPECT_EQ(std::vector<u8>(pool.state, pool.state + 16), digest);
}

TEST(RandomPool, SeedingGivesFreshState) {
    RANDOM_POOL first, second;
    Random_Pool_Seed(&first);
    Random_Pool_Seed(&second);
    EXPECT_EQ(first.seedNeeded, 0u);
    EXPECT_EQ(first.outputLeft, 0u);
    EXPECT_NE(std::memcmp(first.state, second.state, 16), 0);
    RANDOM_POOL* own = thread_random_pool();
    EXPECT_EQ(own->seedNeeded, 0u);
    EXPECT_EQ(thread_random_pool(), own);

    // Every random-bytes request seeds the thread's pool afresh: set to a known
    // state, the pool would otherwise hand out MD5 of that state.
    Random_Pool_Init(own);
    const std::vector<u8> known(256, 0x42);
    Random_Pool_Update(own, known.data(), 256);
    const std::vector<u8> predictable = md5(own->state, 16);
    u8 drawn[16];
    ASSERT_EQ(Crypt_Gen_RandomBytes(drawn, 16), 0u);
    EXPECT_NE(std::vector<u8>(drawn, drawn + 16), predictable);
}

// A digest that fails never feeds the pool or repeats an output block: the
// pool stays or falls back to unseeded, and random bytes fail untouched.
TEST(RandomPool, FailingDigestLeavesThePoolUnseeded) {
    const std::vector<u8> seed(256, 0x42);
    RANDOM_POOL pool;
    Random_Pool_Init(&pool);
    {
        const DigestFailureForTesting failing;
        Random_Pool_Update(&pool, seed.data(), 256);
    }
    EXPECT_EQ(pool.seedNeeded, 256u);
    EXPECT_EQ(std::vector<u8>(pool.state, pool.state + 16), std::vector<u8>(16, 0));

    Random_Pool_Update(&pool, seed.data(), 256);
    u8 out[20];
    ASSERT_EQ(Random_Pool_Generate(&pool, out, 4), kRsaOk);
    {
        const DigestFailureForTesting failing;
        EXPECT_EQ(Random_Pool_Generate(&pool, out, 20), kRsaNeedRandomError);
    }
    EXPECT_EQ(Random_Pool_Generate(&pool, out, 1), kRsaNeedRandomError);

    u8 untouched[16];
    std::memset(untouched, 0xEE, sizeof untouched);
    {
        const DigestFailureForTesting failing;
        EXPECT_EQ(Crypt_Gen_RandomBytes(untouched, 16), 1u);
    }
    EXPECT_EQ(std::vector<u8>(untouched, untouched + 16), std::vector<u8>(16, 0xEE));
}

}  // namespace
