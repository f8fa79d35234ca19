// Envelopes and random bytes: round trips under a generated key pair, fresh
// session keys, and envelopes that must not open.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "crypto/idea_chunks.h"
#include "pkinova.h"
#include "support/key_pair.h"
#include "support/scratch_dir.h"

namespace {

// Deterministic filler: each byte is i * 29 + 3 cut to eight bits, so i = 9 gives 264, stored as
// 8. Equal lengths always give equal data, which lets two seals of the same text be compared.
Bytes pattern(size_t length) {
    Bytes data(length);
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 29 + 3);
    return data;
}

// Shared fixture. Every test seals under recipient_, and the key pair of stranger_ exists only to
// make envelopes that recipient_ must fail to open.
class Envelope : public ScratchDirTest<Bytes> {
protected:
    Envelope() : ScratchDirTest("pkinova-envelope") {}

    // Runs once for the whole suite, so key generation is paid once and all tests share the same
    // two pairs.
    static void SetUpTestSuite() {
        generate_key_pair(recipient_);
        generate_key_pair(stranger_);
    }

    static Bytes seal(const Bytes& data, const Bytes& public_der) {
        // Room for the 128-byte key block, the padded data and 8 spare bytes, all set to 0xEE. For
        // 40 bytes of data this is 128 + 48 + 8 = 184, and the seal should report 176.
        Bytes envelope(128 + padded_length(data.size()) + 8, 0xEE);
        uint32_t length = 0;
        EXPECT_EQ(Crypt_Enc_Data(data.data(), data.size(), envelope.data(), &length,
                                 public_der.data(), public_der.size()),
                  0u);
        // The byte just past the reported length must still hold its 0xEE, or the seal wrote
        // beyond what it claimed.
        EXPECT_EQ(envelope[length], 0xEE) << "written past the envelope";
        // Trims the spare room, so callers see exactly the envelope that was reported.
        envelope.resize(length);
        return envelope;
    }

    // A key file in the scratch folder; returns its path.
    std::string key_file(const std::string& name, const Bytes& content) const {
        // Crypt_Dec_Data takes a file name rather than DER bytes, so the key is written into the
        // scratch folder first.
        write(name, content);
        return path(name);
    }

    // Static inline members, so SetUpTestSuite can fill them before any fixture object exists.
    static inline KeyPair recipient_;
    static inline KeyPair stranger_;
};

TEST_F(Envelope, RoundTripsWithKeyDerAndKeyFile) {
    const std::string file = key_file("recipient.key", recipient_.private_der);
    // 0 and 8 cover padding that is a whole block of its own. 4096 and 4097 sit on either side of
    // a 4096-byte boundary, and 10000 spans several such boundaries.
    for (const size_t length : {0u, 8u, 4096u, 4097u, 10000u}) {
        SCOPED_TRACE(length);
        const Bytes data = pattern(length);
        const Bytes envelope = seal(data, recipient_.public_der);
        // Data is rounded down to whole blocks and then one padding block is added. For 4097 that
        // is 128 + 4096 + 8 = 4232, and for 8 it is 128 + 8 + 8 = 144.
        ASSERT_EQ(envelope.size(), 128 + length - length % 8 + 8);

        Bytes out(envelope.size());
        uint32_t out_length = 0;
        ASSERT_EQ(
            Crypt_Dec_Data_By_Prikey(envelope.data(), envelope.size(), out.data(), &out_length,
                                     recipient_.private_der.data(), recipient_.private_der.size()),
            0u);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + out_length), data);

        // Clears the output so that the second opening, through the key file, cannot pass on what
        // the first one left behind.
        std::fill(out.begin(), out.end(), 0);
        out_length = 0;
        ASSERT_EQ(
            Crypt_Dec_Data(envelope.data(), envelope.size(), out.data(), &out_length, file.c_str()),
            0u);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + out_length), data);
    }
}

TEST_F(Envelope, EverySealTakesAFreshSessionKey) {
    const Bytes data = pattern(40);
    const Bytes first = seal(data, recipient_.public_der);
    const Bytes second = seal(data, recipient_.public_der);
    ASSERT_EQ(first.size(), second.size());
    // The key blocks differ, and so does the data part, which shows the fresh session key changes
    // the encrypted data and not only the key block.
    EXPECT_NE(Bytes(first.begin(), first.begin() + 128),
              Bytes(second.begin(), second.begin() + 128));
    EXPECT_NE(Bytes(first.begin() + 128, first.end()), Bytes(second.begin() + 128, second.end()));
}

TEST_F(Envelope, SealRefusesKeysThatDoNotDecode) {
    const Bytes data = pattern(16);
    // A 512-bit key decodes, but its 64-byte key block would leave an
    // envelope that no opening function can read.
    Bytes short_key = {0x30, 0x48, 0x02, 0x41, 0x00, 0xC1};
    // Six leading bytes, 63 bytes of filler and five trailing bytes, 74 bytes in all.
    short_key.resize(short_key.size() + 63, 0x5B);
    short_key.insert(short_key.end(), {0x02, 0x03, 0x01, 0x00, 0x01});
    // Two short byte strings, the recipient's public DER without its last byte, and the short key.
    // Each must be refused.
    const Bytes bad_keys[] = {{},
                              {0x30, 0x00},
                              {0x02, 0x01, 0x05},
                              Bytes(recipient_.public_der.begin(), recipient_.public_der.end() - 1),
                              short_key};
    for (const Bytes& key : bad_keys) {
        Bytes envelope(200, 0xEE);
        uint32_t length = 77;
        EXPECT_EQ(Crypt_Enc_Data(data.data(), data.size(), envelope.data(), &length, key.data(),
                                 key.size()),
                  1u);
        // A refused seal leaves the length sentinel at 77 and does not touch it.
        EXPECT_EQ(length, 77u);
    }
}

// An envelope that does not open leaves the output and its length as they were.
TEST_F(Envelope, BadEnvelopesDoNotOpen) {
    // Zeros make the padding easy to lose: without its final block the text
    // ends in a block with no 01.
    const Bytes good = seal(Bytes(16, 0), recipient_.public_der);
    Bytes flipped_key_block = good;
    // Flips one bit inside the 128-byte key block, leaving the data part intact.
    flipped_key_block[60] ^= 0x40;
    Bytes for_stranger = seal(Bytes(16, 0), stranger_.public_der);

    // A key block that opens to 15 bytes cannot carry a 16-byte session key.
    Bytes short_key(15, 0x11);
    // A key block built by hand with the recipient's public key, carrying only 15 bytes.
    Bytes short_block(128);
    uint32_t short_block_length = 0;
    ASSERT_EQ(Crypt_Asyn_Enc_Data_By_Pubkey(short_key.data(), short_key.size(), short_block.data(),
                                            &short_block_length, recipient_.public_der.data(),
                                            recipient_.public_der.size()),
              0u);
    // Its data is encrypted under those 15 bytes and a zero, so only the
    // length check stands between it and opening.
    Bytes padded_key = short_key;
    padded_key.push_back(0);
    Bytes short_session = short_block;
    // Sixteen zero bytes pad to 16 + 8 = 24 bytes of ciphertext.
    Bytes cipher(24);
    uint32_t cipher_length = 0;
    ASSERT_EQ(
        Crypt_Enc_Data_S(Bytes(16, 0).data(), 16, cipher.data(), &cipher_length, padded_key.data()),
        0u);
    short_session.insert(short_session.end(), cipher.begin(), cipher.end());

    struct Row {
        const char* what;
        Bytes envelope;
    };
    // good is 128 + 16 + 8 = 152 bytes. The rows cut it to 0, 128, 129, 151 and 144 bytes, alter
    // it, or replace it.
    const Row rows[] = {
        {"empty", {}},
        {"key block only", Bytes(good.begin(), good.begin() + 128)},
        {"one byte of data", Bytes(good.begin(), good.begin() + 129)},
        {"data not whole blocks", Bytes(good.begin(), good.end() - 1)},
        {"final block cut off", Bytes(good.begin(), good.end() - 8)},
        {"key block altered", flipped_key_block},
        {"sealed for another key", for_stranger},
        {"session key too short", short_session},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Sixteen spare bytes beyond the envelope, all 0xEE. Every one must survive a refused
        // opening.
        Bytes out(row.envelope.size() + 16, 0xEE);
        uint32_t out_length = 77;
        EXPECT_EQ(Crypt_Dec_Data_By_Prikey(row.envelope.data(), row.envelope.size(), out.data(),
                                           &out_length, recipient_.private_der.data(),
                                           recipient_.private_der.size()),
                  1u);
        EXPECT_EQ(out_length, 77u);
        for (const uint8_t byte : out) ASSERT_EQ(byte, 0xEE);
    }
}

TEST_F(Envelope, KeysThatCannotOpen) {
    const Bytes envelope = seal(pattern(20), recipient_.public_der);
    Bytes trailing = recipient_.private_der;
    trailing.push_back(0);
    // The two reserved names, a path that does not exist, a key with one extra trailing byte, and
    // an empty file. Each must fail to open the envelope.
    const std::string names[] = {"keypair.db1", "keypair.db5", path("missing.key"),
                                 key_file("trailing.key", trailing), key_file("empty.key", {})};
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        Bytes out(envelope.size(), 0xEE);
        uint32_t out_length = 77;
        EXPECT_EQ(
            Crypt_Dec_Data(envelope.data(), envelope.size(), out.data(), &out_length, name.c_str()),
            1u);
        EXPECT_EQ(out_length, 77u);
    }
    Bytes out(envelope.size());
    uint32_t out_length = 0;
    // Public DER offered in place of private DER must not be accepted.
    const Bytes public_as_private = recipient_.public_der;
    EXPECT_EQ(Crypt_Dec_Data_By_Prikey(envelope.data(), envelope.size(), out.data(), &out_length,
                                       public_as_private.data(), public_as_private.size()),
              1u);
}

TEST(RandomBytes, LengthsAndFreshness) {
    // 258 bytes zero-initialised, so that after a request for 256 the two bytes past the end must
    // still be zero.
    std::array<uint8_t, 258> first{}, second{};
    ASSERT_EQ(Crypt_Gen_RandomBytes(first.data(), 256), 0u);
    ASSERT_EQ(Crypt_Gen_RandomBytes(second.data(), 256), 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(first[256], 0) << "written past the requested length";

    // 0 and lengths above 256 are refused, and the refusal leaves every byte of the buffer at
    // 0xEE.
    for (const uint32_t length : {0u, 257u, 100000u}) {
        std::array<uint8_t, 258> untouched;
        untouched.fill(0xEE);
        EXPECT_EQ(Crypt_Gen_RandomBytes(untouched.data(), length), 1u);
        for (const uint8_t byte : untouched) ASSERT_EQ(byte, 0xEE);
    }
}

}  // namespace
