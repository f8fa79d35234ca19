// Certificates, requests and revocation lists that current software accepts:
// 2048- and 4096-bit keys from Crypt_GenRSAKeyPair_Ex, SHA-256 signatures,
// key identifiers, checked by `openssl verify -x509_strict -auth_level 2`,
// a TLS handshake between openssl s_server and s_client, GnuTLS certtool,
// `openssl req -verify` and `openssl crl -CAfile`.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "cert/cert_calls.h"
#include "crl/staged_crl.h"
#include "openssl_workspace.h"
#include "pkinova.h"

namespace {

// Signature code handed to the certificate, request and CRL encoders; the RSA signing tests use
// the same number for SHA-256.
constexpr uint16_t kSha256WithRsa = 11;
// Bit flags for CertArgs::extensions and CertArgs::critical, and for the flags argument of
// Crypt_Encode_Pkcs10_Ex, where kUtf8Names is the only one passed and 0x2000 is refused.
constexpr uint32_t kKeyUsage = 0x002, kBasic = 0x010, kSki = 0x200, kAkiOfSigner = 0x400,
                   kUtf8Names = 0x1000;

class ModernIssuing : public OpensslWorkspace {
protected:
    ModernIssuing() : OpensslWorkspace("pkinova-modern-issuing") {}

    // A key file of `bits` at NAME.key, its private key as NAME.pem for
    // openssl, and the public key DER.
    Bytes generate(uint32_t bits, const std::string& name) {
        // Capacities reach the generator through size32, and both vectors are cut to the lengths
        // it reports before anything reads them.
        Bytes publicDer(600), privateDer(2400);
        uint32_t publicLength = 0, privateLength = 0;
        // The library writes its own key file at NAME.key. Later signing takes that file as
        // keyReference, and the two halves come back as DER.
        EXPECT_EQ(Crypt_GenRSAKeyPair_Ex(bits, path(name + ".key").c_str(), "", publicDer.data(),
                                         size32(publicDer), &publicLength, privateDer.data(),
                                         size32(privateDer), &privateLength),
                  0u)
            << error_stack();
        publicDer.resize(publicLength);
        privateDer.resize(privateLength);
        // The private DER goes through openssl rsa into NAME.pem because s_server needs a key file
        // openssl reads. NAME.der stays in the folder.
        write(name + ".der", privateDer);
        const OpensslResult pem =
            openssl("rsa -inform DER -in " + name + ".der -out " + name + ".pem");
        EXPECT_EQ(pem.status, 0) << pem.output;
        return publicDer;
    }

    // Issues NAME.pem (and NAME.crt in DER) with SHA-256 and the extensions
    // strict verification asks for: a CA when `ca`, else a TLS server leaf.
    void issue(const std::string& name, const Bytes& publicKey, const std::string& signer,
               const NameTexts& issuer, const NameTexts& subject, bool ca) {
        CertArgs a;
        a.algorithm = kSha256WithRsa;
        a.issuer = issuer;
        a.subject = subject;
        a.notBefore = "20250101000000";
        a.notAfter = "20450101000000";
        a.publicKey = publicKey;
        // The signer's key file signs. For the CA the signer is the CA itself, which makes the
        // root self-signed.
        a.keyReference = path(signer + ".key");
        // Key usage, basic constraints, a subject key identifier and an authority key identifier
        // from the signer. Basic constraints and key usage are marked critical on the next line.
        a.extensions = kKeyUsage | kBasic | kSki | kAkiOfSigner;
        a.critical = kBasic | kKeyUsage;
        a.cA = ca ? 1 : 0;
        a.keyUsage = ca ? 0x060 : 0x005;  // keyCertSign, cRLSign; digitalSignature, keyEncipherment
        // Serial 2 belongs to the leaf, and the CRL test revokes it.
        a.serial = ca ? Bytes{0x01} : Bytes{0x02};
        Bytes out(PKINOVA_CERT_SIZE);
        uint32_t length = 0;
        // An ASSERT here only returns from issue, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test.
        ASSERT_EQ(encode_cert(a, out.data(), &length), 0u) << error_stack();
        out.resize(length);
        // The DER goes to NAME.crt and the PEM to NAME.cert.pem, which is the name every openssl
        // and certtool command uses.
        write(name + ".crt", out);
        const OpensslResult pem =
            openssl("x509 -inform DER -in " + name + ".crt -out " + name + ".cert.pem");
        ASSERT_EQ(pem.status, 0) << pem.output;
    }

    std::string text_of(const std::string& name) const {
        const Bytes content = read(name);
        return std::string(content.begin(), content.end());
    }

    static NameTexts ca_name() { return name_of({{kC, "CN"}, {kO, "Quorvane"}, {kCN, "Root"}}); }
    static NameTexts leaf_name() { return name_of({{kC, "CN"}, {kCN, "localhost"}}); }

    // A CA of caBits and a leaf of 2048 bits under it.
    void issue_chain(uint32_t caBits) {
        // Both keys exist before any certificate, so the leaf can be signed with ca.key.
        const Bytes caKey = generate(caBits, "ca");
        const Bytes leafKey = generate(2048, "leaf");
        // Issuer and subject are both ca_name and the signer is "ca", giving a self-issued root.
        ASSERT_NO_FATAL_FAILURE(issue("ca", caKey, "ca", ca_name(), ca_name(), true));
        // The leaf's issuer name equals the CA's subject, which chain building needs alongside the
        // key identifiers.
        ASSERT_NO_FATAL_FAILURE(issue("leaf", leafKey, "ca", ca_name(), leaf_name(), false));
    }
};

// A port on the loopback that nobody listens on at the moment of asking.
int free_port() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The value-initialized address leaves sin_port at zero, so bind lets the system pick a free
    // loopback port and getsockname reads it back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    // Closing the socket releases the port, so it is only free at the moment of asking. When bind
    // or getsockname fails the result is 0, which the TLS test asserts against.
    close(fd);
    return port;
}

TEST_F(ModernIssuing, ChainsPassStrictVerificationAndCerttool) {
    // Both CA sizes run in one test. The second round rewrites every file of the first, and
    // SCOPED_TRACE tags each failure with its size.
    for (const uint32_t caBits : {2048u, 4096u}) {
        SCOPED_TRACE(caBits);
        ASSERT_NO_FATAL_FAILURE(issue_chain(caBits));
        const OpensslResult verify =
            openssl("verify -x509_strict -auth_level 2 -CAfile ca.cert.pem leaf.cert.pem");
        EXPECT_EQ(verify.status, 0) << verify.output;
        // The status alone is not checked in isolation: this line confirms openssl reported the
        // leaf file itself as OK.
        EXPECT_NE(verify.output.find("leaf.cert.pem: OK"), std::string::npos) << verify.output;
        const OpensslResult text = openssl("x509 -in leaf.cert.pem -noout -text");
        EXPECT_NE(text.output.find("sha256WithRSAEncryption"), std::string::npos) << text.output;

        // certtool runs through std::system with the same cd prefix as openssl(). Its output is
        // captured in certtool.out because system returns only a status.
        const std::string certtool = "cd '" + dir().string() +
                                     "' && certtool --verify --load-ca-certificate ca.cert.pem "
                                     "--infile leaf.cert.pem >certtool.out 2>&1";
        // std::system returns 0 only when the shell exited normally with status 0.
        EXPECT_EQ(std::system(certtool.c_str()), 0) << text_of("certtool.out");
        EXPECT_NE(text_of("certtool.out").find("Chain verification output: Verified"),
                  std::string::npos)
            << text_of("certtool.out");
    }
}

TEST_F(ModernIssuing, TlsHandshakeWithTheIssuedLeaf) {
    ASSERT_NO_FATAL_FAILURE(issue_chain(2048));
    const int port = free_port();
    ASSERT_NE(port, 0);
    const std::string accept = std::to_string(port);
    // The child becomes s_server, and the parent goes on to act as the client.
    const pid_t server = fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        // s_server prints ACCEPT once it listens; its output goes to a file
        // the test polls. It serves one connection and stops.
        if (chdir(dir().c_str()) != 0 || !freopen("server.out", "w", stdout) ||
            !freopen("/dev/null", "r", stdin)) {
            // _exit leaves the child without running gtest's or the parent's cleanup and atexit
            // handlers.
            _exit(127);
        }
        // stderr joins stdout in server.out, so server errors appear in the failure message.
        dup2(STDOUT_FILENO, STDERR_FILENO);
        // timeout ends the server after 30 seconds if no client ever connects. -naccept 1 ends it
        // after the first connection.
        execlp("timeout", "timeout", "30", "openssl", "s_server", "-www", "-naccept", "1",
               "-accept", accept.c_str(), "-cert", "leaf.cert.pem", "-key", "leaf.pem", nullptr);
        // Reached only when execlp fails to start the program.
        _exit(127);
    }
    bool listening = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls server.out every 20 ms for at most 10 seconds, rereading the whole file each time,
    // until the ACCEPT line appears.
    while (!listening && std::chrono::steady_clock::now() < deadline) {
        listening = text_of("server.out").find("ACCEPT") != std::string::npos;
        if (!listening) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Stays at -1 when the server never listened, so the client expectations fail as well.
    OpensslResult client{-1, {}};
    if (listening) {
        client = openssl("s_client -connect 127.0.0.1:" + accept +
                         " -CAfile ca.cert.pem -verify_return_error -auth_level 2 -brief "
                         "</dev/null");
    }
    // The child is stopped and reaped before any assertion, because an early return from
    // ASSERT_TRUE would otherwise leave it running.
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    ASSERT_TRUE(listening) << text_of("server.out");
    EXPECT_EQ(client.status, 0) << client.output;
    // With -brief, s_client prints these lines. "Verification: OK" means the leaf chained to
    // ca.cert.pem under auth_level 2.
    EXPECT_NE(client.output.find("CONNECTION ESTABLISHED"), std::string::npos) << client.output;
    EXPECT_NE(client.output.find("Verification: OK"), std::string::npos) << client.output;
}

TEST_F(ModernIssuing, RequestWithSha256AndUtf8NamesVerifies) {
    const Bytes key = generate(2048, "req");
    Bytes request(PKINOVA_PKCS10_SIZE);
    uint32_t length = 0;
    // Each call writes into the same request and length. The capacity is a separate argument so
    // the short-buffer case can pass less than the vector holds.
    auto encode = [&](int32_t algorithm, uint32_t flags, uint32_t capacity) {
        // The common name has non-ASCII letters, which the kUtf8Names flag is expected to encode
        // as a UTF8String.
        return Crypt_Encode_Pkcs10_Ex(algorithm, flags, 0, "CN", "Quorvane", "", "", "Zoë Ærø", "",
                                      "", "", "", "", "zoe@example.org", "", "", "", "", "",
                                      key.data(), size32(key), path("req.key").c_str(), "",
                                      request.data(), capacity, &length);
    };
    ASSERT_EQ(encode(kSha256WithRsa, kUtf8Names, size32(request)), 0u) << error_stack();
    request.resize(length);
    write("req.csr", request);
    const OpensslResult verify = openssl("req -inform DER -in req.csr -verify -noout -text");
    EXPECT_EQ(verify.status, 0) << verify.output;
    EXPECT_NE(verify.output.find("sha256WithRSAEncryption"), std::string::npos) << verify.output;
    const OpensslResult parsed = openssl("asn1parse -inform DER -in req.csr");
    // Only the ASCII start of the UTF8STRING text is matched.
    EXPECT_NE(parsed.output.find("UTF8STRING        :Zo"), std::string::npos) << parsed.output;
    // Even with the flag set, the ASCII organization stays a PrintableString and the email an
    // IA5String.
    EXPECT_NE(parsed.output.find("PRINTABLESTRING   :Quorvane"), std::string::npos);
    EXPECT_NE(parsed.output.find("IA5STRING         :zoe@example.org"), std::string::npos);

    // Too small a capacity: the length needed, nothing written.
    const uint32_t needed = length;
    Bytes small(needed - 1, 0xA5);
    // The buffer is refilled with 0xA5 so that any write by the failing call shows up.
    request.assign(PKINOVA_PKCS10_SIZE, 0xA5);
    length = 0;
    // With a capacity one byte short, the call returns 1 and still reports the needed length. The
    // next check shows it left every byte untouched.
    ASSERT_EQ(encode(kSha256WithRsa, kUtf8Names, needed - 1), 1u);
    EXPECT_EQ(length, needed);
    EXPECT_EQ(request, Bytes(PKINOVA_PKCS10_SIZE, 0xA5));
    // Codes that sign no request and flags without a meaning are refused.
    for (const int32_t code : {0, 4, 5, 10, 15}) EXPECT_EQ(encode(code, 0, 8192), 1u) << code;
    // 0x2000 is the flag bit just above kUtf8Names (0x1000) and has no meaning, so the call fails.
    EXPECT_EQ(encode(kSha256WithRsa, 0x2000, 8192), 1u);
}

TEST_F(ModernIssuing, CrlWithSha256VerifiesUnderTheCa) {
    ASSERT_NO_FATAL_FAILURE(issue_chain(2048));
    // Same country, organization and common name as ca_name, so openssl matches the list's issuer
    // to ca.cert.pem.
    const CrlName issuer = crl_name("CN", "Quorvane", "Root");
    ASSERT_EQ(crl_encode_init(1, kSha256WithRsa, Bytes{0x05, 0x00}, issuer, "20250101000000",
                              "20250108000000"),
              0u);
    // Revokes serial 0x02, the serial issue gives the leaf.
    ASSERT_EQ(crl_encode_update(revoked(Bytes{0x02}, "20250102000000")), 0u);
    CrlFinal final;
    // The list carries only the CRL number extension, with number 1.
    final.extensions = PKINOVA_CRL_NUMBER;
    final.crlNumber = Bytes{0x01};
    Bytes der;
    // The list is signed with the CA's key file, and der receives the whole encoded list.
    ASSERT_EQ(crl_encode_final(final, path("ca.key"), 1, &der), 0u) << error_stack();
    write("list.crl", der);
    const OpensslResult verify =
        openssl("crl -inform DER -in list.crl -CAfile ca.cert.pem -noout -text");
    EXPECT_EQ(verify.status, 0) << verify.output;
    // openssl crl prints "verify OK" only when the key from -CAfile checks the list's signature.
    EXPECT_NE(verify.output.find("verify OK"), std::string::npos) << verify.output;
    EXPECT_NE(verify.output.find("sha256WithRSAEncryption"), std::string::npos) << verify.output;
}

}  // namespace
