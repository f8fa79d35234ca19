// The symmetric data format: chunk result codes, padding, the chunked split
// of long texts and the failures of the whole-text operations.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "crypto/idea.h"
#include "crypto/idea_chunks.h"

namespace {

// Fixed 16-byte key shared by the chunk tests and by the ECB oracle.
const std::array<u8, 16> kKey = {0x2b, 0xd6, 0x45, 0x9f, 0x82, 0xc5, 0xb3, 0x00,
                                 0x95, 0x2c, 0x49, 0x10, 0x48, 0x81, 0xff, 0x48};

// Each byte is i * 131 + 7 cut to eight bits, so i = 2 gives 269, stored as 13.
std::vector<u8> pattern(size_t length) {
    std::vector<u8> data(length);
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<u8>(i * 131 + 7);
    return data;
}

// Plain ECB over the given bytes with the raw cipher, as the oracle for the
// chunked form.
std::vector<u8> ecb_encrypt(std::vector<u8> data) {
    // Encrypts data.size() / 8 whole blocks in place. A trailing partial block is left as it is.
    IdeaSchedule schedule;
    idea_encrypt_schedule(kKey.data(), schedule);
    idea_crypt_blocks(schedule, data.data(), data.data(), data.size() / 8);
    return data;
}

TEST(IdeaChunk, EncryptResultCodes) {
    struct Row {
        u32 mode;
        u16 length;
        u32 result;
    };
    // As the rows show, modes 1 and 2 take exactly 4096 bytes and answer 195 to any other length,
    // including 0. Mode 3 takes 0 to 4096 and answers 196 to 4097. Mode 4 takes 17 and answers 196
    // to 65535. Modes 0 and 5 give 255.
    const Row rows[] = {
        {1, 4096, 0}, {2, 4096, 0}, {1, 4088, 195}, {2, 4104, 195},  {1, 0, 195},  {3, 0, 0},
        {3, 4096, 0}, {4, 17, 0},   {3, 4097, 196}, {4, 65535, 196}, {0, 16, 255}, {5, 16, 255},
    };
    // 65535 is the largest u16 length. The extra 8 output bytes leave room for a padding block.
    std::vector<u8> input = pattern(65535);
    std::vector<u8> output(65535 + 8);
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << " length " << row.length);
        u16 output_length = 0;
        EXPECT_EQ(Idea_Encrypt_Chunk(row.mode, input.data(), row.length, output.data(),
                                     &output_length, kKey.data()),
                  row.result);
    }
}

TEST(IdeaChunk, DecryptResultCodes) {
    struct Row {
        u32 mode;
        u16 length;
        u32 result;
    };
    // Lengths that are not whole blocks are refused before the mode is looked at.
    const Row rows[] = {
        {1, 4096, 0},   {2, 4088, 201}, {1, 4095, 201}, {4, 12, 201}, {9, 12, 201},
        {3, 4104, 196}, {4, 0, 197},    {3, 0, 197},    {0, 16, 255}, {5, 4096, 255},
    };
    std::vector<u8> input(4104, 0);
    std::vector<u8> output(4104);
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << row.mode << " length " << row.length);
        u16 output_length = 0;
        // Output comes before input here, the reverse of Idea_Encrypt_Chunk.
        EXPECT_EQ(Idea_Decrypt_Chunk(row.mode, output.data(), &output_length, input.data(),
                                     row.length, kKey.data()),
                  row.result);
    }
}

TEST(IdeaChunk, FinalChunkPadsAndUnpads) {
    // 4096 bytes encrypt to 4104, more than one final chunk decrypts; the
    // whole-text split handles that length.
    for (const u16 length : {0, 1, 7, 8, 9, 4095}) {
        SCOPED_TRACE(length);
        const auto plain = pattern(length);
        // 4104 covers the largest padded chunk, and 8 more bytes of 0xEE catch an overrun.
        std::vector<u8> cipher(4104 + 8, 0xEE);
        u16 cipher_length = 0;
        ASSERT_EQ(Idea_Encrypt_Chunk(kChunkOnly, plain.data(), length, cipher.data(),
                                     &cipher_length, kKey.data()),
                  0u);
        // Padding always adds bytes: 0 becomes 8, 7 becomes 8, 8 becomes 16 and 4095 becomes 4096.
        EXPECT_EQ(cipher_length, padded_length(length));
        EXPECT_EQ(cipher[cipher_length], 0xEE) << "written past the padded length";

        // The expected padded text is the data, one 01 byte, then zeros up to the block boundary.
        // Seven bytes plus the 01 make exactly one block.
        auto padded = plain;
        padded.push_back(0x01);
        padded.resize(cipher_length, 0);
        EXPECT_EQ(std::vector<u8>(cipher.begin(), cipher.begin() + cipher_length),
                  ecb_encrypt(padded));

        std::vector<u8> back(cipher_length);
        u16 back_length = 0;
        ASSERT_EQ(Idea_Decrypt_Chunk(kChunkLast, back.data(), &back_length, cipher.data(),
                                     cipher_length, kKey.data()),
                  0u);
        back.resize(back_length);
        EXPECT_EQ(back, plain);
    }
}

// The padding check looks only for the last 01 among the final eight bytes.
TEST(IdeaChunk, UnpaddingTakesLastOneAmongFinalEight) {
    struct Row {
        std::array<u8, 8> block;
        u32 result;
        u16 data_length;
    };
    // Row 1: the last 01 is at offset 2 and nonzero bytes after it are accepted. Row 2: the only
    // 01 is at offset 0. Row 3: the later of two 01 bytes wins. Row 4: no 01 at all gives 197.
    const Row rows[] = {
        {{0xAB, 0xCD, 0x01, 0xFF, 0xEE, 0x00, 0x00, 0x00}, 0, 2},
        {{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}, 0, 0},
        {{0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}, 0, 2},
        {{0xAB, 0xCD, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00}, 197, 0},
    };
    for (const auto& row : rows) {
        auto text = pattern(8);  // a whole block of data in front
        text.insert(text.end(), row.block.begin(), row.block.end());
        const auto cipher = ecb_encrypt(text);
        std::vector<u8> out(16);
        // The sentinel is checked only on success, since a failing row has no expected length.
        u16 out_length = 99;
        EXPECT_EQ(
            Idea_Decrypt_Chunk(kChunkOnly, out.data(), &out_length, cipher.data(), 16, kKey.data()),
            row.result);
        if (row.result == 0) {
            EXPECT_EQ(out_length, 8 + row.data_length);
            EXPECT_TRUE(std::equal(out.begin(), out.begin() + out_length, text.begin()));
        }
    }
}

TEST(IdeaData, LengthsRoundTripAndEqualOneEcbPass) {
    // Lengths on both sides of one and two 4096-byte chunks, plus a three-chunk text with a 5-byte
    // tail. The whole text must equal one ECB pass, so the chunk split is invisible in the output.
    for (const u32 length : {0u, 8u, 4095u, 4096u, 4097u, 8192u, 8193u, 3u * 4096u + 5u}) {
        SCOPED_TRACE(length);
        const auto plain = pattern(length);
        std::vector<u8> cipher(padded_length(length) + 8, 0xEE);
        u32 cipher_length = 0;
        ASSERT_EQ(
            Idea_Encrypt_Data(cipher.data(), &cipher_length, plain.data(), length, kKey.data(), 16),
            0u);
        ASSERT_EQ(cipher_length, padded_length(length));
        EXPECT_EQ(cipher[cipher_length], 0xEE);

        auto padded = plain;
        padded.push_back(0x01);
        padded.resize(cipher_length, 0);
        EXPECT_EQ(std::vector<u8>(cipher.begin(), cipher.begin() + cipher_length),
                  ecb_encrypt(padded));

        std::vector<u8> back(cipher_length, 0xEE);
        u32 back_length = 0;
        ASSERT_EQ(Idea_Decrypt_Data(back.data(), &back_length, cipher.data(), cipher_length,
                                    kKey.data(), 16),
                  0u);
        ASSERT_EQ(back_length, length);
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), back.begin()));
    }
}

TEST(IdeaData, WorksInPlace) {
    const auto plain = pattern(9000);
    std::vector<u8> buffer = plain;
    // padded_length(9000) is 9008, because 9000 is whole blocks and so gains a full padding block.
    // The buffer holds the ciphertext in place.
    buffer.resize(padded_length(9000));
    u32 length = 0;
    ASSERT_EQ(Idea_Encrypt_Data(buffer.data(), &length, buffer.data(), 9000, kKey.data(), 16), 0u);
    ASSERT_EQ(Idea_Decrypt_Data(buffer.data(), &length, buffer.data(), length, kKey.data(), 16),
              0u);
    ASSERT_EQ(length, 9000u);
    buffer.resize(length);
    EXPECT_EQ(buffer, plain);
}

TEST(IdeaData, FailuresSetLastErrorAndLeaveOutputs) {
    // A valid two-chunk ciphertext whose final block has lost its padding.
    auto padded = pattern(4104);
    padded.back() = 0x02;
    std::fill(padded.end() - 8, padded.end(), 0x02);
    const auto bad_padding = ecb_encrypt(padded);
    const auto plain = pattern(32);

    struct Row {
        const char* what;
        bool encrypt;
        std::vector<u8> input;
        u32 key_length;
        u32 last_error;
    };
    // Key lengths of 15 and 17 fail before the text is looked at. The other rows fail during
    // decryption.
    const Row rows[] = {
        {"short key", true, plain, 15, kSymmetricBadKeyLength},
        {"long key", false, ecb_encrypt(pattern(16)), 17, kSymmetricBadKeyLength},
        {"empty text", false, {}, 16, kSymmetricDecryptFailed},
        {"not whole blocks", false, pattern(4100), 16, kSymmetricDecryptFailed},
        {"bad final padding", false, bad_padding, 16, kSymmetricDecryptFailed},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The output is prefilled with 0xEE and has 8 extra bytes. No byte may change on failure.
        std::vector<u8> out(row.input.size() + 8, 0xEE);
        u32 out_length = 77;
        const u32 result = row.encrypt
                               ? Idea_Encrypt_Data(out.data(), &out_length, row.input.data(),
                                                   row.input.size(), kKey.data(), row.key_length)
                               : Idea_Decrypt_Data(out.data(), &out_length, row.input.data(),
                                                   row.input.size(), kKey.data(), row.key_length);
        EXPECT_EQ(result, 1u);
        EXPECT_EQ(out_length, 77u);
        // The last error separates a bad key length from a failed decryption, which the plain 1
        // result cannot.
        EXPECT_EQ(Symmetric_Last_Error(), row.last_error);
        for (const u8 byte : out) ASSERT_EQ(byte, 0xEE);
    }
}

}  // namespace
