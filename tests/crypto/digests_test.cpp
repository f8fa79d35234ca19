// Known answers for the three digests and the two exported hash functions.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/error_stack.h"
#include "crypto/digests.h"
#include "pkinova.h"
#include "support/bytes.h"

namespace {

// Sixty-two bytes, shared by one MD2 and one MD5 row.
const std::string kAlnum = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Eighty bytes, longer than one 64-byte block, so these rows cross a block boundary.
const std::string kDigits80 =
    "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

// code is passed to Crypt_Gen_Hash unchanged; digest is lowercase hex, compared with to_hex of the
// output.
struct KnownAnswer {
    i32 code;
    std::string input;
    const char* digest;
};

// MD2 and MD5 rows are the test suites of RFC 1319 and RFC 1321; the SHA-1
// rows are the FIPS 180-1 examples, the SHA-2 rows those of FIPS 180-2 (one-
// and two-block messages). Every alias code appears at least once.
const std::string kTwoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// The adjacent literals join into one 112-byte message, two blocks for the digests with 128-byte
// blocks (codes 12 and 13), just as the 56-byte kTwoBlocks is for the 64-byte-block ones.
const std::string kTwoLongBlocks =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopq"
    "rs"
    "mnopqrstnopqrstu";

// Rows are grouped by suite, and codes that share a suite (1 and 7, 2 and 5, 3 and 6) must give
// identical digests for it.
const KnownAnswer kKnownAnswers[] = {
    {1, "", "8350e5a3e24c153df2275c9f80692773"},
    {1, "a", "32ec01ec4a6dac72c0ab96fb34c0b5d1"},
    {1, "abc", "da853b0d3f88d99b30283a69e6ded6bb"},
    {7, "message digest", "ab4f496bfb2a530b219ff33031fe06b0"},
    {7, "abcdefghijklmnopqrstuvwxyz", "4e8ddff3650292ab5a4108c3aa47940b"},
    {1, kAlnum, "da33def2a42df13975352846c30338cd"},
    {7, kDigits80, "d5976f79d83d3a0dc9806c3c66f3efd8"},
    {2, "", "d41d8cd98f00b204e9800998ecf8427e"},
    {5, "a", "0cc175b9c0f1b6a831c399e269772661"},
    {2, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {2, kAlnum, "d174ab98d277d9f5a5611c2c9f419d9f"},
    {5, kDigits80, "57edf4a22be3c955ac49da2e2107b67a"},
    {3, "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {6, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {3, kTwoBlocks, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {11, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {11, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {11, kTwoBlocks, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {14, "abc", "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7"},
    {14, kTwoBlocks, "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525"},
    {12, "abc",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c8"
     "25a7"},
    {12, kTwoLongBlocks,
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa9174"
     "6039"},
    {13, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3fe"
     "ebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {13, kTwoLongBlocks,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5"
     "433ac7d329eeb6dd26545e96e55b874be909"},
};

// The pointer is valid only while text lives; a temporary made from a literal, as in bytes("abc"),
// lasts until the end of the call it appears in.
const u8* bytes(const std::string& text) { return reinterpret_cast<const u8*>(text.data()); }

// A return of 0 means success, and length then carries the digest size, which bounds the hex
// comparison.
TEST(GenHash, KnownAnswers) {
    for (const auto& row : kKnownAnswers) {
        SCOPED_TRACE(testing::Message() << "code " << row.code << " input \"" << row.input << '"');
        std::array<u8, kMaxDigestLength> digest{};
        u32 length = 0;
        ASSERT_EQ(
            Crypt_Gen_Hash(row.code, bytes(row.input), row.input.size(), digest.data(), &length),
            0u);
        // Only length bytes are compared, so a wrong length fails even when its leading bytes
        // match.
        EXPECT_EQ(to_hex({digest.data(), length}), row.digest);
    }
}

// The library's own SHA-224, which the Windows build uses: the published
// answers, and OpenSSL's digest for every message length around the one- and
// two-block padding boundaries.
TEST(Sha224Own, MatchesKnownAnswersAndOpenSsl) {
    // Reuses the table's code 14 rows against the library's own SHA-224.
    for (const auto& row : kKnownAnswers) {
        if (row.code != 14) continue;
        std::array<u8, kSha224Length> digest{};
        sha224_own_digest(bytes(row.input), row.input.size(), digest.data());
        EXPECT_EQ(to_hex(digest), row.digest);
    }
    std::string message;
    // Covering 0 to 200 bytes crosses the padding boundaries at 55/56 and 119/120 bytes.
    for (u32 length = 0; length <= 200; ++length) {
        std::array<u8, kSha224Length> ours{}, theirs{};
        // message holds exactly length bytes here, because the push_back that extends it comes
        // after the comparison.
        sha224_own_digest(bytes(message), length, ours.data());
        ASSERT_TRUE(sha224_digest(bytes(message), length, theirs.data()));
        ASSERT_EQ(to_hex(ours), to_hex(theirs)) << length << " bytes";
        // Byte values are length * 37 + 11 truncated to 8 bits; for example length 7 gives 270,
        // stored as 14.
        message.push_back(static_cast<char>(length * 37 + 11));
    }
}

// The encoded hash must be the row's prefix followed by the plain digest; for code 11, 19 prefix
// bytes plus 32 digest bytes give 51.
TEST(GenEncodedHash, PrefixAndLength) {
    struct Row {
        i32 code;
        u32 length;
        const char* prefix;
    };
    const Row rows[] = {
        {1, 34, "3020300c06082a864886f70d020205000410"},
        {2, 34, "3020300c06082a864886f70d020505000410"},
        {3, 35, "3021300906052b0e03021a05000414"},
        // RFC 8017, 9.2, note 1.
        {11, 51, "3031300d060960864801650304020105000420"},
        {12, 67, "3041300d060960864801650304020205000430"},
        {13, 83, "3051300d060960864801650304020305000440"},
        {14, 47, "302d300d06096086480165030402040500041c"},
    };
    const std::string message = "abc";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        // 90 bytes exceed the largest expected length of 83, and the buffer starts zeroed, so
        // encoded[length] detects a write past the end.
        std::array<u8, 90> encoded{};
        u32 length = 0;
        ASSERT_EQ(Crypt_Gen_Encoded_Hash(row.code, bytes(message), 3, encoded.data(), &length), 0u);
        ASSERT_EQ(length, row.length);
        std::array<u8, kMaxDigestLength> digest{};
        u32 digest_length = 0;
        // The digest is computed separately, which ties the two exported functions to each other.
        ASSERT_EQ(Crypt_Gen_Hash(row.code, bytes(message), 3, digest.data(), &digest_length), 0u);
        const std::string prefix = row.prefix;
        EXPECT_EQ(to_hex({encoded.data(), length}),
                  prefix + to_hex({digest.data(), digest_length}));
        // Nothing is written past the encoded hash.
        EXPECT_EQ(encoded[length], 0);
    }
}

TEST(GenHashFunctions, RejectCodesOutsideTableAndLeaveOutputs) {
    // -2147483647 - 1 spells the minimum i32 because 2147483648 does not fit in an int literal.
    const i32 codes[] = {0, 4, 8, 9, 10, 15, 20, 29, -1, -11, -2147483647 - 1, 1000};
    const std::string message = "abc";
    for (const i32 code : codes) {
        SCOPED_TRACE(code);
        std::array<u8, 90> out;
        // The 0xA5 fill and the length of 77 show any write, including one made before a failure.
        out.fill(0xA5);
        u32 length = 77;
        EXPECT_EQ(Crypt_Gen_Hash(code, bytes(message), 3, out.data(), &length), 1u);
        EXPECT_EQ(Crypt_Gen_Encoded_Hash(code, bytes(message), 3, out.data(), &length), 1u);
        EXPECT_EQ(length, 77u);
        for (const u8 byte : out) ASSERT_EQ(byte, 0xA5);
    }
}

// A digest the platform cannot compute fails both functions like an unknown
// code: no digest of zeros, outputs as they were. MD2 is the library's own
// code and still answers.
TEST(GenHashFunctions, FailingDigestFailsTheCallAndLeavesOutputs) {
    // While this object is in scope the test expects every code except 1 and 7 to fail.
    const DigestFailureForTesting failing;
    const std::string message = "abc";
    for (const i32 code : {2, 3, 5, 6, 11, 12, 13, 14}) {
        SCOPED_TRACE(code);
        std::array<u8, 90> out;
        out.fill(0xA5);
        u32 length = 77;
        EXPECT_EQ(Crypt_Gen_Hash(code, bytes(message), 3, out.data(), &length), 1u);
        EXPECT_EQ(Crypt_Gen_Encoded_Hash(code, bytes(message), 3, out.data(), &length), 1u);
        EXPECT_EQ(length, 77u);
        for (const u8 byte : out) ASSERT_EQ(byte, 0xA5);
    }
    // MD2 must still succeed with the failure in force, with the same answer as the table's "abc"
    // row.
    std::array<u8, 16> md2{};
    u32 length = 0;
    ASSERT_EQ(Crypt_Gen_Hash(1, bytes(message), 3, md2.data(), &length), 0u);
    EXPECT_EQ(to_hex({md2.data(), length}), "da853b0d3f88d99b30283a69e6ded6bb");
}

// Two calls succeed and code 4, which is outside the table, fails; the stack must still hold only
// the pushed entry, so neither success nor failure adds to it or clears it.
TEST(GenHashFunctions, LeaveErrorStackAlone) {
    Clear_Err();
    Push_Err(101, 1, "earlier failure");
    std::array<u8, 40> out{};
    u32 length = 0;
    Crypt_Gen_Hash(2, bytes("abc"), 3, out.data(), &length);
    Crypt_Gen_Encoded_Hash(3, bytes("abc"), 3, out.data(), &length);
    Crypt_Gen_Hash(4, bytes("abc"), 3, out.data(), &length);
    char stack[PKINOVA_ERR_BUFFER_SIZE] = "";
    Crypt_Get_Err(stack);
    EXPECT_STREQ(stack, "func_no = 101 err_no = 1 err_msg = earlier failure\n");
    // Cleared again so later tests start with an empty stack.
    Clear_Err();
}

}  // namespace
