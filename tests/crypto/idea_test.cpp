// IDEA against its published test vectors, and the inverse key schedule.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "crypto/idea.h"
#include "support/bytes.h"

namespace {

// A key or data block from its hexadecimal text.
template <std::size_t N>
std::array<u8, N> from_hex(const std::string& text) {
    const Bytes bytes = hex(text);
    std::array<u8, N> out{};
    std::copy_n(bytes.begin(), std::min(N, bytes.size()), out.begin());
    return out;
}

struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// The example of Lai and Massey's description of the cipher, and vectors of
// the NESSIE test set (set 1 vector 0: a single key bit; a random key).
const Vector kVectors[] = {
    {"00010002000300040005000600070008", "0000000100020003", "11fbed2b01986de5"},
    {"80000000000000000000000000000000", "0000000000000000", "b1f5f7f87901370f"},
    {"2bd6459f82c5b300952c49104881ff48", "f129a6601ef62a47", "ea024714ad5c4d84"},
};

TEST(Idea, PublishedVectorsBothWays) {
    for (const auto& v : kVectors) {
        SCOPED_TRACE(v.key);
        const auto key = from_hex<16>(v.key);
        const auto plain = from_hex<8>(v.plain);
        const auto cipher = from_hex<8>(v.cipher);
        IdeaSchedule enc, dec;
        idea_encrypt_schedule(key.data(), enc);
        idea_decrypt_schedule(key.data(), dec);
        std::array<u8, 8> out{};
        idea_crypt_blocks(enc, plain.data(), out.data(), 1);
        EXPECT_EQ(out, cipher);
        idea_crypt_blocks(dec, cipher.data(), out.data(), 1);
        EXPECT_EQ(out, plain);
    }
}

const IdeaPath kPaths[] = {IdeaPath::Scalar, IdeaPath::Sse2, IdeaPath::Avx2};

// Every path the machine offers, with the published vectors repeated over
// enough blocks to fill the vector groups and leave a remainder (37 = two
// groups of 16, or four of 8, and five single blocks).
TEST(Idea, PublishedVectorsOnEveryPath) {
    constexpr std::size_t kBlocks = 37;
    for (const IdeaPath path : kPaths) {
        if (!idea_path_available(path)) continue;
        SCOPED_TRACE(static_cast<int>(path));
        for (const auto& v : kVectors) {
            SCOPED_TRACE(v.key);
            const auto key = from_hex<16>(v.key);
            const Bytes plain = hex(v.plain);
            const Bytes cipher = hex(v.cipher);
            IdeaSchedule enc, dec;
            idea_encrypt_schedule(key.data(), enc);
            idea_decrypt_schedule(key.data(), dec);
            Bytes buffer;
            for (std::size_t i = 0; i < kBlocks; ++i)
                buffer.insert(buffer.end(), plain.begin(), plain.end());
            idea_crypt_blocks_on(path, enc, buffer.data(), buffer.data(), kBlocks);
            for (std::size_t i = 0; i < kBlocks; ++i)
                EXPECT_EQ(Bytes(buffer.begin() + 8 * i, buffer.begin() + 8 * i + 8), cipher) << i;
            idea_crypt_blocks_on(path, dec, buffer.data(), buffer.data(), kBlocks);
            for (std::size_t i = 0; i < kBlocks; ++i)
                EXPECT_EQ(Bytes(buffer.begin() + 8 * i, buffer.begin() + 8 * i + 8), plain) << i;
        }
    }
}

// The vector paths against the scalar one on random keys and data, with odd
// block counts so that every group size leaves a remainder; words 0 and
// 0xFFFF are planted so the multiplication's special case occurs in lanes.
TEST(Idea, VectorPathsMatchScalar) {
    std::mt19937 rng(1234);
    const std::size_t counts[] = {1, 7, 9, 15, 17, 31, 33, 513};
    for (const IdeaPath path : {IdeaPath::Sse2, IdeaPath::Avx2}) {
        if (!idea_path_available(path)) {
            GTEST_LOG_(INFO) << "path " << static_cast<int>(path) << " not available here";
            continue;
        }
        for (const std::size_t blocks : counts) {
            SCOPED_TRACE(blocks);
            std::array<u8, 16> key{};
            for (auto& b : key) b = static_cast<u8>(rng());
            if (blocks == 9) key.fill(0);  // every subkey multiplication by 65536
            Bytes data(blocks * kIdeaBlockLength);
            for (auto& b : data) b = static_cast<u8>(rng());
            for (std::size_t i = 0; i < data.size(); i += 24) data[i] = data[i + 1] = 0;
            for (std::size_t i = 4; i < data.size(); i += 40) data[i] = data[i + 1] = 0xFF;
            IdeaSchedule enc, dec;
            idea_encrypt_schedule(key.data(), enc);
            idea_decrypt_schedule(key.data(), dec);
            for (const IdeaSchedule* schedule : {&enc, &dec}) {
                Bytes expected(data.size()), actual(data.size());
                idea_crypt_blocks_on(IdeaPath::Scalar, *schedule, data.data(), expected.data(),
                                     blocks);
                idea_crypt_blocks_on(path, *schedule, data.data(), actual.data(), blocks);
                EXPECT_EQ(actual, expected) << "path " << static_cast<int>(path);
            }
        }
    }
}

// The multiplication's special word 0 (standing for 65536) must survive both
// directions: all-zero and all-one keys and data exercise it in every round.
TEST(Idea, RoundTripWithZeroAndFullWords) {
    const std::array<u8, 16> keys[] = {std::array<u8, 16>{},
                                       from_hex<16>("ffffffffffffffffffffffffffffffff"),
                                       from_hex<16>("0000ffff0000ffff0001000000010000")};
    for (const auto& key : keys) {
        IdeaSchedule enc, dec;
        idea_encrypt_schedule(key.data(), enc);
        idea_decrypt_schedule(key.data(), dec);
        std::array<u8, 32> data{};
        for (size_t i = 8; i < 16; ++i) data[i] = 0xFF;
        for (size_t i = 16; i < 32; ++i) data[i] = static_cast<u8>(i * 37);
        auto buffer = data;
        idea_crypt_blocks(enc, buffer.data(), buffer.data(), 4);  // in place
        EXPECT_NE(buffer, data);
        idea_crypt_blocks(dec, buffer.data(), buffer.data(), 4);
        EXPECT_EQ(buffer, data);
    }
}

}  // namespace
