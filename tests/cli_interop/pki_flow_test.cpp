// A small PKI run with the pkinova tool as its users would, judged by
// openssl and GnuTLS certtool: a CA, a request, a leaf issued from it, and a
// revocation list that revokes the leaf by the serial `show cert` printed.
#include <cstdlib>
#include <regex>
#include <string>

#include "cli/cli_runner.h"

namespace {

class PkiFlow : public CliTest {
protected:
    void SetUp() override {
        for (const char* command : {
                 "genkey ./ca.key ca.pub",
                 "genkey ./leaf.key leaf.pub",
                 "cert --self-signed --subject '/C=CN/O=Quorvane/CN=Quorvane Root' --days 3650 "
                 "--basic-constraints CA:TRUE --key-usage keyCertSign,cRLSign ca.pub ./ca.key "
                 "ca.pem",
                 "req --subject '/C=CN/O=Quorvane/CN=Alice Zoë' ./leaf.key leaf.req",
                 "cert --issuer-cert ca.pem --key-usage digitalSignature,keyEncipherment "
                 "--basic-constraints CA:FALSE leaf.req ./ca.key leaf.pem",
             }) {
            const CliResult result = run(command);
            ASSERT_EQ(result.status, 0) << command << "\n" << result.err;
        }
    }

    // The leaf's serial in decimal, read from what `show cert` prints.
    std::string printed_serial() const {
        const std::string shown = run("show cert leaf.pem").out;
        std::smatch match;
        const std::regex serial("Serial Number: ([0-9]+) \\(0x[0-9a-f]+\\)");
        return std::regex_search(shown, match, serial) ? match[1].str() : "";
    }
};

TEST_F(PkiFlow, OpensslRefusesTheLeafRevokedByItsPrintedSerial) {
    // -x509_strict wants the key identifiers the tool writes by default; the
    // default security level wants its 2048-bit keys and SHA-256 signatures.
    const std::string verify = "openssl verify -x509_strict -CAfile ca.pem ";
    ASSERT_NE(shell_output(verify + "leaf.pem").find("leaf.pem: OK"), std::string::npos);
    ASSERT_NE(shell_output("openssl req -in leaf.req -verify -noout").find("verify OK"),
              std::string::npos);

    const std::string serial = printed_serial();
    ASSERT_FALSE(serial.empty());
    const CliResult list =
        run("crl --issuer-cert ca.pem --key ./ca.key revoked.pem " + serial + ",-,keyCompromise");
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_NE(shell_output("openssl crl -in revoked.pem -CAfile ca.pem -noout").find("verify OK"),
              std::string::npos);
    const std::string refused =
        shell_output(verify + "-crl_check -CRLfile revoked.pem leaf.pem; echo \"exit $?\"");
    EXPECT_NE(refused.find("certificate revoked"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("exit 0"), std::string::npos) << refused;

    // A list of another serial lets the leaf pass, and the tool agrees with
    // openssl both times.
    ASSERT_EQ(run("crl --issuer-cert ca.pem --key ./ca.key --number 2 clean.pem 1").status, 0);
    EXPECT_NE(shell_output(verify + "-crl_check -CRLfile clean.pem leaf.pem").find("leaf.pem: OK"),
              std::string::npos);
    EXPECT_EQ(run("verify-cert --crl revoked.pem leaf.pem ca.pem").status, 1);
    EXPECT_EQ(run("verify-cert --crl clean.pem leaf.pem ca.pem").status, 0);
}

TEST_F(PkiFlow, CerttoolVerifiesTheChain) {
    if (std::system("command -v certtool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GnuTLS certtool is not installed (Debian gnutls-bin)";
    ASSERT_EQ(run("bundle --pem --out chain.pem leaf.pem ca.pem").status, 0);
    // At certtool's own profile: no broken algorithm or weak key allowed.
    const std::string output =
        shell_output("certtool --verify --load-ca-certificate ca.pem --infile chain.pem");
    EXPECT_NE(output.find("Chain verification output: Verified."), std::string::npos) << output;
}

}  // namespace
