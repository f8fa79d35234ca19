// The request commands of the pkinova tool: `req` writes a request the
// library reads back, signed by the key file's key.
#include <algorithm>
#include <array>
#include <string>

#include "cli_runner.h"
#include "pkinova.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct Decoded {
    std::array<std::array<char, PKINOVA_NAME_TEXT_SIZE>, 16> names{};
    Bytes key = Bytes(PKINOVA_REQUEST_KEY_SIZE);
    std::string name(int i) const { return names[i].data(); }
};

// DER of a request file, PEM or DER.
Bytes request_der(const std::string& content) {
    if (!content.empty() && content[0] == 0x30) return bytes_of(content);
    Bytes der(content.size());
    uint32_t length = 0;
    if (PEM2DER_data_format(content.c_str(), static_cast<uint32_t>(content.size()), der.data(),
                            &length) != 0) {
        return {};
    }
    der.resize(length);
    return der;
}

std::optional<Decoded> decode(const Bytes& der) {
    Decoded d;
    uint32_t version = 0, keyLength = 0;
    const auto n = [&d](int i) { return d.names[i].data(); };
    if (Crypt_Decode_Pkcs10(der.data(), static_cast<uint32_t>(der.size()), &version, n(0), n(1),
                            n(2), n(3), n(4), n(5), n(6), n(7), n(8), n(9), n(10), n(11), n(12),
                            n(13), n(14), n(15), d.key.data(), &keyLength) != 0) {
        return std::nullopt;
    }
    d.key.resize(keyLength);
    return d;
}

class RequestCommands : public CliTest {
protected:
    void SetUp() override {
        // 1024 bits keep the hand-built DER below in short lengths.
        const CliResult result = run("genkey --bits 1024 ./alice.key alice.pub");
        ASSERT_EQ(result.status, 0) << result.err;
    }
};

TEST_F(RequestCommands, ReqWritesPemRequestOfTheSubjectAndKey) {
    const CliResult result =
        run("req ./alice.key alice.req --subject '/C=CN/O=Quorvane/CN=Alice Smith/"
            "emailAddress=alice@example.org/OU=Sales\\/Support'");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string pem = read("alice.req");
    EXPECT_EQ(pem.rfind("-----BEGIN CERTIFICATE REQUEST-----\n", 0), 0u) << pem;

    const auto decoded = decode(request_der(pem));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name(0), "CN");
    EXPECT_EQ(decoded->name(1), "Quorvane");
    EXPECT_EQ(decoded->name(2), "Sales/Support");
    EXPECT_EQ(decoded->name(4), "Alice Smith");
    EXPECT_EQ(decoded->name(10), "alice@example.org");
    EXPECT_EQ(decoded->name(3), "");
    EXPECT_EQ(decoded->key, bytes_of(read("alice.pub")));
}

// The challenge password replaces the empty attribute set, and the body is
// signed again with the request's algorithm (SHA-256 by default): the
// signature holds over the new body.
TEST_F(RequestCommands, ReqWithChallengeSignsTheBodyWithIt) {
    const CliResult result =
        run("req --der --challenge secret123 ./alice.key alice.der --subject /CN=Alice");
    ASSERT_EQ(result.status, 0) << result.err;
    const Bytes der = bytes_of(read("alice.der"));
    ASSERT_TRUE(decode(der));

    // 30 82 LL LL | body 30 81 LL ... | algorithm (15 octets) | 03 81 81 00 signature
    ASSERT_GT(der.size(), 4u + 3 + 15 + 4 + 128);
    const size_t bodyLength = 3 + der[6];
    const Bytes body(der.begin() + 4, der.begin() + 4 + bodyLength);
    const Bytes attribute = bytes_of(
        "\xA0\x1A\x30\x18\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x09\x07\x31\x0B\x13\x09secret123");
    ASSERT_GE(body.size(), attribute.size());
    EXPECT_EQ(Bytes(body.end() - attribute.size(), body.end()), attribute);
    const Bytes signature(der.end() - 128, der.end());
    const Bytes key = bytes_of(read("alice.pub"));
    EXPECT_EQ(Crypt_Ver_Signature(11, key.data(), static_cast<uint32_t>(key.size()), body.data(),
                                  static_cast<uint32_t>(body.size()), signature.data(), 128),
              0u);
}

TEST_F(RequestCommands, ShowReqPrintsSubjectAndKey) {
    ASSERT_EQ(run("req --der ./alice.key alice.der --subject /C=CN/O=Quorvane/CN=Alice").status, 0);
    ASSERT_EQ(run("req ./alice.key alice.pem --subject /C=CN/O=Quorvane/CN=Alice").status, 0);
    for (const char* file : {"alice.der", "alice.pem"}) {
        SCOPED_TRACE(file);
        const CliResult shown = run(std::string("show req ") + file);
        ASSERT_EQ(shown.status, 0) << shown.err;
        EXPECT_EQ(shown.out.rfind("Certificate Request:\n    Data:\n        Version: 1 (0x0)\n"
                                  "        Subject: C = CN, O = Quorvane, CN = Alice\n",
                                  0),
                  0u)
            << shown.out;
        EXPECT_NE(shown.out.find("Public-Key: (1024 bit)"), std::string::npos) << shown.out;
    }
    write("junk.der", std::string("\x30\x03\x02\x01\x00", 5));
    const CliResult junk = run("show req junk.der");
    EXPECT_EQ(junk.status, 1);
    EXPECT_NE(junk.err.find("junk.der is not a PKCS #10 request"), std::string::npos) << junk.err;
}

// An SPKAC as DER and as the "SPKAC=" line of Base64 that openssl writes.
TEST_F(RequestCommands, ShowSpkacPrintsChallengeAndKey) {
    const Bytes key = bytes_of(read("alice.pub"));
    const auto element = [](std::uint8_t tag, const Bytes& content) {
        Bytes out{tag};
        if (content.size() >= 0x80) out.push_back(0x81);
        out.push_back(static_cast<std::uint8_t>(content.size()));
        out.insert(out.end(), content.begin(), content.end());
        return out;
    };
    const auto joined = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    const Bytes rsa =
        bytes_of(std::string("\x30\x0D\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x01\x01\x05\x00", 15));
    const Bytes md5 =
        bytes_of(std::string("\x30\x0D\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x01\x04\x05\x00", 15));
    const Bytes spki = element(0x30, joined({rsa, element(0x03, joined({{0x00}, key}))}));
    const Bytes body = element(0x30, joined({spki, element(0x16, bytes_of("abc"))}));
    const Bytes spkac =
        element(0x30, joined({body, md5, element(0x03, joined({{0x00}, Bytes(64, 0x11)}))}));
    write("s.der", std::string(spkac.begin(), spkac.end()));
    std::string base64(spkac.size() * 2, '\0');
    uint32_t base64Length = 0;
    ASSERT_EQ(DER2PEM_data_format(spkac.data(), static_cast<uint32_t>(spkac.size()), base64.data(),
                                  &base64Length, "", ""),
              0u);
    base64.resize(base64Length);
    base64.erase(
        std::remove_if(base64.begin(), base64.end(), [](char c) { return c == '\r' || c == '\n'; }),
        base64.end());
    write("s.txt", "SPKAC=" + base64 + "\n");

    for (const char* file : {"s.der", "s.txt"}) {
        SCOPED_TRACE(file);
        const CliResult shown = run(std::string("show spkac ") + file);
        ASSERT_EQ(shown.status, 0) << shown.err;
        EXPECT_EQ(shown.out.rfind("Netscape SPKI:\n  Public Key Algorithm: rsaEncryption\n"
                                  "    Public-Key: (1024 bit)\n",
                                  0),
                  0u)
            << shown.out;
        EXPECT_NE(shown.out.find("\n  Challenge String: abc\n"), std::string::npos) << shown.out;
    }
}

// A request stands in for the public key: the certificate carries the
// request's key, and its subject unless --subject gives another.
TEST_F(RequestCommands, CertIssuesFromRequest) {
    ASSERT_EQ(run("genkey ./ca.key ca.pub").status, 0);
    ASSERT_EQ(run("req ./alice.key alice.req --subject /C=CN/O=Quorvane/CN=Alice").status, 0);
    struct Row {
        const char* options;
        const char* subject;
    };
    for (const Row row : {Row{"", "        Subject: C = CN, O = Quorvane, CN = Alice\n"},
                          Row{"--subject /CN=Other ", "        Subject: CN = Other\n"}}) {
        SCOPED_TRACE(row.options);
        const CliResult issued =
            run(std::string("cert --issuer /CN=CA ") + row.options + "alice.req ./ca.key a.pem");
        ASSERT_EQ(issued.status, 0) << issued.err;
        const CliResult shown = run("show cert a.pem");
        ASSERT_EQ(shown.status, 0) << shown.err;
        EXPECT_NE(shown.out.find(row.subject), std::string::npos) << shown.out;
        EXPECT_NE(shown.out.find("        Issuer: CN = CA\n"), std::string::npos) << shown.out;

        const std::string pem = read("a.pem");
        std::vector<std::uint8_t> der(pem.size());
        uint32_t derLength = 0;
        ASSERT_EQ(PEM2DER_data_format(pem.c_str(), static_cast<uint32_t>(pem.size()), der.data(),
                                      &derLength),
                  0u);
        std::array<std::uint8_t, 1024> key{};
        uint32_t keyLength = 0;
        ASSERT_EQ(Crypt_Get_PubKey_FromCert(der.data(), derLength, key.data(), &keyLength), 0u);
        EXPECT_EQ(Bytes(key.begin(), key.begin() + keyLength), bytes_of(read("alice.pub")));
    }
    const CliResult noSubject = run("cert alice.pub ./ca.key b.pem");
    EXPECT_EQ(noSubject.status, 2);
    EXPECT_NE(noSubject.err.find("--subject is required unless PUBKEY is a request"),
              std::string::npos)
        << noSubject.err;
}

TEST_F(RequestCommands, BadArguments) {
    struct Row {
        const char* arguments;
        int status;
        const char* message;
    };
    const Row rows[] = {
        {"req ./alice.key out.req", 2, "--subject is required"},
        {"req ./alice.key out.req --subject CN=Alice", 2, "a name is written /C=CN"},
        {"req ./alice.key out.req --subject /XX=1", 2, "unknown name attribute 'XX'"},
        {"req ./alice.key out.req --subject /CN", 2, "unknown name attribute 'CN'"},
        {"req ./alice.key out.req --subject /CN=a/CN=b", 2, "CN is given twice"},
        {"req ./alice.key out.req --subject /CN=", 2, "CN is empty"},
        {"req ./missing.key out.req --subject /CN=a", 1, "cannot read ./missing.key"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments);
        const CliResult result = run(row.arguments);
        EXPECT_EQ(result.status, row.status);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        EXPECT_FALSE(std::filesystem::exists(path("out.req")));
    }
}

}  // namespace
