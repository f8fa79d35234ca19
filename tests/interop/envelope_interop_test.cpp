// The envelope's key block is a plain PKCS #1 v1.5 encryption under the
// recipient's key: openssl opens ours, and we open one openssl made.
#include <gtest/gtest.h>

#include "openssl_workspace.h"
#include "pkinova.h"
#include "support/key_pair.h"

namespace {

class EnvelopeInterop : public OpensslWorkspace {
protected:
    EnvelopeInterop() : OpensslWorkspace("pkinova-envelope-interop") {}

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(generate_key_pair(pair_));
        write("public.der", pair_.public_der);
        write("private.der", pair_.private_der);
    }

    KeyPair pair_;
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
    ASSERT_EQ(Crypt_Enc_Data(data.data(), data.size(), envelope.data(), &envelope_length,
                             pair_.public_der.data(), pair_.public_der.size()),
              0u);
    write("block.bin", Bytes(envelope.begin(), envelope.begin() + 128));
    const OpensslResult opened =
        openssl("pkeyutl -decrypt -keyform DER -inkey private.der -in block.bin -out session.bin");
    ASSERT_EQ(opened.status, 0) << opened.output;
    const Bytes session = read("session.bin");
    ASSERT_EQ(session.size(), 16u);

    Bytes out(envelope_length);
    uint32_t out_length = 0;
    ASSERT_EQ(Crypt_Dec_Data_S(envelope.data() + 128, envelope_length - 128, out.data(),
                               &out_length, session.data()),
              0u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + out_length), data);
}

TEST_F(EnvelopeInterop, WeOpenAKeyBlockOpensslMade) {
    const Bytes session = pattern(16);
    write("session.bin", session);
    const OpensslResult sealed = openssl(
        "pkeyutl -encrypt -pubin -keyform DER -inkey public.der -in session.bin -out block.bin");
    ASSERT_EQ(sealed.status, 0) << sealed.output;
    Bytes envelope = read("block.bin");
    ASSERT_EQ(envelope.size(), 128u);

    const Bytes data = pattern(100);
    Bytes cipher(104);
    uint32_t cipher_length = 0;
    ASSERT_EQ(
        Crypt_Enc_Data_S(data.data(), data.size(), cipher.data(), &cipher_length, session.data()),
        0u);
    envelope.insert(envelope.end(), cipher.begin(), cipher.begin() + cipher_length);

    Bytes out(envelope.size());
    uint32_t out_length = 0;
    ASSERT_EQ(Crypt_Dec_Data_By_Prikey(envelope.data(), envelope.size(), out.data(), &out_length,
                                       pair_.private_der.data(), pair_.private_der.size()),
              0u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + out_length), data);
}

}  // namespace
