// `pkinova show` on files openssl makes at its modern defaults: whole names
// (attributes outside the sixteen fields, UTF-8 values) and every extension
// of a certificate, with `openssl -text` as the yardstick.
#include <string>

#include "cli_runner.h"

namespace {

class ShowCommands : public CliTest {
protected:
    void SetUp() override {
        write("ext.cnf",
              "[req]\ndistinguished_name = dn\n[dn]\n"
              "[leaf]\n"
              "basicConstraints = critical, CA:FALSE\n"
              "keyUsage = digitalSignature, keyEncipherment\n"
              "subjectKeyIdentifier = hash\n"
              "subjectAltName = DNS:www.example.org, email:a@example.org, "
              "URI:http://example.org/a, IP:192.0.2.7, IP:2001:db8::1, dirName:dir\n"
              "extendedKeyUsage = serverAuth, clientAuth, codeSigning, emailProtection, "
              "timeStamping, OCSPSigning, 1.2.3.9\n"
              "crlDistributionPoints = URI:http://crl.example.org/ca.crl\n"
              "authorityInfoAccess = OCSP;URI:http://ocsp.example.org, "
              "caIssuers;URI:http://example.org/ca.crt\n"
              "[dir]\nC = CN\nO = Dir Org\n"
              "[ca]\ndefault_ca = d\n[d]\ndatabase = index.txt\ndefault_md = sha256\n"
              "default_crl_days = 30\n");
        ASSERT_EQ(shell_output("openssl genrsa -out key.pem 2048 >/dev/null 2>&1; echo $?"), "0\n");
    }

    // The lines of `text` from the one starting with `first` up to the one
    // starting with `last`, without it.
    static std::string section(const std::string& text, const std::string& first,
                               const std::string& last) {
        const std::size_t from = text.find(first);
        if (from == std::string::npos) return "(no " + first + ")";
        return text.substr(from, text.find(last, from) - from);
    }

    static std::string line_of(const std::string& text, const std::string& start) {
        const std::size_t at = text.find(start);
        if (at == std::string::npos) return "(no " + start + ")";
        return text.substr(at, text.find('\n', at) - at);
    }
};

TEST_F(ShowCommands, CertificateWithTheExtensionsOfToday) {
    shell_output(
        "openssl req -new -x509 -key key.pem -sha256 -days 30 -set_serial 4660 -config ext.cnf "
        "-extensions leaf -subj '/DC=org/DC=example/O=Quorvane/CN=Alice/serialNumber=42' "
        "-out leaf.pem");
    const CliResult shown = run("show cert leaf.pem");
    ASSERT_EQ(shown.status, 0) << shown.err;
    // Names outside the sixteen fields and every extension here are laid out
    // as openssl lays them out: the two agree line for line.
    EXPECT_EQ(shown.out, shell_output("openssl x509 -in leaf.pem -noout -text"));
    EXPECT_NE(shown.out.find("        Subject: DC = org, DC = example, O = Quorvane, CN = Alice, "
                             "serialNumber = 42\n"),
              std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("IP Address:2001:DB8:0:0:0:0:0:1, DirName:/C=CN/O=Dir Org\n"),
              std::string::npos)
        << shown.out;
}

TEST_F(ShowCommands, CertificateOddsAndEnds) {
    // UTF-8 values as UTF-8 (openssl escapes them), a multi-valued RDN, an
    // otherName, an extension known by name only and one known by nobody.
    write("odd.cnf",
          "[req]\ndistinguished_name = dn\n[dn]\n[odd]\n"
          "subjectAltName = otherName:1.2.3.4;UTF8:x, RID:1.2.3.5\n"
          "nsComment = hi\n"
          "1.2.3.6 = DER:05:00\n"
          "subjectKeyIdentifier = none\n"
          "authorityKeyIdentifier = none\n");
    shell_output(
        "openssl req -new -x509 -key key.pem -days 30 -set_serial 1 -utf8 -multivalue-rdn "
        "-config odd.cnf -extensions odd -subj '/O=Zo\xC3\xAB, Inc+OU=Sales/CN=Al' -out odd.pem");
    const CliResult shown = run("show cert odd.pem");
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(line_of(shown.out, "        Subject:"),
              "        Subject: OU = Sales + O = Zo\xC3\xAB\\, Inc, CN = Al");
    EXPECT_EQ(section(shown.out, "        X509v3 extensions:", "    Signature Algorithm"),
              "        X509v3 extensions:\n"
              "            X509v3 Subject Alternative Name: \n"
              "                othername:<unsupported>, Registered ID:1.2.3.5\n"
              "            Netscape Comment: \n"
              "                16:02:68:69\n"
              "            1.2.3.6: \n"
              "                05:00\n");
}

TEST_F(ShowCommands, ListAndRequestNames) {
    const std::string subject = "/DC=org/DC=example/O=Quorvane/CN=Quorvane CA/serialNumber=7";
    const std::string printed =
        "DC = org, DC = example, O = Quorvane, CN = Quorvane CA, serialNumber = 7";
    shell_output("openssl req -new -x509 -key key.pem -days 30 -config ext.cnf -subj '" + subject +
                 "' -out ca.pem; touch index.txt; openssl ca -gencrl -keyfile key.pem " +
                 "-cert ca.pem -config ext.cnf -out list.pem");
    const CliResult list = run("show crl list.pem");
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(line_of(list.out, "        Issuer:"), "        Issuer: " + printed);

    shell_output("openssl req -new -key key.pem -config ext.cnf -subj '" + subject +
                 "' -out request.pem");
    const CliResult request = run("show req request.pem");
    ASSERT_EQ(request.status, 0) << request.err;
    EXPECT_EQ(line_of(request.out, "        Subject:"), "        Subject: " + printed);
}

}  // namespace
