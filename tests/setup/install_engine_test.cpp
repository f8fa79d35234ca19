// Template expansion and the installation worker.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"
#include "install_engine.h"

namespace {

using setup::ExpandStatus;
using setup::InstallOutcome;

// The case name is streamed into each failure message, so a failing row is named in the output.
TEST(ReplaceMarker, ReplacesWholeMarkersAtCharacterBoundaries) {
    struct Case {
        const char* name;
        std::string text;
        std::string replacement;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"no marker", "port=8080\n", "E:", "port=8080\n"},
        {"three markers", "<#DRIVE#>\\a;<#DRIVE#>\\b<#DRIVE#>", "E:", "E:\\a;E:\\bE:"},
        {"adjacent markers", "<#DRIVE#><#DRIVE#>", "D:", "D:D:"},
        {"lower case", "<#drive#>", "E:", "<#drive#>"},
        {"broken by a line end", "<#DRI\r\nVE#>", "E:", "<#DRI\r\nVE#>"},
        {"after a whole double-byte character", "\xb0\xb2<#DRIVE#>", "E:",
         "\xb0\xb2"
         "E:"},
        // 0x81 takes '<' as its trail byte, so no marker starts there.
        {"'<' is a trail byte", "\x81<#DRIVE#>", "E:", "\x81<#DRIVE#>"},
        {"inserted text not searched again", "<#DRIVE#>DRIVE#>", "<#", "<#DRIVE#>"},
        {"partial marker at the end", "x<#DRIVE", "E:", "x<#DRIVE"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(setup::ReplaceMarker(c.text, setup::kDriveMarker, c.replacement), c.expected)
            << c.name;
    }
}

TEST(ExpandTemplate, WritesTheExpandedTextOverTheTarget) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded NUL and the text after it in the string.
    const std::string templateText = "a=<#DRIVE#>\\x\nb=<#DRIVE#>\n\0tail <#DRIVE#>"s;
    fakes::FileSystem files;
    files.files["t.stp"] = templateText;
    files.files["t"] = std::string(100, '#');  // longer than the result

    EXPECT_EQ(setup::ExpandTemplate(files, "t.stp", "t", setup::kDriveMarker, "C:"),
              ExpandStatus::kDone);
    // Two markers make it 14 bytes shorter; everything after the NUL is left out.
    EXPECT_EQ(files.files["t"], "a=C:\\x\nb=C:\n");
    EXPECT_EQ(files.files["t.stp"], templateText) << "the template stays as it was";
}

// The first call has no template. The second has one but no target, and FileSystem::Rewrite never
// creates a file, so the target stays absent.
TEST(ExpandTemplate, ReportsMissingFilesWithoutCreatingTheTarget) {
    fakes::FileSystem files;
    EXPECT_EQ(setup::ExpandTemplate(files, "none.stp", "t", setup::kDriveMarker, "C:"),
              ExpandStatus::kTemplateUnreadable);
    files.files["t.stp"] = "<#DRIVE#>";
    EXPECT_EQ(setup::ExpandTemplate(files, "t.stp", "t", setup::kDriveMarker, "C:"),
              ExpandStatus::kTargetUnwritable);
    EXPECT_FALSE(files.files.contains("t"));
}

// Inherits SetupWorld, so the engine and every service it calls are fixture members, fresh for
// each TEST_F.
class InstallWorkerTest : public ::testing::Test, protected fakes::SetupWorld {
protected:
    InstallWorkerTest() {
        fakes::AddKitArchives(unpacker);
        // Gives the params a non-null window handle, distinct from the nullptr that the system
        // archive's unpack is expected to use.
        params.window = &params;
        params.destination.Assign("E:");
    }

    // Calls the worker directly on the test thread, bypassing Threads.
    setup::InstallResult Run() { return engine.InstallWorker(params); }

    const std::vector<std::string> kTargets = {
        "TessalyCRM\\TessalyCRM\\WEB-INF\\classes\\ordane.properties",
        "TessalyCRM\\tomcat4\\conf\\server.xml",
        "TessalyCRM\\abc.bat",
        "TessalyCRM\\unabc.bat",
    };
    setup::InstallParams params;
};

TEST_F(InstallWorkerTest, UnpacksExpandsAndStartsTheScript) {
    EXPECT_EQ(Run().outcome, InstallOutcome::kCompleted);

    // The system archive goes to System32 under the default Windows directory with no owner, then
    // the application archive goes to the destination root with the window as owner.
    const std::vector<fakes::Unpacked> unpacked = {
        {"TessalySys.dl_", "C:\\WINDOWS\\System32\\", nullptr},
        {"TessalyCRM.dl_", "E:\\", params.window},
    };
    EXPECT_EQ(unpacker.calls, unpacked);
    EXPECT_EQ(files.files["C:\\WINDOWS\\System32\\pkinova.dll"], "MZ");
    for (const std::string& target : kTargets) {
        // Each target was unpacked as "old" and then overwritten from its template,
        // "drive=<#DRIVE#>\\" with E: in place of the marker.
        EXPECT_EQ(files.files["E:\\" + target], "drive=E:\\") << target;
    }
    const std::vector<fakes::Started> started = {{params.window, "E:\\TessalyCRM\\abc.bat"}};
    EXPECT_EQ(executor.started, started);
}

TEST_F(InstallWorkerTest, StopsBeforeUnpackingWhenTheLibraryIsUnusable) {
    struct Case {
        setup::Unpacker::LoadStatus status;
        InstallOutcome outcome;
    };
    // Both statuses run on one fixture, so the emptiness checks after the loop cover both runs.
    for (const Case& c :
         {Case{setup::Unpacker::LoadStatus::kLibraryMissing, InstallOutcome::kLibraryMissing},
          Case{setup::Unpacker::LoadStatus::kEntryMissing, InstallOutcome::kEntryMissing}}) {
        unpacker.status = c.status;
        EXPECT_EQ(Run().outcome, c.outcome);
    }
    EXPECT_TRUE(unpacker.calls.empty());
    EXPECT_TRUE(files.files.empty());
    EXPECT_TRUE(executor.started.empty());
}

TEST_F(InstallWorkerTest, NamesTheFileThatCouldNotBeExpanded) {
    // Removing the second target from the archive makes its rewrite fail. The result names that
    // destination path, and the third target keeps its unpacked "old" text.
    unpacker.archives["TessalyCRM.dl_"].erase("TessalyCRM\\tomcat4\\conf\\server.xml");
    const setup::InstallResult result = Run();
    EXPECT_EQ(result.outcome, InstallOutcome::kFileFailed);
    EXPECT_EQ(result.path.view(), "E:\\TessalyCRM\\tomcat4\\conf\\server.xml");
    EXPECT_EQ(files.files["E:\\TessalyCRM\\abc.bat"], "old") << "later templates are left alone";
    EXPECT_TRUE(executor.started.empty());
}

TEST_F(InstallWorkerTest, WindowsDirectoryFitsUpTo1013Characters) {
    folders.windows = std::string(1014, 'w');  // with "\System32\" one byte too many
    EXPECT_EQ(Run().outcome, InstallOutcome::kSystemFolderUnusable);
    // A missing Windows directory gives the same outcome, and neither case reaches the unpacker.
    folders.windows = std::nullopt;
    EXPECT_EQ(Run().outcome, InstallOutcome::kSystemFolderUnusable);
    EXPECT_TRUE(unpacker.calls.empty());

    // 1013 characters and "\System32\" fill the 1024-byte path with its NUL.
    folders.windows = std::string(1013, 'w');
    EXPECT_EQ(Run().outcome, InstallOutcome::kCompleted);
    ASSERT_FALSE(unpacker.calls.empty());
    EXPECT_EQ(unpacker.calls[0].destination, std::string(1013, 'w') + "\\System32\\");
}

}  // namespace
