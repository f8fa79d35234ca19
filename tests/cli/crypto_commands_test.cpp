// Key, digest, signature and encryption commands of the pkinova tool, run as
// a user would: files in, files and exit statuses out.
#include "cli_runner.h"

namespace {

// The tool with a file on its standard input, for keys read from "-".
class CryptoCommands : public CliTest {
protected:
    // Works like run, but feeds input_file to standard input so a key can be given as "-".
    CliResult run_with_input(const std::string& args, const std::string& input_file) const {
        const std::string command = "cd '" + path("") + "' && '" KIT_CLI "' " + args + " <'" +
                                    path(input_file) + "' >'" + path(".stdout") + "' 2>'" +
                                    path(".stderr") + "'";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(".stdout"), read(".stderr")};
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
};

// 32 hex digits, 16 octets, with a trailing newline that the key-file reader must accept.
const std::string kKeyHex = "000102030405060708090a0b0c0d0e0f\n";

TEST_F(CryptoCommands, HashPrintsDigestAndName) {
    write("abc.txt", "abc");
    struct Row {
        const char* algorithm;
        const char* digest;
    };
    const Row rows[] = {
        {"md2", "da853b0d3f88d99b30283a69e6ded6bb"},
        {"md5", "900150983cd24fb0d6963f7d28e17f72"},
        {"sha1", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha256", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"sha512",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
         "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"}};
    for (const auto& row : rows) {
        const CliResult result = run(std::string("hash ") + row.algorithm + " abc.txt");
        EXPECT_EQ(result.status, 0) << result.err;
        // The expected line is the digest, two spaces, the file name and a newline.
        EXPECT_EQ(result.out, std::string(row.digest) + "  abc.txt\n");
    }
}

TEST_F(CryptoCommands, EncryptDecryptRoundTrip) {
    write("key.hex", kKeyHex);
    // 0, 8 and 4097 octets give 8, 16 and 4104 octets of ciphertext. Padding always adds from 1 to
    // 8 octets, so even empty or block-aligned input grows by a block.
    for (const size_t length : {0u, 8u, 4097u}) {
        SCOPED_TRACE(length);
        std::string plain(length, '\0');
        // i * 13 wraps modulo 256 through the char cast, so the data is not all zero.
        for (size_t i = 0; i < length; ++i) plain[i] = static_cast<char>(i * 13);
        write("plain.bin", plain);
        ASSERT_EQ(run("encrypt --key-file key.hex plain.bin cipher.bin").status, 0);
        EXPECT_EQ(read("cipher.bin").size(), length - length % 8 + 8);
        // The key may also come on standard input.
        const CliResult result =
            run_with_input("decrypt --key-file - cipher.bin back.bin", "key.hex");
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read("back.bin"), plain);
    }
}

TEST_F(CryptoCommands, BadArgumentsAndFailures) {
    write("abc.txt", "abc");
    write("key.hex", kKeyHex);
    write("other.hex", "ffffffffffffffffffffffffffffffff");
    write("short.hex", "0001020304");
    // After kKeyHex's newline come two more digits, 34 in all. odd.hex has 31 digits and junk.hex
    // ends in non-hex characters.
    write("long.hex", kKeyHex + "00");
    write("odd.hex", "000102030405060708090a0b0c0d0e0");
    write("junk.hex", "000102030405060708090a0b0c0d0eXY");
    // abc.enc is made with the right key so the other.hex row fails only because the key is wrong.
    ASSERT_EQ(run("encrypt --key-file key.hex abc.txt abc.enc").status, 0);

    struct Row {
        const char* arguments;
        int status;
        const char* message;
    };
    const Row rows[] = {
        {"hash sha3 abc.txt", 2, "unknown digest"},
        {"hash md5", 2, "usage: pkinova hash"},
        {"hash md5 missing.txt", 1, "cannot read missing.txt"},
        {"encrypt abc.txt out.bin", 2, "--key-file is required"},
        {"encrypt --key-file short.hex abc.txt out.bin", 1, "32 hexadecimal digits"},
        {"encrypt --key-file long.hex abc.txt out.bin", 1, "32 hexadecimal digits"},
        {"encrypt --key-file odd.hex abc.txt out.bin", 1, "32 hexadecimal digits"},
        {"encrypt --key-file junk.hex abc.txt out.bin", 1, "32 hexadecimal digits"},
        {"decrypt --key-file other.hex abc.enc out.bin", 1, "does not decrypt"},
        {"decrypt --key-file key.hex abc.txt out.bin", 1, "does not decrypt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments);
        const CliResult result = run(row.arguments);
        EXPECT_EQ(result.status, row.status);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        // Checked after every row: no failure, whether status 1 or 2, may leave out.bin behind.
        EXPECT_FALSE(exists("out.bin"));
    }
}

// One key file and its public key for the RSA commands; generating a key
// pair costs a moment, so each test makes one.
class RsaCommands : public CryptoCommands {
protected:
    void SetUp() override {
        // The inherited set-up runs first so the scratch folder exists before genkey writes into
        // it.
        CryptoCommands::SetUp();
        const CliResult result = run("genkey --pem ./alice.key alice.pub.pem");
        ASSERT_EQ(result.status, 0) << result.err;
        write("message.txt", "pay the bearer on demand\n");
    }
};

TEST_F(RsaCommands, GenkeyWritesOwnerOnlyKeyFileAndPublicKey) {
    // Masking with perms::all drops the file-type bits. The key file must be exactly owner read
    // and write, with nothing for group or others.
    EXPECT_EQ(
        std::filesystem::status(path("alice.key")).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(read("alice.pub.pem").rfind("-----BEGIN RSA PUBLIC KEY-----\n", 0), 0u);
    // 2048 bits by default; 1024 still, with a warning. The public key DER's
    // length follows the modulus: 270 octets for 2048 bits, 140 for 1024.
    struct Row {
        const char* bits;
        size_t publicLength;
        bool warned;
    };
    for (const Row& row :
         {Row{"", 270, false}, Row{"--bits 1024 ", 140, true}, Row{"--bits 3072 ", 398, false}}) {
        SCOPED_TRACE(row.bits);
        const CliResult result =
            run(std::string("genkey --force ") + row.bits + "./bob.key bob.pub.der");
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read("bob.pub.der").size(), row.publicLength);
        EXPECT_EQ(result.err.find("refused by current software") != std::string::npos, row.warned)
            << result.err;
    }
}

TEST_F(RsaCommands, SignAndVerify) {
    for (const char* alg : {"md2", "md5", "sha1", "sha256", "sha384", "sha512", "sha224"}) {
        SCOPED_TRACE(alg);
        const std::string option = std::string("--alg ") + alg + " ";
        ASSERT_EQ(run("sign " + option + "./alice.key message.txt message.sig").status, 0);
        // The signature is always 256 octets, whatever the digest, because its length follows the
        // 2048-bit modulus.
        EXPECT_EQ(read("message.sig").size(), 256u);  // a 2048-bit key's
        const CliResult valid = run("verify " + option + "alice.pub.pem message.txt message.sig");
        EXPECT_EQ(valid.status, 0) << valid.err;
        EXPECT_EQ(valid.out, "signature valid\n");
    }
    // The key file itself also serves as a private key given by --prikey.
    ASSERT_EQ(run("sign --prikey alice.key message.txt by-prikey.sig").status, 0);
    ASSERT_EQ(run("sign ./alice.key message.txt by-name.sig").status, 0);
    // The same key given by --prikey or as a positional argument must give identical signatures.
    EXPECT_EQ(read("by-prikey.sig"), read("by-name.sig"));

    write("forged.txt", "pay the bearer twice\n");
    const CliResult forged = run("verify alice.pub.pem forged.txt by-name.sig");
    EXPECT_EQ(forged.status, 1);
    EXPECT_NE(forged.err.find("does not match the data"), std::string::npos) << forged.err;
    ASSERT_EQ(run("genkey ./bob.key bob.pub.der").status, 0);
    // A signature checked against another key's public key fails with status 1, just as one over
    // changed data does.
    EXPECT_EQ(run("verify bob.pub.der message.txt by-name.sig").status, 1);
}

TEST_F(RsaCommands, SealAndOpen) {
    std::string data(5000, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    write("data.bin", data);
    // Envelopes take keys of 1024 bits, the library's key records.
    ASSERT_EQ(run("genkey --bits 1024 --pem ./carol.key carol.pub.pem").status, 0);
    ASSERT_EQ(run("seal carol.pub.pem data.bin data.env").status, 0);
    // 5000 is a multiple of 8, so the data part is 5008 octets; with 128 octets for the 1024-bit
    // key's part, that makes 5136.
    EXPECT_EQ(read("data.env").size(), 128u + 5000 - 5000 % 8 + 8);
    ASSERT_EQ(run("open ./carol.key data.env by-name.bin").status, 0);
    EXPECT_EQ(read("by-name.bin"), data);
    ASSERT_EQ(run("open --prikey carol.key data.env by-prikey.bin").status, 0);
    EXPECT_EQ(read("by-prikey.bin"), data);

    ASSERT_EQ(run("genkey --bits 1024 ./bob.key bob.pub.der").status, 0);
    const CliResult wrong = run("open ./bob.key data.env out.bin");
    EXPECT_EQ(wrong.status, 1);
    // Opening with the wrong key fails with status 1, names the key file, and leaves no out.bin.
    EXPECT_NE(wrong.err.find("does not open with ./bob.key"), std::string::npos) << wrong.err;
    EXPECT_FALSE(exists("out.bin"));
}

TEST_F(RsaCommands, BadArgumentsAndFailures) {
    // Text that reads as bare Base64 but not as a key.
    write("garbage.pem", "not a key at all");
    // broken.pem has a PEM header with CRLF line ends, a short body and no footer, so it is read
    // as neither DER nor PEM.
    write("broken.pem", "-----BEGIN RSA PUBLIC KEY-----\r\nAAEC\r\n");
    struct Row {
        const char* arguments;
        int status;
        const char* message;
    };
    // Names of the form keypair.* are refused as reserved by the key store, with status 2 from
    // genkey and status 1 from sign or open. Seal takes only 1024-bit keys, so alice's 2048-bit
    // key is refused. random takes only a count from 1 to 256 written as digits.
    const Row rows[] = {
        {"genkey keypair.db3 out.pub", 2, "the key store reserves"},
        {"genkey keypair.out out.pub", 2, "the key store reserves"},
        {"sign keypair.db1 message.txt out.sig", 1, "the key store reserves"},
        {"sign --alg sha3 ./alice.key message.txt out.sig", 2, "unknown digest"},
        {"genkey --bits 1000 ./out.key out.pub", 2, "--bits must be 1024, 2048, 3072 or 4096"},
        {"sign ./nobody.key message.txt out.sig", 1, "cannot read ./nobody.key"},
        {"sign --prikey garbage.pem message.txt out.sig", 1, "garbage.pem is not a private key"},
        {"verify garbage.pem message.txt message.txt", 1, "garbage.pem is not an RSA public key"},
        {"seal garbage.pem message.txt out.env", 1, "garbage.pem is not an RSA public key"},
        {"seal broken.pem message.txt out.env", 1, "neither DER nor PEM"},
        {"seal alice.pub.pem message.txt out.env", 1, "alice.pub.pem holds a 2048-bit key"},
        {"open ./alice.key message.txt out.bin", 1, "does not open with ./alice.key"},
        {"open keypair.db2 message.txt out.bin", 1, "the key store reserves"},
        {"random 257", 2, "from 1 to 256"},
        {"random 0", 2, "from 1 to 256"},
        {"random 12x", 2, "from 1 to 256"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments);
        const CliResult result = run(row.arguments);
        EXPECT_EQ(result.status, row.status);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        // No failing row may leave an output file of any kind behind.
        EXPECT_FALSE(exists("out.sig") || exists("out.env") || exists("out.bin") ||
                     exists("out.pub"));
    }
}

TEST_F(CryptoCommands, RandomPrintsFreshHex) {
    const CliResult first = run("random 16");
    const CliResult second = run("random 16");
    ASSERT_EQ(first.status, 0);
    // 16 octets print as 32 hex digits plus a newline, 33 characters. The first character outside
    // lowercase hex must be that newline, at position 32.
    ASSERT_EQ(first.out.size(), 33u);
    EXPECT_EQ(first.out.find_first_not_of("0123456789abcdef"), 32u);
    // Two runs must print different values.
    EXPECT_NE(first.out, second.out);
}

}  // namespace
