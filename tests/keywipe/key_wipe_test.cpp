// Every call that handles a private key or a symmetric key leaves none of it
// behind: neither on the stack it ran on nor in a heap block it freed. The
// secrets are searched for as big-endian octets (DER, key files, PKCS #1
// blocks), fully reversed (little-endian limbs of the arithmetic) and, for
// IDEA keys, as native 16-bit words (the expanded key starts with them).
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cert/cert_calls.h"
#include "keywipe/freed_memory.h"
#include "pkinova.h"
#include "support/bytes.h"
#include "support/scratch_dir.h"

namespace {

// A named secret and its octets in big-endian order; empty octets mean it could not be worked out.
struct Secret {
    std::string name;
    Bytes octets;
};

// Where any part of the secret can be found: twelve octets from its start,
// middle and end, in each of the forms it may be held in.
std::string FoundIn(const std::string& memory, const Secret& secret) {
    // Three forms are derived: as stored, reversed end to end, and with each pair of octets
    // swapped, a trailing odd octet staying in place.
    const Bytes& s = secret.octets;
    Bytes reversed(s.rbegin(), s.rend());
    Bytes swapped = s;
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    const std::pair<const char*, const Bytes*> forms[] = {
        {"octets", &s}, {"reversed", &reversed}, {"16-bit words", &swapped}};
    // Secrets shorter than twelve octets are skipped; for a 128-octet value the windows start at
    // octets 0, 58 and 116, for a 16-octet key at 0, 2 and 4.
    constexpr std::size_t kWindow = 12;
    for (const auto& [form, bytes] : forms) {
        if (bytes->size() < kWindow) continue;
        for (std::size_t at :
             {std::size_t{0}, (bytes->size() - kWindow) / 2, bytes->size() - kWindow}) {
            const std::string window(bytes->begin() + at, bytes->begin() + at + kWindow);
            // The first hit is returned, naming the secret, the form, the window and the offset in
            // memory, so a failure says where the trace lies.
            if (const auto where = memory.find(window); where != std::string::npos)
                return secret.name + " (" + form + ", octet " + std::to_string(at) + ") at " +
                       std::to_string(where);
        }
    }
    // Empty when no window of any form is found.
    return "";
}

// Empty when the key has no such parameter; the BIGNUM is cleared as it is freed.
Bytes BigEndian(const EVP_PKEY* key, const char* parameter) {
    BIGNUM* value = nullptr;
    if (!EVP_PKEY_get_bn_param(key, parameter, &value)) return {};
    Bytes octets(BN_num_bytes(value));
    BN_bn2bin(value, octets.data());
    BN_clear_free(value);
    return octets;
}

// The private components of a PKCS #1 RSAPrivateKey, as OpenSSL reads them.
std::vector<Secret> PrivateComponents(const Bytes& der) {
    const unsigned char* p = der.data();
    EVP_PKEY* key = d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(der.size()));
    // A key that cannot be parsed becomes a secret with empty octets, so the test fails on it
    // instead of checking nothing.
    if (!key) return {{"an undecodable private key", {}}};
    std::vector<Secret> secrets = {
        {"d", BigEndian(key, OSSL_PKEY_PARAM_RSA_D)},
        {"p", BigEndian(key, OSSL_PKEY_PARAM_RSA_FACTOR1)},
        {"q", BigEndian(key, OSSL_PKEY_PARAM_RSA_FACTOR2)},
        {"d mod (p-1)", BigEndian(key, OSSL_PKEY_PARAM_RSA_EXPONENT1)},
        {"d mod (q-1)", BigEndian(key, OSSL_PKEY_PARAM_RSA_EXPONENT2)},
        {"q^-1 mod p", BigEndian(key, OSSL_PKEY_PARAM_RSA_COEFFICIENT1)},
    };
    EVP_PKEY_free(key);
    return secrets;
}

// The 16-byte session key inside an envelope's RSA block.
Bytes SessionKey(const Bytes& privateDer, const Bytes& envelope) {
    const unsigned char* p = privateDer.data();
    // The first 128 octets of the envelope are decrypted as one block with the fixture's 1024-bit
    // private key.
    EVP_PKEY* key = d2i_PrivateKey(EVP_PKEY_RSA, nullptr, &p, static_cast<long>(privateDer.size()));
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(key, nullptr);
    Bytes sessionKey(128);
    std::size_t length = sessionKey.size();
    if (EVP_PKEY_decrypt_init(context) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) <= 0 ||
        EVP_PKEY_decrypt(context, sessionKey.data(), &length, envelope.data(), 128) <= 0)
        length = 0;
    sessionKey.resize(length);
    EVP_PKEY_CTX_free(context);
    EVP_PKEY_free(key);
    return sessionKey;
}

// One key pair for every case, made by OpenSSL, stored in a key file, and
// the inputs the decrypting calls need, made beforehand.
struct Material {
    // The fixture's key pair as PKCS #1 DER, made in SetUp.
    Bytes privateDer, publicDer;
    std::string keyFile, generatedKeyFile;
    // A hundred 0x5a octets used as input by every encrypting and signing call.
    Bytes data = Bytes(100, 0x5a);
    // Ciphertexts made in SetUp for the decrypting calls: a full envelope and a bare public-key
    // RSA block of 32 data octets.
    Bytes envelope, rsaBlock;
    Bytes ideaKey = hex("0123456789abcdef fedcba9876543210");
    // The IDEA encryption of data under ideaKey, for Crypt_Dec_Data_S.
    Bytes ideaCipher;
};

struct Outputs {
    // One output buffer shared by the signing, encryption and encoding calls; each call reports
    // its used length in length.
    Bytes buffer = Bytes(PKINOVA_CRL_FIXED_SIZE + 4 * PKINOVA_CRL_ENTRY_SIZE);
    u32 length = 0;
    // Buffers for a key pair the library generates, with their lengths set by the call.
    Bytes privateDer = Bytes(611), publicDer = Bytes(140);
    u32 privateLength = 0, publicLength = 0;
    // Eight buffers for the key components Crypt_Decode_Prikey_Info writes, sized in its case.
    std::array<Bytes, 8> keyParts;
};

// One call to test: a name, the call itself, and how to find the secrets it handled.
struct Path {
    const char* name;
    std::function<long(const Material&, Outputs&)> call;  // 0 on success
    // The secrets to look for, once the call is done.
    std::function<std::vector<Secret>(const Material&, const Outputs&)> secrets;
};

std::vector<Secret> FixtureKey(const Material& m, const Outputs&) {
    return PrivateComponents(m.privateDer);
}
std::vector<Secret> GeneratedKey(const Material&, const Outputs& out) {
    // The whole fixed-size buffer is handed to the parser, not only privateLength octets.
    return PrivateComponents(Bytes(out.privateDer.begin(), out.privateDer.end()));
}
std::vector<Secret> FixtureKeyAndSessionKey(const Material& m, const Outputs&) {
    auto secrets = PrivateComponents(m.privateDer);
    // Decrypting an envelope handles the session key as well as the private key, so both are
    // searched for.
    secrets.push_back({"session key", SessionKey(m.privateDer, m.envelope)});
    return secrets;
}
std::vector<Secret> IdeaKey(const Material& m, const Outputs&) { return {{"IDEA key", m.ideaKey}}; }

std::vector<Path> Paths() {
    return {
        {"Crypt_Gen_Signature_By_Prikey",
         [](const Material& m, Outputs& out) {
             return Crypt_Gen_Signature_By_Prikey(3, m.privateDer.data(), size32(m.privateDer),
                                                  m.data.data(), size32(m.data), out.buffer.data(),
                                                  &out.length);
         },
         FixtureKey},
        {"Crypt_Gen_Signature",
         [](const Material& m, Outputs& out) {
             return Crypt_Gen_Signature(2, m.keyFile.c_str(), "", m.data.data(), size32(m.data),
                                        out.buffer.data(), &out.length);
         },
         FixtureKey},
        {"Crypt_Asyn_Dec_Data_By_Prikey",
         [](const Material& m, Outputs& out) {
             return Crypt_Asyn_Dec_Data_By_Prikey(m.rsaBlock.data(), size32(m.rsaBlock),
                                                  out.buffer.data(), &out.length,
                                                  m.privateDer.data(), size32(m.privateDer));
         },
         FixtureKey},
        {"Crypt_Asyn_Enc_Data_By_Prikey",
         [](const Material& m, Outputs& out) {
             return Crypt_Asyn_Enc_Data_By_Prikey(m.data.data(), 32, out.buffer.data(), &out.length,
                                                  m.privateDer.data(), size32(m.privateDer));
         },
         FixtureKey},
        {"Crypt_Dec_Data_By_Prikey",
         [](const Material& m, Outputs& out) {
             return Crypt_Dec_Data_By_Prikey(m.envelope.data(), size32(m.envelope),
                                             out.buffer.data(), &out.length, m.privateDer.data(),
                                             size32(m.privateDer));
         },
         FixtureKeyAndSessionKey},
        {"Crypt_Dec_Data",
         [](const Material& m, Outputs& out) {
             return Crypt_Dec_Data(m.envelope.data(), size32(m.envelope), out.buffer.data(),
                                   &out.length, m.keyFile.c_str());
         },
         FixtureKeyAndSessionKey},
        {"Crypt_Enc_Data",
         [](const Material& m, Outputs& out) {
             return Crypt_Enc_Data(m.data.data(), size32(m.data), out.buffer.data(), &out.length,
                                   m.publicDer.data(), size32(m.publicDer));
         },
         [](const Material& m, const Outputs& out) {
             // The session key is made inside the call, so it can only be recovered afterwards
             // from the envelope it wrote, with the fixture's private key.
             const Bytes envelope(out.buffer.begin(), out.buffer.begin() + out.length);
             return std::vector<Secret>{{"session key", SessionKey(m.privateDer, envelope)}};
         }},
        {"Crypt_Enc_Data_S",
         [](const Material& m, Outputs& out) {
             return Crypt_Enc_Data_S(m.data.data(), size32(m.data), out.buffer.data(), &out.length,
                                     m.ideaKey.data());
         },
         IdeaKey},
        {"Crypt_Dec_Data_S",
         [](const Material& m, Outputs& out) {
             return Crypt_Dec_Data_S(m.ideaCipher.data(), size32(m.ideaCipher), out.buffer.data(),
                                     &out.length, m.ideaKey.data());
         },
         IdeaKey},
        {"Crypt_Decode_Prikey_Info",
         [](const Material& m, Outputs& out) {
             u32 bits = 0;
             // Three 128-octet buffers and five 64-octet ones: full- and half-size values for a
             // 1024-bit key.
             for (std::size_t i = 0; i < 3; ++i) out.keyParts[i].assign(128, 0);
             for (std::size_t i = 3; i < 8; ++i) out.keyParts[i].assign(64, 0);
             auto& k = out.keyParts;
             return Crypt_Decode_Prikey_Info(m.privateDer.data(), size32(m.privateDer), &bits,
                                             k[0].data(), k[1].data(), k[2].data(), k[3].data(),
                                             k[4].data(), k[5].data(), k[6].data(), k[7].data());
         },
         FixtureKey},
        {"Crypt_Restore_Key",
         [](const Material& m, Outputs&) {
             return Crypt_Restore_Key(m.keyFile.c_str(), m.publicDer.data(), size32(m.publicDer),
                                      m.privateDer.data(), size32(m.privateDer));
         },
         FixtureKey},
        {"Crypt_GenRSAKeyPair",
         [](const Material&, Outputs& out) {
             return Crypt_GenRSAKeyPair("keypair.out", "", out.publicDer.data(), &out.publicLength,
                                        out.privateDer.data(), &out.privateLength);
         },
         GeneratedKey},
        {"Crypt_GenRSAKeyPair to a key file",
         [](const Material& m, Outputs& out) {
             return Crypt_GenRSAKeyPair(m.generatedKeyFile.c_str(), "", out.publicDer.data(),
                                        &out.publicLength, out.privateDer.data(),
                                        &out.privateLength);
         },
         GeneratedKey},
        {"Crypt_Encode_Cert",
         [](const Material& m, Outputs& out) {
             CertArgs args;
             args.publicKey = m.publicDer;
             args.keyReference = m.keyFile;
             return encode_cert(args, out.buffer.data(), &out.length);
         },
         FixtureKey},
        {"Crypt_Encode_Pkcs10",
         [](const Material& m, Outputs& out) {
             return Crypt_Encode_Pkcs10(0, "CN", "Quorvane", "", "", "Alice", "", "", "", "", "",
                                        "", "", "", "", "", "", m.publicDer.data(),
                                        size32(m.publicDer), m.keyFile.c_str(), "",
                                        out.buffer.data(), &out.length);
         },
         FixtureKey},
        {"Crypt_Encode_Crl_Final",
         [](const Material& m, Outputs& out) {
             const u8 parameters[] = {0x05, 0x00};
             const u8 serial[] = {0x01, 0x02};
             // The CRL is built in three steps, Init, Update and Final; only Final is given the
             // key file and signs.
             Crypt_Encode_Crl_Init(1, 3, parameters, 2, "CN", "Quorvane", "", "", "Root", "", "",
                                   "", "", "", "", "", "", "", "", "", "20260101000000",
                                   "20260201000000");
             // A failing update returns 1 so the case fails on its result before Final runs.
             if (Crypt_Encode_Crl_Update(serial, 2, "20260105000000", 0, 0, 0, "") != 0) return 1u;
             return Crypt_Encode_Crl_Final(0, 0, "", "", "", "", "", "", "", "", "", "", "", "", "",
                                           "", "", "", nullptr, 0, nullptr, 0, m.keyFile.c_str(),
                                           "", out.buffer.data(), &out.length);
         },
         FixtureKey},
    };
}

// Parameterised over the paths; each test gets a scratch directory and fresh key material.
class KeyWipe : public ScratchDirTest<Bytes>, public ::testing::WithParamInterface<Path> {
protected:
    KeyWipe() : ScratchDirTest<Bytes>("pkinova-keywipe") {}

    void SetUp() override {
        // A new 1024-bit key per test, so no test can find a secret left by another.
        EVP_PKEY* key = EVP_RSA_gen(1024);
        ASSERT_NE(key, nullptr);
        unsigned char* der = nullptr;
        const int length = i2d_PrivateKey(key, &der);
        ASSERT_GT(length, 0);
        material.privateDer.assign(der, der + length);
        // OpenSSL's copy of the private DER is cleared as it is freed, so SetUp itself leaves less
        // of the key in freed memory.
        OPENSSL_clear_free(der, static_cast<std::size_t>(length));
        der = nullptr;
        const int publicLength = i2d_PublicKey(key, &der);
        ASSERT_GT(publicLength, 0);
        material.publicDer.assign(der, der + publicLength);
        OPENSSL_free(der);
        EVP_PKEY_free(key);

        material.keyFile = path("signer.key");
        material.generatedKeyFile = path("generated.key");
        write("signer.key", material.privateDer);

        // The inputs for the decrypting paths are made here, outside LeftBehind, so their traces
        // are not recorded; out is reused and only out.length octets are kept each time.
        Outputs out;
        ASSERT_EQ(
            Crypt_Enc_Data(material.data.data(), size32(material.data), out.buffer.data(),
                           &out.length, material.publicDer.data(), size32(material.publicDer)),
            0u);
        material.envelope.assign(out.buffer.begin(), out.buffer.begin() + out.length);
        ASSERT_EQ(
            Crypt_Asyn_Enc_Data_By_Pubkey(material.data.data(), 32, out.buffer.data(), &out.length,
                                          material.publicDer.data(), size32(material.publicDer)),
            0u);
        material.rsaBlock.assign(out.buffer.begin(), out.buffer.begin() + out.length);
        ASSERT_EQ(Crypt_Enc_Data_S(material.data.data(), size32(material.data), out.buffer.data(),
                                   &out.length, material.ideaKey.data()),
                  0u);
        material.ideaCipher.assign(out.buffer.begin(), out.buffer.begin() + out.length);
    }

    Material material;
};

TEST_P(KeyWipe, LeavesNoKeyOnTheStackOrInFreedBlocks) {
    const Path& path = GetParam();
    Outputs out;
    // Starts non-zero, so a body that never ran cannot pass as success.
    long result = -1;
    // The call runs inside LeftBehind on its own stack while freed blocks are recorded; the
    // secrets are worked out afterwards, when nothing is recorded.
    const std::string left = keywipe::LeftBehind([&] { result = path.call(material, out); });
    ASSERT_EQ(result, 0) << path.name << " failed: the case does not reach the key";
    for (const Secret& secret : path.secrets(material, out)) {
        // An empty secret would match nothing and pass by default, so it stops the test instead.
        ASSERT_FALSE(secret.octets.empty()) << secret.name << " could not be worked out";
        const std::string found = FoundIn(left, secret);
        EXPECT_EQ(found, "") << path.name << " leaves " << found << " behind";
    }
}

// gtest parameter names may hold only letters, digits and underscores, so spaces become
// underscores, as in Crypt_GenRSAKeyPair_to_a_key_file.
INSTANTIATE_TEST_SUITE_P(Paths, KeyWipe, ::testing::ValuesIn(Paths()), [](const auto& info) {
    std::string name = info.param.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

}  // namespace
