// Signatures and the asymmetric block functions through the exported
// interface, on a pair the library generated.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "crypto/digests.h"
#include "crypto/rsa_key_der.h"
#include "openssl_rsa_oracle.h"
#include "support/der_build.h"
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
    for (int32_t algorithm : {4, 0, 8, -1, 10, 15, 20, 21, 25, 27, 29})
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

// A 2048-bit key of OpenSSL's, beyond the key records: the public key DER
// and a SHA-256 signature of the data under it.
class WideKeySignatures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const oracle::Pkey key = oracle::generate(2048);
        unsigned char* der = nullptr;
        const int length = i2d_PublicKey(key.get(), &der);
        publicDer_.assign(der, der + length);
        OPENSSL_free(der);
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        size_t signatureLength = 256;
        signature_.resize(signatureLength);
        EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key.get());
        EVP_DigestSign(ctx, signature_.data(), &signatureLength, kData.data(), kData.size());
        EVP_MD_CTX_free(ctx);
        signature_.resize(signatureLength);
    }

    static uint32_t verify(const Bytes& publicDer, const Bytes& signature) {
        return Crypt_Ver_Signature(11, publicDer.data(), size32(publicDer), kData.data(),
                                   size32(kData), signature.data(), size32(signature));
    }

    static std::string error_stack() {
        char text[PKINOVA_ERR_BUFFER_SIZE] = "";
        Crypt_Get_Err(text);
        return text;
    }

    static inline const Bytes kData = Bytes{'a', 'b', 'c'};
    static inline Bytes publicDer_;
    static inline Bytes signature_;
};

TEST_F(WideKeySignatures, SignatureLongerThanTheModulusIsMalformed) {
    ASSERT_EQ(verify(publicDer_, signature_), 0u);
    // The same value with a zero octet in front: one octet longer than k.
    Bytes longer = signature_;
    longer.insert(longer.begin(), 0x00);
    EXPECT_EQ(verify(publicDer_, longer), 1u);
}

TEST_F(WideKeySignatures, ModulusOver8192BitsIsRefused) {
    Bytes modulus(1026, 0xC5);  // 00, then 1025 octets: 8193 bits
    modulus[0] = 0x00;
    modulus[1] = 0x01;
    const Bytes der = seq({tlv(0x02, modulus), tlv(0x02, {0x01, 0x00, 0x01})});
    EXPECT_EQ(verify(der, Bytes(1025, 0x01)), 1u);
}

// A key DER that is neither a key record's nor a wide one leaves the error
// stack as the record's decoder leaves it, as before wide keys were read.
TEST_F(WideKeySignatures, UndecodableWideKeyLeavesTheRecordDecodersStack) {
    Bytes broken = publicDer_;
    // The exponent's INTEGER tag (the modulus takes 4 + 257 octets after the
    // 4-octet SEQUENCE header) becomes an OCTET STRING.
    ASSERT_EQ(broken[4 + 4 + 257], 0x02);
    broken[4 + 4 + 257] = 0x04;
    RSA_WIDE_PUBLIC_KEY wide;
    ASSERT_NE(Der_Decode_RSA_Wide_Public_Key(broken.data(), size32(broken), &wide), 0u);
    ASSERT_NE(error_stack(), "") << "the wide decoder records the exponent's failure";
    EXPECT_EQ(verify(broken, signature_), 1u);
    const std::string afterVerify = error_stack();
    RSA_PUBLIC_KEY record;
    Der_Decode_RSA_Public_Key(broken.data(), size32(broken), &record);
    EXPECT_EQ(afterVerify, error_stack());
}

}  // namespace
