// Next on the agreement page looks for an installation record: only a
// complete one stops the wizard.

#include <gtest/gtest.h>

#include "ansi_text.h"
#include "kit.h"
#include "kit_texts.h"

namespace wine_suite {
namespace {

using namespace texts;

class ExistingRecordTest : public KitTest {
protected:
    ExistingRecordTest() { LayOutKit(session); }
};

TEST_F(ExistingRecordTest, OnlyACompleteRecordStopsTheWizard) {
    struct Case {
        const char* name;
        const char* missingValue;  // nullptr: all four present
        size_t userNameLength;
        bool stops;
    };
    const Case cases[] = {
        {"complete record", nullptr, 5, true},
        {"Version missing", "Version", 5, false},
        {"UserName of 100 bytes", nullptr, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver.RegSet(kRecordKey, "AppPath", "C:");
        driver.RegSet(kRecordKey, "UserName", std::string(c.userNameLength, 'u'));
        driver.RegSet(kRecordKey, "UserPWD", "secret");
        driver.RegSet(kRecordKey, "Version", "2.0");
        if (c.missingValue) driver.RegDeleteValue(kRecordKey, c.missingValue);

        Wizard wizard(session);
        wizard.GoTo(1);
        wizard.Click(ids::kAccept);
        ASSERT_TRUE(wizard.WaitEnabled(ids::kNext, true));
        wizard.Click(ids::kNext);
        if (c.stops) {
            auto box = driver.WaitMessageBox(wizard.pid(), Gbk(kNotice), 15000);
            ASSERT_TRUE(box.has_value());
            EXPECT_EQ(Utf8(box->text), kOtherVersion);
            EXPECT_EQ(wizard.Page(), 1);
            session.Screenshot("setup-other-version");
            ASSERT_EQ(driver.Click(box->window, 1), "");
            EXPECT_EQ(driver.ExitCode(wizard.pid(), 15000), 0);
        } else {
            EXPECT_TRUE(wizard.WaitPage(2));
            wizard.Click(ids::kExit);
            EXPECT_TRUE(driver.ExitCode(wizard.pid(), 15000).has_value());
        }
    }
}

}  // namespace
}  // namespace wine_suite
