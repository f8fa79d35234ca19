// MD5 and SHA-1 digests and their DigestInfo against the openssl command line.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pkinova.h"

namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    std::array<char, 512> chunk;
    while (size_t n = fread(chunk.data(), 1, chunk.size(), pipe)) output.append(chunk.data(), n);
    pclose(pipe);
    return output;
}

std::string hex(const uint8_t* data, uint32_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint32_t i = 0; i < length; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

class DigestInterop : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("pkinova-digests-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::vector<uint8_t>& data) {
        const fs::path path = dir_ / ("data" + std::to_string(data.size()));
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
        return path;
    }

    fs::path dir_;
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
        std::vector<uint8_t> data(length);
        for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
        const fs::path file = write(data);
        for (const auto& algorithm : algorithms) {
            SCOPED_TRACE(testing::Message() << algorithm.name << " of " << length << " bytes");
            std::array<uint8_t, 20> digest{};
            uint32_t digest_length = 0;
            ASSERT_EQ(Crypt_Gen_Hash(algorithm.code, data.data(), length, digest.data(), &digest_length), 0u);
            const std::string expected =
                run(std::string("openssl dgst -") + algorithm.name + " -r '" + file.string() + "'");
            EXPECT_EQ(expected.substr(0, expected.find(' ')), hex(digest.data(), digest_length));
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
    const std::vector<uint8_t> data = {'a', 'b', 'c'};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.object);
        std::vector<uint8_t> encoded(35);
        uint32_t length = 0;
        ASSERT_EQ(Crypt_Gen_Encoded_Hash(row.code, data.data(), 3, encoded.data(), &length), 0u);
        encoded.resize(length);
        const fs::path file = write(encoded);
        const std::string parsed = run("openssl asn1parse -inform DER -in '" + file.string() + "' 2>&1");
        EXPECT_NE(parsed.find(row.object), std::string::npos) << parsed;
        EXPECT_NE(parsed.find("NULL"), std::string::npos) << parsed;
        std::array<uint8_t, 20> digest{};
        uint32_t digest_length = 0;
        Crypt_Gen_Hash(row.code, data.data(), 3, digest.data(), &digest_length);
        std::string upper = hex(digest.data(), digest_length);
        for (char& c : upper) c = static_cast<char>(toupper(c));
        EXPECT_NE(parsed.find("[HEX DUMP]:" + upper), std::string::npos) << parsed;
    }
}

}  // namespace
