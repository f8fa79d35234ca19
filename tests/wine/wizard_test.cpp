// The wizard's pages, their texts and the navigation between them.

#include <gtest/gtest.h>

#include "ansi_text.h"
#include "kit.h"
#include "kit_texts.h"

namespace wine_suite {
namespace {

using namespace texts;

class WizardTest : public KitTest {
protected:
    WizardTest() { LayOutKit(session); }

    // Exit before the installation ends the program and records nothing.
    void ExitWithoutRecord(Wizard& wizard) {
        wizard.Click(ids::kExit);
        EXPECT_TRUE(driver.ExitCode(wizard.pid(), 15000).has_value());
        EXPECT_FALSE(driver.RegHasKey(kRecordKey));
    }
};

TEST_F(WizardTest, WelcomeAndAgreementPagesGateNext) {
    Wizard wizard(session);
    Window frame = wizard.frame();
    ASSERT_EQ(wizard.Page(), 0);
    struct Expected {
        int id;
        const char* text;
    };
    for (auto [id, text] :
         {Expected{ids::kBack, kBack}, Expected{ids::kNext, kNext}, Expected{ids::kExit, kExit},
          Expected{ids::kWelcomeHeading, kWelcomeHeading},
          Expected{ids::kWelcomeIntro, kWelcomeIntro},
          Expected{ids::kWelcomeFeatures, kWelcomeFeatures},
          Expected{ids::kWelcomePlatforms, kWelcomePlatforms}}) {
        EXPECT_EQ(Utf8(driver.Text(frame, id)), text) << "control " << id;
    }
    EXPECT_FALSE(wizard.Control(ids::kBack).enabled);
    EXPECT_TRUE(wizard.Control(ids::kNext).enabled);
    session.Screenshot("wizard-1-welcome");

    // The agreement page opens declined, with Next off, showing License.txt
    // up to its first NUL byte.
    wizard.Click(ids::kNext);
    ASSERT_TRUE(wizard.WaitPage(1));
    EXPECT_TRUE(wizard.Control(ids::kBack).enabled);
    EXPECT_FALSE(wizard.Control(ids::kNext).enabled);
    EXPECT_EQ(wizard.Control(ids::kDecline).checked, 1);
    EXPECT_EQ(wizard.Control(ids::kAccept).checked, 0);
    EXPECT_EQ(driver.Text(frame, ids::kLicense), LicenseShown());
    session.Screenshot("wizard-2-agreement");

    wizard.Click(ids::kAccept);
    EXPECT_TRUE(wizard.WaitEnabled(ids::kNext, true));
    wizard.Click(ids::kDecline);
    EXPECT_TRUE(wizard.WaitEnabled(ids::kNext, false));
    wizard.Click(ids::kAccept);
    EXPECT_TRUE(wizard.WaitEnabled(ids::kNext, true));

    // Back to the welcome page and forth again: the choice is kept.
    wizard.Click(ids::kBack);
    ASSERT_TRUE(wizard.WaitPage(0));
    EXPECT_FALSE(wizard.Control(ids::kBack).enabled);
    EXPECT_TRUE(wizard.Control(ids::kNext).enabled);
    wizard.Click(ids::kNext);
    ASSERT_TRUE(wizard.WaitPage(1));
    EXPECT_EQ(wizard.Control(ids::kAccept).checked, 1);
    EXPECT_TRUE(wizard.Control(ids::kNext).enabled);

    ExitWithoutRecord(wizard);
}

TEST_F(WizardTest, AccountFieldsHoldAtMostFifteenAnsiCharacters) {
    Wizard wizard(session);
    Window frame = wizard.frame();
    wizard.GoTo(2);
    session.Screenshot("wizard-3-account");

    for (int id : {ids::kUserName, ids::kPassword}) {
        driver.Type(frame, id, std::string(16, 'a'));
        EXPECT_EQ(driver.Text(frame, id), std::string(15, 'a')) << "edit " << id;
    }

    // Leaving the page with an over-long field is refused; a notice may say
    // why, and is dismissed here.
    auto refusedToLeave = [&] {
        wizard.Click(ids::kNext);
        driver.Sync(frame);
        bool stayed = wizard.Page() == 2;
        for (auto& [window, caption] : driver.Windows(wizard.pid())) {
            if (window == frame) continue;
            EXPECT_EQ(driver.Click(window, 1), "") << Utf8(caption);
            EXPECT_TRUE(driver.WaitGone(window, 10000));
        }
        return stayed;
    };

    // Eight Chinese characters are sixteen ANSI bytes: either the edit stops
    // at fifteen bytes or the page cannot be left.
    driver.SetText(frame, ids::kUserName, "");
    driver.Type(frame, ids::kUserName, Gbk("一二三四五六七八"));
    if (driver.Text(frame, ids::kUserName).size() > 15) {
        EXPECT_TRUE(refusedToLeave()) << "a 16-byte user name was accepted";
    }

    // So does a text beyond the limit that a program put into an edit.
    for (int id : {ids::kUserName, ids::kPassword}) {
        driver.SetText(frame, ids::kUserName, "");
        driver.SetText(frame, ids::kPassword, "");
        driver.SetText(frame, id, std::string(16, 'n'));
        EXPECT_TRUE(refusedToLeave()) << "edit " << id;
    }

    driver.SetText(frame, ids::kUserName, Gbk("管理员"));
    driver.SetText(frame, ids::kPassword, "");
    wizard.Click(ids::kNext);
    EXPECT_TRUE(wizard.WaitPage(3));
    ExitWithoutRecord(wizard);
}

TEST_F(WizardTest, DestinationListAndSummary) {
    Wizard wizard(session);
    Window frame = wizard.frame();
    wizard.GoTo(3);

    ComboItems drives = driver.Items(frame, ids::kDrives);
    std::vector<std::string> letters;
    for (char c = 'C'; c <= 'Z'; ++c) letters.push_back(std::string(1, c) + ":");
    EXPECT_EQ(drives.items, letters);
    EXPECT_EQ(drives.selected, 0);
    EXPECT_EQ(driver.Text(frame, ids::kDestination), "C:");
    EXPECT_FALSE(wizard.Control(ids::kDestination).visible);

    driver.Select(frame, ids::kDrives, 2);
    EXPECT_TRUE(Eventually([&] { return driver.Text(frame, ids::kDestination) == "E:"; }));
    session.Screenshot("wizard-4-destination");

    wizard.Click(ids::kNext);
    ASSERT_TRUE(wizard.WaitPage(4));
    EXPECT_TRUE(wizard.Control(ids::kBack).enabled);
    EXPECT_TRUE(wizard.Control(ids::kNext).enabled);
    EXPECT_EQ(driver.Text(frame, ids::kSummaryFolder), "E:\\TessalyCRM\\");
    EXPECT_EQ(Utf8(driver.Text(frame, ids::kSummaryAbout)), kSummaryAbout);
    EXPECT_EQ(Utf8(driver.Text(frame, ids::kSummaryInto)), kSummaryInto);
    EXPECT_EQ(driver.Text(frame, ids::kStatus), "");
    session.Screenshot("wizard-5-summary");

    // The unpacking library may report through the frame's status message.
    EXPECT_EQ(driver.SendStatus(wizard.pid(), frame, Gbk("正在解压缩文件")), 0);
    EXPECT_EQ(Utf8(driver.Text(frame, ids::kStatus)), "正在解压缩文件");

    // Back and another drive: the summary follows.
    wizard.Click(ids::kBack);
    ASSERT_TRUE(wizard.WaitPage(3));
    driver.Select(frame, ids::kDrives, 23);
    EXPECT_TRUE(Eventually([&] { return driver.Text(frame, ids::kDestination) == "Z:"; }));
    wizard.Click(ids::kNext);
    ASSERT_TRUE(wizard.WaitPage(4));
    EXPECT_EQ(driver.Text(frame, ids::kSummaryFolder), "Z:\\TessalyCRM\\");

    ExitWithoutRecord(wizard);
}

}  // namespace
}  // namespace wine_suite
