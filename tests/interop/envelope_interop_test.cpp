// The envelope's key block is a plain PKCS #1 v1.5 encryption under the
// recipient's key: openssl opens ours, and we open one openssl made.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pkinova.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class EnvelopeInterop : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("pkinova-envelope-interop-" + std::to_string(getpid()));
        fs::create_directories(dir_);
        Bytes public_der(140), private_der(611);
        uint32_t public_length = 0, private_length = 0;
        ASSERT_EQ(Crypt_GenRSAKeyPair("keypair.out", "", public_der.data(), &public_length, private_der.data(),
                                      &private_length),
                  0u);
        public_der.resize(public_length);
        private_der.resize(private_length);
        public_der_ = public_der;
        private_der_ = private_der;
        write("public.der", public_der);
        write("private.der", private_der);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    void write(const std::string& name, const Bytes& bytes) const {
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    Bytes read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    int openssl(const std::string& arguments) const {
        return std::system(("openssl " + arguments + " 2>'" + path("openssl.err") + "'").c_str());
    }

    fs::path dir_;
    Bytes public_der_;
    Bytes private_der_;
};

Bytes pattern(size_t length) {
    Bytes data(length);
    for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 17 + 1);
    return data;
}

TEST_F(EnvelopeInterop, OpensslOpensOurKeyBlock) {
    const Bytes data = pattern(5000);
    Bytes envelope(128 + 5008);
    uint32_t envelope_length = 0;
    ASSERT_EQ(Crypt_Enc_Data(data.data(), data.size(), envelope.data(), &envelope_length, public_der_.data(),
                             public_der_.size()),
              0u);
    write("block.bin", Bytes(envelope.begin(), envelope.begin() + 128));
    ASSERT_EQ(openssl("pkeyutl -decrypt -keyform DER -inkey '" + path("private.der") + "' -in '" +
                      path("block.bin") + "' -out '" + path("session.bin") + "'"),
              0)
        << std::string(read("openssl.err").begin(), read("openssl.err").end());
    const Bytes session = read("session.bin");
    ASSERT_EQ(session.size(), 16u);

    Bytes out(envelope_length);
    uint32_t out_length = 0;
    ASSERT_EQ(Crypt_Dec_Data_S(envelope.data() + 128, envelope_length - 128, out.data(), &out_length, session.data()),
              0u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + out_length), data);
}

TEST_F(EnvelopeInterop, WeOpenAKeyBlockOpensslMade) {
    const Bytes session = pattern(16);
    write("session.bin", session);
    ASSERT_EQ(openssl("pkeyutl -encrypt -pubin -keyform DER -inkey '" + path("public.der") + "' -in '" +
                      path("session.bin") + "' -out '" + path("block.bin") + "'"),
              0)
        << std::string(read("openssl.err").begin(), read("openssl.err").end());
    Bytes envelope = read("block.bin");
    ASSERT_EQ(envelope.size(), 128u);

    const Bytes data = pattern(100);
    Bytes cipher(104);
    uint32_t cipher_length = 0;
    ASSERT_EQ(Crypt_Enc_Data_S(data.data(), data.size(), cipher.data(), &cipher_length, session.data()), 0u);
    envelope.insert(envelope.end(), cipher.begin(), cipher.begin() + cipher_length);

    Bytes out(envelope.size());
    uint32_t out_length = 0;
    ASSERT_EQ(Crypt_Dec_Data_By_Prikey(envelope.data(), envelope.size(), out.data(), &out_length,
                                       private_der_.data(), private_der_.size()),
              0u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + out_length), data);
}

}  // namespace
