// The private operations, their DER form and key generation for keys wider
// than the key records (2048 to 4096 bits), against OpenSSL under the same
// keys.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/rsa_engine.h"
#include "crypto/rsa_key_der.h"
#include "crypto/rsa_keygen.h"
#include "openssl_rsa_oracle.h"

namespace {

using oracle::Op;
using oracle::random_bytes;

class WidePrivateKeys : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (u32 bits : {2048u, 3072u, 4096u}) keys_.push_back(oracle::generate(bits));
    }
    static void TearDownTestSuite() { keys_.clear(); }

    static inline std::vector<oracle::Pkey> keys_;
};

TEST_F(WidePrivateKeys, OperationsMatchOpenSsl) {
    RANDOM_POOL pool;
    Random_Pool_Seed(&pool);
    for (const auto& key : keys_) {
        const RSA_WIDE_PRIVATE_KEY priv = oracle::wide_private_record(key.get());
        const u32 k = rsa_block_length(priv.bits);
        SCOPED_TRACE(priv.bits);
        u8 out[kRsaWidePrivateModulusBytes];
        u32 outLength = 0;
        for (int round = 0; round < 4; ++round) {
            Bytes value = random_bytes(k);
            value[0] = static_cast<u8>(round);  // below n, which has its top bit set
            ASSERT_EQ(Rsa_Wide_Private_Block(out, &outLength, value.data(), k, &priv), kRsaOk);
            EXPECT_EQ(Bytes(out, out + outLength),
                      oracle::run(key.get(), Op::Decrypt, RSA_NO_PADDING, value));
        }
        for (u32 length : {1u, 51u, k - 11}) {
            const Bytes data = random_bytes(length);
            ASSERT_EQ(Pkcs1_Wide_Private_Encrypt(out, &outLength, data.data(), length, &priv),
                      kRsaOk);
            EXPECT_EQ(Bytes(out, out + outLength),
                      oracle::run(key.get(), Op::Sign, RSA_PKCS1_PADDING, data));
            const Bytes encrypted = oracle::run(key.get(), Op::Encrypt, RSA_PKCS1_PADDING, data);
            ASSERT_EQ(Pkcs1_Wide_Private_Decrypt(out, &outLength, encrypted.data(),
                                                 static_cast<u32>(encrypted.size()), &priv),
                      kRsaOk);
            EXPECT_EQ(Bytes(out, out + outLength), data);
        }
    }
}

TEST_F(WidePrivateKeys, RefusalsWriteNothing) {
    const RSA_WIDE_PRIVATE_KEY priv = oracle::wide_private_record(keys_[0].get());
    const u32 k = rsa_block_length(priv.bits);
    const Bytes n(priv.modulus + kRsaWidePrivateModulusBytes - k,
                  priv.modulus + kRsaWidePrivateModulusBytes);
    Bytes wider(k + 1, 0);
    wider[0] = 1;
    RSA_WIDE_PRIVATE_KEY narrowBits = priv;
    narrowBits.bits = 1024;
    RSA_WIDE_PRIVATE_KEY overWide = priv;
    overWide.bits = 4097;
    const Bytes tooLong = random_bytes(k - 10);
    const Bytes notType2 = oracle::run(keys_[0].get(), Op::Sign, RSA_PKCS1_PADDING, Bytes(20));
    struct Case {
        const char* what;
        const RSA_WIDE_PRIVATE_KEY* key;
        const Bytes& input;
        u32 (*operation)(u8*, u32*, const u8*, u32, const RSA_WIDE_PRIVATE_KEY*);
        u32 result;
    };
    const Case cases[] = {
        {"the modulus itself", &priv, n, Rsa_Wide_Private_Block, kRsaDataError},
        {"wider than the modulus", &priv, wider, Rsa_Wide_Private_Block, kRsaDataError},
        {"a record's width", &narrowBits, Bytes(16), Rsa_Wide_Private_Block, kRsaLengthError},
        {"over 4096 bits", &overWide, Bytes(16), Rsa_Wide_Private_Block, kRsaLengthError},
        {"data over k - 11", &priv, tooLong, Pkcs1_Wide_Private_Encrypt, kRsaLengthError},
        {"input over k", &priv, wider, Pkcs1_Wide_Private_Decrypt, kRsaLengthError},
        {"a type-1 block", &priv, notType2, Pkcs1_Wide_Private_Decrypt, kRsaDataError},
    };
    for (const Case& c : cases) {
        u8 out[kRsaWidePrivateModulusBytes];
        std::memset(out, 0x5A, sizeof out);
        u32 outLength = 77;
        EXPECT_EQ(
            c.operation(out, &outLength, c.input.data(), static_cast<u32>(c.input.size()), c.key),
            c.result)
            << c.what;
        EXPECT_EQ(outLength, 77u) << c.what;
        EXPECT_EQ(out[0], 0x5A) << c.what;
    }
}

TEST_F(WidePrivateKeys, DerRoundTripsAndOpenSslReadsIt) {
    for (const auto& key : keys_) {
        const Bytes theirs = oracle::private_der(key.get());
        RSA_WIDE_PRIVATE_KEY record;
        ASSERT_EQ(Der_Decode_RSA_Wide_Private_Key(theirs.data(), static_cast<u32>(theirs.size()),
                                                  &record),
                  0u);
        EXPECT_EQ(record.bits, EVP_PKEY_get_bits(key.get()));
        u8 ours[kRsaWidePrivateDerMax];
        u32 length = 0;
        ASSERT_EQ(Der_Encode_RSA_Wide_Private_Key(&record, ours, &length), 0u);
        EXPECT_EQ(Bytes(ours, ours + length), theirs);
        // A key record's decoder refuses it: its fields are too narrow.
        RSA_PRIVATE_KEY narrow;
        EXPECT_EQ(
            Der_Decode_RSA_Private_Key(theirs.data(), static_cast<u32>(theirs.size()), &narrow),
            1u);
    }
    // The wide decoder leaves keys of up to 1024 bits to the records.
    const oracle::Pkey small = oracle::generate(1024);
    const Bytes der = oracle::private_der(small.get());
    RSA_WIDE_PRIVATE_KEY record;
    EXPECT_EQ(Der_Decode_RSA_Wide_Private_Key(der.data(), static_cast<u32>(der.size()), &record),
              1u);
}

TEST(WideKeyGeneration, PairsOfEachSizeAreSoundKeysForOpenSsl) {
    RANDOM_POOL pool;
    for (u32 bits : {2048u, 3072u, 4096u}) {
        SCOPED_TRACE(bits);
        RSA_WIDE_PUBLIC_KEY pub;
        RSA_WIDE_PRIVATE_KEY priv;
        ASSERT_EQ(Rsa_Generate_Wide_Key_Pair(&pub, &priv, bits, &pool), kRsaOk);
        EXPECT_EQ(priv.bits, bits);
        EXPECT_EQ(pub.bits, bits);
        EXPECT_EQ(std::memcmp(pub.modulus + kRsaWideModulusBytes - kRsaWidePrivateModulusBytes,
                              priv.modulus, kRsaWidePrivateModulusBytes),
                  0);
        u8 der[kRsaWidePrivateDerMax];
        u32 length = 0;
        ASSERT_EQ(Der_Encode_RSA_Wide_Private_Key(&priv, der, &length), 0u);
        const oracle::Pkey key = oracle::from_private_der(Bytes(der, der + length));
        ASSERT_TRUE(key);
        EXPECT_EQ(EVP_PKEY_get_bits(key.get()), static_cast<int>(bits));
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
            EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr), &EVP_PKEY_CTX_free);
        EXPECT_EQ(EVP_PKEY_check(ctx.get()), 1);
        BIGNUM* e = nullptr;
        EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_RSA_E, &e);
        EXPECT_EQ(BN_get_word(e), 65537u);
        BN_free(e);
    }
}

TEST(WideKeyGeneration, LengthsOutsideTheRangeAreRefused) {
    RANDOM_POOL pool;
    for (u32 bits : {0u, 1024u, 4097u, 8192u}) {
        RSA_WIDE_PUBLIC_KEY pub{};
        RSA_WIDE_PRIVATE_KEY priv{};
        pub.bits = priv.bits = 7;
        EXPECT_EQ(Rsa_Generate_Wide_Key_Pair(&pub, &priv, bits, &pool), kRsaModulusLengthError)
            << bits;
        EXPECT_EQ(pub.bits, 7);
        EXPECT_EQ(priv.bits, 7);
    }
}

}  // namespace
