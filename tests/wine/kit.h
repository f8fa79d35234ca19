// The kit as a user receives it, laid out in C:\kit of a session: Setup.exe,
// the unpacking library, License.txt and the two archives, made at test
// time. And the wizard as a test works it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wine_session.h"

namespace wine_suite {

enum class Unpacker { present, missing, withoutEntry };

// The kit folder's Windows path and the application's templates.
inline constexpr const char* kKitFolder = "C:\\kit";

struct TemplateFile {
    std::string path;     // below the drive, e.g. "\\TessalyCRM\\abc.bat"
    std::string content;  // the template's content (the target starts empty)
};
const std::vector<TemplateFile>& Templates();

// A template's content with every "<#DRIVE#>" replaced by the drive.
std::string Expanded(const std::string& content, const std::string& drive);

// License.txt: a GBK text, then a NUL byte and text that must not show.
std::string LicenseFile();
std::string LicenseShown();

// The placeholder that the system archive carries as pkinova.dll.
std::string PlaceholderLibrary();

void LayOutKit(WineSession& session, Unpacker unpacker = Unpacker::present);

// Windows paths (GBK) of the Start-menu folder and the uninstaller's shortcut.
struct MenuEntries {
    std::string folder, shortcut;
};
MenuEntries StartMenuEntries(Driver& driver);

// The library file the system archive places and the uninstaller deletes:
// in System32 as the programs name it, which for 32-bit programs on 64-bit
// Windows is the folder SysWOW64, where 32-bit callers load it from.
#if WINE_SUITE_KIT_BITS == 32
inline constexpr const char* kLibraryFile = "C:\\windows\\syswow64\\pkinova.dll";
#else
inline constexpr const char* kLibraryFile = "C:\\windows\\system32\\pkinova.dll";
#endif

void PlaceUnpacker(WineSession& session, Unpacker unpacker);

// Control ids of the frame and the pages.
namespace ids {
inline constexpr int kExit = 1, kNext = 1000, kBack = 1001;
inline constexpr int kWelcomeHeading = 1010, kWelcomeIntro = 1011, kWelcomeFeatures = 1012,
                     kWelcomePlatforms = 1013;
inline constexpr int kLicense = 1005, kAccept = 1006, kDecline = 1007;
inline constexpr int kUserName = 1007, kPassword = 1011;
inline constexpr int kDrives = 1016, kDestination = 1008;
inline constexpr int kSummaryAbout = 1015, kSummaryInto = 1014, kSummaryFolder = 1011,
                     kStatus = 1016;
}  // namespace ids

// Setup.exe started from the kit folder, with its frame found.
class Wizard {
public:
    explicit Wizard(WineSession& session);

    long long pid() const { return pid_; }
    Window frame() const { return frame_; }

    // The index of the page shown (0 to 4), -1 when none can be told.
    int Page();
    bool WaitPage(int page);
    ControlState Control(int id);
    bool WaitEnabled(int id, bool enabled);

    // Clicks a frame button; the click must be possible.
    void Click(int id);
    // From the welcome page to the page given, accepting the agreement and
    // leaving the account empty.
    void GoTo(int page);
    // Fills the account page (shown) by typing.
    void EnterAccount(const std::string& userGbk, const std::string& passwordGbk);

private:
    Driver& driver_;
    long long pid_ = 0;
    Window frame_ = 0;
};

// A fixture with a fresh session named after the test.
class KitTest : public ::testing::Test {
protected:
    KitTest();
    WineSession session;
    Driver& driver;
};

}  // namespace wine_suite
