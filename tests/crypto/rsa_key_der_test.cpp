// PKCS #1 key DER: the library's encodings read by OpenSSL, OpenSSL's read by
// the library, and the decoders' limits.
#include <gtest/gtest.h>
#include <openssl/x509.h>

#include <cstring>

#include "crypto/rsa_key_der.h"
#include "openssl_rsa_oracle.h"
#include "pkinova.h"

namespace {

// Joins byte strings in order; all the DER below is assembled from these pieces.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A DER header for a content of the given length.
Bytes header(u8 tag, std::size_t length) {
    // Short form below 0x80, otherwise 0x81 with one length byte or 0x82 with two. For example,
    // 129 gives 81 81 and 300 gives 82 01 2C.
    if (length < 0x80) return {tag, static_cast<u8>(length)};
    if (length < 0x100) return {tag, 0x81, static_cast<u8>(length)};
    return {tag, 0x82, static_cast<u8>(length >> 8), static_cast<u8>(length)};
}
Bytes tlv(u8 tag, const Bytes& content) { return concat({header(tag, content.size()), content}); }
Bytes integer(const Bytes& content) { return tlv(0x02, content); }
// Wraps the elements, already encoded, in tag 0x30.
Bytes sequence(std::initializer_list<Bytes> elements) { return tlv(0x30, concat(elements)); }
// The caller's first byte sets the high bits. 0xC1 has its top bit set, so an integer built from
// it needs a leading 00 to stay positive; 0x41 does not.
Bytes filled(std::size_t length, u8 first, u8 rest = 0x11) {
    Bytes out(length, rest);
    if (length) out[0] = first;
    return out;
}

// With der null, i2d_PublicKey and i2d_PrivateKey allocate the output themselves, and it is
// released with OPENSSL_free. For an RSA key they write the PKCS #1 RSAPublicKey and RSAPrivateKey
// forms.
Bytes openssl_der(EVP_PKEY* key, bool privatePart) {
    unsigned char* der = nullptr;
    const int length = privatePart ? i2d_PrivateKey(key, &der) : i2d_PublicKey(key, &der);
    Bytes out(der, der + length);
    OPENSSL_free(der);
    return out;
}

class RsaKeyDer : public ::testing::Test {
protected:
    // One 1024-bit key is shared by every test in the suite.
    static void SetUpTestSuite() { key_ = oracle::generate(1024); }
    static void TearDownTestSuite() { key_.reset(); }
    static inline oracle::Pkey key_;
};

TEST_F(RsaKeyDer, OpenSslReadsOurEncodings) {
    const RSA_PUBLIC_KEY pub = oracle::public_record(key_.get());
    const RSA_PRIVATE_KEY priv = oracle::private_record(key_.get());
    u8 der[kRsaPrivateDerMax];
    u32 length = 0;
    ASSERT_EQ(Der_Encode_RSA_Public_Key(&pub, der, &length), 0u);
    // The public DER of a 1024-bit key with exponent 65537 is exactly 140 bytes.
    ASSERT_EQ(length, kRsaPublicDer1024Length);
    // 30 81 89 is a sequence of 137 bytes; 3 + 137 gives the 140. 02 81 81 is an integer of 129
    // bytes: 00, then the 128 modulus bytes, whose top bit is set.
    EXPECT_EQ(Bytes(der, der + 7), (Bytes{0x30, 0x81, 0x89, 0x02, 0x81, 0x81, 0x00}));
    // The last five bytes encode the exponent, 01 00 01, as a three-byte integer.
    EXPECT_EQ(Bytes(der + 135, der + 140), (Bytes{0x02, 0x03, 0x01, 0x00, 0x01}));
    EXPECT_EQ(Bytes(der, der + length), openssl_der(key_.get(), false));

    ASSERT_EQ(Der_Encode_RSA_Private_Key(&priv, der, &length), 0u);
    // Integer widths shift with leading zero and sign bytes, so only an upper bound is checked for
    // the length. The content itself must equal OpenSSL's.
    EXPECT_LE(length, kRsaPrivateDer1024Max);
    EXPECT_EQ(Bytes(der, der + length), openssl_der(key_.get(), true));
}

TEST_F(RsaKeyDer, OpenSslEncodingsDecodeToTheSameRecords) {
    const Bytes publicDer = openssl_der(key_.get(), false);
    const Bytes privateDer = openssl_der(key_.get(), true);
    RSA_PUBLIC_KEY pub;
    RSA_PRIVATE_KEY priv;
    ASSERT_EQ(Der_Decode_RSA_Public_Key(publicDer.data(), static_cast<u32>(publicDer.size()), &pub),
              0u);
    ASSERT_EQ(
        Der_Decode_RSA_Private_Key(privateDer.data(), static_cast<u32>(privateDer.size()), &priv),
        0u);
    const RSA_PUBLIC_KEY expectedPub = oracle::public_record(key_.get());
    const RSA_PRIVATE_KEY expectedPriv = oracle::private_record(key_.get());
    // memcmp compares every byte of the records, so the decoder must fill each field exactly as
    // the oracle's records do.
    EXPECT_EQ(std::memcmp(&pub, &expectedPub, sizeof pub), 0);
    EXPECT_EQ(std::memcmp(&priv, &expectedPriv, sizeof priv), 0);
}

TEST_F(RsaKeyDer, AllZeroFieldIsWrittenAsOneZeroByte) {
    RSA_PUBLIC_KEY pub{};
    pub.publicExponent[kRsaModulusBytes - 1] = 3;
    u8 der[kRsaPublicDerMax];
    u32 length = 0;
    ASSERT_EQ(Der_Encode_RSA_Public_Key(&pub, der, &length), 0u);
    // Each integer is as short as DER allows: zero is the single byte 00, 3 is 03, and 3 + 3
    // content bytes gives the sequence length 06.
    EXPECT_EQ(Bytes(der, der + length), (Bytes{0x30, 0x06, 0x02, 0x01, 0x00, 0x02, 0x01, 0x03}));
}

// The bits a public DER reports, and the DER it refuses.
TEST_F(RsaKeyDer, PublicDecoding) {
    const Bytes e = integer({0x01, 0x00, 0x01});
    struct Case {
        const char* name;
        Bytes der;
        u32 result;
        u16 bits;
    };
    // This modulus is a 129-byte integer, a 00 sign byte and 128 bytes with the top bit set; it
    // reports 1024 bits.
    const Bytes good = sequence({integer(concat({{0x00}, filled(128, 0xC1)})), e});
    Bytes trailing = good;
    trailing.push_back(0x00);
    // Judging by the cases, up to 64 modulus bytes report 512 bits and 65 to 128 report 1024. More
    // than 128 bytes in either integer is refused, as is any leftover byte after the sequence.
    const Case cases[] = {
        {"64-byte modulus", sequence({integer(concat({{0x00}, filled(64, 0xC1)})), e}), 0, 512},
        {"one-byte modulus", sequence({integer({0x05}), e}), 0, 512},
        {"65-byte modulus", sequence({integer(filled(65, 0x41)), e}), 0, 1024},
        {"128-byte modulus", good, 0, 1024},
        {"extra elements ignored", sequence({integer(filled(100, 0x41)), e, integer({1})}), 0,
         1024},
        {"129-byte modulus", sequence({integer(filled(129, 0x41)), e}), 1, 0},
        {"129-byte exponent", sequence({integer(filled(10, 0x41)), integer(filled(129, 0x41))}), 1,
         0},
        {"exponent missing", sequence({integer(filled(128, 0x41))}), 1, 0},
        {"empty sequence", {0x30, 0x00}, 1, 0},
        {"empty integer", sequence({integer({}), e}), 1, 0},
        {"modulus not an integer", sequence({tlv(0x04, filled(128, 0x41)), e}), 1, 0},
        {"byte after the DER", trailing, 1, 0},
        {"truncated", Bytes(good.begin(), good.end() - 1), 1, 0},
        {"not a sequence", integer({1}), 1, 0},
        {"empty input", {}, 1, 0},
    };
    for (const Case& c : cases) {
        RSA_PUBLIC_KEY key;
        // Filling with 0xA5 first means the zeroed record checked after a refusal must have come
        // from the decoder.
        std::memset(&key, 0xA5, sizeof key);
        EXPECT_EQ(Der_Decode_RSA_Public_Key(c.der.data(), static_cast<u32>(c.der.size()), &key),
                  c.result)
            << c.name;
        EXPECT_EQ(key.bits, c.bits) << c.name;
        if (c.result != 0) {
            // A key that does not decode leaves the record all zero.
            const RSA_PUBLIC_KEY zero{};
            EXPECT_EQ(std::memcmp(&key, &zero, sizeof key), 0) << c.name;
        }
    }
}

// The DER holds nine integers: version, n, e, d, p, q, dp, dq, qi. half is 65 bytes, a 00 sign
// byte before 64 bytes, and still fits a prime field, while 65 bytes of 0x41 do not.
TEST_F(RsaKeyDer, PrivateDecoding) {
    const Bytes big = integer(concat({{0x00}, filled(128, 0xC1)}));
    const Bytes half = integer(concat({{0x00}, filled(64, 0xC1)}));
    const Bytes small = integer(filled(32, 0x41));
    struct Case {
        const char* name;
        Bytes der;
        u32 result;
    };
    // The version is only stepped over. An OCTET STRING or the value 7 there still decodes, but
    // fewer than nine elements, or a later element that is not an integer, is refused.
    const Case cases[] = {
        {"full widths", sequence({integer({0}), big, big, big, half, half, half, half, half}), 0},
        {"512-bit key",
         sequence({integer({0}), half, small, half, small, small, small, small, small}), 0},
        {"version not examined",
         sequence({tlv(0x04, {9}), big, big, big, half, half, half, half, half}), 0},
        {"wrong version", sequence({integer({7}), big, big, big, half, half, half, half, half}), 0},
        {"extra element ignored",
         sequence({integer({0}), big, big, big, half, half, half, half, half, small}), 0},
        {"only eight integers", sequence({integer({0}), big, big, big, half, half, half, half}), 1},
        {"65-byte prime1",
         sequence({integer({0}), big, big, big, integer(filled(65, 0x41)), half, half, half, half}),
         1},
        {"65-byte coefficient",
         sequence({integer({0}), big, big, big, half, half, half, half, integer(filled(65, 0x41))}),
         1},
        {"129-byte exponent",
         sequence(
             {integer({0}), big, integer(filled(129, 0x41)), big, half, half, half, half, half}),
         1},
        {"field not an integer",
         sequence({integer({0}), big, big, big, half, tlv(0x04, {1}), half, half, half}), 1},
        {"empty sequence", {0x30, 0x00}, 1},
    };
    for (const Case& c : cases) {
        RSA_PRIVATE_KEY key;
        EXPECT_EQ(Der_Decode_RSA_Private_Key(c.der.data(), static_cast<u32>(c.der.size()), &key),
                  c.result)
            << c.name;
        if (c.result == 0) {
            // The reported bits stay 1024 here even for the 512-bit case.
            EXPECT_EQ(key.bits, 1024) << c.name;  // whatever the modulus length
        }
    }
}

TEST_F(RsaKeyDer, ExportedDecodersCopyWholeFields) {
    const Bytes publicDer = openssl_der(key_.get(), false);
    const Bytes privateDer = openssl_der(key_.get(), true);
    const RSA_PRIVATE_KEY expected = oracle::private_record(key_.get());

    uint32_t bits = 0;
    u8 n[128], e[128], d[128], p[64], q[64], dp[64], dq[64], qi[64];
    // The exported decoder writes bits and fills n and e at their full 128-byte widths.
    ASSERT_EQ(
        Crypt_Decode_Pubkey_Info(publicDer.data(), static_cast<u32>(publicDer.size()), &bits, n, e),
        0);
    EXPECT_EQ(bits, 1024u);
    EXPECT_EQ(std::memcmp(n, expected.modulus, 128), 0);
    EXPECT_EQ(std::memcmp(e, expected.publicExponent, 128), 0);
    // Every buffer starts out unlike any field, so a field left unwritten
    // or written to the wrong buffer shows.
    for (u8* buffer : {n, e, d}) std::memset(buffer, 0xA5, 128);
    for (u8* buffer : {p, q, dp, dq, qi}) std::memset(buffer, 0xA5, 64);
    bits = 0;
    ASSERT_EQ(Crypt_Decode_Prikey_Info(privateDer.data(), static_cast<u32>(privateDer.size()),
                                       &bits, n, e, d, p, q, dp, dq, qi),
              0);
    EXPECT_EQ(bits, 1024u);
    // Each entry pairs an output buffer with the record field it must match and that field's
    // width.
    const struct {
        const char* name;
        const u8* got;
        const u8* field;
        std::size_t width;
    } fields[] = {
        {"modulus", n, expected.modulus, 128},
        {"publicExponent", e, expected.publicExponent, 128},
        {"privateExponent", d, expected.privateExponent, 128},
        {"prime1", p, expected.prime1, 64},
        {"prime2", q, expected.prime2, 64},
        {"exponent1", dp, expected.exponent1, 64},
        {"exponent2", dq, expected.exponent2, 64},
        {"coefficient", qi, expected.coefficient, 64},
    };
    for (const auto& f : fields) {
        EXPECT_EQ(Bytes(f.got, f.got + f.width), Bytes(f.field, f.field + f.width)) << f.name;
    }

    // Failure: -1 and nothing written.
    bits = 77;
    n[0] = 0x5A;
    // Ten bytes cut the private DER short, and the public DER has too few integers for a private
    // key. Both must return -1 and leave bits and n[0] at their sentinels.
    EXPECT_EQ(Crypt_Decode_Pubkey_Info(privateDer.data(), 10, &bits, n, e), -1);
    EXPECT_EQ(Crypt_Decode_Prikey_Info(publicDer.data(), static_cast<u32>(publicDer.size()), &bits,
                                       n, e, d, p, q, dp, dq, qi),
              -1);
    EXPECT_EQ(bits, 77u);
    EXPECT_EQ(n[0], 0x5A);
}

}  // namespace
