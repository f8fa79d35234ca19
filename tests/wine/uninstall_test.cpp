// The uninstaller on its own, on what an installation on drive E: leaves
// behind (made directly, without running Setup).

#include <gtest/gtest.h>

#include "ansi_text.h"
#include "kit.h"
#include "kit_texts.h"

namespace wine_suite {
namespace {

using namespace texts;

// A second key under the same parent as the record. The first test checks that its Version value
// survives the uninstall.
constexpr const char* kOtherProduct = "SoftWare\\Quorvane\\OtherProduct";

class UninstallTest : public KitTest {
protected:
    // The body runs after menu is set, which LeaveInstallation needs for the shortcut and folder
    // paths.
    UninstallTest() : menu(StartMenuEntries(driver)) {
        fs::create_directories(session.Host("E:\\TessalyCRM"));
        // The uninstaller is copied to the place it would have after an installation, so it is
        // started from the installation folder like an installed copy.
        fs::copy_file(Paths::Uninstall(), session.Host("E:\\TessalyCRM\\UnInstall.exe"));
        LeaveInstallation("E:");
    }

    // What Setup leaves on drive E:, with "AppPath" stored as given.
    void LeaveInstallation(const std::string& appPath) {
        // The value is stored exactly as given, so a test can pass one that ends in a NUL byte.
        driver.RegSet(kRecordKey, "AppPath", appPath);
        driver.RegSet(kRecordKey, "UserName", "admin");
        driver.RegSet(kRecordKey, "UserPWD", "secret");
        driver.RegSet(kRecordKey, "Version", "2.0");
        driver.RegSet(kOtherProduct, "Version", "1.0");
        // The fourth template is written under E: with its text expanded for drive E:.
        const TemplateFile& unabc = Templates()[3];
        WriteFile(session.Host("E:" + unabc.path), Expanded(unabc.content, "E:"));
        // Removing the marker file means each pass of a test sees only the marker of its own run.
        fs::remove(session.Host("E:\\TessalyCRM\\unabc.ran"));
        WriteFile(session.Host(kLibraryFile), PlaceholderLibrary());
        WriteFile(session.Host(menu.shortcut), "shortcut");
        // A file the user added to the menu folder. The first test expects it to remain while the
        // shortcut goes.
        WriteFile(session.Host(menu.folder + "\\notes.txt"), "put here by the user");
    }

    long long StartUninstaller() {
        // Starts the copied uninstaller with the installation folder on E: as its working folder
        // and returns the driver's process id.
        return driver.Start("E:\\TessalyCRM", "E:\\TessalyCRM\\UnInstall.exe");
    }

    bool Exists(const std::string& windowsPath) { return fs::exists(session.Host(windowsPath)); }

    MenuEntries menu;
};

// Each loop pass calls LeaveInstallation again, which restores what the previous pass removed.
TEST_F(UninstallTest, KeepsTheMakerKeyAndTheUsersFiles) {
    // "AppPath" as Setup stores it, and with a terminating NUL as other tools
    // (and RegSetValueExA, given a NUL after the text) store it.
    for (const std::string& appPath : {std::string("E:"), std::string("E:", 3)}) {
        // std::string("E:", 3) holds the two letters plus the terminating NUL, so the trace reads
        // 2 or 3 bytes.
        SCOPED_TRACE("AppPath of " + std::to_string(appPath.size()) + " bytes");
        LeaveInstallation(appPath);
        long long pid = StartUninstaller();
        Window dialog = driver.WaitWindow(pid, Gbk(kUninstallTitle), 30000);
        ASSERT_NE(dialog, 0);
        // Control id 1 is IDOK, the dialog's confirm button.
        ASSERT_EQ(driver.Click(dialog, 1), "");
        auto done = driver.WaitMessageBox(pid, Gbk(kNotice), 30000);
        ASSERT_TRUE(done.has_value());
        EXPECT_EQ(Utf8(done->text), kRemoved);
        ASSERT_EQ(driver.Click(done->window, 1), "");
        EXPECT_TRUE(driver.ExitCode(pid, 15000).has_value());

        // The marker may appear after the uninstaller has exited, so it is polled for up to 30
        // seconds.
        EXPECT_TRUE(Eventually([&] { return Exists("E:\\TessalyCRM\\unabc.ran"); }, 30000))
            << "unabc.bat did not run";
        EXPECT_FALSE(Exists(kLibraryFile));
        EXPECT_FALSE(driver.RegHasKey(kRecordKey));
        // Only the product's record key goes; the maker key stays.
        EXPECT_TRUE(driver.RegHasKey(kMakerKey));
        EXPECT_TRUE(driver.RegGet(kOtherProduct, "Version").has_value());
        EXPECT_FALSE(Exists(menu.shortcut));
        EXPECT_TRUE(Exists(menu.folder + "\\notes.txt"));
    }
}

// All three ways share one session; nothing is removed on cancel, so no reset is needed between
// passes.
TEST_F(UninstallTest, CancelEscapeAndTheCloseBoxChangeNothing) {
    enum class Way { cancel, escape, closeBox };
    for (Way way : {Way::cancel, Way::escape, Way::closeBox}) {
        SCOPED_TRACE(way == Way::cancel ? "cancel" : way == Way::escape ? "escape" : "close box");
        long long pid = StartUninstaller();
        Window dialog = driver.WaitWindow(pid, Gbk(kUninstallTitle), 30000);
        ASSERT_NE(dialog, 0);
        // Ticking the step list beforehand changes nothing either.
        for (const UninstallStep& step : kUninstallSteps)
            ASSERT_EQ(driver.Click(dialog, step.id), "");
        // A ticked third step shows that the clicks above reached the dialog before it is closed.
        EXPECT_TRUE(
            Eventually([&] { return driver.State(dialog, kUninstallSteps[2].id)->checked == 1; }));
        switch (way) {
            case Way::cancel:
                // Control id 2 is IDCANCEL.
                ASSERT_EQ(driver.Click(dialog, 2), "");
                break;
            case Way::escape:
                driver.Key(dialog, kEscapeKey);
                break;
            case Way::closeBox:
                driver.SysCommand(dialog, kCloseCommand);
                break;
        }
        // ASSERT rather than EXPECT, so the checks below never run while the uninstaller may still
        // be working.
        ASSERT_TRUE(driver.ExitCode(pid, 15000).has_value());

        EXPECT_FALSE(Exists("E:\\TessalyCRM\\unabc.ran"));
        EXPECT_TRUE(Exists(kLibraryFile));
        EXPECT_TRUE(driver.RegGet(kRecordKey, "AppPath").has_value());
        EXPECT_TRUE(Exists(menu.shortcut));
    }
}

}  // namespace
}  // namespace wine_suite
