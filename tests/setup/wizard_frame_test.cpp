// The wizard: navigation and its two checks, the installation start and
// the completion steps as the interface thread runs them.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "expected.h"
#include "fakes.h"
#include "install_record.h"
#include "setup_ids.h"
#include "setup_texts.h"
#include "wizard_frame.h"

namespace {

using setup::InstallOutcome;

class WizardTest : public ::testing::Test, protected fakes::SetupWorld {
protected:
    // Construction reads the license, adds both archives and runs OnInitDialog, so every page
    // exists before a test body runs.
    WizardTest() {
        // The explicit length of 14 keeps the NUL and the text after it in the file.
        files.files["License.txt"] = std::string("Terms\r\n\0hidden", 14);
        fakes::AddKitArchives(unpacker);
        frame.OnInitDialog();
    }

    fakes::PageWindow& page(int templateId) { return window.page(templateId); }
    // enabled.at throws if the frame never set the button's state.
    bool NextEnabled() { return window.enabled.at(IDC_NEXT); }
    bool BackEnabled() { return window.enabled.at(IDC_BACK); }
    // Pages iterate in template order, so this returns the highest visible template id, or 0 when
    // none is visible.
    int ShownPage() {
        int shown = 0;
        for (auto& [id, page] : window.pages) {
            if (page->visible) shown = id;
        }
        return shown;
    }
    void Click(int templateId, int id) {
        auto& p = page(templateId);
        // Both radio boxes are set as a click would leave them before the page receives the
        // command.
        if (id == IDC_ACCEPT || id == IDC_DECLINE) {
            p.checked[IDC_ACCEPT] = id == IDC_ACCEPT;
            p.checked[IDC_DECLINE] = id == IDC_DECLINE;
        }
        Command(templateId, id, setup::kButtonClicked);
    }
    void Command(int templateId, int id, int code) {
        // Goes straight to the page object, as the frame's message routing would.
        window.pageObjects.at(templateId)->OnCommand(id, code);
    }
    void SelectDrive(int index) {
        // Sets the selection and then sends the change notification; an index of -1 clears the
        // selection.
        page(IDD_DESTINATION_PAGE).selection[IDC_DRIVE_LIST] = index;
        Command(IDD_DESTINATION_PAGE, IDC_DRIVE_LIST, setup::kListSelectionChange);
    }
    // Walks to the summary page with the agreement accepted and the account
    // typed in.
    void GoToSummary() {
        // Four Next clicks walk pages 0 to 4. An ASSERT inside a void helper returns only from the
        // helper, so the calling test keeps running after a failure.
        frame.OnNext();
        Click(IDD_AGREEMENT_PAGE, IDC_ACCEPT);
        frame.OnNext();
        page(IDD_ACCOUNT_PAGE).Type(IDC_USER_NAME, "admin");
        page(IDD_ACCOUNT_PAGE).Type(IDC_USER_PASSWORD, "pw");
        frame.OnNext();
        frame.OnNext();
        ASSERT_EQ(frame.current(), 4);
    }
    void FinishWorker() {
        // Runs the queued worker on the test thread, then delivers its single posted result as the
        // interface thread would.
        threads.RunPending();
        ASSERT_EQ(window.posted.size(), 1u);
        frame.OnInstallDone(window.posted.back());
    }

    fakes::FrameWindow window;
    // Constructed after window and after the SetupWorld base, so the frame window, services and
    // engine it uses already exist.
    setup::WizardFrame frame{window, services, engine};
};

TEST_F(WizardTest, StartsOnTheWelcomePage) {
    EXPECT_EQ(window.creationOrder, (std::vector<int>{129, 130, 131, 132, 133}));
    EXPECT_EQ(window.caption, expected::kSetupTitle);
    EXPECT_EQ(frame.current(), 0);
    EXPECT_EQ(ShownPage(), IDD_WELCOME_PAGE);
    EXPECT_FALSE(BackEnabled());
    EXPECT_TRUE(NextEnabled());
    EXPECT_EQ(page(IDD_AGREEMENT_PAGE).texts[IDC_AGREEMENT_TEXT], "Terms\r\n")
        << "the text ends at the first NUL";
    // Both fields allow 15 bytes, which is why the test below types 16 to overflow them.
    EXPECT_EQ(page(IDD_ACCOUNT_PAGE).limits,
              (std::map<int, int>{{IDC_USER_NAME, 15}, {IDC_USER_PASSWORD, 15}}));
}

TEST_F(WizardTest, AgreementGatesNextAndKeepsTheChoice) {
    frame.OnNext();
    EXPECT_EQ(ShownPage(), IDD_AGREEMENT_PAGE);
    EXPECT_TRUE(BackEnabled());
    EXPECT_FALSE(NextEnabled()) << "decline is preset";
    Click(IDD_AGREEMENT_PAGE, IDC_ACCEPT);
    EXPECT_TRUE(NextEnabled());
    Click(IDD_AGREEMENT_PAGE, IDC_DECLINE);
    EXPECT_FALSE(NextEnabled());
    Click(IDD_AGREEMENT_PAGE, IDC_ACCEPT);

    frame.OnBack();
    EXPECT_EQ(ShownPage(), IDD_WELCOME_PAGE);
    EXPECT_FALSE(BackEnabled());
    EXPECT_TRUE(NextEnabled());
    frame.OnNext();
    EXPECT_TRUE(NextEnabled()) << "returning keeps the accept choice";
}

TEST_F(WizardTest, ExistingRecordEndsTheProgramOnTheAgreementPage) {
    // A complete record makes Next on the agreement page show the notice and exit with status 0.
    // FrameWindow::ExitProcess only records the status, so the frame stays on page 1.
    setup::WriteInstallRecord(registry, {"C:", "a", "b"});
    frame.OnNext();
    Click(IDD_AGREEMENT_PAGE, IDC_ACCEPT);
    frame.OnNext();
    const std::vector<fakes::Message> shown = {
        {expected::kOtherVersionInstalled, expected::kNoticeCaption}};
    EXPECT_EQ(window.messages, shown);
    EXPECT_EQ(window.exitStatus, 0);
    EXPECT_EQ(frame.current(), 1);
}

TEST_F(WizardTest, IncompleteRecordLetsTheWizardGoOn) {
    setup::WriteInstallRecord(registry, {"C:", "a", "b"});
    // Without Version, FindInstallRecord returns -5, which counts as no record.
    registry.ValuesOf(expected::kRecordKey).erase("Version");
    frame.OnNext();
    Click(IDD_AGREEMENT_PAGE, IDC_ACCEPT);
    frame.OnNext();
    EXPECT_EQ(frame.current(), 2);
    EXPECT_FALSE(window.exitStatus);
}

TEST_F(WizardTest, OverlongAccountFieldKeepsThePage) {
    frame.OnNext();
    Click(IDD_AGREEMENT_PAGE, IDC_ACCEPT);
    frame.OnNext();
    auto& account = page(IDD_ACCOUNT_PAGE);
    // Each field in turn gets 16 bytes while the other holds a valid value. Both Next and Back
    // keep page 2 and focus the overlong field.
    for (int id : {IDC_USER_NAME, IDC_USER_PASSWORD}) {
        account.Type(IDC_USER_NAME, "admin");
        account.Type(IDC_USER_PASSWORD, "pw");
        account.Type(id, std::string(16, 'x'));
        frame.OnNext();
        EXPECT_EQ(frame.current(), 2) << id;
        EXPECT_EQ(account.focused, id);
        EXPECT_EQ(account.messages.back().text, setup::kAccountFieldTooLong);
        frame.OnBack();
        EXPECT_EQ(frame.current(), 2) << "Back also saves first";
    }
    // Fifteen bytes is the most that passes; the password here is two bytes.
    account.Type(IDC_USER_NAME, std::string(15, 'x'));
    account.Type(IDC_USER_PASSWORD, "\xb0\xb2");
    frame.OnNext();
    EXPECT_EQ(frame.current(), 3);
}

TEST_F(WizardTest, DestinationListAndSummary) {
    GoToSummary();
    auto& destination = page(IDD_DESTINATION_PAGE);
    const auto& drives = destination.lists[IDC_DRIVE_LIST];
    // One entry per letter from C to Z, 24 in all.
    ASSERT_EQ(drives.size(), 24u);
    EXPECT_EQ(drives.front(), "C:");
    EXPECT_EQ(drives.back(), "Z:");
    EXPECT_EQ(page(IDD_SUMMARY_PAGE).texts[IDC_SUMMARY_DIRECTORY], "C:\\TessalyCRM\\");

    frame.OnBack();
    // The list starts at C:, so index 2 is E:.
    SelectDrive(2);
    EXPECT_EQ(destination.texts[IDC_DESTINATION], "E:");
    frame.OnNext();
    EXPECT_EQ(page(IDD_SUMMARY_PAGE).texts[IDC_SUMMARY_DIRECTORY], "E:\\TessalyCRM\\");
}

TEST_F(WizardTest, DestinationTakesOneToNineteenCharacters) {
    GoToSummary();
    frame.OnBack();
    for (const std::string& text : {std::string(), std::string(20, 'D')}) {
        // Clears the selection first, then sets the typed text directly.
        SelectDrive(-1);
        page(IDD_DESTINATION_PAGE).texts[IDC_DESTINATION] = text;
        window.messages.clear();
        frame.OnNext();
        EXPECT_EQ(frame.current(), 3);
        const std::vector<fakes::Message> shown = {
            {expected::kChooseCorrectPath, expected::kNoticeCaption}};
        EXPECT_EQ(window.messages, shown);
    }

    // 19 characters are the most a destination holds, and they install.
    const std::string longest(19, 'D');
    page(IDD_DESTINATION_PAGE).texts[IDC_DESTINATION] = longest;
    window.messages.clear();
    frame.OnNext();
    ASSERT_EQ(frame.current(), 4);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(page(IDD_SUMMARY_PAGE).texts[IDC_SUMMARY_DIRECTORY], longest + "\\TessalyCRM\\");
    // The 19-character text flows unchanged into the record's AppPath and into the started
    // script's path.
    frame.OnNext();
    FinishWorker();
    EXPECT_EQ(registry.ValuesOf(expected::kRecordKey)["AppPath"], longest);
    const std::vector<fakes::Started> started = {
        {window.Handle(), longest + "\\TessalyCRM\\abc.bat"}};
    EXPECT_EQ(executor.started, started);
}

TEST_F(WizardTest, InstallationRunsAndOnlyThenTheWizardCanBeLeft) {
    GoToSummary();
    // Next on the summary writes the record and starts the worker. The work waits in Threads, so
    // the engine reports installing until FinishWorker runs it.
    frame.OnNext();

    EXPECT_EQ(setup::FindInstallRecord(registry), 0);
    EXPECT_EQ(registry.ValuesOf(expected::kRecordKey)["UserPWD"], "pw");
    EXPECT_EQ(page(IDD_SUMMARY_PAGE).texts[IDC_SUMMARY_STATUS], expected::kCopyingFiles);
    EXPECT_TRUE(engine.installing());
    EXPECT_FALSE(NextEnabled());
    EXPECT_FALSE(BackEnabled());

    // Both ways out are ignored while the engine reports installing.
    frame.OnExit();
    frame.OnCancel();
    EXPECT_FALSE(window.endResult) << "ignored while installing";

    // The restart notice comes while the flag is still set.
    window.onMessage = [&] {
        frame.OnExit();
        EXPECT_FALSE(window.endResult);
    };
    FinishWorker();
    EXPECT_EQ(window.posted.back().outcome, InstallOutcome::kCompleted);
    EXPECT_EQ(window.texts[IDC_EXIT], expected::kInstallComplete);
    EXPECT_EQ(page(IDD_SUMMARY_PAGE).texts[IDC_SUMMARY_STATUS], expected::kInstallSucceeded);
    const std::vector<fakes::Message> shown = {
        {expected::kRestartNotice, expected::kNoticeCaption}};
    EXPECT_EQ(window.messages, shown);
    // Completion saves the one uninstaller shortcut.
    EXPECT_EQ(links.saved.size(), 1u);
    EXPECT_FALSE(engine.installing());
    EXPECT_FALSE(NextEnabled());

    window.onMessage = nullptr;
    // With the hook removed, Exit now ends the dialog with the cancel id and destroys the pages.
    frame.OnExit();
    EXPECT_EQ(window.endResult, expected::kIdCancel);
    EXPECT_TRUE(window.pagesDestroyed);
}

TEST_F(WizardTest, ThreadThatCannotStartLeavesTheWizardUsable) {
    GoToSummary();
    // Start then keeps no work, so the frame must undo its installing state itself.
    threads.canStart = false;
    frame.OnNext();
    const std::vector<fakes::Message> shown = {{"error begin thread", "Setup"}};
    EXPECT_EQ(window.messages, shown);
    EXPECT_FALSE(engine.installing());
    EXPECT_TRUE(NextEnabled());
    EXPECT_TRUE(BackEnabled());

    // The values are cleared so the record written by the second Next can be seen.
    registry.ValuesOf(expected::kRecordKey).clear();
    threads.canStart = true;
    frame.OnNext();
    EXPECT_EQ(setup::FindInstallRecord(registry), 0) << "a second Next writes the record again";
    EXPECT_TRUE(engine.installing());
}

struct FailureCase {
    const char* name;
    setup::Unpacker::LoadStatus status;
    const char* message;
};

// Test listings show the case by its name rather than its bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailedInstallTest : public WizardTest, public ::testing::WithParamInterface<FailureCase> {};

// The worker posts a failure, and the wizard is checked to allow leaving or retrying. The retry's
// worker runs with the library ready, and its result is delivered before Cancel, so Cancel is
// honoured.
TEST_P(FailedInstallTest, IsReportedAndTheWizardCanBeLeftOrRetried) {
    unpacker.status = GetParam().status;
    GoToSummary();
    frame.OnNext();
    FinishWorker();

    const std::vector<fakes::Message> shown = {{GetParam().message, expected::kNoticeCaption}};
    EXPECT_EQ(window.messages, shown);
    EXPECT_EQ(page(IDD_SUMMARY_PAGE).texts[IDC_SUMMARY_STATUS], setup::kInstallFailed);
    EXPECT_FALSE(engine.installing());
    EXPECT_TRUE(NextEnabled());
    EXPECT_TRUE(BackEnabled());
    EXPECT_TRUE(executor.started.empty());
    EXPECT_TRUE(links.saved.empty());
    EXPECT_EQ(setup::FindInstallRecord(registry), -1)
        << "nothing was installed, so nothing is recorded";

    frame.OnNext();
    EXPECT_TRUE(engine.installing()) << "Next tries again";
    unpacker.status = setup::Unpacker::LoadStatus::kReady;
    threads.RunPending();
    frame.OnInstallDone(window.posted.back());
    frame.OnCancel();
    EXPECT_EQ(window.endResult, expected::kIdCancel);
}

// The lambda names each instance after its case, matching PrintTo.
INSTANTIATE_TEST_SUITE_P(
    UnpackingLibrary, FailedInstallTest,
    ::testing::Values(FailureCase{"LibraryMissing", setup::Unpacker::LoadStatus::kLibraryMissing,
                                  setup::kUnpackLibraryMissing},
                      FailureCase{"EntryMissing", setup::Unpacker::LoadStatus::kEntryMissing,
                                  setup::kUnpackEntryMissing}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(WizardTest, FailedTemplateIsNamedAndTheRecordStays) {
    // Removing one template makes its expansion fail under the default C: destination. The message
    // appends the template's path, and the record written before the worker stays.
    unpacker.archives["TessalyCRM.dl_"].erase("TessalyCRM\\abc.bat.stp");
    GoToSummary();
    frame.OnNext();
    FinishWorker();
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].text,
              std::string(setup::kConfigFileFailed) + "C:\\TessalyCRM\\abc.bat.stp");
    EXPECT_EQ(setup::FindInstallRecord(registry), 0)
        << "the unpacked application is recorded for UnInstall";
    EXPECT_FALSE(engine.installing());
}

TEST_F(WizardTest, StatusMessageFromTheUnpackingLibrary) {
    // A null status text leaves the previous text in place.
    frame.OnStatusText("42%");
    frame.OnStatusText(nullptr);
    EXPECT_EQ(page(IDD_SUMMARY_PAGE).texts[IDC_SUMMARY_STATUS], "42%");
}

}  // namespace
