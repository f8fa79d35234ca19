// Keys in the forms other tools write, and the key commands: genkey's guard,
// pubkey, show key; private keys converted for the library leave nothing
// behind.
#include <string>

#include "cli_runner.h"

namespace {

class KeyCommands : public CliTest {
protected:
    void SetUp() override {
        // One RSA key in the three forms: openssl's PKCS #8 and traditional
        // PEM, and the DER a key file holds.
        shell_output("openssl genrsa -out key.pk8 1024");
        shell_output("openssl rsa -in key.pk8 -traditional -out key.pem");
        shell_output("openssl rsa -in key.pk8 -traditional -outform DER -out key.der");
        ASSERT_NE(read("key.pk8").find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
        ASSERT_NE(read("key.pem").find("-----BEGIN RSA PRIVATE KEY-----"), std::string::npos);
        write("message.txt", "pay the bearer on demand\n");
    }

    // Runs the tool with TMPDIR pointing into the scratch folder.
    std::string run_with_tmpdir(const std::string& args) const {
        return shell_output("mkdir -p tmp && TMPDIR='" + path("tmp") + "' '" KIT_CLI "' " + args +
                            "; echo \"exit $?\"");
    }
};

TEST_F(KeyCommands, EveryFormOfAPrivateKeySignsTheSame) {
    ASSERT_EQ(run("sign key.der message.txt der.sig").status, 0);
    for (const char* key : {"key.pem", "key.pk8"}) {
        SCOPED_TRACE(key);
        const std::string output =
            run_with_tmpdir(std::string("sign ") + key + " message.txt form.sig");
        EXPECT_NE(output.find("exit 0"), std::string::npos) << output;
        EXPECT_EQ(read("form.sig"), read("der.sig"));
        // The converted key file and its private folder are gone.
        EXPECT_EQ(shell_output("ls -A tmp"), "");
    }
    // The same key signs a request and a certificate.
    ASSERT_EQ(run("req --subject /CN=Alice key.pk8 alice.req").status, 0);
    EXPECT_NE(shell_output("openssl req -in alice.req -verify -noout").find("verify OK"),
              std::string::npos);
    const CliResult cert = run("cert --subject /CN=Self alice.req key.pem self.pem");
    EXPECT_EQ(cert.status, 0) << cert.err;
    // An encrypted key is named as such.
    shell_output("openssl pkey -in key.pk8 -aes128 -passout pass:x -out locked.pem");
    const CliResult locked = run("sign locked.pem message.txt locked.sig");
    EXPECT_EQ(locked.status, 1);
    EXPECT_NE(locked.err.find("encrypted key"), std::string::npos) << locked.err;
}

TEST_F(KeyCommands, PubkeyAndShowKeyAgreeWhateverHoldsTheKey) {
    ASSERT_EQ(run("cert --self-signed --subject /CN=Self key.der key.der self.pem").status, 1);
    ASSERT_EQ(run("pubkey --der key.der key.pub").status, 0);
    ASSERT_EQ(run("cert --self-signed --subject /CN=Self key.pub key.pk8 self.pem").status, 0);
    ASSERT_EQ(run("req --subject /CN=Self key.pem self.req").status, 0);
    // openssl's view of the public key, as PKCS #1 DER.
    shell_output("openssl rsa -in key.pem -RSAPublicKey_out -outform DER -out openssl.pub");
    EXPECT_EQ(read("key.pub"), read("openssl.pub"));
    const std::string shown = run("show key key.pub").out;
    EXPECT_EQ(shown.rfind("RSA public key, 1024 bit\nmodulus SHA-1: ", 0), 0u) << shown;
    const std::string fingerprint = shown.substr(shown.find("SHA-1: "), 66);
    for (const char* holder : {"key.der", "key.pem", "key.pk8", "self.pem", "self.req"}) {
        SCOPED_TRACE(holder);
        CliResult result = run(std::string("pubkey ") + holder + " out.pem");
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(shell_output("openssl rsa -RSAPublicKey_in -in out.pem -RSAPublicKey_out "
                               "-outform DER 2>/dev/null | cmp - openssl.pub && echo same"),
                  "same\n");
        result = run(std::string("show key ") + holder);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find(fingerprint), std::string::npos) << result.out;
    }
    EXPECT_NE(run("show key key.pk8").out.find("RSA private key, 1024 bit"), std::string::npos);
    // The fingerprint is SHA-1 over the modulus octets.
    const std::string modulus = shell_output(
        "openssl rsa -in key.pem -noout -modulus | cut -d= -f2 | xxd -r -p | "
        "openssl sha1 -r | cut -c1-40");
    std::string expected;
    for (size_t i = 0; i < 40; i += 2) {
        if (i) expected += ':';
        expected += modulus.substr(i, 2);
    }
    for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(fingerprint, "SHA-1: " + expected);
}

TEST_F(KeyCommands, GenkeyReplacesAKeyOnlyWithForce) {
    ASSERT_EQ(run("genkey ./a.key a.pub").status, 0);
    const std::string first = read("a.key");
    EXPECT_EQ(run("genkey ./a.key b.pub").status, 1);
    EXPECT_EQ(read("a.key"), first);
    ASSERT_EQ(run("genkey --force ./a.key a.pub").status, 0);
    EXPECT_NE(read("a.key"), first);
    EXPECT_EQ(std::filesystem::status(path("a.key")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(files_starting(".a.key").empty());
}

}  // namespace
