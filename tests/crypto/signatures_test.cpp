// Signatures and the asymmetric block functions through the exported
// interface, on a pair the library generated.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/digests.h"
#include "pkinova.h"
#include "support/key_pair.h"

namespace {

class Signatures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        KeyPair pair;
        generate_key_pair(pair);
        publicDer_ = pair.public_der;
        privateDer_ = pair.private_der;
    }

    static Bytes sign(int32_t algorithm, const Bytes& data) {
        Bytes signature(128);
        uint32_t length = 0;
        EXPECT_EQ(
            Crypt_Gen_Signature_By_Prikey(algorithm, privateDer_.data(), size32(privateDer_),
                                          data.data(), size32(data), signature.data(), &length),
            0u);
        signature.resize(length);
        return signature;
    }

    static uint32_t verify(int32_t algorithm, const Bytes& data, const Bytes& signature,
                           const Bytes& publicDer = publicDer_) {
        return Crypt_Ver_Signature(algorithm, publicDer.data(), size32(publicDer), data.data(),
                                   size32(data), signature.data(), size32(signature));
    }

    static inline Bytes publicDer_;
    static inline Bytes privateDer_;
    const Bytes data_ = Bytes{'a', 'b', 'c'};
};

TEST_F(Signatures, SignAndVerifyEveryAlgorithm) {
    for (int32_t algorithm = 1; algorithm <= 7; ++algorithm) {
        if (algorithm == 4) continue;
        const Bytes signature = sign(algorithm, data_);
        ASSERT_EQ(signature.size(), 128u) << algorithm;
        EXPECT_EQ(sign(algorithm, data_), signature) << "type-1 padding is deterministic";
        EXPECT_EQ(verify(algorithm, data_, signature), 0u) << algorithm;
        EXPECT_EQ(verify(algorithm, Bytes{'a', 'b', 'd'}, signature), 2u) << algorithm;
    }
}

TEST_F(Signatures, VerificationResults) {
    const Bytes md5Signature = sign(5, data_);
    EXPECT_EQ(verify(2, data_, md5Signature), 0u) << "codes 2 and 5 are the same digest";
    EXPECT_EQ(verify(3, data_, md5Signature), 2u);
    for (int32_t algorithm : {4, 0, 8, -1})
        EXPECT_EQ(verify(algorithm, data_, md5Signature), 3u) << algorithm;

    Bytes tampered = md5Signature;
    tampered[60] ^= 0x01;
    EXPECT_EQ(verify(2, data_, tampered), 1u);
    EXPECT_EQ(verify(2, data_, Bytes(md5Signature.begin(), md5Signature.end() - 1)), 1u);
    Bytes longer = md5Signature;
    longer.push_back(0);
    EXPECT_EQ(verify(2, data_, longer), 1u);
    EXPECT_EQ(verify(2, data_, md5Signature, Bytes{0x30, 0x00}), 1u) << "key does not decode";
    {
        const DigestFailureForTesting failing;
        EXPECT_EQ(verify(2, data_, md5Signature), 1u) << "digest could not be computed";
    }

    // A block holding the right encoded hash followed by more bytes.
    Bytes encoded(35);
    uint32_t encodedLength = 0;
    ASSERT_EQ(Crypt_Gen_Encoded_Hash(3, data_.data(), 3, encoded.data(), &encodedLength), 0u);
    encoded.resize(encodedLength);
    encoded.push_back(0x00);
    Bytes block(128);
    uint32_t blockLength = 0;
    ASSERT_EQ(Crypt_Asyn_Enc_Data_By_Prikey(encoded.data(), size32(encoded), block.data(),
                                            &blockLength, privateDer_.data(), size32(privateDer_)),
              0u);
    EXPECT_EQ(verify(3, data_, block), 2u);
}

TEST_F(Signatures, SigningFailuresWriteNothing) {
    Bytes signature(128, 0x5A);
    uint32_t length = 7;
    EXPECT_EQ(Crypt_Gen_Signature_By_Prikey(4, privateDer_.data(), size32(privateDer_),
                                            data_.data(), 3, signature.data(), &length),
              1u);
    EXPECT_EQ(Crypt_Gen_Signature_By_Prikey(3, publicDer_.data(), size32(publicDer_), data_.data(),
                                            3, signature.data(), &length),
              1u);
    EXPECT_EQ(Crypt_Gen_Signature(3, "keypair.db1", "", data_.data(), 3, signature.data(), &length),
              1u);
    EXPECT_EQ(
        Crypt_Gen_Signature(3, "no-such-key-file", "", data_.data(), 3, signature.data(), &length),
        1u);
    {
        const DigestFailureForTesting failing;
        EXPECT_EQ(Crypt_Gen_Signature_By_Prikey(3, privateDer_.data(), size32(privateDer_),
                                                data_.data(), 3, signature.data(), &length),
                  1u)
            << "digest could not be computed";
    }
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(signature, Bytes(128, 0x5A));
}

TEST_F(Signatures, KeyFileSigningMatchesDerSigning) {
    char path[] = "/tmp/pkinova-signing-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, privateDer_.data(), privateDer_.size()),
              static_cast<ssize_t>(privateDer_.size()));
    ::close(fd);
    Bytes signature(128);
    uint32_t length = 0;
    const uint32_t result =
        Crypt_Gen_Signature(3, path, "ignored", data_.data(), 3, signature.data(), &length);
    std::remove(path);
    ASSERT_EQ(result, 0u);
    EXPECT_EQ(signature, sign(3, data_));
}

TEST_F(Signatures, BlockEncryptionRoundTrips) {
    for (uint32_t length : {1u, 16u, 117u}) {
        Bytes data(length);
        for (uint32_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
        Bytes block(128), again(128), opened(128);
        uint32_t blockLength = 0, againLength = 0, openedLength = 0;
        ASSERT_EQ(Crypt_Asyn_Enc_Data_By_Pubkey(data.data(), length, block.data(), &blockLength,
                                                publicDer_.data(), size32(publicDer_)),
                  0u);
        ASSERT_EQ(blockLength, 128u);
        ASSERT_EQ(Crypt_Asyn_Enc_Data_By_Pubkey(data.data(), length, again.data(), &againLength,
                                                publicDer_.data(), size32(publicDer_)),
                  0u);
        EXPECT_NE(block, again) << "fresh random padding";
        ASSERT_EQ(Crypt_Asyn_Dec_Data_By_Prikey(block.data(), 128, opened.data(), &openedLength,
                                                privateDer_.data(), size32(privateDer_)),
                  0u);
        EXPECT_EQ(Bytes(opened.begin(), opened.begin() + openedLength), data);

        ASSERT_EQ(Crypt_Asyn_Enc_Data_By_Prikey(data.data(), length, block.data(), &blockLength,
                                                privateDer_.data(), size32(privateDer_)),
                  0u);
        ASSERT_EQ(Crypt_Asyn_Dec_Data_By_Pubkey(block.data(), 128, opened.data(), &openedLength,
                                                publicDer_.data(), size32(publicDer_)),
                  0u);
        EXPECT_EQ(Bytes(opened.begin(), opened.begin() + openedLength), data);
    }
}

TEST_F(Signatures, BlockFunctionFailures) {
    const Bytes tooLong(118, 0x41);
    Bytes out(128, 0x5A);
    uint32_t length = 7;
    const Bytes junk{0x30, 0x03, 0x02, 0x01, 0x05};
    EXPECT_EQ(Crypt_Asyn_Enc_Data_By_Pubkey(tooLong.data(), 118, out.data(), &length,
                                            publicDer_.data(), size32(publicDer_)),
              1u);
    EXPECT_EQ(Crypt_Asyn_Enc_Data_By_Prikey(tooLong.data(), 118, out.data(), &length,
                                            privateDer_.data(), size32(privateDer_)),
              1u);
    EXPECT_EQ(Crypt_Asyn_Enc_Data_By_Pubkey(tooLong.data(), 10, out.data(), &length, junk.data(),
                                            size32(junk)),
              1u);
    EXPECT_EQ(Crypt_Asyn_Dec_Data_By_Pubkey(out.data(), 128, out.data(), &length, junk.data(),
                                            size32(junk)),
              1u);
    EXPECT_EQ(Crypt_Asyn_Dec_Data_By_Prikey(out.data(), 128, out.data(), &length, junk.data(),
                                            size32(junk)),
              1u);
    EXPECT_EQ(Crypt_Asyn_Enc_Data_By_Prikey(tooLong.data(), 10, out.data(), &length, junk.data(),
                                            size32(junk)),
              1u);
    // Blocks that are not type 2 (or type 1) under the key.
    const Bytes garbage(128, 0x01);
    EXPECT_EQ(Crypt_Asyn_Dec_Data_By_Prikey(garbage.data(), 128, out.data(), &length,
                                            privateDer_.data(), size32(privateDer_)),
              1u);
    EXPECT_EQ(Crypt_Asyn_Dec_Data_By_Pubkey(garbage.data(), 129, out.data(), &length,
                                            publicDer_.data(), size32(publicDer_)),
              1u);
    EXPECT_EQ(length, 7u);
    EXPECT_EQ(out, Bytes(128, 0x5A));
}

}  // namespace
