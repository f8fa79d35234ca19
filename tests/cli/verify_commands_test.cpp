// verify-cert and verify-crl on chains made by the tool: every check must
// fail for the fault it guards, and hold otherwise.
#include <string>

#include "cli_runner.h"

namespace {

// A root, an intermediate CA under it and a leaf under the intermediate.
class VerifyCommands : public CliTest {
protected:
    void SetUp() override {
        for (const std::string& command : {
                 std::string("genkey ./root.key root.pub"),
                 std::string("genkey ./inter.key inter.pub"),
                 std::string("genkey ./leaf.key leaf.pub"),
                 "cert --self-signed --subject /C=CN/O=Quorvane/CN=Root --serial 1 " + kCa +
                     " root.pub ./root.key root.pem",
                 "cert --issuer-cert root.pem --subject /C=CN/O=Quorvane/CN=Inter --serial 2 " +
                     kCa + " inter.pub ./root.key inter.pem",
                 std::string("cert --issuer-cert inter.pem --subject /C=CN/O=Quorvane/CN=Leaf "
                             "--serial 3 leaf.pub ./inter.key leaf.pem"),
             }) {
            const CliResult result = run(command);
            ASSERT_EQ(result.status, 0) << command << "\n" << result.err;
        }
    }

    const std::string kCa = "--basic-constraints CA:TRUE --key-usage keyCertSign,cRLSign";
};

TEST_F(VerifyCommands, AChainVerifiesUpToItsRoot) {
    CliResult result = run("verify-cert leaf.pem inter.pem root.pem");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("\nverified\n"), std::string::npos) << result.out;
    // The chain may come in one PEM file, leaf first.
    ASSERT_EQ(run("bundle --pem --out chain.pem leaf.pem inter.pem").status, 0);
    result = run("verify-cert chain.pem root.pem");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(shell_output("openssl verify -CAfile root.pem -untrusted inter.pem leaf.pem")
                  .find("leaf.pem: OK"),
              std::string::npos);
    // A link left out: the leaf's issuer is not the root.
    result = run("verify-cert leaf.pem root.pem");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("signature: FAILED"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("issuer: FAILED"), std::string::npos) << result.out;
}

TEST_F(VerifyCommands, OnlyACaMayIssue) {
    struct Row {
        const char* issue;   // a certificate under the leaf, or a CA that may not sign
        const char* verify;  // the chain that must fail
        const char* reason;
    };
    const Row rows[] = {
        {"cert --issuer-cert leaf.pem --subject /CN=Fake --serial 9 inter.pub ./leaf.key x.pem",
         "verify-cert x.pem leaf.pem inter.pem root.pem", "not a CA certificate"},
        {"cert --self-signed --subject /CN=Signer --serial 7 --basic-constraints CA:TRUE "
         "--key-usage digitalSignature root.pub ./root.key signer.pem",
         "verify-cert signerleaf.pem signer.pem", "lacks keyCertSign"},
        {"cert --self-signed --subject /CN=Short --serial 8 --basic-constraints CA:TRUE,pathlen:0 "
         "root.pub ./root.key short.pem",
         "verify-cert shortleaf.pem shortinter.pem short.pem", "pathlen:0"},
    };
    // Certificates under the second and third CAs.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.issue);
        ASSERT_EQ(run(row.issue).status, 0);
    }
    ASSERT_EQ(run("cert --issuer-cert signer.pem --subject /CN=Under --serial 10 leaf.pub "
                  "./root.key signerleaf.pem")
                  .status,
              0);
    ASSERT_EQ(run("cert --issuer-cert short.pem --subject /CN=Mid --serial 11 " + kCa +
                  " inter.pub ./root.key shortinter.pem")
                  .status,
              0);
    ASSERT_EQ(run("cert --issuer-cert shortinter.pem --subject /CN=End --serial 12 leaf.pub "
                  "./inter.key shortleaf.pem")
                  .status,
              0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.verify);
        const CliResult result = run(row.verify);
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_NE(result.out.find("CA: FAILED"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(row.reason), std::string::npos) << result.out;
    }
}

TEST_F(VerifyCommands, EveryCertificateMustBeValidAtTheMoment) {
    ASSERT_EQ(run("cert --self-signed --subject /CN=Old --serial 5 " + kCa +
                  " --not-before 20000101000000 --not-after 20010101000000 root.pub ./root.key "
                  "old.pem")
                  .status,
              0);
    ASSERT_EQ(run("cert --issuer-cert old.pem --subject /CN=Young --serial 6 --not-before "
                  "20000601000000 leaf.pub ./root.key young.pem")
                  .status,
              0);
    // The leaf is current; its root expired long ago.
    CliResult result = run("verify-cert young.pem old.pem");
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.out.find("root CN = Old\n  signature: ok, self-signed, trusted as given\n"
                              "  validity: FAILED, expired"),
              std::string::npos)
        << result.out;
    // At a moment inside both periods the chain holds; before them it does not.
    EXPECT_EQ(run("verify-cert --at 20000701000000 young.pem old.pem").status, 0);
    result = run("verify-cert --at 19990101000000Z young.pem old.pem");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("not yet valid"), std::string::npos) << result.out;
    EXPECT_EQ(run("verify-cert --at 20001301000000 young.pem old.pem").status, 2);
}

TEST_F(VerifyCommands, RevocationListsAreCheckedAndApplied) {
    // The leaf's serial as show cert prints it revokes it.
    ASSERT_NE(run("show cert leaf.pem").out.find("Serial Number: 3 (0x3)"), std::string::npos);
    ASSERT_EQ(
        run("crl --issuer-cert inter.pem --key ./inter.key revoked.pem 3,-,keyCompromise").status,
        0);
    ASSERT_EQ(run("crl --issuer-cert inter.pem --key ./inter.key --number 2 clean.pem 4").status,
              0);
    CliResult result = run("verify-cert --crl revoked.pem leaf.pem inter.pem root.pem");
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_NE(result.out.find("revocation: FAILED, serial 3 (0x3) is revoked"), std::string::npos)
        << result.out;
    result = run("verify-cert --crl clean.pem leaf.pem inter.pem root.pem");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_NE(result.out.find("revocation: ok"), std::string::npos) << result.out;

    // verify-crl: under its CA, not under another; and only while current.
    EXPECT_EQ(run("verify-crl clean.pem inter.pem").status, 0);
    result = run("verify-crl clean.pem root.pem");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("signature: FAILED"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("issuer: FAILED"), std::string::npos) << result.out;
    result = run("verify-crl --at 20991231000000 clean.pem inter.pem");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("validity: FAILED, expired"), std::string::npos) << result.out;
    // A list whose issuer is no CA of the chain is refused outright.
    ASSERT_EQ(run("crl --issuer-cert root.pem --key ./root.key rootlist.pem").status, 0);
    result = run("verify-cert --crl rootlist.pem leaf.pem inter.pem");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("no CA of this chain"), std::string::npos) << result.err;
}

}  // namespace
