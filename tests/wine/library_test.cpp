// The real pkinova.dll under Wine, 64-bit and (where Wine runs 32-bit
// programs) 32-bit: dllcheck.exe loads it by file name and binds by
// ordinal; its results must be the published known answers, and what it
// signs and seals must be what the Linux build and openssl accept, and the
// other way round.

#include <gtest/gtest.h>

#include <cstdlib>

#include "kit.h"
#include "process.h"

namespace wine_suite {
namespace {

struct LibraryBuild {
    const char* name;
    const char* folder;  // the Windows build, empty when it cannot run here
};

class LibraryTest : public KitTest, public ::testing::WithParamInterface<LibraryBuild> {
protected:
    void SetUp() override {
        if (std::string(GetParam().folder).empty())
            GTEST_SKIP() << "Wine on this machine does not run " << GetParam().name << " programs";
        fs::path windows = GetParam().folder;
        fs::create_directories(Host(""));
        fs::copy_file(windows / "tools/dllcheck/dllcheck.exe", Host("dllcheck.exe"));
        fs::copy_file(windows / "pkinova/pkinova.dll", Host("pkinova.dll"));
        WriteFile(Host("data.txt"), "Quorvane TessalyCRM 2.0: one library, two systems\r\n");
    }

    // The host path of a file in C:\check, the folder of dllcheck.exe.
    fs::path Host(const std::string& name) { return session.Host("C:\\check\\" + name); }
    static std::string Win(const std::string& name) { return "C:\\check\\" + name; }

    int Check(std::vector<std::string> args) {
        args.insert(args.begin(), Win("dllcheck.exe"));
        return session.RunConsole(args);
    }

    // A Linux program; its exit status.
    int Linux(const std::vector<std::string>& argv) {
        return wine_suite::Run(argv, CleanEnvironment({}), Host("linux.log"));
    }
};

TEST_P(LibraryTest, KnownAnswersThroughTheOrdinals) {
    ASSERT_EQ(Check({"where", Win("where.txt")}), 0);
    EXPECT_EQ(ReadFile(Host("where.txt")), Win("pkinova.dll"));
    ASSERT_EQ(Check({"kat", Win("kat.txt")}), 0);
    // RFC 1319, RFC 1321 and FIPS 180 for "abc"; the IDEA test block of its
    // designers (key 0001 0002 ... 0008, block 0000 0001 0002 0003), then
    // the padding block 01 00 ... 00 under the same key.
    const std::string expected =
        "version 1.10\n"
        "md2 da853b0d3f88d99b30283a69e6ded6bb\n"
        "md5 900150983cd24fb0d6963f7d28e17f72\n"
        "sha1 a9993e364706816aba3e25717850c26c9cd0d89d\n";
    const std::string kat = ReadFile(Host("kat.txt"));
    EXPECT_EQ(kat.substr(0, expected.size()), expected);
    EXPECT_NE(kat.find("idea 11fbed2b01986de5"), std::string::npos) << kat;
    EXPECT_NE(kat.find("idea-back 0000000100020003\n"), std::string::npos) << kat;
}

TEST_P(LibraryTest, SignaturesAndEnvelopesCrossBetweenWindowsAndLinux) {
    const std::string data = Host("data.txt").string();
    // Windows makes a key pair and signs; openssl checks the signature.
    ASSERT_EQ(Check({"genkey", Win("win.key"), Win("win.pub")}), 0);
    ASSERT_EQ(Check({"sign", Win("win.key"), Win("data.txt"), Win("win.sig")}), 0);
    ASSERT_EQ(Linux({WINE_SUITE_OPENSSL, "rsa", "-RSAPublicKey_in", "-pubin", "-inform", "DER",
                     "-in", Host("win.pub").string(), "-pubout", "-out", Host("win.pem").string()}),
              0);
    EXPECT_EQ(Linux({WINE_SUITE_OPENSSL, "dgst", "-sha1", "-verify", Host("win.pem").string(),
                     "-signature", Host("win.sig").string(), data}),
              0)
        << "openssl rejects the signature made under Windows";
    // The Linux build signs with the key file Windows wrote: PKCS #1 v1.5
    // signatures are deterministic, so the bytes are the same.
    ASSERT_EQ(Linux({WINE_SUITE_CLI, "sign", "--alg", "sha1", Host("win.key").string(), data,
                     Host("linux-with-win-key.sig").string()}),
              0);
    EXPECT_EQ(ReadFile(Host("linux-with-win-key.sig")), ReadFile(Host("win.sig")));

    // Linux makes a key pair; Windows checks its signature and seals for it;
    // Linux opens the envelope. Envelopes are sealed for 1024-bit keys, so
    // the pair is of that size rather than the tool's default.
    ASSERT_EQ(Linux({WINE_SUITE_CLI, "genkey", "--bits", "1024", Host("linux.key").string(),
                     Host("linux.pub").string()}),
              0);
    ASSERT_EQ(Linux({WINE_SUITE_CLI, "sign", "--alg", "sha1", Host("linux.key").string(), data,
                     Host("linux.sig").string()}),
              0);
    EXPECT_EQ(Check({"verify", Win("linux.pub"), Win("data.txt"), Win("linux.sig")}), 0);
    WriteFile(Host("tampered.txt"), ReadFile(data) + "!");
    EXPECT_NE(Check({"verify", Win("linux.pub"), Win("tampered.txt"), Win("linux.sig")}), 0);
    ASSERT_EQ(Check({"seal", Win("linux.pub"), Win("data.txt"), Win("for-linux.env")}), 0);
    ASSERT_EQ(Linux({WINE_SUITE_CLI, "open", Host("linux.key").string(),
                     Host("for-linux.env").string(), Host("opened-on-linux.txt").string()}),
              0);
    EXPECT_EQ(ReadFile(Host("opened-on-linux.txt")), ReadFile(data));

    // Linux seals for the Windows key; Windows opens it.
    ASSERT_EQ(Linux({WINE_SUITE_CLI, "seal", Host("win.pub").string(), data,
                     Host("for-win.env").string()}),
              0);
    ASSERT_EQ(Check({"open", Win("win.key"), Win("for-win.env"), Win("opened-on-win.txt")}), 0);
    EXPECT_EQ(ReadFile(Host("opened-on-win.txt")), ReadFile(data));
}

TEST_P(LibraryTest, CertificatesCrossBetweenWindowsAndLinux) {
    // Windows issues a self-signed CA certificate; openssl accepts it as
    // its own trust anchor and reads the names it was given.
    ASSERT_EQ(Check({"genkey", Win("ca.key"), Win("ca.pub")}), 0);
    ASSERT_EQ(Check({"cert", Win("ca.key"), Win("ca.pub"), Win("ca.cer")}), 0);
    const std::string caPem = Host("ca.pem").string();
    ASSERT_EQ(Linux({WINE_SUITE_OPENSSL, "x509", "-inform", "DER", "-in", Host("ca.cer").string(),
                     "-out", caPem}),
              0);
    EXPECT_EQ(Linux({WINE_SUITE_OPENSSL, "verify", "-CAfile", caPem, caPem}), 0)
        << "openssl rejects the certificate issued under Windows";
    ASSERT_EQ(Linux({WINE_SUITE_OPENSSL, "x509", "-noout", "-subject", "-issuer", "-in", caPem,
                     "-out", Host("names.txt").string()}),
              0);
    EXPECT_EQ(ReadFile(Host("names.txt")),
              "subject=C = CN, O = Quorvane, OU = Kit check, CN = Windows CA\n"
              "issuer=C = CN, O = Quorvane, OU = Kit check, CN = Windows CA\n");

    // Linux issues a leaf under the Windows CA's key file; Windows checks
    // it against the CA certificate and refuses it once an octet changes.
    // Key file names have at most 127 characters, fewer than this folder's
    // path: the key is copied to a short one.
    std::string keyFolder = (fs::temp_directory_path() / "pkinova-XXXXXX").string();
    ASSERT_NE(mkdtemp(keyFolder.data()), nullptr);
    const std::string caKey = keyFolder + "/ca.key";
    fs::copy_file(Host("ca.key"), caKey);
    ASSERT_EQ(
        Linux({WINE_SUITE_CLI, "genkey", Host("leaf.key").string(), Host("leaf.pub").string()}), 0);
    ASSERT_EQ(Linux({WINE_SUITE_CLI, "cert", "--der", "--alg", "sha1", "--subject",
                     "/C=CN/O=Quorvane/CN=Linux leaf", "--issuer-cert", Host("ca.cer").string(),
                     Host("leaf.pub").string(), caKey, Host("leaf.cer").string()}),
              0)
        << ReadFile(Host("linux.log"));
    EXPECT_EQ(Check({"checkcert", Win("leaf.cer"), Win("ca.cer")}), 0);
    std::string tampered = ReadFile(Host("leaf.cer"));
    tampered[tampered.size() / 2] ^= 1;
    WriteFile(Host("tampered.cer"), tampered);
    EXPECT_NE(Check({"checkcert", Win("tampered.cer"), Win("ca.cer")}), 0);
    fs::remove_all(keyFolder);
}

INSTANTIATE_TEST_SUITE_P(Builds, LibraryTest,
                         ::testing::Values(LibraryBuild{"32-bit", WINE_SUITE_LIBRARY32_DIR},
                                           LibraryBuild{"64-bit", WINE_SUITE_LIBRARY64_DIR}),
                         [](const auto& info) {
                             return std::string(info.param.name) == "32-bit" ? "bits32" : "bits64";
                         });

}  // namespace
}  // namespace wine_suite
