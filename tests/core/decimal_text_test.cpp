// Decimal text to big-endian integer bytes and back, checked against worked
// examples and against OpenSSL's decimal conversion.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <memory>
#include <string>

#include "test_support.h"

namespace {

// BnFree lets a Bn release its BIGNUM through BN_free when it leaves scope.
struct BnFree {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// OpenSSL's decimal text of an unsigned big-endian number, "" for zero.
std::string openssl_decimal(const Bytes& bytes) {
    // BN_bin2bn reads the bytes as an unsigned big-endian number, so leading zero octets and an
    // empty vector both yield zero.
    Bn bn(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
    // Zero becomes empty text, the form Crypt_Int2Char gives for zero, so the two outputs can be
    // compared directly.
    if (BN_is_zero(bn.get())) return "";
    char* text = BN_bn2dec(bn.get());
    std::string out(text);
    OPENSSL_free(text);
    return out;
}

// Leading zeros are dropped: "000" gives the single byte 00, while empty text gives no bytes;
// 4294967296 is 2^32, which needs five bytes.
TEST(Char2Int, DecimalTextToBytes) {
    struct Case {
        std::string text;
        const char* bytes;
    } cases[] = {
        {"256", "01 00"}, {"0", "00"},           {"000", "00"},
        {"", ""},         {"00065535", "FF FF"}, {"4294967296", "01 00 00 00 00"},
    };
    for (const Case& c : cases) {
        u8 out[54];
        u32 length = 99;
        ASSERT_EQ(Crypt_Char2Int(c.text.c_str(), out, &length), 0u) << c.text;
        EXPECT_EQ(to_hex(Bytes(out, out + length)), to_hex(hex(c.bytes))) << c.text;
    }
}

// 10^128 - 1 lies between 2^425 and 2^426, so it needs 426 bits: 53 bytes hold only 424, hence 54.
TEST(Char2Int, HundredAndTwentyEightNinesFillFiftyFourBytes) {
    const std::string nines(128, '9');
    u8 out[54];
    u32 length = 0;
    ASSERT_EQ(Crypt_Char2Int(nines.c_str(), out, &length), 0u);
    ASSERT_EQ(length, 54u);
    EXPECT_EQ(openssl_decimal(Bytes(out, out + length)), nines);
}

// Too many digits, a letter, a sign or a leading space are each refused, and the output byte and
// length stay as they were.
TEST(Char2Int, RefusedTextWritesNothing) {
    const std::string cases[] = {std::string(129, '1'), "12a", "-5", " 1"};
    for (const std::string& text : cases) {
        u8 out[54] = {0xAA};
        u32 length = 7;
        EXPECT_EQ(Crypt_Char2Int(text.c_str(), out, &length), 1u) << text;
        EXPECT_EQ(out[0], 0xAA) << text;
        EXPECT_EQ(length, 7u) << text;
    }
}

// Leading zero octets are skipped, so zero of any width, including no bytes, prints as empty text.
TEST(Int2Char, BytesToDecimalText) {
    struct Case {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"01 00", "256"},
        {"00 00", ""},
        {"", ""},
        {"00 07", "7"},
        {"01 00 00 00 00", "4294967296"},
        // The longest input, 128 octets: 127 zero octets, then 01.
        {std::string(2 * 127, '0') + "01", "1"},
    };
    for (const Case& c : cases) {
        const Bytes bytes = hex(c.bytes);
        char out[129] = "stale";
        ASSERT_EQ(Crypt_Int2Char(bytes.data(), static_cast<int32_t>(bytes.size()), out), 0u)
            << c.bytes;
        EXPECT_EQ(std::string(out), c.text) << c.bytes;
    }
}

TEST(Int2Char, AgreesWithOpensslUpToTheDigitLimit) {
    // The top bit is forced on, so each value has exactly size bytes; at 53 bytes the value stays
    // below 2^424, which has 128 digits, within the limit.
    for (int size = 1; size <= 53; ++size) {
        Bytes bytes(size);
        RAND_bytes(bytes.data(), size);
        bytes[0] |= 0x80;
        char out[129];
        ASSERT_EQ(Crypt_Int2Char(bytes.data(), size, out), 0u) << size;
        EXPECT_EQ(std::string(out), openssl_decimal(bytes)) << to_hex(bytes);

        // Decoding the text again must give the same bytes; the forced top bit means there are no
        // leading zeros to be lost.
        u8 back[54];
        u32 length = 0;
        ASSERT_EQ(Crypt_Char2Int(out, back, &length), 0u);
        EXPECT_EQ(to_hex(Bytes(back, back + length)), to_hex(bytes));
    }
}

TEST(Int2Char, RefusedValuesWriteNothing) {
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t length;
    } cases[] = {
        // 2^432 - 1 has 131 digits.
        {"more than 128 digits", Bytes(54, 0xFF), 54},
        {"more than 128 bytes", Bytes(129, 0x00), 129},
        {"negative length", Bytes(1, 0x01), -1},
    };
    for (const Case& c : cases) {
        // The "stale" text shows that a refused value leaves the output untouched.
        char out[129] = "stale";
        EXPECT_EQ(Crypt_Int2Char(c.bytes.data(), c.length, out), 1u) << c.what;
        EXPECT_EQ(std::string(out), "stale") << c.what;
    }
    // 10^128 - 1 in 54 bytes is the largest value that fits.
    const Bytes nines =
        hex("02 4e e9 1f 26 03 a6 33 7f 19 bc cd b0 da c4 04 dc 08 d3 cf f5 ec 23 74 e4 2f 0f"
            "15 38 fd 03 df 99 09 2e 95 3e 00 ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff");
    char out[129];
    ASSERT_EQ(Crypt_Int2Char(nines.data(), size32(nines), out), 0u);
    EXPECT_EQ(std::string(out), std::string(128, '9'));
}

}  // namespace
