// The raw RSA operations and the PKCS #1 v1.5 blocks, against OpenSSL's
// operations under the same keys.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/montgomery.h"
#include "crypto/rsa_engine.h"
#include "openssl_rsa_oracle.h"

namespace {

using oracle::Op;
using oracle::random_bytes;

// Fixture whose two shared keys are generated once per suite. The loop order makes keys_[0] the
// 512-bit key and keys_[1] the 1024-bit key, and later tests rely on that by index. keys_[1] gives
// the k = 128 blocks that the length and malformed-block tests count on.
class RsaEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (u32 bits : {512u, 1024u}) keys_.push_back(oracle::generate(bits));
    }
    static void TearDownTestSuite() { keys_.clear(); }

    // Returns a pool filled by Random_Pool_Seed, so it needs no more seed and can supply
    // Pkcs1_Public_Encrypt with padding bytes. Callers keep one pool across calls, so successive
    // draws continue the same stream.
    RANDOM_POOL seeded_pool() {
        RANDOM_POOL pool;
        Random_Pool_Seed(&pool);
        return pool;
    }

    static inline std::vector<oracle::Pkey> keys_;
};

// Both raw operations, with no padding, must give exactly OpenSSL's results for eight values under
// each key.
TEST_F(RsaEngine, RawOperationsMatchOpenSsl) {
    for (const auto& key : keys_) {
        const RSA_PUBLIC_KEY pub = oracle::public_record(key.get());
        const RSA_PRIVATE_KEY priv = oracle::private_record(key.get());
        // k is the block length in bytes for the key's bits; 1024 bits gives 128, the k that
        // MalformedBlocksAreRefused uses directly.
        const u32 k = rsa_block_length(pub.bits);
        // Each round draws fresh random bytes. The round number written into the first byte also
        // steps the top byte through 0 to 7.
        for (int round = 0; round < 8; ++round) {
            Bytes value = random_bytes(k);
            value[0] = static_cast<u8>(round);  // below n, which has its top bit set
            u8 out[kRsaMaxBlockBytes];
            u32 outLength = 0;
            // The same value goes through the public operation and then the private one. Each
            // result is compared with OpenSSL before the next call reuses out.
            ASSERT_EQ(Rsa_Public_Block(out, &outLength, value.data(), k, &pub), kRsaOk);
            EXPECT_EQ(Bytes(out, out + outLength),
                      oracle::run(key.get(), Op::Encrypt, RSA_NO_PADDING, value));
            ASSERT_EQ(Rsa_Private_Block(out, &outLength, value.data(), k, &priv), kRsaOk);
            EXPECT_EQ(Bytes(out, out + outLength),
                      oracle::run(key.get(), Op::Decrypt, RSA_NO_PADDING, value));
        }
        // A short input is a small number; the output is still k bytes.
        const u8 two = 2;
        u8 out[kRsaMaxBlockBytes];
        u32 outLength = 0;
        ASSERT_EQ(Rsa_Private_Block(out, &outLength, &two, 1, &priv), kRsaOk);
        // Even for the value 2 the result fills the whole block, so callers can treat every output
        // as exactly k bytes.
        EXPECT_EQ(outLength, k);
    }
}

// n itself, n + 1 and a 200-byte value far above the 1024-bit modulus must each be refused by both
// raw operations. None of these refusals may write to out or outLength.
TEST_F(RsaEngine, InputNotBelowModulusIsRefused) {
    const RSA_PUBLIC_KEY pub = oracle::public_record(keys_[1].get());
    const RSA_PRIVATE_KEY priv = oracle::private_record(keys_[1].get());
    // The whole modulus field is copied, so any leading zero bytes are kept and the refusal is
    // tested on the numeric value.
    Bytes n(pub.modulus, pub.modulus + kRsaModulusBytes);
    Bytes above = n;
    // n + 1, carried: a last byte of 0xFF wraps to 0x00.
    for (auto byte = above.rbegin(); byte != above.rend() && ++*byte == 0; ++byte) {
    }
    Bytes wide(200, 0);
    wide[0] = 1;
    // This input has the same 200-byte length as wide but holds the value 5. It shows the limit is
    // on the value, not on how many bytes are passed.
    Bytes leadingZeros(200, 0);
    leadingZeros.back() = 5;  // a long input with a small value is accepted
    // The sentinels 0x5A and 77 reveal any write; they are checked only after all six refusals.
    u8 out[kRsaMaxBlockBytes] = {0x5A};
    u32 outLength = 77;
    for (const Bytes& input : {n, above, wide}) {
        EXPECT_EQ(
            Rsa_Public_Block(out, &outLength, input.data(), static_cast<u32>(input.size()), &pub),
            kRsaDataError);
        EXPECT_EQ(
            Rsa_Private_Block(out, &outLength, input.data(), static_cast<u32>(input.size()), &priv),
            kRsaDataError);
    }
    EXPECT_EQ(out[0], 0x5A);
    EXPECT_EQ(outLength, 77u);
    EXPECT_EQ(Rsa_Public_Block(out, &outLength, leadingZeros.data(), 200, &pub), kRsaOk);
}

// Type 1 padding has no random part, so a signature can be compared byte for byte with OpenSSL's.
// The lengths cover empty data and the largest allowed, k - 11: k minus 00 01, eight FF bytes and
// a 00 separator. For k = 128 that is 117, and LengthLimits refuses 118.
TEST_F(RsaEngine, SignatureBlocksMatchOpenSsl) {
    for (const auto& key : keys_) {
        const RSA_PUBLIC_KEY pub = oracle::public_record(key.get());
        const RSA_PRIVATE_KEY priv = oracle::private_record(key.get());
        const u32 k = rsa_block_length(pub.bits);
        for (u32 length : {0u, 1u, 35u, k - 11}) {
            const Bytes data = random_bytes(length);
            u8 signature[kRsaMaxBlockBytes];
            u32 signatureLength = 0;
            ASSERT_EQ(
                Pkcs1_Private_Encrypt(signature, &signatureLength, data.data(), length, &priv),
                kRsaOk);
            const Bytes ours(signature, signature + signatureLength);
            EXPECT_EQ(ours, oracle::run(key.get(), Op::Sign, RSA_PKCS1_PADDING, data)) << length;
            u8 opened[kRsaMaxBlockBytes];
            // The 999 preset makes a length the call failed to set show up as a mismatch with
            // data's size.
            u32 openedLength = 999;
            ASSERT_EQ(Pkcs1_Public_Decrypt(opened, &openedLength, signature, signatureLength, &pub),
                      kRsaOk);
            EXPECT_EQ(Bytes(opened, opened + openedLength), data);
        }
    }
}

// Every product path this processor has signs byte for byte as OpenSSL does
// under the same 1024- and 2048-bit keys, and the wide public operation gives
// OpenSSL's raw results (0, 1, n - 1 and a random value) and opens its
// signatures.
TEST_F(RsaEngine, EveryProductPathSignsAndVerifiesAsOpenSsl) {
    // The destructor resets the limit to ProductPath::Ifma on every exit, including an early
    // return from a failed ASSERT. Without it, later tests would run on whatever path the loop set
    // last.
    struct RestoreWidest {
        ~RestoreWidest() { mont_limit_product_path(ProductPath::Ifma); }
    } restore;
    // This 2048-bit key is made inside the test and used only for the wide operations. The
    // 1024-bit signature comes from the shared keys_[1].
    const oracle::Pkey wideKey = oracle::generate(2048);
    const RSA_PRIVATE_KEY priv = oracle::private_record(keys_[1].get());
    const RSA_WIDE_PRIVATE_KEY widePriv = oracle::wide_private_record(wideKey.get());
    RSA_WIDE_PUBLIC_KEY widePub{};
    widePub.bits = widePriv.bits;
    // The wide public fields are kRsaWideModulusBytes wide, while the private modulus is
    // kRsaWidePrivateModulusBytes. Copying at kOffset right-aligns the big-endian numbers, so
    // their values stay the same.
    constexpr u32 kOffset = kRsaWideModulusBytes - kRsaWidePrivateModulusBytes;
    std::memcpy(widePub.modulus + kOffset, widePriv.modulus, kRsaWidePrivateModulusBytes);
    std::memcpy(widePub.publicExponent + kOffset, widePriv.publicExponent,
                kRsaWidePrivateModulusBytes);
    const u32 k = rsa_block_length(widePub.bits);
    // The last k bytes of the private modulus field are n itself. Because n is odd its last byte
    // is at least 1, so subtracting 1 there needs no borrow.
    Bytes nMinus1(widePriv.modulus + kRsaWidePrivateModulusBytes - k,
                  widePriv.modulus + kRsaWidePrivateModulusBytes);
    nMinus1.back() -= 1;  // n is odd
    Bytes random = random_bytes(k);
    // A first byte of 0x01 keeps the random value below the 2048-bit modulus.
    random[0] = 0x01;
    // Zero is given as k zero bytes and one as a single byte, so the wide public operation is also
    // tried on an input shorter than a block.
    const Bytes values[] = {Bytes(k, 0), Bytes{0x01}, nMinus1, random};
    const Bytes data = random_bytes(36);

    // Each path is requested, then read back. When the processor cannot run that path the active
    // one differs and the iteration is skipped, so only paths that really ran are compared.
    for (ProductPath path : {ProductPath::Portable, ProductPath::Mulx, ProductPath::Ifma}) {
        mont_limit_product_path(path);
        if (mont_product_path() != path) continue;  // not on this processor
        SCOPED_TRACE(static_cast<int>(path));
        u8 out[kRsaWideModulusBytes];
        u32 outLength = 0;
        ASSERT_EQ(Pkcs1_Private_Encrypt(out, &outLength, data.data(), 36, &priv), kRsaOk);
        EXPECT_EQ(Bytes(out, out + outLength),
                  oracle::run(keys_[1].get(), Op::Sign, RSA_PKCS1_PADDING, data));
        ASSERT_EQ(Pkcs1_Wide_Private_Encrypt(out, &outLength, data.data(), 36, &widePriv), kRsaOk);
        const Bytes theirs = oracle::run(wideKey.get(), Op::Sign, RSA_PKCS1_PADDING, data);
        EXPECT_EQ(Bytes(out, out + outLength), theirs);
        // The wide public decrypt opens OpenSSL's signature rather than our own, so it is checked
        // against an independent signer.
        ASSERT_EQ(Pkcs1_Wide_Public_Decrypt(out, &outLength, theirs.data(), k, &widePub), kRsaOk);
        EXPECT_EQ(Bytes(out, out + outLength), data);
        for (const Bytes& value : values) {
            ASSERT_EQ(Rsa_Wide_Public_Block(out, &outLength, value.data(),
                                            static_cast<u32>(value.size()), &widePub),
                      kRsaOk);
            // OpenSSL's raw operation takes exactly k bytes, so the value is left-padded with
            // zeros. Ours takes the short form and must give the same result.
            Bytes padded(k - value.size(), 0);
            padded.insert(padded.end(), value.begin(), value.end());
            EXPECT_EQ(Bytes(out, out + outLength),
                      oracle::run(wideKey.get(), Op::Encrypt, RSA_NO_PADDING, padded));
        }
    }
}

// Type 2 padding is random, so blocks cannot be compared byte for byte. Instead each side decrypts
// what the other encrypted.
TEST_F(RsaEngine, EncryptionBlocksInteroperateWithOpenSsl) {
    // A single pool serves the whole test. The two encryptions of the same data at the end draw
    // different padding from it.
    RANDOM_POOL pool = seeded_pool();
    for (const auto& key : keys_) {
        const RSA_PUBLIC_KEY pub = oracle::public_record(key.get());
        const RSA_PRIVATE_KEY priv = oracle::private_record(key.get());
        const u32 k = rsa_block_length(pub.bits);
        // (Empty data ends in a separator at the last index, which the
        // decryption refuses: see MalformedBlocksAreRefused.)
        for (u32 length : {1u, 16u, k - 11}) {
            const Bytes data = random_bytes(length);
            u8 block[kRsaMaxBlockBytes];
            u32 blockLength = 0;
            ASSERT_EQ(Pkcs1_Public_Encrypt(block, &blockLength, data.data(), length, &pub, &pool),
                      kRsaOk);
            // An encrypted block is always the full k bytes, whatever the data length.
            ASSERT_EQ(blockLength, k);
            EXPECT_EQ(
                oracle::run(key.get(), Op::Decrypt, RSA_PKCS1_PADDING, Bytes(block, block + k)),
                data);

            const Bytes theirs = oracle::run(key.get(), Op::Encrypt, RSA_PKCS1_PADDING, data);
            ASSERT_EQ(theirs.size(), k);
            u8 opened[kRsaMaxBlockBytes];
            u32 openedLength = 999;
            // Here OpenSSL encrypts and the library decrypts; the streamed length names the
            // failing case.
            ASSERT_EQ(Pkcs1_Private_Decrypt(opened, &openedLength, theirs.data(), k, &priv), kRsaOk)
                << length;
            EXPECT_EQ(Bytes(opened, opened + openedLength), data);
        }
        // Fresh padding every time.
        u8 first[kRsaMaxBlockBytes], second[kRsaMaxBlockBytes];
        u32 firstLength = 0, secondLength = 0;
        const u8 data[4] = {1, 2, 3, 4};
        ASSERT_EQ(Pkcs1_Public_Encrypt(first, &firstLength, data, 4, &pub, &pool), kRsaOk);
        ASSERT_EQ(Pkcs1_Public_Encrypt(second, &secondLength, data, 4, &pub, &pool), kRsaOk);
        ASSERT_EQ(firstLength, k);
        ASSERT_EQ(secondLength, k);
        // Same data under the same key, so the blocks can differ only in their padding bytes.
        EXPECT_NE(std::memcmp(first, second, k), 0);
    }
}

// For the 1024-bit key (k = 128) the limits work out as follows. 118 bytes is one over the k - 11
// = 117 that either padding allows, and 129 bytes is longer than any block to decrypt. Setting
// bits to 1032 asks for 129-byte blocks, which is refused even for 4 bytes of data.
TEST_F(RsaEngine, LengthLimits) {
    RANDOM_POOL pool = seeded_pool();
    const RSA_PUBLIC_KEY pub = oracle::public_record(keys_[1].get());
    const RSA_PRIVATE_KEY priv = oracle::private_record(keys_[1].get());
    const Bytes data(200, 0x41);
    u8 out[kRsaMaxBlockBytes] = {0x5A};
    u32 outLength = 77;
    EXPECT_EQ(Pkcs1_Public_Encrypt(out, &outLength, data.data(), 118, &pub, &pool),
              kRsaLengthError);
    EXPECT_EQ(Pkcs1_Private_Encrypt(out, &outLength, data.data(), 118, &priv), kRsaLengthError);
    EXPECT_EQ(Pkcs1_Public_Decrypt(out, &outLength, data.data(), 129, &pub), kRsaLengthError);
    EXPECT_EQ(Pkcs1_Private_Decrypt(out, &outLength, data.data(), 129, &priv), kRsaLengthError);
    // A record claiming more than 1024 bits would need blocks wider than
    // any output buffer.
    RSA_PUBLIC_KEY wide = pub;
    wide.bits = 1032;
    EXPECT_EQ(Pkcs1_Public_Encrypt(out, &outLength, data.data(), 4, &wide, &pool), kRsaLengthError);
    EXPECT_EQ(Rsa_Public_Block(out, &outLength, data.data(), 4, &wide), kRsaLengthError);
    // After the refusals the output byte and length still hold their sentinels.
    EXPECT_EQ(out[0], 0x5A);
    EXPECT_EQ(outLength, 77u);
}

// Blocks opened by the decrypting operations: each is built by hand and
// passed through the inverse raw operation first.
TEST_F(RsaEngine, MalformedBlocksAreRefused) {
    const RSA_PUBLIC_KEY pub = oracle::public_record(keys_[1].get());
    const RSA_PRIVATE_KEY priv = oracle::private_record(keys_[1].get());
    const u32 k = 128;
    // The first byte is 00 in a sound block; 01 still keeps the block below
    // the modulus, whose top bit is set.
    auto block = [&](u8 type, u32 paddingLength, u8 paddingByte, u8 first = 0x00) {
        Bytes b(k, 0x33);
        b[0] = first;
        b[1] = type;
        for (u32 i = 0; i < paddingLength; ++i) b[2 + i] = paddingByte;
        // When the padding runs to the end (paddingLength = k - 2) there is no room for a
        // separator; type2NoSeparator is built that way.
        if (2 + paddingLength < k) b[2 + paddingLength] = 0x00;
        return b;
    };
    struct Case {
        const char* name;
        Bytes plain;
        u32 expected;
    };
    Bytes type1Hole = block(1, 100, 0xFF);
    // Index 50 lies inside the padding run 2..101, so exactly one padding byte is not FF.
    type1Hole[50] = 0xFE;
    Bytes type2NoSeparator = block(2, k - 2, 0x77);
    // The same block shape with k - 3 padding bytes puts the separator at index 127 with no data.
    // Type 1 accepts that, while type 2 below refuses it. Seven padding bytes is one short of the
    // eight required.
    const Case type1Cases[] = {
        {"good", block(1, 100, 0xFF), kRsaOk},
        {"empty data", block(1, k - 3, 0xFF), kRsaOk},
        {"seven padding bytes", block(1, 7, 0xFF), kRsaDataError},
        {"byte other than FF in the padding", type1Hole, kRsaDataError},
        {"type 2 where type 1 is due", block(2, 100, 0xFF), kRsaDataError},
        {"first byte not zero", block(1, 100, 0xFF, 0x01), kRsaDataError},
    };
    for (const Case& c : type1Cases) {
        u8 raw[kRsaMaxBlockBytes], out[kRsaMaxBlockBytes];
        u32 rawLength = 0, outLength = 0;
        // The private raw operation is applied first, so the public decrypt recovers c.plain and
        // then judges its padding, as it would for a signature.
        ASSERT_EQ(Rsa_Private_Block(raw, &rawLength, c.plain.data(), k, &priv), kRsaOk);
        EXPECT_EQ(Pkcs1_Public_Decrypt(out, &outLength, raw, rawLength, &pub), c.expected)
            << c.name;
    }
    const Case type2Cases[] = {
        {"good", block(2, 20, 0x77), kRsaOk},
        {"no separator", type2NoSeparator, kRsaDataError},
        {"separator in the last byte", block(2, k - 3, 0x77), kRsaDataError},
        {"seven padding bytes", block(2, 7, 0x77), kRsaDataError},
        {"type 1 where type 2 is due", block(1, 20, 0x77), kRsaDataError},
        {"first byte not zero", block(2, 20, 0x77, 0x01), kRsaDataError},
    };
    for (const Case& c : type2Cases) {
        u8 raw[kRsaMaxBlockBytes], out[kRsaMaxBlockBytes];
        u32 rawLength = 0, outLength = 0;
        // This mirrors the type 1 loop: the public raw operation, then the private decrypt
        // recovers c.plain and checks it as type 2 padding.
        ASSERT_EQ(Rsa_Public_Block(raw, &rawLength, c.plain.data(), k, &pub), kRsaOk);
        EXPECT_EQ(Pkcs1_Private_Decrypt(out, &outLength, raw, rawLength, &priv), c.expected)
            << c.name;
    }
}

// A record whose bits say 1024 over a 768-bit modulus: the padded blocks
// exceed the modulus and opened blocks never start 00 01 or 00 02.
TEST_F(RsaEngine, ShortModulusUnderLongBitsFailsEveryBlockOperation) {
    // The keys claim k = 128, but n is 96 bytes. A padded block starting 00 01 or 00 02 is about
    // 2^1008, above n, so it is refused. The value 9 is below n, yet any raw result is below 2^768
    // and so begins with 32 zero bytes, never 00 01 or 00 02.
    oracle::Pkey small = oracle::generate(768);
    RSA_PUBLIC_KEY pub = oracle::public_record(small.get());
    RSA_PRIVATE_KEY priv = oracle::private_record(small.get());
    pub.bits = priv.bits = 1024;
    RANDOM_POOL pool = seeded_pool();
    const Bytes data(20, 0x41);
    Bytes block(128, 0);
    block[127] = 9;
    u8 out[kRsaMaxBlockBytes];
    u32 outLength = 0;
    EXPECT_EQ(Pkcs1_Public_Encrypt(out, &outLength, data.data(), 20, &pub, &pool), kRsaDataError);
    EXPECT_EQ(Pkcs1_Private_Encrypt(out, &outLength, data.data(), 20, &priv), kRsaDataError);
    EXPECT_EQ(Pkcs1_Public_Decrypt(out, &outLength, block.data(), 128, &pub), kRsaDataError);
    EXPECT_EQ(Pkcs1_Private_Decrypt(out, &outLength, block.data(), 128, &priv), kRsaDataError);
}

TEST_F(RsaEngine, UnseededPoolRefusesEncryption) {
    const RSA_PUBLIC_KEY pub = oracle::public_record(keys_[1].get());
    RANDOM_POOL pool;
    // After Init the pool still needs 256 seed bytes, so the padding cannot be drawn. The call
    // must fail before it writes out or outLength.
    Random_Pool_Init(&pool);
    u8 out[kRsaMaxBlockBytes] = {0x5A};
    u32 outLength = 77;
    const u8 data[4] = {1, 2, 3, 4};
    EXPECT_EQ(Pkcs1_Public_Encrypt(out, &outLength, data, 4, &pub, &pool), kRsaNeedRandomError);
    EXPECT_EQ(out[0], 0x5A);
    EXPECT_EQ(outLength, 77u);
}

TEST_F(RsaEngine, EvenPrimeIsNoKey) {
    RSA_PRIVATE_KEY priv = oracle::private_record(keys_[1].get());
    // prime2 is big-endian in kRsaPrimeBytes bytes, so its last byte holds the low bit; clearing
    // it makes the prime even.
    priv.prime2[kRsaPrimeBytes - 1] &= 0xFE;
    const u8 two = 2;
    u8 out[kRsaMaxBlockBytes];
    u32 outLength = 0;
    EXPECT_EQ(Rsa_Private_Block(out, &outLength, &two, 1, &priv), kRsaDataError);
}

}  // namespace
