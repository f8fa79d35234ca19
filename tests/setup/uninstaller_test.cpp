// The uninstaller's removal sequence.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "expected.h"
#include "fakes.h"
#include "uninstaller.h"

namespace {

using expected::kRecordKey;
using expected::kStepFiles;
using expected::kStepRegistry;
using expected::kStepShortcuts;

class UninstallTest : public ::testing::Test {
protected:
    // Every test starts with the system library, the Start-menu folder and its shortcut present
    // under the default programs folder; the registry stays empty until Record.
    UninstallTest() {
        files.files["C:\\WINDOWS\\System32\\pkinova.dll"] = "MZ";
        files.directories.insert(folder);
        files.files[shortcut] = "lnk";
    }
    void Record(std::string appPath) {
        // AddKey also creates every parent key of the record, so the removal sequence meets a real
        // key chain.
        registry.AddKey(kRecordKey);
        registry.ValuesOf(kRecordKey)["AppPath"] = std::move(appPath);
    }
    // The three steps reported done, and the closing notice.
    void ExpectEveryStepReported() {
        const std::map<int, std::string> texts = {{kStepFiles, expected::kFilesRemoved},
                                                  {kStepRegistry, expected::kRegistryCleaned},
                                                  {kStepShortcuts, expected::kShortcutsRemoved}};
        // Exact map equality, so any other control the dialog touched would fail the test.
        EXPECT_EQ(window.texts, texts);
        const std::map<int, bool> checked = {
            {kStepFiles, true}, {kStepRegistry, true}, {kStepShortcuts, true}};
        EXPECT_EQ(window.checked, checked);
        const std::vector<fakes::Message> shown = {
            {expected::kRemovedNotice, expected::kNoticeCaption}};
        EXPECT_EQ(window.messages, shown);
        EXPECT_EQ(window.endResult, expected::kIdOk);
    }

    const std::string programs = "C:\\Profile\\Start Menu\\Programs";
    const std::string folder = programs + "\\TessalyCRM 2.0";
    const std::string shortcut = folder + "\\" + expected::kShortcutName + ".lnk";
    fakes::Registry registry;
    fakes::FileSystem files;
    fakes::SystemFolders folders;
    fakes::ShellExecutor executor;
    fakes::ShellNotifier notifier;
    uninstall::UninstallServices services{registry, files, folders, executor, notifier};
    fakes::PageWindow window;
    uninstall::UninstallDialog dialog{window, services};
};

TEST_F(UninstallTest, RemovesEverythingSetupLeftBehind) {
    Record("D:");
    dialog.OnOk();

    const std::vector<fakes::Started> started = {{window.Handle(), "D:\\TessalyCRM\\unabc.bat"}};
    EXPECT_EQ(executor.started, started);
    EXPECT_FALSE(files.files.contains("C:\\WINDOWS\\System32\\pkinova.dll"));
    EXPECT_FALSE(registry.HasKey(kRecordKey));
    EXPECT_FALSE(registry.HasKey(expected::kMakerKey));
    EXPECT_FALSE(files.files.contains(shortcut));
    EXPECT_FALSE(files.directories.contains(folder));

    const std::uint32_t flags = expected::kPathFlush;
    const std::uint32_t update = expected::kShcneUpdateDir | expected::kShcneInterrupt;
    // Each change notifies its item and then the parent folder: deleting the shortcut updates the
    // folder, and removing the folder updates the programs folder.
    const std::vector<fakes::Notification> notified = {
        {expected::kShcneDelete | expected::kShcneInterrupt, flags, shortcut},
        {update, flags, folder},
        {expected::kShcneRmdir | expected::kShcneInterrupt, flags, folder},
        {update, flags, programs},
    };
    EXPECT_EQ(notifier.sent, notified);
    ExpectEveryStepReported();
}

TEST_F(UninstallTest, WithoutRecordNoScriptRunsAndTheLibraryStays) {
    // Without a record the application step skips the script and the library, but the shortcut is
    // still removed and all three steps are reported.
    dialog.OnOk();
    EXPECT_TRUE(executor.started.empty());
    EXPECT_TRUE(files.files.contains("C:\\WINDOWS\\System32\\pkinova.dll"));
    EXPECT_FALSE(files.files.contains(shortcut));
    ExpectEveryStepReported();
}

TEST_F(UninstallTest, AppPathOfHundredBytesOrMoreReadsAsEmpty) {
    struct Case {
        std::string appPath;
        std::string script;
    };
    const std::vector<Case> cases = {
        {std::string(99, 'a'), std::string(99, 'a') + "\\TessalyCRM\\unabc.bat"},
        // Stored with its own NUL, as other registry tools write texts.
        {std::string("D:\0", 3), "D:\\TessalyCRM\\unabc.bat"},
        {std::string(100, 'a'), "\\TessalyCRM\\unabc.bat"},
        {std::string(1024, 'a'), "\\TessalyCRM\\unabc.bat"},
    };
    for (const Case& c : cases) {
        executor.started.clear();
        Record(c.appPath);
        // Called directly with a null owner, so only the started file is compared.
        uninstall::RemoveApplicationFiles(services, nullptr);
        ASSERT_EQ(executor.started.size(), 1u);
        EXPECT_EQ(executor.started[0].file, c.script);
    }
    Record(std::string(1025, 'a'));
    uninstall::AppPath appPath;
    EXPECT_EQ(uninstall::ReadAppPath(registry, appPath), -1)
        << "longer than the 1024 bytes offered";
}

TEST_F(UninstallTest, SharedKeyAndUserFilesSurvive) {
    Record("C:");
    // The second product keeps the shared parent key alive, because Registry::DeleteKey refuses a
    // key with subkeys. The user's file keeps the folder, because RemoveEmptyDirectory refuses a
    // non-empty one.
    registry.AddKey("SoftWare\\Quorvane\\OtherProduct");
    files.files[folder + "\\readme.txt"] = "mine";
    dialog.OnOk();
    EXPECT_FALSE(registry.HasKey(kRecordKey));
    EXPECT_TRUE(registry.HasKey(expected::kMakerKey));
    EXPECT_FALSE(files.files.contains(shortcut));
    EXPECT_TRUE(files.directories.contains(folder));
}

TEST_F(UninstallTest, CancelChangesNothing) {
    Record("C:");
    window.checked[kStepFiles] = true;  // the user clicked a box before
    // Cancel ends with the cancel id, and the box checked beforehand triggers no removal step.
    dialog.OnCancel();
    EXPECT_EQ(window.endResult, expected::kIdCancel);
    EXPECT_TRUE(registry.HasKey(kRecordKey));
    EXPECT_TRUE(files.files.contains(shortcut));
    EXPECT_TRUE(executor.started.empty());
}

}  // namespace
