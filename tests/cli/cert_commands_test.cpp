// Certificate commands of the pkinova tool: issue, show, verify-cert and
// bundle, with openssl's own view of the same files as the yardstick.
#include <cstdio>
#include <string>

#include "cli_runner.h"

namespace {

// Each test starts in a fresh scratch folder with a CA key pair whose public key is written as
// DER, a leaf key pair whose public key is PEM, and ca.pem: a certificate for ca.pub signed with
// ./ca.key, carrying critical keyUsage and basicConstraints, a policy with a CPS qualifier and a
// Netscape certificate type. The tests read these files by name.
class CertCommands : public CliTest {
protected:
    // An ASSERT failing here stops the test body from running, so no test runs against a missing
    // ca.pem or key.
    void SetUp() override {
        ASSERT_EQ(run("genkey ./ca.key ca.pub").status, 0);
        ASSERT_EQ(run("genkey --pem ./leaf.key leaf.pub").status, 0);
        const CliResult ca =
            run("cert --subject '/C=CN/O=Quorvane/CN=Demo CA' --serial 1 --key-usage "
                "keyCertSign,cRLSign --basic-constraints CA:TRUE,pathlen:0 --critical "
                "keyUsage,basicConstraints --policy '1.2.3.4=http://cps.example.cn' "
                "--ns-cert-type sslCA ca.pub ./ca.key ca.pem");
        ASSERT_EQ(ca.status, 0) << ca.err;
    }

    // What `openssl ARGS` prints, run in the scratch folder.
    std::string openssl(const std::string& args) const {
        // Stderr is merged into the returned text so openssl's errors show up in a failed
        // comparison instead of vanishing.
        const std::string command = "cd '" + dir().string() + "' && openssl " + args + " 2>&1";
        std::string output;
        // If popen fails the result is empty. Otherwise the output is read in 512-octet chunks
        // until fread returns 0.
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char chunk[512];
            while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
            // The exit status is dropped; callers judge openssl only by the text it prints.
            pclose(pipe);
        }
        return output;
    }

    // Options go before the positional arguments. Each call writes leaf.pem again, so a test can
    // call this twice and check the newer certificate.
    CliResult issue_leaf(const std::string& options) const {
        return run(
            "cert --subject '/C=CN/O=Quorvane/OU=Sales/CN=Alice/emailAddress=a@example.cn' "
            "--issuer-cert ca.pem --serial 0x0a0b " +
            options + " leaf.pub ./ca.key leaf.pem");
    }
};

TEST_F(CertCommands, ShowLaysOutLikeOpenssl) {
    // MD5 and extensions openssl names the same way: the two layouts agree
    // line for line.
    ASSERT_EQ(issue_leaf("--alg md5 --days 30 --key-usage digitalSignature,keyEncipherment "
                         "--basic-constraints CA:FALSE --ns-cert-type client,server "
                         "--pkup-not-before 20250101000000 --pkup-not-after 20300101000000")
                  .status,
              0);
    const CliResult shown = run("show cert leaf.pem");
    ASSERT_EQ(shown.status, 0) << shown.err;
    // The whole text must equal openssl's byte for byte, so a difference in spacing or line order
    // also fails.
    EXPECT_EQ(shown.out, openssl("x509 -in leaf.pem -noout -text"));
    // DER is detected as well.
    openssl("x509 -in leaf.pem -outform DER -out leaf.der");
    // openssl converts the file to DER; `show` must recognise DER without any flag and print the
    // same text as for PEM.
    EXPECT_EQ(run("show cert leaf.der").out, shown.out);
    const CliResult ca = run("show cert ca.pem");
    // The 16-space indent is openssl's layout for extension values. The match also checks that the
    // critical flag and pathlen:0 set up for ca.pem were kept.
    EXPECT_NE(ca.out.find("X509v3 Basic Constraints: critical\n                CA:TRUE, pathlen:0"),
              std::string::npos)
        << ca.out;
    EXPECT_NE(ca.out.find("Policy: 1.2.3.4\n                  CPS: http://cps.example.cn"),
              std::string::npos);
}

// verify-cert takes the certificate first and the issuer second. It exits 0 only when every check
// prints ok and 1 when any check prints FAILED.
TEST_F(CertCommands, VerifyCertReportsEachCheck) {
    ASSERT_EQ(issue_leaf("").status, 0);
    CliResult result = run("verify-cert leaf.pem ca.pem");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("signature: ok"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("issuer: ok"), std::string::npos);
    EXPECT_NE(result.out.find("validity: ok"), std::string::npos);
    // openssl's own chain check confirms that the tool's verdict agrees with it.
    EXPECT_NE(openssl("verify -CAfile ca.pem leaf.pem").find("leaf.pem: OK"), std::string::npos);

    // Reversed: neither the signature nor the names hold.
    result = run("verify-cert ca.pem leaf.pem");
    // With the arguments swapped, ca.pem is checked against leaf.pem's key and name, so both the
    // signature and the issuer check fail.
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("signature: FAILED"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("issuer: FAILED"), std::string::npos);

    // Expired: the signature still holds, the dates do not.
    ASSERT_EQ(issue_leaf("--not-before 20000101000000 --not-after 20010101000000").status, 0);
    // leaf.pem now holds the certificate valid only from 2000 to 2001. The signature check still
    // passes and only the validity check fails.
    result = run("verify-cert leaf.pem ca.pem");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("signature: ok"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("validity: FAILED, expired"), std::string::npos);

    // Named as another issuer: signed by the root's key all the same.
    ASSERT_EQ(run("cert --subject /CN=Bob --issuer /CN=Someone leaf.pub ./ca.key bob.pem").status,
              0);
    // bob.pem is signed with ca.key but names /CN=Someone as issuer. The signature passes while
    // the issuer check fails, which shows the two are judged apart.
    result = run("verify-cert bob.pem ca.pem");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("signature: ok"), std::string::npos);
    EXPECT_NE(result.out.find("issuer: FAILED"), std::string::npos);
}

TEST_F(CertCommands, BundlesInTheOrderGiven) {
    ASSERT_EQ(issue_leaf("").status, 0);
    ASSERT_EQ(run("bundle --out set.der leaf.pem ca.pem").status, 0);
    ASSERT_EQ(run("bundle --pkcs7 --out chain.p7b leaf.pem ca.pem").status, 0);
    // 0x31 is the DER tag of a constructed SET, so the plain bundle is written as a SET of
    // certificates.
    EXPECT_EQ(read("set.der").substr(0, 1), "\x31");
    const std::string printed = openssl("pkcs7 -inform DER -in chain.p7b -print_certs -noout");
    const size_t leaf = printed.find("subject=C = CN, O = Quorvane, OU = Sales, CN = Alice");
    const size_t ca = printed.find("subject=C = CN, O = Quorvane, CN = Demo CA");
    ASSERT_NE(leaf, std::string::npos) << printed;
    ASSERT_NE(ca, std::string::npos) << printed;
    // The leaf's subject appears before the CA's, matching the order of the command-line
    // arguments.
    EXPECT_LT(leaf, ca);
    // Without --out the bundle goes to standard output.
    EXPECT_EQ(run("bundle leaf.pem ca.pem").out, read("set.der"));
}

// Every case is an argument error. It must exit with status 2 and print the usage text on stderr,
// rather than fail later with status 1. The cases are a missing --subject, a subject without a
// leading slash, an unknown attribute, key usage, constraint, policy OID or algorithm, a short
// date, and an unknown `show` type.
TEST_F(CertCommands, UsageErrors) {
    const char* cases[] = {
        "cert ca.pub ./ca.key x.pem",
        "cert --subject CN=NoSlash ca.pub ./ca.key x.pem",
        "cert --subject /XX=1 ca.pub ./ca.key x.pem",
        "cert --subject /CN=A --key-usage flying ca.pub ./ca.key x.pem",
        "cert --subject /CN=A --basic-constraints maybe ca.pub ./ca.key x.pem",
        "cert --subject /CN=A --policy not.an.oid ca.pub ./ca.key x.pem",
        "cert --subject /CN=A --alg sha3 ca.pub ./ca.key x.pem",
        "cert --subject /CN=A --not-before 2025 ca.pub ./ca.key x.pem",
        "show nonsense ca.pem",
    };
    for (const char* args : cases) {
        SCOPED_TRACE(args);
        const CliResult result = run(args);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find("usage: pkinova"), std::string::npos) << result.err;
    }
    // A name attribute longer than the library's fields is refused before the library sees it.
    const CliResult refused =
        run("cert --subject /CN=" + std::string(256, 'x') + " ca.pub ./ca.key x.pem");
    // 256 characters is one more than the 255 the message names, so the check rejects exactly the
    // first length over the limit.
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("more than 255 characters"), std::string::npos) << refused.err;
}

TEST_F(CertCommands, DefaultsOthersToolsExpect) {
    // basicConstraints of a CA certificate is critical unless asked otherwise.
    ASSERT_EQ(run("cert --subject /CN=Loose --serial 2 --basic-constraints CA:TRUE --non-critical "
                  "basicConstraints ca.pub ./ca.key loose.pem")
                  .status,
              0);
    ASSERT_EQ(run("cert --subject /CN=Plain --serial 3 --basic-constraints CA:TRUE ca.pub ./ca.key "
                  "plain.pem")
                  .status,
              0);
    EXPECT_NE(openssl("x509 -in plain.pem -noout -text").find("Basic Constraints: critical"),
              std::string::npos);
    // loose.pem differs from plain.pem only by --non-critical basicConstraints, so the flag alone
    // removes "critical".
    EXPECT_EQ(openssl("x509 -in loose.pem -noout -text").find("Basic Constraints: critical"),
              std::string::npos);
    // List options add up; a serial with leading zero octets is written in
    // DER's shortest form, and openssl reads it.
    ASSERT_EQ(run("cert --subject /CN=Leaf --issuer-cert ca.pem --serial 0x0000ff --key-usage "
                  "digitalSignature --key-usage keyEncipherment,dataEncipherment leaf.pub ./ca.key "
                  "leaf.pem")
                  .status,
              0);
    const std::string text = openssl("x509 -in leaf.pem -noout -serial -text");
    // -serial prints a "serial=" line ahead of the text. The serial 0x0000ff must come out as FF,
    // without its leading zero octets.
    EXPECT_NE(text.find("serial=FF\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Digital Signature, Key Encipherment, Data Encipherment"),
              std::string::npos)
        << text;
    // `show` prints the serial in decimal and in hex: 0x0000ff becomes "255 (0xff)".
    EXPECT_NE(run("show cert leaf.pem").out.find("Serial Number: 255 (0xff)"), std::string::npos);
    // Key identifiers: the subject's own, and on an issued certificate the
    // issuer's, which is the CA's own; --no-key-ids leaves both out.
    const std::string ca = openssl("x509 -in ca.pem -noout -ext subjectKeyIdentifier");
    // This takes everything after openssl's first line, the extension's heading, which leaves the
    // formatted identifier.
    const std::string caId = ca.substr(ca.find('\n') + 1);
    // An empty caId would make the find below match trivially at position 0; requiring more than
    // 40 characters rules that out.
    ASSERT_GT(caId.size(), 40u) << ca;
    EXPECT_NE(openssl("x509 -in leaf.pem -noout -ext authorityKeyIdentifier").find(caId),
              std::string::npos);
    // A colon shows that the leaf carries its own subject key identifier, printed as
    // colon-separated hex.
    EXPECT_NE(openssl("x509 -in leaf.pem -noout -ext subjectKeyIdentifier").find(":"),
              std::string::npos);
    ASSERT_EQ(run("cert --subject /CN=Bare --issuer-cert ca.pem --no-key-ids leaf.pub ./ca.key "
                  "bare.pem")
                  .status,
              0);
    // Searching for "Key Identifier" covers both the subject and the authority extension at once.
    EXPECT_EQ(openssl("x509 -in bare.pem -noout -text").find("Key Identifier"), std::string::npos);
    // PEM written with LF line ends.
    EXPECT_EQ(read("leaf.pem").find('\r'), std::string::npos);
}

TEST_F(CertCommands, BundleTakesAnyNumberOfCertificates) {
    ASSERT_EQ(issue_leaf("").status, 0);
    // two.pem is a PEM bundle holding the leaf and the CA certificate.
    ASSERT_EQ(run("bundle --pem --out two.pem leaf.pem ca.pem").status, 0);
    // Bundling two.pem with ca.pem must expand the bundle, giving three certificates: the leaf and
    // the CA twice.
    ASSERT_EQ(run("bundle --pkcs7 --out three.p7b two.pem ca.pem").status, 0);
    const std::string printed = openssl("pkcs7 -inform DER -in three.p7b -print_certs -noout");
    EXPECT_NE(printed.find("subject=C = CN, O = Quorvane, OU = Sales, CN = Alice"),
              std::string::npos)
        << printed;
    size_t cas = 0;
    // Each match moves `at` one past its start, so the next search begins after it and every
    // occurrence is counted once.
    for (size_t at = 0;
         (at = printed.find("subject=C = CN, O = Quorvane, CN = Demo CA", at)) != std::string::npos;
         ++at)
        ++cas;
    EXPECT_EQ(cas, 2u) << printed;
    ASSERT_EQ(run("bundle --pkcs7 --pem --out three.p7b.pem two.pem ca.pem").status, 0);
    // The PEM-wrapped PKCS#7 bundle must print exactly as the DER one does.
    EXPECT_EQ(openssl("pkcs7 -in three.p7b.pem -print_certs -noout"), printed);
}

}  // namespace
