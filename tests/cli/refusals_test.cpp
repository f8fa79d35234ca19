// Every kind of bad input the tool must refuse: the exit status, a word of
// the sentence that says why, and no output file (nor its temporary twin)
// left behind.
#include <fstream>
#include <string>

#include "cli_runner.h"

namespace {

class Refusals : public CliTest {
protected:
    void SetUp() override {
        for (const char* command :
             {"genkey ./ca.key ca.pub", "genkey ./other.key other.pub",
              "genkey ./leaf.key leaf.pub",
              "cert --self-signed --subject /C=CN/O=Quorvane/CN=Root --serial 1 "
              "--basic-constraints CA:TRUE --key-usage keyCertSign,cRLSign ca.pub ./ca.key ca.pem",
              "req --subject /C=CN/O=Quorvane/CN=Leaf ./leaf.key leaf.req"}) {
            const CliResult result = run(command);
            ASSERT_EQ(result.status, 0) << command << "\n" << result.err;
        }
        // The same request with one octet of its signature changed.
        ASSERT_EQ(run("pem2der leaf.req leaf.req.der").status, 0);
        std::string der = read("leaf.req.der");
        der[der.size() - 5] ^= 0x01;
        write("broken.req", der);
        write("hello.txt", "hello world");
        write("empty.txt", "");
    }
};

struct Row {
    const char* arguments;
    int status;
    const char* word;  // a piece of the message on stderr
    const char* output;
};

TEST_F(Refusals, BadInputIsRefusedWithTheReasonAndNoOutput) {
    const std::string caKey = read("ca.key");
    const std::string tooLong = "0x" + std::string(42, '1');
    const std::string tooLongRow =
        "cert --subject /CN=A --serial " + tooLong + " ca.pub ./ca.key out.pem";
    const Row rows[] = {
        // What goes into a certificate.
        {"cert --subject /CN=A /bin/ls ./ca.key out.pem", 1, "/bin/ls is not an RSA public key",
         "out.pem"},
        {"cert --subject /CN=A ca.pem ./ca.key out.pem", 1, "is a certificate, not a public key",
         "out.pem"},
        {"cert --subject /CN=A hello.txt ./ca.key out.pem", 1, "not an RSA public key", "out.pem"},
        {"cert --subject /CN=A --issuer-cert ca.pem leaf.pub ./other.key out.pem", 1,
         "does not belong to the issuer certificate", "out.pem"},
        {"cert --issuer-cert ca.pem broken.req ./ca.key out.pem", 1,
         "is not signed by the key it holds", "out.pem"},
        {"cert --subject /CN=A leaf.pub ./ca.key out.pem", 1, "give --issuer-cert", "out.pem"},
        {"cert --self-signed --subject /CN=A leaf.pub ./ca.key out.pem", 1,
         "signed with its own key", "out.pem"},
        {"cert --subject /CN=A --issuer /CN=B --issuer-cert ca.pem leaf.pub ./ca.key out.pem", 2,
         "not both", "out.pem"},
        {"cert --subject /CN=A ca.pub hello.txt out.pem", 1, "hello.txt is not a private key",
         "out.pem"},
        {"cert --subject /CN=A ca.pub keypair.db1 out.pem", 1, "the key store reserves", "out.pem"},
        {"cert --subject /CN=A --alg sha3 ca.pub ./ca.key out.pem", 2, "unknown digest", "out.pem"},
        // Dates and their order.
        {"cert --subject /CN=A --not-before 20251301000000 ca.pub ./ca.key out.pem", 2,
         "month must be 01 to 12", "out.pem"},
        {"cert --subject /CN=A --not-before 20250101000000 --not-after 20250145000000 ca.pub "
         "./ca.key out.pem",
         2, "day must be 01 to 31", "out.pem"},
        {"cert --subject /CN=A --not-before 20250229000000 ca.pub ./ca.key out.pem", 2,
         "day must be 01 to 28", "out.pem"},
        {"cert --subject /CN=A --not-before 20250101250000 ca.pub ./ca.key out.pem", 2,
         "time of day", "out.pem"},
        {"cert --subject /CN=A --not-before 20260101000000 --not-after 20250101000000 ca.pub "
         "./ca.key out.pem",
         2, "is before notBefore", "out.pem"},
        // Serial numbers.
        {"cert --subject /CN=A --serial 0 ca.pub ./ca.key out.pem", 2, "is zero", "out.pem"},
        {"cert --subject /CN=A --serial 0x0000 ca.pub ./ca.key out.pem", 2, "is zero", "out.pem"},
        {"cert --subject /CN=A --serial -5 ca.pub ./ca.key out.pem", 2, "negative", "out.pem"},
        {"cert --subject /CN=A --serial 12ab ca.pub ./ca.key out.pem", 2, "not a number",
         "out.pem"},
        {tooLongRow.c_str(), 2, "more than 20 octets", "out.pem"},
        // Names.
        {"cert --subject /C=China/CN=A ca.pub ./ca.key out.pem", 2, "two-letter", "out.pem"},
        {"cert --subject /C=C1/CN=A ca.pub ./ca.key out.pem", 2, "two-letter", "out.pem"},
        {"cert --subject / ca.pub ./ca.key out.pem", 2, "the name is empty", "out.pem"},
        {"cert --subject /CN=A/O=B/CN=C ca.pub ./ca.key out.pem", 2, "CN is given twice",
         "out.pem"},
        {"req --subject /OU=A/OU=B ./leaf.key out.pem", 2, "OU is given twice", "out.pem"},
        // Revocation lists.
        {"crl --issuer-cert ca.pem --key ./other.key out.pem", 1,
         "does not belong to the CA certificate", "out.pem"},
        {"crl --issuer-cert ca.pem --key ./ca.key --this-update 20250201000000 --next-update "
         "20250101000000 out.pem",
         2, "is before thisUpdate", "out.pem"},
        {"crl --issuer-cert ca.pem --key ./ca.key out.pem 0A", 2, "not a number", "out.pem"},
        {"crl --issuer-cert ca.pem --key ./ca.key out.pem 0", 2, "is zero", "out.pem"},
        {"crl --issuer-cert ca.pem --key ./ca.key out.pem 5,20250145000000", 2,
         "day must be 01 to 31", "out.pem"},
        {"crl --issuer-cert ca.pem --key ./ca.key --number 0 out.pem", 2, "is zero", "out.pem"},
        {"crl --issuer-cert ca.pem --issuer /CN=Root --key ./ca.key out.pem", 2, "--issuer-cert",
         "out.pem"},
        {"crl --key ./ca.key out.pem", 2, "--issuer-cert", "out.pem"},
        // Files that are not what they should be.
        {"hash sha1 .", 1, "cannot read .: Is a directory", "out.pem"},
        {"show cert missing.pem", 1, "cannot read missing.pem: No such file", "out.pem"},
        {"pem2der /bin/ls out.pem", 1, "holds no PEM block", "out.pem"},
        {"pem2der empty.txt out.pem", 1, "holds no PEM block", "out.pem"},
        {"pem2der hello.txt out.pem", 1, "holds no PEM block", "out.pem"},
        {"bundle --out out.pem /bin/ls", 1, "holds no certificate", "out.pem"},
        {"bundle --out out.pem empty.txt", 1, "holds no certificate", "out.pem"},
        {"bundle --out out.pem ca.pem hello.txt", 1, "holds no certificate", "out.pem"},
        {"genkey ./ca.key out.pem", 1, "exists; give --force", "out.pem"},
        {"sign hello.txt hello.txt out.pem", 1, "hello.txt is not a private key", "out.pem"},
        {"verify-crl ca.pem ca.pem", 1, "not a revocation list", "out.pem"},
        {"cert --subject /CN=A ca.pub ./ca.key no-such-folder/out.pem", 1,
         "cannot write no-such-folder/out.pem", "no-such-folder"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.arguments);
        const CliResult result = run(row.arguments);
        EXPECT_EQ(result.status, row.status) << result.err;
        EXPECT_NE(result.err.find(row.word), std::string::npos) << result.err;
        // A sentence, not the library's bare function name.
        EXPECT_EQ(result.err.rfind("pkinova", 0), 0u) << result.err;
        EXPECT_EQ(result.err.find("Crypt_") == std::string::npos ||
                      result.err.find("said:") != std::string::npos,
                  true)
            << result.err;
        EXPECT_TRUE(files_starting(row.output).empty()) << row.output;
        std::string hidden(1, '.');
        hidden += row.output;
        EXPECT_TRUE(files_starting(hidden).empty()) << hidden;
        std::filesystem::remove(path(row.output));  // one fault, one failing row
    }
    // The refused genkey left the key it would have replaced alone.
    EXPECT_EQ(read("ca.key"), caKey);
}

}  // namespace
