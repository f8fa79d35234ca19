// The installation record and the Start-menu entries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"
#include "expected.h"
#include "install_record.h"

namespace {

using expected::kRecordKey;

// Compares the exact stored bytes, so a stored terminating NUL would make the value maps differ.
TEST(InstallRecord, StoresTheTextsWithoutNulAndIsFoundAgain) {
    fakes::Registry registry;
    EXPECT_EQ(setup::FindInstallRecord(registry), -1);
    ASSERT_EQ(setup::WriteInstallRecord(registry, {"D:", "admin", "s3cret"}), 0);

    const fakes::Registry::Values expected = {
        {"AppPath", "D:"}, {"UserName", "admin"}, {"UserPWD", "s3cret"}, {"Version", "2.0"}};
    EXPECT_EQ(registry.ValuesOf(kRecordKey), expected);
    EXPECT_EQ(setup::FindInstallRecord(registry), 0);
}

TEST(InstallRecord, WriterStopsAtTheFirstValueItCannotSet) {
    fakes::Registry registry;
    // UserPWD is the third value, so the writer returns -4 and leaves only the two values set
    // before it; Version is not written.
    registry.failingValues = {"UserPWD"};
    EXPECT_EQ(setup::WriteInstallRecord(registry, {"D:", "admin", "pw"}), -4);
    const fakes::Registry::Values expected = {{"AppPath", "D:"}, {"UserName", "admin"}};
    EXPECT_EQ(registry.ValuesOf(kRecordKey), expected);
}

TEST(InstallRecord, IncompleteOrOverlongRecordCountsAsAbsent) {
    struct Case {
        const char* name;
        const char* value;
        std::string data;
        bool remove;
        int expected;
    };
    // Each missing value has its own code, from -2 for AppPath to -5 for Version. A value one byte
    // longer than the reader accepts gets the same code as a missing one: 100 bytes for UserName,
    // 2048 for AppPath.
    const std::vector<Case> cases = {
        {"complete", "UserName", "admin", false, 0},
        {"no AppPath", "AppPath", "", true, -2},
        {"no UserName", "UserName", "", true, -3},
        {"no UserPWD", "UserPWD", "", true, -4},
        {"no Version", "Version", "", true, -5},
        {"UserName of 99 bytes", "UserName", std::string(99, 'u'), false, 0},
        {"UserName of 100 bytes", "UserName", std::string(100, 'u'), false, -3},
        {"AppPath of 2047 bytes", "AppPath", std::string(2047, 'a'), false, 0},
        {"AppPath of 2048 bytes", "AppPath", std::string(2048, 'a'), false, -2},
        {"empty Version", "Version", "", false, 0},
    };
    for (const Case& c : cases) {
        fakes::Registry registry;
        // Each case starts from a complete record in a fresh registry, then removes or overwrites
        // one value.
        setup::WriteInstallRecord(registry, {"C:", "admin", "pw"});
        auto& values = registry.ValuesOf(kRecordKey);
        if (c.remove) {
            values.erase(c.value);
        } else {
            values[c.value] = c.data;
        }
        EXPECT_EQ(setup::FindInstallRecord(registry), c.expected) << c.name;
    }
}

class StartMenuTest : public ::testing::Test {
protected:
    int Create() { return setup::CreateStartMenuEntries(folders, files, links, notifier, "D:"); }

    const std::string programs = "C:\\Profile\\Start Menu\\Programs";
    const std::string folder = programs + "\\TessalyCRM 2.0";
    fakes::FileSystem files;
    fakes::SystemFolders folders;
    fakes::ShellLinks links;
    fakes::ShellNotifier notifier;
};

TEST_F(StartMenuTest, CreatesTheFolderAndTheUninstallerShortcut) {
    EXPECT_EQ(Create(), 0);
    EXPECT_TRUE(files.directories.contains(folder));

    // The new folder is notified first, then its parent as an updated directory, both with the
    // interrupt and flush flags.
    const std::vector<fakes::Notification> notified = {
        {expected::kShcneMkdir | expected::kShcneInterrupt, expected::kPathFlush, folder},
        {expected::kShcneUpdateDir | expected::kShcneInterrupt, expected::kPathFlush, programs},
    };
    EXPECT_EQ(notifier.sent, notified);
    const std::vector<fakes::Shortcut> saved = {
        {"D:\\TessalyCRM\\UnInstall.exe", folder + "\\" + expected::kShortcutName + ".lnk"}};
    EXPECT_EQ(links.saved, saved);
}

TEST_F(StartMenuTest, ExistingFolderOrNoProgramsFolderMeansNoShortcut) {
    files.directories.insert(folder);
    // An existing folder makes creation return -1 before any shortcut or notification. A missing
    // programs folder does the same.
    EXPECT_EQ(Create(), -1);
    folders.programs = std::nullopt;
    EXPECT_EQ(Create(), -1);
    EXPECT_TRUE(links.saved.empty());
    EXPECT_TRUE(notifier.sent.empty());
}

TEST_F(StartMenuTest, OverlongLinkPathIsNotSaved) {
    // A 1000-byte programs folder, plus the folder and shortcut names, leaves no room for the link
    // path, so CreateShortcut returns -1 without saving.
    folders.programs = std::string(1000, 'p');
    EXPECT_EQ(setup::CreateShortcut(folders, links, "t", "TessalyCRM 2.0", expected::kShortcutName),
              -1);
    EXPECT_TRUE(links.saved.empty());
}

}  // namespace
