// RSA keys, signatures and PKCS #1 v1.5 blocks against the openssl command
// line: what the library writes openssl reads and checks, what openssl
// writes the library reads, and deterministic signatures match byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "crypto/rsa_engine.h"
#include "crypto/rsa_key_der.h"
#include "crypto/secure_wipe.h"
#include "openssl_workspace.h"
#include "pkinova.h"
#include "support/key_pair.h"

namespace {

class RsaInterop : public OpensslWorkspace {
protected:
    RsaInterop() : OpensslWorkspace("pkinova-rsa-interop") {}

    // An openssl key (k.pem) with its PKCS #1 DER forms (k.der, pub.der) and
    // the public key as PEM (pub.pem).
    void make_openssl_key() {
        // A 1024-bit openssl key. -traditional writes a PKCS#1 RSAPrivateKey DER rather than
        // PKCS#8, the form that privateDer_ and the library's key-file calls take here.
        ASSERT_EQ(openssl("genrsa -out k.pem 1024").status, 0);
        ASSERT_EQ(openssl("rsa -in k.pem -traditional -outform DER -out k.der").status, 0);
        ASSERT_EQ(openssl("rsa -in k.pem -RSAPublicKey_out -outform DER -out pub.der").status, 0);
        // A SubjectPublicKeyInfo PEM for pkeyutl -pubin and dgst -verify.
        ASSERT_EQ(openssl("rsa -in k.pem -pubout -out pub.pem").status, 0);
        privateDer_ = read("k.der");
        publicDer_ = read("pub.der");
    }

    static Bytes message(size_t length) {
        Bytes data(length);
        // Bytes are i*31+7 reduced mod 256. For example, i = 9 gives 286, stored as 30. Both sides
        // therefore sign the same data without any randomness.
        for (size_t i = 0; i < length; ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
        return data;
    }

    Bytes privateDer_, publicDer_;
};

TEST_F(RsaInterop, GeneratedKeysPassOpensslCheck) {
    // Three rounds test three independently generated keys.
    for (int round = 0; round < 3; ++round) {
        KeyPair pair;
        ASSERT_NO_FATAL_FAILURE(generate_key_pair(pair));
        write("priv.der", pair.private_der);
        write("pub.der", pair.public_der);

        const OpensslResult check = openssl("rsa -inform DER -in priv.der -check -noout");
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_NE(check.output.find("RSA key ok"), std::string::npos) << check.output;
        const OpensslResult fromPrivate = openssl("rsa -inform DER -in priv.der -noout -modulus");
        const OpensslResult fromPublic =
            openssl("rsa -RSAPublicKey_in -inform DER -in pub.der -noout -modulus");
        ASSERT_EQ(fromPublic.status, 0) << fromPublic.output;
        // The private and public DER yield the same modulus, so the two halves belong together.
        EXPECT_EQ(fromPublic.output, fromPrivate.output);
        const OpensslResult text =
            openssl("rsa -RSAPublicKey_in -inform DER -in pub.der -noout -text");
        EXPECT_NE(text.output.find("Public-Key: (1024 bit)"), std::string::npos) << text.output;
        EXPECT_NE(text.output.find("Exponent: 65537 (0x10001)"), std::string::npos) << text.output;
    }
}

TEST_F(RsaInterop, KeyFileIsPkcs1PrivateKeyDer) {
    const std::string keyFile = path("stored.key");
    KeyPair pair;
    // Given a path, generate_key_pair also writes a key file, and openssl reads and checks it as
    // DER.
    ASSERT_NO_FATAL_FAILURE(generate_key_pair(pair, keyFile));
    const OpensslResult check = openssl("rsa -inform DER -in stored.key -check -noout");
    EXPECT_EQ(check.status, 0) << check.output;
    ASSERT_EQ(openssl("rsa -inform DER -in stored.key -RSAPublicKey_out -outform DER -out pub.der")
                  .status,
              0);
    // The public key openssl derives from the key file equals the library's own public DER.
    EXPECT_EQ(read("pub.der"), pair.public_der);
}

// MD5, SHA-1 and SHA-2 signatures under an openssl key are byte for byte
// those of openssl dgst -sign, and openssl's verify with Crypt_Ver_Signature.
TEST_F(RsaInterop, SignaturesMatchOpensslDgst) {
    make_openssl_key();
    // openssl's PKCS#1 DER serves directly as the library's key file, with an empty password
    // argument.
    const std::string keyFile = path("k.der");
    struct Digest {
        int32_t code;
        const char* name;
    };
    // MD5 has two codes (2 and 5) and SHA-1 has two (3 and 6); each must give openssl's bytes.
    // Codes 11 to 14 are SHA-256, SHA-384, SHA-512 and SHA-224.
    for (const Digest digest :
         {Digest{2, "md5"}, Digest{5, "md5"}, Digest{3, "sha1"}, Digest{6, "sha1"},
          Digest{11, "sha256"}, Digest{12, "sha384"}, Digest{13, "sha512"}, Digest{14, "sha224"}}) {
        // The lengths include an empty message.
        for (size_t length : {0u, 3u, 1000u}) {
            SCOPED_TRACE(testing::Message() << digest.name << " over " << length << " bytes");
            const Bytes data = message(length);
            write("data", data);
            ASSERT_EQ(
                openssl(std::string("dgst -") + digest.name + " -sign k.pem -out theirs.sig data")
                    .status,
                0);
            const Bytes theirs = read("theirs.sig");

            // 128 bytes is the signature size of a 1024-bit key.
            Bytes ours(128);
            uint32_t oursLength = 0;
            ASSERT_EQ(
                Crypt_Gen_Signature_By_Prikey(digest.code, privateDer_.data(), size32(privateDer_),
                                              data.data(), size32(data), ours.data(), &oursLength),
                0u);
            ours.resize(oursLength);
            // PKCS#1 v1.5 signing uses no randomness, so the same key, digest and data must give
            // identical bytes.
            EXPECT_EQ(ours, theirs);
            Bytes fromFile(128);
            uint32_t fromFileLength = 0;
            // The same signature again, this time read through the key file path instead of the
            // DER in memory.
            ASSERT_EQ(Crypt_Gen_Signature(digest.code, keyFile.c_str(), "", data.data(),
                                          size32(data), fromFile.data(), &fromFileLength),
                      0u);
            fromFile.resize(fromFileLength);
            EXPECT_EQ(fromFile, theirs);

            // The library checks openssl's signature with the PKCS#1 public DER.
            EXPECT_EQ(Crypt_Ver_Signature(digest.code, publicDer_.data(), size32(publicDer_),
                                          data.data(), size32(data), theirs.data(), size32(theirs)),
                      0u);
        }
    }
}

// The SHA-1 DigestInfo inside a signature names SHA-1 by 1.3.14.3.2.26 with
// NULL parameters, as openssl writes it.
TEST_F(RsaInterop, Sha1DigestInfoMatchesOpenssl) {
    make_openssl_key();
    const Bytes data = message(50);
    write("data", data);
    Bytes ours(128);
    uint32_t length = 0;
    // Code 3 selects SHA-1.
    ASSERT_EQ(Crypt_Gen_Signature_By_Prikey(3, privateDer_.data(), size32(privateDer_), data.data(),
                                            size32(data), ours.data(), &length),
              0u);
    write("ours.sig", ours);
    // -verifyrecover removes the padding and writes the DigestInfo that was signed.
    ASSERT_EQ(
        openssl("pkeyutl -verifyrecover -pubin -inkey pub.pem -in ours.sig -out info.der").status,
        0);
    const Bytes info = read("info.der");
    const Bytes prefix{0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                       0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};
    // 35 bytes is the 15-byte prefix plus the 20-byte SHA-1 digest.
    ASSERT_EQ(info.size(), 35u);
    EXPECT_EQ(Bytes(info.begin(), info.begin() + 15), prefix);
    const OpensslResult verified = openssl("dgst -sha1 -verify pub.pem -signature ours.sig data");
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_NE(verified.output.find("Verified OK"), std::string::npos);
}

// Signatures under a key the library generated verify with openssl.
TEST_F(RsaInterop, OpensslVerifiesOurSignatures) {
    KeyPair pair;
    ASSERT_NO_FATAL_FAILURE(generate_key_pair(pair));
    write("pub.der", pair.public_der);
    ASSERT_EQ(openssl("rsa -RSAPublicKey_in -inform DER -in pub.der -pubout -out pub.pem").status,
              0);
    const Bytes data = message(300);
    write("data", data);
    // Only the MD5 and SHA-1 codes are covered, using codes 2 and 3.
    for (const auto& [code, name] : {std::pair{2, "md5"}, std::pair{3, "sha1"}}) {
        Bytes signature(128);
        uint32_t length = 0;
        ASSERT_EQ(
            Crypt_Gen_Signature_By_Prikey(code, pair.private_der.data(), size32(pair.private_der),
                                          data.data(), size32(data), signature.data(), &length),
            0u);
        write("ours.sig", signature);
        const OpensslResult verified =
            openssl(std::string("dgst -") + name + " -verify pub.pem -signature ours.sig data");
        EXPECT_NE(verified.output.find("Verified OK"), std::string::npos)
            << name << ": " << verified.output;
    }
}

// Signatures openssl dgst makes under keys of 1024 to 8192 bits verify with
// Crypt_Ver_Signature under every digest; one changed octet of the signature
// fails it as a malformed block (1), one of the data as another hash (2). The
// 8192-bit key has five primes, which openssl makes in a second where a
// two-prime one takes most of a minute.
TEST_F(RsaInterop, OpensslSignaturesVerifyUnderKeysUpTo8192Bits) {
    const Bytes data = message(1000);
    write("data", data);
    struct Digest {
        int32_t code;
        const char* name;
    };
    const Digest digests[] = {{2, "md5"},     {3, "sha1"},    {11, "sha256"},
                              {12, "sha384"}, {13, "sha512"}, {14, "sha224"}};
    for (const u32 bits : {1024u, 2048u, 3072u, 4096u, 8192u}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        const std::string primes = bits == 8192 ? " -pkeyopt rsa_keygen_primes:5" : "";
        // genpkey makes each key size. Only the PKCS#1 public DER derived from it reaches the
        // library.
        ASSERT_EQ(openssl("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" +
                          std::to_string(bits) + primes + " -out k.pem")
                      .status,
                  0);
        ASSERT_EQ(openssl("rsa -in k.pem -RSAPublicKey_out -outform DER -out pub.der").status, 0);
        const Bytes publicDer = read("pub.der");
        // Returns the library's result code so the cases below can tell the failure kinds apart.
        const auto verify = [&](int32_t code, const Bytes& signed_, const Bytes& signature) {
            return Crypt_Ver_Signature(code, publicDer.data(), size32(publicDer), signed_.data(),
                                       size32(signed_), signature.data(), size32(signature));
        };
        for (const Digest& digest : digests) {
            SCOPED_TRACE(digest.name);
            ASSERT_EQ(
                openssl(std::string("dgst -") + digest.name + " -sign k.pem -out theirs.sig data")
                    .status,
                0);
            Bytes signature = read("theirs.sig");
            // The signature is as long as the modulus, for example 8192 / 8 = 1024 bytes.
            ASSERT_EQ(signature.size(), bits / 8);
            EXPECT_EQ(verify(digest.code, data, signature), 0u);
            Bytes changedData = data;
            // One bit of data byte 500 is flipped while the signature stays intact.
            changedData[500] ^= 0x01;
            EXPECT_EQ(verify(digest.code, changedData, signature), 2u);
            // The signature is changed only after the data case, which needed it intact.
            signature[signature.size() / 2] ^= 0x01;
            EXPECT_EQ(verify(digest.code, data, signature), 1u);
        }
        // The same signature under the code of another digest.
        ASSERT_EQ(openssl("dgst -sha256 -sign k.pem -out theirs.sig data").status, 0);
        // A SHA-256 signature checked under code 12, SHA-384, is reported as 2, the same as
        // changed data.
        EXPECT_EQ(verify(12, data, read("theirs.sig")), 2u);
        // Code 10 gives 3 here, and the request encoder refuses code 10 as well.
        EXPECT_EQ(verify(10, data, read("theirs.sig")), 3u);
    }
}

TEST_F(RsaInterop, EncryptionBlocksCrossWithOpensslPkeyutl) {
    make_openssl_key();
    // 117 = 128 − 11, the longest message PKCS#1 v1.5 encryption takes under a 1024-bit modulus.
    for (size_t length : {1u, 16u, 117u}) {
        SCOPED_TRACE(testing::Message() << length << " bytes");
        const Bytes data = message(length);
        Bytes block(128);
        uint32_t blockLength = 0;
        ASSERT_EQ(
            Crypt_Asyn_Enc_Data_By_Pubkey(data.data(), size32(data), block.data(), &blockLength,
                                          publicDer_.data(), size32(publicDer_)),
            0u);
        write("ours.bin", block);
        // PKCS#1 v1.5 encryption pads with random bytes, so each side decrypts the other's block
        // instead of comparing blocks.
        const OpensslResult decrypted = openssl(
            "pkeyutl -decrypt -inkey k.pem -pkeyopt rsa_padding_mode:pkcs1 -in ours.bin -out "
            "plain.bin");
        ASSERT_EQ(decrypted.status, 0) << decrypted.output;
        EXPECT_EQ(read("plain.bin"), data);

        write("data", data);
        ASSERT_EQ(
            openssl(
                "pkeyutl -encrypt -pubin -inkey pub.pem -pkeyopt rsa_padding_mode:pkcs1 -in data "
                "-out theirs.bin")
                .status,
            0);
        const Bytes theirs = read("theirs.bin");
        Bytes opened(128);
        uint32_t openedLength = 0;
        ASSERT_EQ(
            Crypt_Asyn_Dec_Data_By_Prikey(theirs.data(), size32(theirs), opened.data(),
                                          &openedLength, privateDer_.data(), size32(privateDer_)),
            0u);
        opened.resize(openedLength);
        EXPECT_EQ(opened, data);
    }
}

// Keys of 2048, 3072 and 4096 bits made by Crypt_GenRSAKeyPair_Ex pass
// openssl rsa -check; their SHA-2 signatures are byte for byte those of
// openssl dgst -sign under the same key, from the key file and from the DER;
// openssl pkeyutl encryptions under their public key decrypt.
TEST_F(RsaInterop, WideGeneratedKeysCheckSignAndDecryptAsOpenssl) {
    const Bytes data = message(1000);
    write("data", data);
    for (uint32_t bits : {2048u, 3072u, 4096u}) {
        SCOPED_TRACE(bits);
        // The same key file name is reused and rewritten for each size.
        const std::string keyFile = path("wide.der");
        // The same capacities serve all three sizes, up to 4096 bits.
        Bytes pub(600), priv(2400);
        uint32_t publicLength = 0, privateLength = 0;
        ASSERT_EQ(Crypt_GenRSAKeyPair_Ex(bits, keyFile.c_str(), "", pub.data(), size32(pub),
                                         &publicLength, priv.data(), size32(priv), &privateLength),
                  0u);
        pub.resize(publicLength);
        priv.resize(privateLength);
        write("pub.der", pub);

        const OpensslResult check = openssl("rsa -inform DER -in wide.der -check -noout");
        EXPECT_EQ(check.status, 0) << check.output;
        EXPECT_NE(check.output.find("RSA key ok"), std::string::npos) << check.output;
        const OpensslResult text =
            openssl("rsa -RSAPublicKey_in -inform DER -in pub.der -noout -text");
        EXPECT_NE(text.output.find("Public-Key: (" + std::to_string(bits) + " bit)"),
                  std::string::npos)
            << text.output;
        EXPECT_EQ(openssl("rsa -RSAPublicKey_in -inform DER -in pub.der -noout -modulus").output,
                  openssl("rsa -inform DER -in wide.der -noout -modulus").output);
        // openssl dgst needs the key as PEM, so the library's DER key file is converted.
        ASSERT_EQ(openssl("rsa -inform DER -in wide.der -out wide.pem").status, 0);
        ASSERT_EQ(openssl("rsa -in wide.pem -pubout -out pub.pem").status, 0);

        struct Digest {
            int32_t code;
            const char* name;
        };
        for (const Digest digest : {Digest{11, "sha256"}, Digest{12, "sha384"},
                                    Digest{13, "sha512"}, Digest{14, "sha224"}}) {
            SCOPED_TRACE(digest.name);
            ASSERT_EQ(openssl(std::string("dgst -") + digest.name +
                              " -sign wide.pem -out theirs.sig data")
                          .status,
                      0);
            const Bytes theirs = read("theirs.sig");
            ASSERT_EQ(theirs.size(), bits / 8);
            // Both buffers are exactly bits/8 long and are compared whole with openssl's
            // signature, so every byte must be written.
            Bytes fromFile(bits / 8), fromDer(bits / 8);
            uint32_t length = 0;
            // The _Ex variants take the output capacity. One runs from the key file and the other
            // from the private DER.
            ASSERT_EQ(
                Crypt_Gen_Signature_Ex(digest.code, keyFile.c_str(), "", data.data(), size32(data),
                                       fromFile.data(), size32(fromFile), &length),
                0u);
            EXPECT_EQ(fromFile, theirs);
            ASSERT_EQ(Crypt_Gen_Signature_By_Prikey_Ex(digest.code, priv.data(), size32(priv),
                                                       data.data(), size32(data), fromDer.data(),
                                                       size32(fromDer), &length),
                      0u);
            EXPECT_EQ(fromDer, theirs);
            write("ours.sig", fromFile);
            const OpensslResult verified = openssl(std::string("dgst -") + digest.name +
                                                   " -verify pub.pem -signature ours.sig data");
            EXPECT_EQ(verified.status, 0) << verified.output;
        }

        RSA_WIDE_PRIVATE_KEY key;
        // Decodes the private DER into the structure that Pkcs1_Wide_Private_Decrypt takes.
        ASSERT_EQ(Der_Decode_RSA_Wide_Private_Key(priv.data(), size32(priv), &key), 0u);
        // bits/8 − 11 is the longest message, for example 245 bytes for 2048 bits and 501 for
        // 4096.
        for (size_t length : {1u, 32u, bits / 8 - 11}) {
            write("plain", message(length));
            ASSERT_EQ(openssl("pkeyutl -encrypt -pubin -inkey pub.pem -pkeyopt "
                              "rsa_padding_mode:pkcs1 -in plain -out theirs.bin")
                          .status,
                      0);
            const Bytes theirs = read("theirs.bin");
            Bytes opened(bits / 8);
            uint32_t openedLength = 0;
            ASSERT_EQ(Pkcs1_Wide_Private_Decrypt(opened.data(), &openedLength, theirs.data(),
                                                 size32(theirs), &key),
                      kRsaOk)
                << length;
            opened.resize(openedLength);
            EXPECT_EQ(opened, message(length));
        }
        // The decoded key holds the private values, so it is wiped before the next size reuses the
        // scope.
        secure_wipe(&key, sizeof key);
    }
}

}  // namespace
