// IDEA against its published test vectors, and the inverse key schedule.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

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
