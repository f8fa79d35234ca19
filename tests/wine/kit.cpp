#include "kit.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "ansi_text.h"
#include "kit_texts.h"
#include "zip_writer.h"

namespace wine_suite {

const std::vector<TemplateFile>& Templates() {
    // Markers at the start, in the middle, twice on a line and at the very end;
    // the lower-case form must stay.
    static const std::vector<TemplateFile> templates = {
        {"\\TessalyCRM\\TessalyCRM\\WEB-INF\\classes\\ordane.properties",
         "data.dir=<#DRIVE#>/TessalyCRM/"
         "data\r\nlog.dir=<#DRIVE#>\\TessalyCRM\\logs;<#DRIVE#>\\tmp\r\n"
         "kept=<#drive#>\r\nlast=<#DRIVE#>"},
        {"\\TessalyCRM\\tomcat4\\conf\\server.xml",
         "<Server port=\"8005\">\r\n  <Context docBase=\"<#DRIVE#>\\TessalyCRM\\TessalyCRM\"/>\r\n"
         "</Server>\r\n"},
        {"\\TessalyCRM\\abc.bat",
         "@echo off\r\necho installed on <#DRIVE#> > \"<#DRIVE#>\\TessalyCRM\\abc.ran\"\r\n"},
        {"\\TessalyCRM\\unabc.bat",
         "@echo off\r\necho removed from <#DRIVE#> > \"<#DRIVE#>\\TessalyCRM\\unabc.ran\"\r\n"},
    };
    return templates;
}

std::string Expanded(const std::string& content, const std::string& drive) {
    static const std::string marker = "<#DRIVE#>";
    std::string out;
    size_t at = 0;
    for (size_t hit; (hit = content.find(marker, at)) != std::string::npos;
         at = hit + marker.size())
        out += content.substr(at, hit - at) + drive;
    return out + content.substr(at);
}

std::string LicenseFile() { return LicenseShown() + std::string(1, '\0') + Gbk("这一段不应显示"); }

std::string LicenseShown() {
    return Gbk("最终用户许可协议（测试）\r\n第一条 本软件仅供测试使用。\r\n第二条 保留所有权利。");
}

std::string PlaceholderLibrary() { return "placeholder pkinova.dll for the Wine tests\r\n"; }

namespace {

// Archive member name below the drive: "\\TessalyCRM\\x" -> "TessalyCRM/x".
std::string MemberName(const std::string& path) {
    std::string name = path.substr(1);
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

std::string ApplicationArchive() {
    std::vector<ZipMember> members = {
        {"TessalyCRM/", "", false},
        {"TessalyCRM/TessalyCRM/", "", false},
        {"TessalyCRM/UnInstall.exe", ReadFile(Paths::Uninstall())},
        {Gbk("TessalyCRM/说明.txt"), Gbk("中文名的文件"), false},
    };
    bool deflate = false;
    for (const TemplateFile& t : Templates()) {
        members.push_back({MemberName(t.path) + ".stp", t.content, deflate = !deflate});
        members.push_back({MemberName(t.path), "", false});
    }
    return MakeZip(members);
}

std::string SystemArchive() { return MakeZip({{"pkinova.dll", PlaceholderLibrary(), false}}); }

}  // namespace

void PlaceUnpacker(WineSession& session, Unpacker unpacker) {
    fs::path target = session.Host(std::string(kKitFolder) + "\\Zipdll.dll");
    fs::remove(target);
    if (unpacker == Unpacker::present) fs::copy_file(Paths::Zipdll(), target);
    if (unpacker == Unpacker::withoutEntry) fs::copy_file(Paths::ZipdllWithoutEntry(), target);
}

void LayOutKit(WineSession& session, Unpacker unpacker) {
    fs::path kit = session.Host(kKitFolder);
    fs::create_directories(kit);
    fs::copy_file(Paths::Setup(), kit / "Setup.exe");
    WriteFile(kit / "License.txt", LicenseFile());
    WriteFile(kit / "TessalySys.dl_", SystemArchive());
    WriteFile(kit / "TessalyCRM.dl_", ApplicationArchive());
    PlaceUnpacker(session, unpacker);
}

MenuEntries StartMenuEntries(Driver& driver) {
    std::string folder = driver.Folder("programs") + "\\" + texts::kMenuFolder;
    return {folder, folder + "\\" + Gbk(texts::kShortcutFile)};
}

namespace {
std::string CurrentTestName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '-';
    return name;
}
}  // namespace

KitTest::KitTest() : session(CurrentTestName()), driver(session.driver()) {}

Wizard::Wizard(WineSession& session) : driver_(session.driver()) {
    pid_ = driver_.Start(kKitFolder, std::string(kKitFolder) + "\\Setup.exe");
    frame_ = driver_.WaitWindow(pid_, Gbk(texts::kSetupTitle), 30000);
    if (!frame_ || !Eventually([&] { return Page() >= 0; }))
        throw std::runtime_error("the wizard frame did not appear");
}

int Wizard::Page() {
    // Ids shared by several pages resolve to the control on the page shown.
    auto shown = [&](int id, const char* className = nullptr) {
        auto state = driver_.State(frame_, id);
        return state && state->visible && (!className || state->className == className);
    };
    if (shown(ids::kWelcomeHeading)) return 0;
    if (shown(ids::kLicense)) return 1;
    if (shown(ids::kUserName, "Edit")) return 2;
    if (shown(ids::kDrives, "ComboBox")) return 3;
    if (shown(ids::kSummaryAbout)) return 4;
    return -1;
}

bool Wizard::WaitPage(int page) {
    return Eventually([&] { return Page() == page; });
}

ControlState Wizard::Control(int id) {
    auto state = driver_.State(frame_, id);
    if (!state) throw std::runtime_error("no control " + std::to_string(id));
    return *state;
}

bool Wizard::WaitEnabled(int id, bool enabled) {
    return Eventually([&] { return Control(id).enabled == enabled; });
}

void Wizard::Click(int id) {
    std::string refused = driver_.Click(frame_, id);
    if (!refused.empty())
        throw std::runtime_error("cannot click " + std::to_string(id) + ": " + refused);
}

void Wizard::GoTo(int page) {
    for (int shown = Page(); shown < page; ++shown) {
        if (shown == 1) {
            Click(ids::kAccept);
            if (!WaitEnabled(ids::kNext, true)) throw std::runtime_error("Next stays disabled");
        }
        Click(ids::kNext);
        if (!WaitPage(shown + 1))
            throw std::runtime_error("page " + std::to_string(shown + 1) + " does not show");
    }
}

void Wizard::EnterAccount(const std::string& userGbk, const std::string& passwordGbk) {
    driver_.Type(frame_, ids::kUserName, userGbk);
    driver_.Type(frame_, ids::kPassword, passwordGbk);
}

}  // namespace wine_suite
