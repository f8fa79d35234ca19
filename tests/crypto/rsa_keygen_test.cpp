// Key-pair generation: the properties of generated pairs, checked with
// OpenSSL's BN, and the prime search against a literal reading of its rules.
#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <cstring>
#include <memory>
#include <vector>

#include "crypto/rsa_engine.h"
#include "crypto/rsa_keygen.h"

namespace {

struct Ctx {
    BN_CTX* ctx = BN_CTX_new();
    ~Ctx() { BN_CTX_free(ctx); }
};

// Owned BIGNUM from a right-aligned record field.
struct Num {
    BIGNUM* bn;
    explicit Num(std::span<const u8> field)
        : bn(BN_bin2bn(field.data(), static_cast<int>(field.size()), nullptr)) {}
    Num() : bn(BN_new()) {}
    ~Num() { BN_free(bn); }
    Num(const Num&) = delete;
};

bool is_one(const BIGNUM* x) { return BN_is_one(x) != 0; }

void expect_consistent_pair(const RSA_PUBLIC_KEY& pub, const RSA_PRIVATE_KEY& priv, u32 bits) {
    Ctx c;
    Num n(priv.modulus), e(priv.publicExponent), d(priv.privateExponent), p(priv.prime1),
        q(priv.prime2), dP(priv.exponent1), dQ(priv.exponent2), qInv(priv.coefficient);
    EXPECT_EQ(pub.bits, bits);
    EXPECT_EQ(priv.bits, bits);
    EXPECT_EQ(std::memcmp(pub.modulus, priv.modulus, kRsaModulusBytes), 0);
    EXPECT_EQ(std::memcmp(pub.publicExponent, priv.publicExponent, kRsaModulusBytes), 0);
    EXPECT_EQ(BN_get_word(e.bn), 65537u);
    EXPECT_EQ(BN_num_bits(n.bn), static_cast<int>(bits));
    EXPECT_EQ(BN_num_bits(p.bn), static_cast<int>((bits + 1) / 2));
    EXPECT_EQ(BN_num_bits(q.bn), static_cast<int>(bits - (bits + 1) / 2));
    EXPECT_GT(BN_cmp(p.bn, q.bn), 0);
    EXPECT_EQ(BN_check_prime(p.bn, c.ctx, nullptr), 1);
    EXPECT_EQ(BN_check_prime(q.bn, c.ctx, nullptr), 1);

    Num product, pm1, qm1, phi, t;
    BN_mul(product.bn, p.bn, q.bn, c.ctx);
    EXPECT_EQ(BN_cmp(product.bn, n.bn), 0);
    BN_sub(pm1.bn, p.bn, BN_value_one());
    BN_sub(qm1.bn, q.bn, BN_value_one());
    BN_mul(phi.bn, pm1.bn, qm1.bn, c.ctx);
    EXPECT_LT(BN_cmp(d.bn, phi.bn), 0);
    BN_mod_mul(t.bn, e.bn, d.bn, phi.bn, c.ctx);
    EXPECT_TRUE(is_one(t.bn)) << "e d = 1 mod phi";
    BN_mod(t.bn, d.bn, pm1.bn, c.ctx);
    EXPECT_EQ(BN_cmp(t.bn, dP.bn), 0);
    BN_mod(t.bn, d.bn, qm1.bn, c.ctx);
    EXPECT_EQ(BN_cmp(t.bn, dQ.bn), 0);
    BN_mod_mul(t.bn, qInv.bn, q.bn, p.bn, c.ctx);
    EXPECT_TRUE(is_one(t.bn)) << "qInv q = 1 mod p";
    EXPECT_LT(BN_cmp(qInv.bn, p.bn), 0);

    // The pair works: a block signed with it opens again.
    const u8 data[20] = {1, 2, 3};
    u8 signature[kRsaMaxBlockBytes], opened[kRsaMaxBlockBytes];
    u32 signatureLength = 0, openedLength = 0;
    ASSERT_EQ(Pkcs1_Private_Encrypt(signature, &signatureLength, data, 20, &priv), kRsaOk);
    ASSERT_EQ(Pkcs1_Public_Decrypt(opened, &openedLength, signature, signatureLength, &pub),
              kRsaOk);
    EXPECT_EQ(std::vector<u8>(opened, opened + openedLength), std::vector<u8>(data, data + 20));
}

TEST(RsaKeygen, GeneratedPairsAreConsistent) {
    for (u32 bits : {1024u, 1023u, 509u}) {
        RSA_PUBLIC_KEY pub;
        RSA_PRIVATE_KEY priv;
        RANDOM_POOL pool;
        ASSERT_EQ(Rsa_Generate_Key_Pair(&pub, &priv, bits, &pool), kRsaOk) << bits;
        expect_consistent_pair(pub, priv, bits);
        if (bits == 1024) {
            EXPECT_GE(pub.modulus[0], 0x90);
            const u8 f4[3] = {0x01, 0x00, 0x01};
            EXPECT_EQ(std::memcmp(pub.publicExponent + kRsaModulusBytes - 3, f4, 3), 0);
        }
    }
}

TEST(RsaKeygen, LibraryStepGivesFreshPairs) {
    RSA_PUBLIC_KEY first, second;
    RSA_PRIVATE_KEY firstPriv, secondPriv;
    ASSERT_TRUE(generate_library_key_pair(&first, &firstPriv));
    ASSERT_TRUE(generate_library_key_pair(&second, &secondPriv));
    EXPECT_NE(std::memcmp(first.modulus, second.modulus, kRsaModulusBytes), 0);
    expect_consistent_pair(first, firstPriv, 1024);
}

TEST(RsaKeygen, LengthOutsideRangeLeavesRecordsUntouched) {
    for (u32 bits : {0u, 507u, 1025u, 2048u}) {
        RSA_PUBLIC_KEY pub;
        RSA_PRIVATE_KEY priv;
        std::memset(&pub, 0xA5, sizeof pub);
        std::memset(&priv, 0xA5, sizeof priv);
        RANDOM_POOL pool;
        EXPECT_EQ(Rsa_Generate_Key_Pair(&pub, &priv, bits, &pool), kRsaModulusLengthError);
        EXPECT_EQ(pub.modulus[7], 0xA5);
        EXPECT_EQ(priv.coefficient[63], 0xA5);
    }
}

// The prime search from a known pool state, against the same rules applied
// literally with OpenSSL's BN: trial division of every candidate by 3, 5, 7
// and 11, and 2^a mod a = 2.
TEST(RsaKeygen, PrimeSearchFollowsItsRules) {
    Ctx c;
    for (u32 round = 0; round < 3; ++round) {
        const u32 bits = 512 - 3 * round;
        RANDOM_POOL pool, twin;
        Random_Pool_Init(&pool);
        std::vector<u8> seed(256, static_cast<u8>(round + 1));
        Random_Pool_Update(&pool, seed.data(), 256);
        twin = pool;

        BigNum prime;
        ASSERT_EQ(find_probable_prime(prime, bits, 16, &pool), kRsaOk);

        u8 drawn[64];
        ASSERT_EQ(Random_Pool_Generate(&twin, drawn, 64), kRsaOk);
        Num a(drawn), low, high, span, two;
        BN_set_word(two.bn, 2);
        BN_set_word(low.bn, 3);
        BN_lshift(low.bn, low.bn, bits - 2);
        BN_set_word(high.bn, 1);
        BN_lshift(high.bn, high.bn, bits);
        BN_sub(high.bn, high.bn, BN_value_one());
        BN_sub(span.bn, high.bn, low.bn);
        BN_add(span.bn, span.bn, BN_value_one());
        BN_mod(a.bn, a.bn, span.bn, c.ctx);
        BN_add(a.bn, a.bn, low.bn);
        if (!BN_is_odd(a.bn)) BN_add_word(a.bn, 1);
        if (BN_cmp(a.bn, high.bn) > 0) BN_sub_word(a.bn, 2);
        int rejected = 0;
        for (;;) {
            bool small = false;
            for (BN_ULONG divisor : {3, 5, 7, 11}) small = small || BN_mod_word(a.bn, divisor) == 0;
            Num power;
            BN_mod_exp(power.bn, two.bn, a.bn, a.bn, c.ctx);
            if (!small && BN_cmp(power.bn, two.bn) == 0) break;
            BN_add_word(a.bn, 2);
            ++rejected;
        }
        std::vector<u8> expected(64), ours(64);
        BN_bn2binpad(a.bn, expected.data(), 64);
        prime.get_bytes(ours);
        EXPECT_EQ(ours, expected) << "after " << rejected << " rejected candidates";
        // The search drew exactly one start.
        EXPECT_EQ(std::memcmp(pool.state, twin.state, 16), 0);
        EXPECT_EQ(pool.outputLeft, twin.outputLeft);
    }
}

// 2^e mod m on machine words.
u64 pow_mod(u64 base, u64 e, u64 m) {
    u64 result = 1 % m;
    for (base %= m; e != 0; e >>= 1) {
        if (e & 1) result = result * base % m;
        base = base * base % m;
    }
    return result;
}

// Short searches from many pool states, against the rules applied literally
// on machine words. The ranges of 11 to 13 bits hold base-2 pseudoprimes
// that no divisor up to 11 removes (2047 = 23 * 89, 3277 = 13 * 2521,
// 4033 = 37 * 109, 7957 = 73 * 109, 8321 = 53 * 157): the search must
// accept them just as the literal rules do, and the loop checks that some
// searches did end on one.
TEST(RsaKeygen, ShortSearchesAcceptWhatTheRulesAccept) {
    int pseudoprimes = 0;
    for (u32 bits = 11; bits <= 13; ++bits) {
        for (u32 seed = 0; seed < 400; ++seed) {
            RANDOM_POOL pool, twin;
            Random_Pool_Init(&pool);
            std::vector<u8> seedBytes(256, static_cast<u8>(seed));
            seedBytes[0] = static_cast<u8>(seed >> 8);
            seedBytes[1] = static_cast<u8>(bits);
            Random_Pool_Update(&pool, seedBytes.data(), 256);
            twin = pool;
            BigNum prime;
            ASSERT_EQ(find_probable_prime(prime, bits, 1, &pool), kRsaOk);

            u8 drawn[4];
            ASSERT_EQ(Random_Pool_Generate(&twin, drawn, 4), kRsaOk);
            const u64 low = 3ull << (bits - 2), high = (1ull << bits) - 1;
            u64 a = (u64{drawn[0]} << 24 | u64{drawn[1]} << 16 | u64{drawn[2]} << 8 | drawn[3]);
            a = low + a % (high - low + 1);
            if (a % 2 == 0) ++a;
            if (a > high) a -= 2;
            while (a % 3 == 0 || a % 5 == 0 || a % 7 == 0 || a % 11 == 0 || pow_mod(2, a, a) != 2)
                a += 2;
            ASSERT_EQ(prime.limb(0), a) << bits << " bits, seed " << seed;
            bool composite = false;
            for (u64 f = 13; f * f <= a; f += 2) composite = composite || a % f == 0;
            pseudoprimes += composite;
        }
    }
    EXPECT_GT(pseudoprimes, 0);
}

TEST(RsaKeygen, PrimeSearchNeedsASeededPool) {
    RANDOM_POOL pool;
    Random_Pool_Init(&pool);
    BigNum prime;
    EXPECT_EQ(find_probable_prime(prime, 512, 16, &pool), kRsaNeedRandomError);
}

}  // namespace
