// Fixed-size texts, the GBK character test and the shell notification's
// path cutting shared by both programs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected.h"
#include "fakes.h"
#include "fixed_text.h"
#include "gbk.h"
#include "notify_shell_change.h"

namespace {

TEST(FixedText, RefusesWhatWouldNotFitBesideTheNul) {
    kit::FixedText<8> text;
    EXPECT_TRUE(text.Assign("abc"));
    EXPECT_TRUE(text.Append("defg"));  // 7 bytes and the NUL fill the buffer
    EXPECT_EQ(text.view(), "abcdefg");
    EXPECT_FALSE(text.Append("h"));
    EXPECT_FALSE(text.Append("", "x"));
    EXPECT_EQ(text.view(), "abcdefg") << "a refused append leaves the text unchanged";
    EXPECT_FALSE(text.Assign("12345678"));
    EXPECT_TRUE(text.empty());
}

TEST(FixedText, SetLengthNeedsRoomForTheNul) {
    kit::FixedText<4> text;
    EXPECT_TRUE(text.SetLength(3));
    EXPECT_FALSE(text.SetLength(4));
    EXPECT_TRUE(text.empty());
}

TEST(Gbk, LastBackslashSkipsTrailBytes) {
    struct Case {
        std::string text;
        std::size_t expected;
    };
    const std::vector<Case> cases = {
        {"C:\\a\\b", 4},
        {"nothing", std::string::npos},
        // 0x95 0x5C is one character whose second byte looks like a backslash.
        {"C:\\dir\\\x95\\", 6},
        {"C:\\\x95\\x", 2},
        // A lead byte at the very end stands alone.
        {"C:\\x\x95", 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kit::FindLastGbkBackslash(c.text), c.expected) << c.text;
    }
}

TEST(NotifyShellChange, NotifiesTheItemThenItsParentFolder) {
    fakes::ShellNotifier shell;
    char path[] = "C:\\Programs\\TessalyCRM 2.0";
    kit::NotifyShellChange(shell, expected::kShcneMkdir | expected::kShcneInterrupt, path);

    const std::vector<fakes::Notification> notified = {
        {expected::kShcneMkdir | expected::kShcneInterrupt, expected::kPathFlush,
         "C:\\Programs\\TessalyCRM 2.0"},
        {expected::kShcneUpdateDir | expected::kShcneInterrupt, expected::kPathFlush,
         "C:\\Programs"},
    };
    EXPECT_EQ(shell.sent, notified);
    EXPECT_STREQ(path, "C:\\Programs");
}

TEST(NotifyShellChange, PathWithoutParentGetsOnlyTheFirstNotification) {
    fakes::ShellNotifier shell;
    char path[] = "folder\x95\\";  // the backslash is a trail byte
    kit::NotifyShellChange(shell, expected::kShcneRmdir, path);
    const std::vector<fakes::Notification> notified = {
        {expected::kShcneRmdir, expected::kPathFlush, "folder\x95\\"}};
    EXPECT_EQ(shell.sent, notified);
    EXPECT_STREQ(path, "folder\x95\\");
}

}  // namespace
