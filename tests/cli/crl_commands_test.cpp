// `pkinova crl` and `pkinova show crl`, run as a user would; openssl reads
// what the tool writes.
#include <array>
#include <cstdio>

#include "cli_runner.h"

namespace {

// The fixture holds only a CA key pair. Lists are signed with ./ca.key and name their issuer by a
// typed name, or by ca.pem where a test issues one.
class CrlCommands : public CliTest {
protected:
    void SetUp() override {
        const CliResult key = run("genkey ./ca.key ca.pub");
        ASSERT_EQ(key.status, 0) << key.err;
    }

    // Output of a shell command run in the scratch folder.
    std::string shell(const std::string& command) const {
        // Unlike the runner's shell_output, the command is not wrapped in braces, so 2>&1 attaches
        // to its last part. If popen fails, the result is empty.
        const std::string line = "cd '" + dir().string() + "' && " + command + " 2>&1";
        std::string out;
        FILE* pipe = popen(line.c_str(), "r");
        if (!pipe) return out;
        std::array<char, 512> chunk;
        while (size_t n = fread(chunk.data(), 1, chunk.size(), pipe)) out.append(chunk.data(), n);
        pclose(pipe);
        return out;
    }

    // The entries file holds a comment line, a blank line, a hex serial with a reason, and a
    // decimal serial with "-" for no reason and then an invalidity date. One more entry comes on
    // the command line as serial,date,reason,invalidity date. Decimal 12 shows up in openssl as
    // serial 0C.
    CliResult make_list() {
        write("entries.txt",
              "# serial date [reason|-] [invalidity date]\n"
              "0x0B 20240103000000 superseded\n"
              "\n"
              "12 20240104000000 - 20231201000000\n");
        return run(
            "crl --issuer '/C=CN/O=Quorvane/CN=Quorvane CA' --key ./ca.key "
            "--this-update 20240101000000 --next-update 20240201000000 --number 291 "
            "--aki-serial 0x0A0B --entries entries.txt list.pem "
            "0x0A,20240102030405,keyCompromise,20231224101112");
    }
};

TEST_F(CrlCommands, BuildsAPemListThatOpensslReads) {
    const CliResult made = make_list();
    ASSERT_EQ(made.status, 0) << made.err;
    // rfind from position 0 returning 0 means the file starts with the PEM header.
    EXPECT_EQ(read("list.pem").rfind("-----BEGIN X509 CRL-----", 0), 0u);
    const std::string text = shell("openssl crl -in list.pem -noout -text");
    for (const char* expected :
         {"Issuer: C = CN, O = Quorvane, CN = Quorvane CA", "Last Update: Jan  1 00:00:00 2024 GMT",
          "Next Update: Feb  1 00:00:00 2024 GMT", "serial:0A:0B", "                291\n",
          "Serial Number: 0A\n        Revocation Date: Jan  2 03:04:05 2024 GMT",
          "Serial Number: 0B\n        Revocation Date: Jan  3 00:00:00 2024 GMT",
          "Serial Number: 0C\n        Revocation Date: Jan  4 00:00:00 2024 GMT",
          "Invalidity Date: \n                Dec  1 00:00:00 2023 GMT"}) {
        // Matching the exact indentation of "291" checks that the CRL number's value sits under
        // its heading, as openssl lays it out.
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

// Malformed entries, a malformed issuer and a missing issuer are argument errors, status 2. A key
// file that cannot be read is a runtime failure, status 1.
TEST_F(CrlCommands, RefusesBadEntriesAndMissingOptions) {
    const char* const bad[] = {
        "crl --issuer /CN=X --key ./ca.key out.pem 0A,2024",                 // short date
        "crl --issuer /CN=X --key ./ca.key out.pem 0A,20240101000000,lost",  // unknown reason
        "crl --issuer /CN=X --key ./ca.key out.pem ZZ,20240101000000",       // not hex
        "crl --issuer CN=X --key ./ca.key out.pem",                          // not /KEY=VALUE
        "crl --key ./ca.key out.pem",                                        // no issuer
    };
    for (const char* args : bad) {
        const CliResult result = run(args);
        EXPECT_EQ(result.status, 2) << args << "\n" << result.err;
    }
    const CliResult noKey = run("crl --issuer /CN=X --key ./missing.key out.pem");
    EXPECT_EQ(noKey.status, 1) << noKey.err;
}

TEST_F(CrlCommands, ShowPrintsTheListLikeOpenssl) {
    ASSERT_EQ(make_list().status, 0);
    const CliResult shown = run("show crl list.pem");
    ASSERT_EQ(shown.status, 0) << shown.err;
    // Every line but the signature's appears as openssl prints it.
    const std::string text = shell("openssl crl -in list.pem -noout -text");
    // The last "    Signature Algorithm" starts the trailing signature block. Everything from
    // there on is dropped from the comparison.
    const std::string signature = text.substr(text.rfind("    Signature Algorithm"));
    const std::string layout = text.substr(0, text.size() - signature.size());
    // openssl cannot name the reasons of the library's BIT STRING form.
    size_t start = 0;
    // This carries over from one line to the next, so the line after a "CRL Reason Code" heading,
    // which holds the value, is skipped.
    bool reasonValue = false;
    for (size_t end; (end = layout.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = layout.substr(start, end - start);
        // skip is decided from the previous line's flag before the flag is updated for this line.
        const bool skip = reasonValue || line.find("Signature Algorithm") != std::string::npos;
        reasonValue = line.find("CRL Reason Code") != std::string::npos;
        if (skip) continue;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // Each line is only looked for somewhere in the tool's output, so the order of lines is
        // not checked here.
        EXPECT_NE(shown.out.find(line), std::string::npos) << line << "\n" << shown.out;
    }
}

TEST_F(CrlCommands, ListsCarryNextUpdateAndNumberByDefault) {
    ASSERT_EQ(run("cert --self-signed --subject /CN=CA --serial 1 --basic-constraints CA:TRUE "
                  "ca.pub ./ca.key ca.pem")
                  .status,
              0);
    const CliResult made =
        run("crl --issuer-cert ca.pem --key ./ca.key --this-update 20250101000000 list.pem 17");
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string text = shell("openssl crl -in list.pem -noout -text");
    // With no --next-update, the next update falls 7 days after this update: Jan 1 becomes Jan 8.
    EXPECT_NE(text.find("Next Update: Jan  8 00:00:00 2025 GMT"), std::string::npos) << text;
    // With no --number, the list carries CRL number 1.
    EXPECT_NE(text.find("X509v3 CRL Number: \n                1\n"), std::string::npos) << text;
    // Decimal serials as in every command: 17 is 0x11.
    EXPECT_NE(text.find("Serial Number: 11\n"), std::string::npos) << text;
    // Named by its CA certificate; a hand-typed issuer draws a warning.
    EXPECT_NE(text.find("serial:01"), std::string::npos) << text;
    // openssl accepts the list's signature against ca.pem, the certificate named by --issuer-cert.
    EXPECT_NE(shell("openssl crl -in list.pem -CAfile ca.pem -noout").find("verify OK"),
              std::string::npos);
    const CliResult typed = run("crl --issuer /CN=CA --key ./ca.key typed.pem");
    EXPECT_EQ(typed.status, 0);
    // A typed issuer still succeeds with status 0 and only draws a warning on stderr.
    EXPECT_NE(typed.err.find("warning: the issuer name is taken as typed"), std::string::npos);
}

}  // namespace
