// MD5 and SHA-1 digests and their DigestInfo against the openssl command line.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <string>

#include "openssl_workspace.h"
#include "pkinova.h"

namespace {

class DigestInterop : public OpensslWorkspace {
protected:
    DigestInterop() : OpensslWorkspace("pkinova-digests") {}

    // Writes the data to a file named after its length and returns that name.
    std::string write_data(const Bytes& data) const {
        const std::string name = "data" + std::to_string(data.size());
        write(name, data);
        return name;
    }
};

// Lengths around the 64-byte block and its 55/56-byte padding border, and a
// message of several chunks.
TEST_F(DigestInterop, Md5AndSha1MatchOpensslDgst) {
    struct Algorithm {
        int32_t code;
        const char* name;
    };
    const Algorithm algorithms[] = {{2, "md5"}, {5, "md5"}, {3, "sha1"}, {6, "sha1"}};
    for (const size_t length : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 100000u}) {
        Bytes data(length);
        for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
        const std::string file = write_data(data);
        for (const auto& algorithm : algorithms) {
            SCOPED_TRACE(testing::Message() << algorithm.name << " of " << length << " bytes");
            std::array<uint8_t, 20> digest{};
            uint32_t digest_length = 0;
            ASSERT_EQ(
                Crypt_Gen_Hash(algorithm.code, data.data(), length, digest.data(), &digest_length),
                0u);
            const std::string expected =
                openssl(std::string("dgst -") + algorithm.name + " -r " + file).output;
            EXPECT_EQ(expected.substr(0, expected.find(' ')),
                      to_hex({digest.data(), digest_length}));
        }
    }
}

// openssl reads our DigestInfo as a SEQUENCE of the digest's algorithm with
// NULL parameters and an OCTET STRING holding the digest.
TEST_F(DigestInterop, EncodedHashParsesWithDigestObject) {
    struct Row {
        int32_t code;
        const char* object;
    };
    const Row rows[] = {{1, ":md2"}, {2, ":md5"}, {3, ":sha1"}};
    const Bytes data = {'a', 'b', 'c'};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.object);
        Bytes encoded(35);
        uint32_t length = 0;
        ASSERT_EQ(Crypt_Gen_Encoded_Hash(row.code, data.data(), 3, encoded.data(), &length), 0u);
        encoded.resize(length);
        const std::string parsed =
            openssl("asn1parse -inform DER -in " + write_data(encoded)).output;
        EXPECT_NE(parsed.find(row.object), std::string::npos) << parsed;
        EXPECT_NE(parsed.find("NULL"), std::string::npos) << parsed;
        std::array<uint8_t, 20> digest{};
        uint32_t digest_length = 0;
        Crypt_Gen_Hash(row.code, data.data(), 3, digest.data(), &digest_length);
        std::string upper = to_hex({digest.data(), digest_length});
        for (char& c : upper) c = static_cast<char>(toupper(c));
        EXPECT_NE(parsed.find("[HEX DUMP]:" + upper), std::string::npos) << parsed;
    }
}

}  // namespace
