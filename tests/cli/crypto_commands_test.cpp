// The digest and encryption commands of the pkinova tool, run as a user
// would: files in, files and exit statuses out.
#include "cli_runner.h"

namespace {

// The tool with a file on its standard input, for keys read from "-".
class CryptoCommands : public CliTest {
protected:
    CliResult run_with_input(const std::string& args, const std::string& input_file) const {
        const std::string command = "cd '" + path("") + "' && '" KIT_CLI "' " + args + " <'" + path(input_file) +
                                    "' >'" + path(".stdout") + "' 2>'" + path(".stderr") + "'";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(".stdout"), read(".stderr")};
    }

    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
};

const std::string kKeyHex = "000102030405060708090a0b0c0d0e0f\n";

TEST_F(CryptoCommands, HashPrintsDigestAndName) {
    write("abc.txt", "abc");
    struct Row {
        const char* algorithm;
        const char* digest;
    };
    const Row rows[] = {{"md2", "da853b0d3f88d99b30283a69e6ded6bb"},
                        {"md5", "900150983cd24fb0d6963f7d28e17f72"},
                        {"sha1", "a9993e364706816aba3e25717850c26c9cd0d89d"}};
    for (const auto& row : rows) {
        const CliResult result = run(std::string("hash ") + row.algorithm + " abc.txt");
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, std::string(row.digest) + "  abc.txt\n");
    }
}

TEST_F(CryptoCommands, EncryptDecryptRoundTrip) {
    write("key.hex", kKeyHex);
    for (const size_t length : {0u, 8u, 4097u}) {
        SCOPED_TRACE(length);
        std::string plain(length, '\0');
        for (size_t i = 0; i < length; ++i) plain[i] = static_cast<char>(i * 13);
        write("plain.bin", plain);
        ASSERT_EQ(run("encrypt --key-file key.hex plain.bin cipher.bin").status, 0);
        EXPECT_EQ(read("cipher.bin").size(), length - length % 8 + 8);
        // The key may also come on standard input.
        const CliResult result = run_with_input("decrypt --key-file - cipher.bin back.bin", "key.hex");
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read("back.bin"), plain);
    }
}

TEST_F(CryptoCommands, BadArgumentsAndFailures) {
    write("abc.txt", "abc");
    write("key.hex", kKeyHex);
    write("other.hex", "ffffffffffffffffffffffffffffffff");
    write("short.hex", "0001020304");
    write("long.hex", kKeyHex + "00");
    write("odd.hex", "000102030405060708090a0b0c0d0e0");
    write("junk.hex", "000102030405060708090a0b0c0d0eXY");
    ASSERT_EQ(run("encrypt --key-file key.hex abc.txt abc.enc").status, 0);

    struct Row {
        const char* arguments;
        int status;
        const char* message;
    };
    const Row rows[] = {
        {"hash sha256 abc.txt", 2, "unknown digest"},
        {"hash md5", 2, "usage: pkinova hash"},
        {"hash md5 missing.txt", 1, "cannot read missing.txt"},
        {"encrypt abc.txt out.bin", 2, "--key-file is required"},
        {"encrypt --key-file short.hex abc.txt out.bin", 2, "32 hexadecimal digits"},
        {"encrypt --key-file long.hex abc.txt out.bin", 2, "32 hexadecimal digits"},
        {"encrypt --key-file odd.hex abc.txt out.bin", 2, "32 hexadecimal digits"},
        {"encrypt --key-file junk.hex abc.txt out.bin", 2, "32 hexadecimal digits"},
        {"decrypt --key-file other.hex abc.enc out.bin", 1, "Crypt_Dec_Data_S failed"},
        {"decrypt --key-file key.hex abc.txt out.bin", 1, "Crypt_Dec_Data_S failed"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arguments);
        const CliResult result = run(row.arguments);
        EXPECT_EQ(result.status, row.status);
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        EXPECT_FALSE(exists("out.bin"));
    }
}

}  // namespace
