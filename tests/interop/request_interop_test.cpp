// Certificate requests against the openssl command line: openssl checks the
// PKCS #10 requests the library writes, and the library reads the requests
// and SPKACs openssl writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "openssl_workspace.h"
#include "pkinova.h"

namespace {

// openssl req configuration. Each row replaces %ATTRIBUTES% with nothing or with a pointer to
// [attrs], so only the second row carries the challenge password. string_mask = nombstr keeps
// openssl off multibyte string types.
constexpr char kConfig[] =
    "[req]\n"
    "distinguished_name = dn\n"
    "string_mask = nombstr\n"
    "prompt = no\n"
    "%ATTRIBUTES%"
    "[dn]\n"
    "C = CN\n"
    "O = Quorvane\n"
    "CN = Alice\n"
    "emailAddress = alice@example.org\n"
    "[attrs]\n"
    "challengePassword = secret123\n";

// Output buffers for Crypt_Decode_Pkcs10. The sixteen name slots follow the positions of
// Crypt_Encode_Pkcs10's name arguments: 0 country, 1 organization, 2 unit, 4 common name, 10
// email.
struct DecodedRequest {
    std::array<std::array<char, PKINOVA_NAME_TEXT_SIZE>, 16> names{};
    Bytes key = Bytes(PKINOVA_REQUEST_KEY_SIZE);
    // Starts at 0xFF, so a later check for 0 proves the decoder wrote the version.
    u32 version = 0xFF;

    u32 run(const Bytes& der) {
        u32 keyLength = 0;
        const auto n = [this](int i) { return names[i].data(); };
        const u32 result = Crypt_Decode_Pkcs10(
            der.data(), size32(der), &version, n(0), n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8),
            n(9), n(10), n(11), n(12), n(13), n(14), n(15), key.data(), &keyLength);
        // The key is cut to the reported length even when the result is nonzero.
        key.resize(keyLength);
        return result;
    }
    std::string name(int i) const { return names[i].data(); }
};

class RequestInterop : public OpensslWorkspace {
protected:
    RequestInterop() : OpensslWorkspace("pkinova-request-interop") {}

    // An openssl key k.pem and its public key as PKCS #1 DER (pub.der).
    void make_openssl_key() {
        // A 1024-bit key whose public half is saved as PKCS#1 RSAPublicKey DER, the form the
        // decoders are expected to return.
        ASSERT_EQ(openssl("genrsa -out k.pem 1024").status, 0);
        ASSERT_EQ(openssl("rsa -in k.pem -RSAPublicKey_out -outform DER -out pub.der").status, 0);
        publicDer_ = read("pub.der");
    }

    void write_text(const std::string& name, const std::string& text) const {
        write(name, Bytes(text.begin(), text.end()));
    }

    std::string read_text(const std::string& name) const {
        const Bytes bytes = read(name);
        return std::string(bytes.begin(), bytes.end());
    }

    Bytes publicDer_;
};

TEST_F(RequestInterop, OpensslVerifiesLibraryRequests) {
    // Capacities for a 1024-bit key, the size the text check below expects.
    Bytes publicDer(140), privateDer(611);
    u32 publicLength = 0, privateLength = 0;
    // The generator writes its key file at k.der, which then signs the request.
    ASSERT_EQ(Crypt_GenRSAKeyPair(path("k.der").c_str(), "", publicDer.data(), &publicLength,
                                  privateDer.data(), &privateLength),
              0u);
    publicDer.resize(publicLength);
    write("pub.der", publicDer);

    Bytes request(PKINOVA_PKCS10_SIZE);
    u32 requestLength = 0;
    // Under algorithm 0 the request is signed with MD5, as the text check shows. The name
    // arguments run country, organization, unit, an empty slot, common name, locality and, in the
    // tenth slot, email, matching the Subject line openssl prints.
    ASSERT_EQ(
        Crypt_Encode_Pkcs10(0, "CN", "Quorvane", "Sales", "", "Alice", "Beijing", "", "", "", "",
                            "alice@example.org", "", "", "", "", "", publicDer.data(), publicLength,
                            path("k.der").c_str(), "", request.data(), &requestLength),
        0u);
    request.resize(requestLength);
    write("r.der", request);

    const OpensslResult verify = openssl("req -inform DER -in r.der -verify -noout");
    EXPECT_EQ(verify.status, 0) << verify.output;
    EXPECT_NE(verify.output.find("verify OK"), std::string::npos) << verify.output;

    const OpensslResult text = openssl("req -inform DER -in r.der -noout -text");
    ASSERT_EQ(text.status, 0) << text.output;
    EXPECT_NE(text.output.find("Subject: C = CN, O = Quorvane, OU = Sales, CN = Alice, L = "
                               "Beijing, emailAddress = alice@example.org"),
              std::string::npos)
        << text.output;
    EXPECT_NE(text.output.find("Public-Key: (1024 bit)"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Signature Algorithm: md5WithRSAEncryption"), std::string::npos)
        << text.output;
    // With no challenge or other attribute, openssl prints an empty attribute set.
    EXPECT_NE(text.output.find("Attributes:\n            (none)"), std::string::npos)
        << text.output;

    // The key in the request is the key it was made for.
    ASSERT_EQ(openssl("req -inform DER -in r.der -noout -pubkey -out theirs.pem").status, 0);
    ASSERT_EQ(openssl("rsa -RSAPublicKey_in -inform DER -in pub.der -pubout -out ours.pem").status,
              0);
    EXPECT_EQ(read("theirs.pem"), read("ours.pem"));
}

TEST_F(RequestInterop, OpensslRequestsDecode) {
    make_openssl_key();
    struct Row {
        const char* what;
        const char* attributes;
        const char* digest;
    };
    for (const Row& row : {Row{"no attributes", "", "md5"},
                           Row{"challenge password", "attributes = attrs\n", "sha1"}}) {
        SCOPED_TRACE(row.what);
        std::string config = kConfig;
        // 12 is the length of "%ATTRIBUTES%".
        config.replace(config.find("%ATTRIBUTES%"), 12, row.attributes);
        write_text("req.cnf", config);
        const OpensslResult made =
            openssl(std::string("req -new -key k.pem -config req.cnf -outform DER -out r.der -") +
                    row.digest);
        ASSERT_EQ(made.status, 0) << made.output;

        DecodedRequest decoded;
        ASSERT_EQ(decoded.run(read("r.der")), 0u);
        EXPECT_EQ(decoded.version, 0u);
        EXPECT_EQ(decoded.name(0), "CN");
        EXPECT_EQ(decoded.name(1), "Quorvane");
        EXPECT_EQ(decoded.name(4), "Alice");
        EXPECT_EQ(decoded.name(10), "alice@example.org");
        // The configuration has no unit, so slot 2 comes back empty.
        EXPECT_EQ(decoded.name(2), "");
        // The decoded key equals openssl's PKCS#1 public key in both rows, with and without the
        // challenge attribute.
        EXPECT_EQ(decoded.key, publicDer_);
    }
}

TEST_F(RequestInterop, OpensslSpkacDecodes) {
    make_openssl_key();
    for (const char* digest : {"md5", "sha1"}) {
        SCOPED_TRACE(digest);
        const OpensslResult made = openssl(std::string("spkac -key k.pem -challenge abc -digest ") +
                                           digest + " -out s.txt");
        ASSERT_EQ(made.status, 0) << made.output;
        // The file holds one line "SPKAC=" and the Base64 of the DER.
        std::string line = read_text("s.txt");
        // rfind starting at 0 only matches at the beginning, so this tests for the SPKAC= prefix.
        ASSERT_EQ(line.rfind("SPKAC=", 0), 0u) << line;
        line.erase(0, 6);
        // Base64 decodes to fewer bytes than its text, so the line length is enough capacity.
        Bytes der(line.size());
        u32 derLength = 0;
        ASSERT_EQ(PEM2DER_data_format(line.c_str(), static_cast<u32>(line.size()), der.data(),
                                      &derLength),
                  0u);
        der.resize(derLength);

        Bytes key(PKINOVA_REQUEST_KEY_SIZE);
        u32 keyLength = 0;
        // Starts empty, so an unwritten challenge compares as "".
        char challenge[PKINOVA_CHALLENGE_SIZE] = "";
        ASSERT_EQ(Crypt_Decode_NetscapeCertReq(der.data(), size32(der), key.data(), &keyLength,
                                               challenge),
                  0u);
        key.resize(keyLength);
        EXPECT_EQ(key, publicDer_);
        EXPECT_STREQ(challenge, "abc");
    }
}

// A changed challenge breaks the signature, which openssl finds; the
// library does not check signatures and hands the changed text out. A
// challenge whose type was changed is refused by the library.
TEST_F(RequestInterop, TamperedSpkac) {
    make_openssl_key();
    ASSERT_EQ(openssl("spkac -key k.pem -challenge abc -out s.txt").status, 0);
    // The untouched SPKAC verifies, so the later failure can only come from the edit.
    ASSERT_EQ(openssl("spkac -in s.txt -noout -verify").status, 0);
    std::string line = read_text("s.txt");
    line.erase(0, 6);
    write_text("s.b64", line);
    // -A reads the Base64 as one unbroken line, the way the SPKAC= line holds it.
    ASSERT_EQ(openssl("base64 -d -A -in s.b64 -out s.der").status, 0);
    Bytes der = read("s.der");
    // The challenge element: a type byte, length 3, then the text. The type byte is what the last
    // step replaces.
    const Bytes challengeElement{0x16, 0x03, 'a', 'b', 'c'};
    const auto at =
        std::search(der.begin(), der.end(), challengeElement.begin(), challengeElement.end());
    ASSERT_NE(at, der.end());

    // at[4] is the last text byte, so "abc" becomes "abd" while type and length stay the same.
    at[4] = 'd';
    write("t.der", der);
    ASSERT_EQ(openssl("base64 -A -in t.der -out t.b64").status, 0);
    // The SPKAC= prefix and a newline are put back so openssl spkac can read the file.
    write_text("t.txt", "SPKAC=" + read_text("t.b64") + "\n");
    const OpensslResult verify = openssl("spkac -in t.txt -noout -verify");
    EXPECT_NE(verify.output.find("Signature Failure"), std::string::npos) << verify.output;
    Bytes key(PKINOVA_REQUEST_KEY_SIZE);
    u32 keyLength = 0;
    char challenge[PKINOVA_CHALLENGE_SIZE] = "";
    // The library still returns 0 and hands out the altered text despite the broken signature.
    ASSERT_EQ(
        Crypt_Decode_NetscapeCertReq(der.data(), size32(der), key.data(), &keyLength, challenge),
        0u);
    EXPECT_STREQ(challenge, "abd");

    // Only the type byte changes; the length and text stay as they were.
    at[0] = 0x13;  // PrintableString
    // Filled with '#' so the check after the call shows nothing was written.
    std::fill(std::begin(challenge), std::end(challenge), '#');
    EXPECT_EQ(
        Crypt_Decode_NetscapeCertReq(der.data(), size32(der), key.data(), &keyLength, challenge),
        1u);
    EXPECT_EQ(challenge[0], '#');
}

}  // namespace
