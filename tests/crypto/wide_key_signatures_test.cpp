// Signing with keys of 1024 to 4096 bits through the exports with
// capacities and the key-file signing of the encoders: byte for byte
// OpenSSL's EVP_DigestSign under the same key, for every signing code.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "crypto/key_signing.h"
#include "openssl_rsa_oracle.h"
#include "pkinova.h"
#include "support/scratch_dir.h"

namespace {

// The signing codes and OpenSSL's names of their digests.
constexpr struct {
    int32_t code;
    const char* digest;
} kCodes[] = {
    {2, "MD5"}, {3, "SHA1"}, {11, "SHA256"}, {12, "SHA384"}, {13, "SHA512"}, {14, "SHA224"},
};

class WideKeySigning : public ScratchDirTest<Bytes> {
protected:
    WideKeySigning() : ScratchDirTest("pkinova-wide-signing") {}

    static void SetUpTestSuite() {
        for (u32 bits : {1024u, 2048u, 3072u, 4096u}) keys_.push_back(oracle::generate(bits));
    }
    static void TearDownTestSuite() { keys_.clear(); }

    static inline std::vector<oracle::Pkey> keys_;
    const Bytes data_ = oracle::random_bytes(100);
};

TEST_F(WideKeySigning, SignaturesAreOpenSslsForEveryCodeAndSize) {
    for (const auto& key : keys_) {
        const Bytes der = oracle::private_der(key.get());
        const u32 k = static_cast<u32>(EVP_PKEY_get_size(key.get()));
        for (const auto& c : kCodes) {
            SCOPED_TRACE(std::to_string(k) + " bytes, " + c.digest);
            Bytes signature(k);
            uint32_t length = 0;
            ASSERT_EQ(
                Crypt_Gen_Signature_By_Prikey_Ex(c.code, der.data(), size32(der), data_.data(),
                                                 size32(data_), signature.data(), k, &length),
                0u);
            EXPECT_EQ(signature, oracle::digest_sign(key.get(), c.digest, data_));
            EXPECT_EQ(length, k);
            if (k == 128) {
                // A 1024-bit key signs the same through the 128-byte export,
                // the SHA-2 codes included.
                Bytes narrow(128);
                ASSERT_EQ(
                    Crypt_Gen_Signature_By_Prikey(c.code, der.data(), size32(der), data_.data(),
                                                  size32(data_), narrow.data(), &length),
                    0u);
                EXPECT_EQ(narrow, signature);
            }
        }
    }
}

TEST_F(WideKeySigning, CodesThatSignNothingWriteNothing) {
    const Bytes der = oracle::private_der(keys_[1].get());
    for (int32_t code : {0, 4, 8, 10, 15, 21, 25}) {
        Bytes signature(512, 0x5A);
        uint32_t length = 77;
        EXPECT_EQ(Crypt_Gen_Signature_By_Prikey_Ex(code, der.data(), size32(der), data_.data(),
                                                   size32(data_), signature.data(), 512, &length),
                  1u)
            << code;
        EXPECT_EQ(signature, Bytes(512, 0x5A)) << code;
        EXPECT_EQ(length, 77u) << code;
    }
}

TEST_F(WideKeySigning, GeneratedKeyFilesSignAndGiveTheirPublicKey) {
    for (uint32_t bits : {1024u, 3072u}) {
        SCOPED_TRACE(bits);
        const std::string file = path("key" + std::to_string(bits));
        Bytes pub(600), priv(1800);
        uint32_t publicLength = 0, privateLength = 0;
        ASSERT_EQ(Crypt_GenRSAKeyPair_Ex(bits, file.c_str(), "", pub.data(), size32(pub),
                                         &publicLength, priv.data(), size32(priv), &privateLength),
                  0u);
        pub.resize(publicLength);
        priv.resize(privateLength);
        EXPECT_EQ(read("key" + std::to_string(bits)), priv);
        struct stat info {};
        ASSERT_EQ(::stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        Bytes filePublic(600);
        uint32_t filePublicLength = 0;
        ASSERT_EQ(Crypt_GetRSAPublicKey_Ex(file.c_str(), "", filePublic.data(), size32(filePublic),
                                           &filePublicLength),
                  0u);
        filePublic.resize(filePublicLength);
        EXPECT_EQ(filePublic, pub);

        const oracle::Pkey key = oracle::from_private_der(priv);
        ASSERT_TRUE(key);
        const Bytes expected = oracle::digest_sign(key.get(), "SHA256", data_);
        Bytes signature(512);
        uint32_t length = 0;
        ASSERT_EQ(Crypt_Gen_Signature_Ex(11, file.c_str(), "", data_.data(), size32(data_),
                                         signature.data(), 512, &length),
                  0u);
        EXPECT_EQ(Bytes(signature.begin(), signature.begin() + length), expected);
        ASSERT_EQ(Sign_With_Key_File(11, file.c_str(), data_.data(), size32(data_),
                                     signature.data(), 512, &length),
                  0u);
        EXPECT_EQ(Bytes(signature.begin(), signature.begin() + length), expected);
        EXPECT_EQ(Crypt_Ver_Signature(11, pub.data(), size32(pub), data_.data(), size32(data_),
                                      expected.data(), size32(expected)),
                  0u);
    }
}

TEST_F(WideKeySigning, KeyGenerationRefusesOtherSizesAndReservedNamesKeepNothing) {
    for (uint32_t bits : {0u, 512u, 1000u, 1536u, 8192u}) {
        Bytes pub(600, 0x5A), priv(2400, 0x5A);
        uint32_t publicLength = 77, privateLength = 77;
        EXPECT_EQ(Crypt_GenRSAKeyPair_Ex(bits, path("refused").c_str(), "", pub.data(), 600,
                                         &publicLength, priv.data(), 2400, &privateLength),
                  1u)
            << bits;
        EXPECT_EQ(publicLength, 77u);
        EXPECT_EQ(pub, Bytes(600, 0x5A));
    }
    Bytes pub(600, 0x5A), priv(2400, 0x5A);
    uint32_t publicLength = 77, privateLength = 77;
    EXPECT_EQ(Crypt_GenRSAKeyPair_Ex(2048, "keypair.db3", "", pub.data(), 600, &publicLength,
                                     priv.data(), 2400, &privateLength),
              0u);
    EXPECT_EQ(publicLength, 77u);
    EXPECT_EQ(pub, Bytes(600, 0x5A));
    EXPECT_TRUE(std::filesystem::is_empty(dir()));
    EXPECT_FALSE(std::filesystem::exists("keypair.db3"));
}

}  // namespace
