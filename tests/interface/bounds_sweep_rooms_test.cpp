// Outputs whose room the interface gives by a formula or a fixed size, filled
// with the longest values they take: the error buffer, PEM armour, digests,
// key pairs, signatures, blocks, envelopes and PKCS #7 bundles. Each output
// is followed by guard bytes that must stay as they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cert/cert_keys.h"
#include "interface/bounds_sweep.h"
#include "support/key_pair.h"

namespace {

// Key files of the suite's own for the calls that sign or open with one.
using OutputRooms = CertKeys;

// Sixteen entries of the longest kind fill the error buffer's room.
TEST_F(OutputRooms, ErrorStackOfSixteenLongestEntries) {
    // The stack is emptied first so only the entries pushed here are read back.
    Clear_Err();
    const std::string text(200, 'x');
    // Seventeen entries are pushed, each with the largest 32-bit numbers and a 200-character text.
    // The buffer is expected to hold 16 × 127 = 2032 characters in total.
    for (int i = 0; i < 17; ++i) Push_Err(4294967295u, 4294967295u, text.c_str());
    Guarded<PKINOVA_ERR_BUFFER_SIZE> buffer;
    EXPECT_EQ(Crypt_Get_Err(buffer.text()), 0u);
    EXPECT_EQ(buffer.str().size(), 16u * 127u);
    EXPECT_TRUE(buffer.guard_intact());
    // Emptied again so later tests start without these entries.
    Clear_Err();
}

// PEM armour in exactly the room its length formula gives, and DER back in
// three bytes for every four symbols, around every line and group boundary.
TEST_F(OutputRooms, PemConversionsWithinTheirRoom) {
    const std::string header = "-----BEGIN CERTIFICATE-----", footer = "-----END CERTIFICATE-----";
    // Lengths 0 to 200 cross the three-octet group boundaries and the 48-octet line boundaries
    // several times.
    for (size_t n = 0; n <= 200; ++n) {
        SCOPED_TRACE(n);
        const Bytes der = key_octets(n);
        // Four symbols for every started group of three octets, in lines of up to 64 symbols. For
        // n = 100: 136 symbols on 3 lines, and a room of 27 + 25 + 136 + 6 + 5 = 199.
        const size_t symbols = 4 * ((n + 2) / 3);
        const size_t lines = (symbols + 63) / 64;
        const size_t room = header.size() + footer.size() + symbols + 2 * lines + 5;
        Bytes pem(room + 16, 0xA5);
        uint32_t pemLength = kUntouched;
        ASSERT_EQ(DER2PEM_data_format(der.data(), size32(der), reinterpret_cast<char*>(pem.data()),
                                      &pemLength, header.c_str(), footer.c_str()),
                  0u);
        EXPECT_LE(pemLength, room);
        // The sixteen bytes after the room must still hold the 0xA5 fill.
        EXPECT_EQ(Bytes(pem.begin() + static_cast<long>(room), pem.end()), Bytes(16, 0xA5));

        // The bare Base64 alone is what the DER room is counted from.
        const std::string armoured(reinterpret_cast<const char*>(pem.data()), pemLength);
        // For n = 100 the DER room is 3 × 136 / 4 = 102 bytes, which is at least n whatever the
        // padding.
        Bytes back(3 * symbols / 4 + 16, 0xA5);
        uint32_t derLength = kUntouched;
        ASSERT_EQ(
            PEM2DER_data_format(armoured.c_str(), size32(Bytes(armoured.begin(), armoured.end())),
                                back.data(), &derLength),
            0u)
            << error_stack();
        EXPECT_EQ(Bytes(back.begin(), back.begin() + derLength), der);
        EXPECT_EQ(Bytes(back.end() - 16, back.end()), Bytes(16, 0xA5));
    }
}

// Digests and encoded hashes in exactly their documented widths.
TEST_F(OutputRooms, DigestOutputs) {
    const Bytes data = key_octets(1000);
    // Each row pairs an algorithm number with its digest width and its encoded-hash width. Both
    // lengths must match exactly.
    const struct {
        int32_t algorithm;
        size_t digest, encoded;
    } rows[] = {{1, 16, 34}, {7, 16, 34}, {2, 16, 34}, {5, 16, 34}, {3, 20, 35}, {6, 20, 35}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.algorithm);
        Bytes digest(row.digest + 16, 0xA5), encoded(row.encoded + 16, 0xA5);
        uint32_t digestLength = 0, encodedLength = 0;
        ASSERT_EQ(
            Crypt_Gen_Hash(row.algorithm, data.data(), size32(data), digest.data(), &digestLength),
            0u);
        ASSERT_EQ(Crypt_Gen_Encoded_Hash(row.algorithm, data.data(), size32(data), encoded.data(),
                                         &encodedLength),
                  0u);
        EXPECT_EQ(digestLength, row.digest);
        EXPECT_EQ(encodedLength, row.encoded);
        EXPECT_EQ(Bytes(digest.end() - 16, digest.end()), Bytes(16, 0xA5));
        EXPECT_EQ(Bytes(encoded.end() - 16, encoded.end()), Bytes(16, 0xA5));
    }
}

// Key pairs, signatures, blocks and envelopes in exactly the room the
// interface documents for each output.
TEST_F(OutputRooms, CryptoOutputsWithinTheirRoom) {
    // Each round generates a fresh pair, so more than one key length is tried against the 140- and
    // 611-byte rooms.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Guarded<140> publicDer;
        Guarded<611> privateDer;
        uint32_t publicLength = 0, privateLength = 0;
        ASSERT_EQ(Crypt_GenRSAKeyPair("keypair.out", "", publicDer.data(), &publicLength,
                                      privateDer.data(), &privateLength),
                  0u);
        EXPECT_TRUE(publicDer.guard_intact());
        EXPECT_TRUE(privateDer.guard_intact());
    }
    // The public key read from the root key file is kept for the envelope made for that key
    // further down.
    Guarded<140> filePublic;
    uint32_t filePublicLength = 0;
    ASSERT_EQ(Crypt_GetRSAPublicKey(rootKey_.c_str(), "", filePublic.data(), &filePublicLength),
              0u);
    EXPECT_TRUE(filePublic.guard_intact());

    KeyPair pair;
    ASSERT_NO_FATAL_FAILURE(generate_key_pair(pair));
    const Bytes& pub = pair.public_der;
    const Bytes& priv = pair.private_der;
    const Bytes data = key_octets(117);  // the most a 1024-bit block carries
    // One length variable is shared by both signature calls, and neither length is checked.
    uint32_t length = 0;

    Guarded<128> signature, fileSignature;
    ASSERT_EQ(Crypt_Gen_Signature_By_Prikey(3, priv.data(), size32(priv), data.data(), size32(data),
                                            signature.data(), &length),
              0u);
    ASSERT_EQ(Crypt_Gen_Signature(3, rootKey_.c_str(), "", data.data(), size32(data),
                                  fileSignature.data(), &length),
              0u);
    EXPECT_TRUE(signature.guard_intact());
    EXPECT_TRUE(fileSignature.guard_intact());

    using Block =
        uint32_t (*)(const uint8_t*, uint32_t, uint8_t*, uint32_t*, const uint8_t*, uint32_t);
    // Each row seals with one half of the pair and opens with the other, in both directions. The
    // opened data must equal the 117 octets sealed.
    const struct {
        const char* name;
        Block seal, open;
        const Bytes &sealKey, &openKey;
    } blocks[] = {
        {"public then private", Crypt_Asyn_Enc_Data_By_Pubkey, Crypt_Asyn_Dec_Data_By_Prikey, pub,
         priv},
        {"private then public", Crypt_Asyn_Enc_Data_By_Prikey, Crypt_Asyn_Dec_Data_By_Pubkey, priv,
         pub},
    };
    for (const auto& b : blocks) {
        SCOPED_TRACE(b.name);
        Guarded<128> sealed, opened;
        uint32_t sealedLength = 0, openedLength = 0;
        ASSERT_EQ(b.seal(data.data(), size32(data), sealed.data(), &sealedLength, b.sealKey.data(),
                         size32(b.sealKey)),
                  0u);
        ASSERT_EQ(b.open(sealed.data(), sealedLength, opened.data(), &openedLength,
                         b.openKey.data(), size32(b.openKey)),
                  0u);
        EXPECT_EQ(opened.prefix(openedLength), data);
        EXPECT_TRUE(sealed.guard_intact());
        EXPECT_TRUE(opened.guard_intact());
    }

    const Bytes sessionKey = key_octets(16);
    for (size_t n = 0; n <= 40; ++n) {
        SCOPED_TRACE(n);
        const Bytes plain = key_octets(n);
        // Rounds up to the next multiple of 8, adding a whole block when n already is one. n = 13
        // gives 16 and n = 16 gives 24.
        const size_t padded = n - n % 8 + 8;
        auto guarded = [](size_t room) { return Bytes(room + 16, 0xA5); };
        auto guard_of = [](const Bytes& out) { return Bytes(out.end() - 16, out.end()); };

        Bytes sealed = guarded(padded);
        uint32_t sealedLength = 0;
        ASSERT_EQ(Crypt_Enc_Data_S(plain.data(), size32(plain), sealed.data(), &sealedLength,
                                   sessionKey.data()),
                  0u);
        EXPECT_EQ(guard_of(sealed), Bytes(16, 0xA5));
        // The open's room is the sealed length the seal reported, not the padded estimate.
        Bytes opened = guarded(sealedLength);
        uint32_t openedLength = 0;
        ASSERT_EQ(Crypt_Dec_Data_S(sealed.data(), sealedLength, opened.data(), &openedLength,
                                   sessionKey.data()),
                  0u);
        EXPECT_EQ(Bytes(opened.begin(), opened.begin() + openedLength), plain);
        EXPECT_EQ(guard_of(opened), Bytes(16, 0xA5));

        // The envelope's room is 128 octets plus the padded data.
        Bytes envelope = guarded(128 + padded);
        uint32_t envelopeLength = 0;
        ASSERT_EQ(Crypt_Enc_Data(plain.data(), size32(plain), envelope.data(), &envelopeLength,
                                 pub.data(), size32(pub)),
                  0u);
        EXPECT_EQ(guard_of(envelope), Bytes(16, 0xA5));
        Bytes contents = guarded(envelopeLength);
        uint32_t contentsLength = 0;
        ASSERT_EQ(Crypt_Dec_Data_By_Prikey(envelope.data(), envelopeLength, contents.data(),
                                           &contentsLength, priv.data(), size32(priv)),
                  0u);
        EXPECT_EQ(Bytes(contents.begin(), contents.begin() + contentsLength), plain);
        EXPECT_EQ(guard_of(contents), Bytes(16, 0xA5));

        // The same through the key file, with an envelope for its key.
        Bytes rootEnvelope = guarded(128 + padded);
        ASSERT_EQ(Crypt_Enc_Data(plain.data(), size32(plain), rootEnvelope.data(), &envelopeLength,
                                 filePublic.data(), filePublicLength),
                  0u);
        Bytes fileContents = guarded(envelopeLength);
        ASSERT_EQ(Crypt_Dec_Data(rootEnvelope.data(), envelopeLength, fileContents.data(),
                                 &contentsLength, rootKey_.c_str()),
                  0u);
        EXPECT_EQ(Bytes(fileContents.begin(), fileContents.begin() + contentsLength), plain);
        EXPECT_EQ(guard_of(fileContents), Bytes(16, 0xA5));
    }
}

// The certificates-only PKCS #7 message in setLength + 49 bytes, for sets
// on both sides of every length-field size.
TEST_F(OutputRooms, Pkcs7ChainWithinItsRoom) {
    // The set lengths sit on both sides of 127/128, 255/256 and 65535/65536.
    for (const size_t length :
         {2u, 100u, 127u, 128u, 200u, 255u, 256u, 4100u, 65000u, 65535u, 65536u, 70000u}) {
        SCOPED_TRACE(length);
        // Each set is filled with 0x30 octets, and its first octet is 0x31.
        Bytes set(length, 0x30);
        set[0] = 0x31;
        // The room is the set length plus 49, followed by sixteen 0xA5 guard bytes.
        Bytes out(length + 49 + 16, 0xA5);
        uint32_t outLength = 0;
        ASSERT_EQ(Crypt_Gen_Ie_Cert_Chain(set.data(), size32(set), out.data(), &outLength), 0u)
            << error_stack();
        EXPECT_LE(outLength, length + 49);
        EXPECT_EQ(Bytes(out.end() - 16, out.end()), Bytes(16, 0xA5));
    }
}

}  // namespace
