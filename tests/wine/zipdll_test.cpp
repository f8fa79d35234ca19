// The test unpacking library, called directly through the driver as Setup
// calls it: archive name relative to the current directory, destination
// ending in a backslash.

#include <gtest/gtest.h>

#include "ansi_text.h"
#include "kit.h"
#include "zip_writer.h"

namespace wine_suite {
namespace {

constexpr int kUnsafePath = 3, kBadData = 5;

class ZipdllTest : public KitTest {
protected:
    ZipdllTest() {
        fs::create_directories(session.Host(kKitFolder));
        PlaceUnpacker(session, Unpacker::present);
        driver.Must("cd " + Hex(kKitFolder));
    }

    // Writes the archive into the kit folder and unpacks it by its bare name.
    long long Unzip(const std::string& archive, const std::string& destination) {
        WriteFile(session.Host(std::string(kKitFolder) + "\\test.zip"), archive);
        return driver.Unzip(std::string(kKitFolder) + "\\Zipdll.dll", "test.zip", destination)
            .Number(0);
    }

    std::string Read(const std::string& windowsPath) { return ReadFile(session.Host(windowsPath)); }
};

TEST_F(ZipdllTest, UnpacksStoredAndDeflatedMembersIntoFolders) {
    std::string big;
    for (int i = 0; i < 40000; ++i) big += std::to_string(i * 7919 % 10007) + ",";
    const std::string gbkName = Gbk("app/中文/文件.txt");
    std::vector<ZipMember> members = {
        {"app/", "", false},
        {"app/readme.txt", "stored text\r\n", false},
        {"app/data/big.csv", big, true},
        {"app/empty.txt", "", true},
        {"./app/sub/deep/dot.txt", "below a dot", true},
        {gbkName, Gbk("内容"), true},
        {"app/utf8/名字.txt", "utf-8 name", false, true},
    };
    // Files that exist already are replaced, also by shorter content.
    WriteFile(session.Host("E:\\out\\app\\readme.txt"), std::string(100, 'x'));

    ASSERT_EQ(Unzip(MakeZip(members), "E:\\out\\"), 0);
    EXPECT_EQ(Read("E:\\out\\app\\readme.txt"), "stored text\r\n");
    EXPECT_EQ(Read("E:\\out\\app\\data\\big.csv"), big);
    EXPECT_TRUE(fs::exists(session.Host("E:\\out\\app\\empty.txt")));
    EXPECT_EQ(Read("E:\\out\\app\\empty.txt"), "");
    EXPECT_EQ(Read("E:\\out\\app\\sub\\deep\\dot.txt"), "below a dot");
    EXPECT_EQ(Read(Gbk("E:\\out\\app\\中文\\文件.txt")), Gbk("内容"));
    EXPECT_EQ(Read(Gbk("E:\\out\\app\\utf8\\名字.txt")), "utf-8 name");
}

TEST_F(ZipdllTest, RefusesTheWholeArchiveWhenAMemberIsUnsafe) {
    struct Case {
        const char* name;
        ZipMember member;
        int result;
    };
    const Case cases[] = {
        {"parent", {"../evil.txt", "x"}, kUnsafePath},
        {"parent inside", {"app/../../evil.txt", "x"}, kUnsafePath},
        {"parent with backslashes", {"app\\..\\..\\evil.txt", "x"}, kUnsafePath},
        {"dots and spaces", {"app/.. /evil.txt", "x"}, kUnsafePath},
        {"absolute", {"/evil.txt", "x"}, kUnsafePath},
        {"absolute with backslash", {"\\evil.txt", "x"}, kUnsafePath},
        {"drive", {"C:/evil.txt", "x"}, kUnsafePath},
        {"drive relative", {"C:evil.txt", "x"}, kUnsafePath},
        {"stream", {"app/good.txt:evil", "x"}, kUnsafePath},
        {"bad checksum", {"app/mangled.txt", "mangle me", false}, kBadData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string archive = MakeZip({{"app/good.txt", "good", true}, c.member});
        if (c.result == kBadData) archive[archive.find("mangle me")] = 'M';
        EXPECT_EQ(Unzip(archive, "E:\\in\\out\\"), c.result);
        EXPECT_TRUE(fs::is_empty(session.Host("E:\\"))) << "something was unpacked";
        EXPECT_FALSE(fs::exists(session.Host("C:\\evil.txt")));
        EXPECT_FALSE(fs::exists(session.Host("C:\\kit\\evil.txt")));
    }
}

}  // namespace
}  // namespace wine_suite
