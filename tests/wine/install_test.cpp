// A whole installation and its removal, and an installation without a usable
// unpacking library.

#include <gtest/gtest.h>

#include "ansi_text.h"
#include "kit.h"
#include "kit_texts.h"

namespace wine_suite {
namespace {

using namespace texts;

class InstallTest : public KitTest {
protected:
    InstallTest() { LayOutKit(session); }

    bool Exists(const std::string& windowsPath) { return fs::exists(session.Host(windowsPath)); }

    // Runs the uninstaller as the shortcut does and accepts it; checks its
    // dialog on the way.
    void Uninstall() {
        long long pid = driver.Start("E:\\TessalyCRM", "E:\\TessalyCRM\\UnInstall.exe");
        Window dialog = driver.WaitWindow(pid, Gbk(kUninstallTitle), 30000);
        ASSERT_NE(dialog, 0);
        EXPECT_EQ(Utf8(driver.Text(dialog, kIntroId)), kUninstallIntro);
        EXPECT_EQ(Utf8(driver.Text(dialog, 1)), kOk);
        EXPECT_EQ(Utf8(driver.Text(dialog, 2)), kCancel);
        for (const UninstallStep& step : kUninstallSteps) {
            EXPECT_EQ(Utf8(driver.Text(dialog, step.id)), step.before);
            EXPECT_EQ(driver.State(dialog, step.id)->checked, 0);
        }
        session.Screenshot("uninstall-1-dialog");

        ASSERT_EQ(driver.Click(dialog, 1), "");
        auto done = driver.WaitMessageBox(pid, Gbk(kNotice), 30000);
        ASSERT_TRUE(done.has_value());
        EXPECT_EQ(Utf8(done->text), kRemoved);
        for (const UninstallStep& step : kUninstallSteps) {
            EXPECT_EQ(Utf8(driver.Text(dialog, step.id)), step.after);
            EXPECT_EQ(driver.State(dialog, step.id)->checked, 1);
        }
        session.Screenshot("uninstall-2-done");
        ASSERT_EQ(driver.Click(done->window, 1), "");
        EXPECT_TRUE(driver.ExitCode(pid, 15000).has_value());
    }
};

TEST_F(InstallTest, InstallsOnDriveEAndUninstallsAgain) {
    const std::string user = Gbk("管理员"), password = "Pw-2.0";
    // The test unpacking library waits while this file exists, which holds
    // the installation in its working state.
    WriteFile(session.Host(WineSession::kHoldFile), "");

    Wizard wizard(session);
    Window frame = wizard.frame();
    wizard.GoTo(2);
    wizard.EnterAccount(user, password);
    wizard.GoTo(3);
    driver.Select(frame, ids::kDrives, 2);
    ASSERT_TRUE(Eventually([&] { return driver.Text(frame, ids::kDestination) == "E:"; }));
    wizard.GoTo(4);
    wizard.Click(ids::kNext);

    // Installing: the record is written first, the status line says files are
    // being copied, and there is no way back, forward or out.
    ASSERT_TRUE(Eventually([&] { return driver.RegGet(kRecordKey, "Version").has_value(); }));
    EXPECT_TRUE(Eventually([&] { return Utf8(driver.Text(frame, ids::kStatus)) == kCopying; }));
    EXPECT_TRUE(wizard.WaitEnabled(ids::kNext, false));
    EXPECT_FALSE(wizard.Control(ids::kBack).enabled);
    session.Screenshot("wizard-6-installing");
    EXPECT_EQ(driver.Click(frame, ids::kExit), "");
    driver.SysCommand(frame, kCloseCommand);
    driver.Key(frame, kEscapeKey);
    driver.Sync(frame);
    EXPECT_TRUE(driver.State(frame, -1).has_value()) << "the wizard was left while installing";
    EXPECT_FALSE(driver.ExitCode(wizard.pid(), 0).has_value());

    // Completion: Start-menu entries, relabelled Exit, status, restart notice.
    fs::remove(session.Host(WineSession::kHoldFile));
    auto notice = driver.WaitMessageBox(wizard.pid(), Gbk(kNotice), 60000);
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(Utf8(notice->text), kInstalled);
    EXPECT_EQ(Utf8(driver.Text(frame, ids::kExit)), kExitDone);
    EXPECT_EQ(Utf8(driver.Text(frame, ids::kStatus)), kSucceeded);
    session.Screenshot("wizard-7-restart-notice");
    ASSERT_EQ(driver.Click(notice->window, 1), "");
    ASSERT_TRUE(driver.WaitGone(notice->window, 15000));
    EXPECT_FALSE(wizard.Control(ids::kNext).enabled);
    EXPECT_FALSE(wizard.Control(ids::kBack).enabled);
    session.Screenshot("wizard-8-finished");
    wizard.Click(ids::kExit);
    ASSERT_TRUE(driver.ExitCode(wizard.pid(), 15000).has_value());

    // The record: REG_SZ values holding exactly the text, without a NUL.
    struct Value {
        const char* name;
        std::string text;
    };
    for (const Value& v : {Value{"AppPath", "E:"}, Value{"UserName", user},
                           Value{"UserPWD", password}, Value{"Version", "2.0"}}) {
        auto stored = driver.RegGet(kRecordKey, v.name);
        ASSERT_TRUE(stored.has_value()) << v.name;
        EXPECT_EQ(stored->type, 1) << v.name;  // REG_SZ
        EXPECT_EQ(stored->length, static_cast<long long>(v.text.size())) << v.name;
        EXPECT_EQ(stored->data, v.text) << v.name;
    }

    // The archives: the system one into System32, the application onto E:,
    // with the templates expanded for E: and kept beside their targets.
    EXPECT_EQ(ReadFile(session.Host(kLibraryFile)), PlaceholderLibrary());
    for (const TemplateFile& t : Templates()) {
        EXPECT_EQ(ReadFile(session.Host("E:" + t.path)), Expanded(t.content, "E:")) << t.path;
        EXPECT_EQ(ReadFile(session.Host("E:" + t.path + ".stp")), t.content) << t.path;
    }
    EXPECT_TRUE(Exists(Gbk("E:\\TessalyCRM\\说明.txt")));
    EXPECT_TRUE(Eventually([&] { return Exists("E:\\TessalyCRM\\abc.ran"); }, 30000))
        << "abc.bat did not run";

    // The Start-menu folder and the shortcut to the uninstaller.
    MenuEntries menu = StartMenuEntries(driver);
    ASSERT_TRUE(Exists(menu.shortcut));
    Shortcut link = driver.ReadShortcut(menu.shortcut);
    EXPECT_EQ(link.target, "E:\\TessalyCRM\\UnInstall.exe");
    EXPECT_EQ(link.arguments, "");
    EXPECT_EQ(link.folder, "");
    EXPECT_EQ(link.description, "");

    // The uninstaller undoes all of it; the maker key goes too, since it holds
    // nothing else, and so does the emptied Start-menu folder.
    Uninstall();
    EXPECT_TRUE(Eventually([&] { return Exists("E:\\TessalyCRM\\unabc.ran"); }, 30000))
        << "unabc.bat did not run";
    EXPECT_FALSE(Exists(kLibraryFile));
    EXPECT_FALSE(driver.RegHasKey(kRecordKey));
    EXPECT_FALSE(driver.RegHasKey(kMakerKey));
    EXPECT_FALSE(Exists(menu.shortcut));
    EXPECT_FALSE(Exists(menu.folder));
}

TEST_F(InstallTest, MissingUnpackingLibraryIsReportedAndTheWizardCanBeLeft) {
    for (Unpacker unpacker : {Unpacker::missing, Unpacker::withoutEntry}) {
        SCOPED_TRACE(unpacker == Unpacker::missing ? "no Zipdll.dll"
                                                   : "Zipdll.dll without fnZipdll");
        PlaceUnpacker(session, unpacker);

        Wizard wizard(session);
        wizard.GoTo(4);
        wizard.Click(ids::kNext);

        // The user is told, in a window of its own.
        Window told = 0;
        ASSERT_TRUE(Eventually([&] {
            for (auto& [window, caption] : driver.Windows(wizard.pid()))
                if (window != wizard.frame()) told = window;
            return told != 0;
        }));
        std::string caption;
        for (auto& [window, text] : driver.Windows(wizard.pid()))
            if (window == told) caption = text;
        auto box = driver.WaitMessageBox(wizard.pid(), caption, 5000);
        ASSERT_TRUE(box.has_value());
        EXPECT_NE(box->text.find("Zipdll.dll"), std::string::npos) << Utf8(box->text);
        session.Screenshot(unpacker == Unpacker::missing ? "setup-no-unpacker"
                                                         : "setup-unpacker-without-entry");
        ASSERT_EQ(driver.Click(box->window, 1), "");

        // ... and can leave. Nothing was unpacked, so nothing stays recorded:
        // a later run of Setup must not take it for an installed version.
        ASSERT_TRUE(Eventually([&] { return driver.Click(wizard.frame(), ids::kExit).empty(); }));
        EXPECT_TRUE(driver.ExitCode(wizard.pid(), 15000).has_value());
        EXPECT_FALSE(Exists(kLibraryFile));
        EXPECT_FALSE(Exists("C:\\TessalyCRM"));
        EXPECT_FALSE(driver.RegHasKey(kRecordKey));
    }
}

}  // namespace
}  // namespace wine_suite
