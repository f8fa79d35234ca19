// version, der2pem and pem2der, and how the tool treats bad arguments.
#include "cli_runner.h"

namespace {

TEST_F(CliTest, VersionAndHelp) {
    EXPECT_EQ(run("version").out, "pkinova 1.10\n");
    const CliResult help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("der2pem"), std::string::npos);
    const CliResult commandHelp = run("der2pem --help");
    EXPECT_EQ(commandHelp.status, 0);
    EXPECT_EQ(commandHelp.out.rfind("usage: pkinova der2pem --label LABEL IN OUT", 0), 0u);
}

TEST_F(CliTest, DerToPemAndBack) {
    write("in.der", std::string("\x00\x01\x02", 3));
    ASSERT_EQ(run("der2pem --label X in.der out.pem").status, 0);
    EXPECT_EQ(read("out.pem"), "-----BEGIN X-----\r\nAAEC\r\n-----END X-----\r\n");
    ASSERT_EQ(run("pem2der out.pem back.der").status, 0);
    EXPECT_EQ(read("back.der"), std::string("\x00\x01\x02", 3));
}

TEST_F(CliTest, LibraryFailurePrintsTheErrorStack) {
    write("broken.pem", "-----BEGIN X-----\r\nAAEC\r\n");
    const CliResult result = run("pem2der broken.pem out.der");
    EXPECT_EQ(result.status, 1);
    // The sentence names the file; the library's entry stands beside it.
    EXPECT_NE(result.err.find("broken.pem holds a broken PEM block"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("func_no = 155 err_no = 3 err_msg = not find three -----\n"),
              std::string::npos)
        << result.err;
}

TEST_F(CliTest, BadArgumentsGetUsage) {
    write("in.der", "x");
    const char* cases[] = {
        "",                                    // no command
        "frobnicate",                          // unknown command
        "der2pem in.der out.pem",              // --label missing
        "der2pem --label in.der out.pem",      // --label swallowed an operand
        "der2pem --label A-B in.der out.pem",  // a dash would break the armour
        "der2pem --colour X in.der out.pem",   // unknown option
        "pem2der onlyone",
        "version extra",
    };
    for (const char* args : cases) {
        const CliResult result = run(args);
        EXPECT_EQ(result.status, 2) << args;
        EXPECT_NE(result.err.find("usage: pkinova"), std::string::npos) << args;
    }
    const CliResult missing = run("pem2der nothing-here.pem out.der");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot read nothing-here.pem"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(CliTest, DashIsStandardInputAndOutputAndDoubleDashEndsOptions) {
    EXPECT_EQ(run("--version").out, "pkinova 1.10\n");
    write("-odd.txt", "abc");
    // "--" lets an operand start with a dash.
    const CliResult hashed = run("hash sha1 -- -odd.txt");
    EXPECT_EQ(hashed.status, 0) << hashed.err;
    EXPECT_EQ(hashed.out, "a9993e364706816aba3e25717850c26c9cd0d89d  -odd.txt\n");
    EXPECT_EQ(run("hash sha1 -odd.txt").status, 2);
    // "-" reads standard input and writes standard output.
    write("in.der", std::string("\x30\x03\x02\x01\x05", 5));
    EXPECT_EQ(shell_output("'" KIT_CLI "' der2pem --label X in.der - | '" KIT_CLI
                           "' pem2der - - | od -An -tx1"),
              " 30 03 02 01 05\n");
}

}  // namespace
