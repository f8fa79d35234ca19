/*
 * Builds the Wine test ground. An Xvfb display is started once per process. A base prefix is built
 * once under a file lock and reused while its stamp matches, and each test gets a prefix copied
 * from it with drive E: linked to a session folder. StartDisplay must run before any Wine work,
 * because WineEnvironment puts g_display into every Wine child's environment. Base preparation
 * compiles the zh_CN locale, runs wineboot, replaces the user folder links, sets font substitutes
 * through a Driver, adds the virtual desktop keys and writes the ready stamp last.
 */
#include "wine_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "ansi_text.h"
#include "process.h"

namespace wine_suite {

// The folders come from build-time macros; the Windows programs are found relative to the Windows
// build folder.
fs::path Paths::WindowsBuild() { return WINE_SUITE_WINDOWS_DIR; }
fs::path Paths::Setup() { return WindowsBuild() / "setup/Setup.exe"; }
fs::path Paths::Uninstall() { return WindowsBuild() / "uninstall/UnInstall.exe"; }
fs::path Paths::Zipdll() { return WindowsBuild() / "tools/zipdll/Zipdll.dll"; }
fs::path Paths::ZipdllWithoutEntry() { return WindowsBuild() / "tools/zipdll/no-entry/Zipdll.dll"; }
fs::path Paths::WinDriver() { return WindowsBuild() / "tools/windriver/windriver.exe"; }
fs::path Paths::Work() { return WINE_SUITE_WORK_DIR; }
fs::path Paths::Screenshots() { return WINE_SUITE_SCREENSHOT_DIR; }

// Creates missing parent folders and replaces any existing file. A failed open or write shows up
// in the stream state checked after the write.
void WriteFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A missing or unreadable file yields an empty string, not an exception.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

namespace {

// Pid of the Xvfb child, or -1 while none runs. g_display holds ':' followed by the display number
// Xvfb reported.
pid_t g_xserver = -1;
std::string g_display;

fs::path LocaleFolder() { return Paths::Work() / "locale"; }
fs::path BaseFolder() { return Paths::Work() / "base"; }

// These assignments follow the cleaned host variables, so these LANG, LOCPATH, WINE and DISPLAY
// values are the only ones a Wine child sees.
std::vector<std::string> WineEnvironment(const fs::path& prefix) {
    return CleanEnvironment({
        "LANG=zh_CN.UTF-8",
        "LOCPATH=" + LocaleFolder().string(),
        "WINEPREFIX=" + prefix.string(),
        "WINEDEBUG=-all",
        // No Mono or Gecko installer, and no host menu entries for shortcuts.
        "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d",
        "DISPLAY=" + g_display,
        std::string("ZIPDLL_HOLD=") + WineSession::kHoldFile,
    });
}

// The Chinese locale, compiled into the work folder so that the machine
// needs no generated locales (Debian's "locales" package holds the sources).
void MakeLocale() {
    // An existing LC_CTYPE marks a finished compile, so later calls return at once.
    fs::path target = LocaleFolder() / "zh_CN.UTF-8";
    if (fs::exists(target / "LC_CTYPE")) return;
    fs::create_directories(LocaleFolder());
    // Success is judged by whether LC_CTYPE exists afterwards, not by the value Run returns.
    Run({WINE_SUITE_LOCALEDEF, "-i", "zh_CN", "-f", "UTF-8", target.string()}, CleanEnvironment({}),
        Paths::Work() / "localedef.log");
    if (!fs::exists(target / "LC_CTYPE"))
        throw std::runtime_error(
            "localedef could not make zh_CN.UTF-8 (is the locales package installed?)");
}

std::string WineVersion() {
    fs::path log = Paths::Work() / "wine-version.txt";
    // The log is removed first because Run appends; a leftover file would put an old version
    // string in front of the new one.
    fs::remove(log);
    Run({WINE_SUITE_WINE, "--version"}, CleanEnvironment({}), log);
    return ReadFile(log);
}

// Copies a prefix with hard links, except the files Wine rewrites in place
// (registry hives and .ini files), which get copies of their own.
void CopyPrefix(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator();
         ++it) {
        // Each entry's path relative to the base is replayed under the destination. The iterator
        // visits a directory before its contents, so parents exist when children are made.
        fs::path target = to / it->path().lexically_relative(from);
        // Symlinks are copied as links rather than followed, so entries such as those in
        // dosdevices keep their targets.
        if (it->is_symlink()) {
            fs::copy_symlink(it->path(), target);
        } else if (it->is_directory()) {
            fs::create_directory(target);
        } else {
            auto ext = it->path().extension();
            if (ext == ".reg" || ext == ".ini")
                fs::copy_file(it->path(), target);
            else
                fs::create_hard_link(it->path(), target);
        }
    }
}

// Registry path of the font substitutions; "宋体" and its English name lead
// to the WenQuanYi font installed on the host.
constexpr const char* kFontSubstitutes =
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes";

void MakeBasePrefix(const fs::path& folder) {
    fs::path prefix = folder / "prefix";
    auto environment = WineEnvironment(prefix);
    // A failed wineboot stops preparation before anything is built on the half-made prefix.
    if (Run({WINE_SUITE_WINE, "wineboot", "-i"}, environment, folder / "wine.log") != 0)
        throw std::runtime_error("wineboot failed, see " + (folder / "wine.log").string());
    // Wine links the user's documents, desktop and similar folders to the
    // host's home folder; the tests keep to the prefix.
    std::vector<fs::path> links;
    // The links are gathered first and replaced after the walk, so the walk never meets entries it
    // is changing.
    for (auto& entry : fs::recursive_directory_iterator(prefix / "drive_c" / "users"))
        if (entry.is_symlink()) links.push_back(entry.path());
    for (const fs::path& link : links) {
        fs::remove(link);
        fs::create_directory(link);
    }
    {
        // The driver lives only in this block, so it has ended before the reg commands and the
        // final wineserver wait.
        Driver driver(WINE_SUITE_WINE, Paths::WinDriver(), environment, folder / "wine.log");
        // Code page 936 is GBK. The font names below are written as GBK bytes and match the prefix
        // only when this holds.
        if (driver.Acp() != 936)
            throw std::runtime_error("Wine does not use code page 936 under LANG=zh_CN.UTF-8");
        for (const char* name : {"宋体", "SimSun"})
            driver.RegSet(kFontSubstitutes, Gbk(name), "WenQuanYi Zen Hei");
    }
    // A virtual desktop, so that Wine draws the windows' frames and captions
    // and the screenshots show them.
    for (auto args : {std::vector<std::string>{"HKCU\\Software\\Wine\\Explorer", "/v", "Desktop",
                                               "/d", "Default"},
                      std::vector<std::string>{"HKCU\\Software\\Wine\\Explorer\\Desktops", "/v",
                                               "Default", "/d", "1024x768"}}) {
        // Each list becomes wine reg add <key> /v <name> /d <data> /f, where /f overwrites without
        // asking.
        args.insert(args.begin(), {WINE_SUITE_WINE, "reg", "add"});
        args.push_back("/f");
        if (Run(args, environment, folder / "wine.log") != 0)
            throw std::runtime_error("cannot set up the virtual desktop");
    }
    // The server writes the registry to disk when it ends.
    Run({WINE_SUITE_WINESERVER, "-w"}, environment);
}

// Holds an exclusive flock until destruction. Closing the descriptor releases it, so an exception
// thrown while it is held also unlocks.
struct FileLock {
    int fd;
    explicit FileLock(const fs::path& path)
        : fd(open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock " + path.string());
    }
    ~FileLock() { close(fd); }
};

}  // namespace

void StartDisplay() {
    // A call while the server is running does nothing, so each WineSession can call it.
    if (g_xserver > 0) return;
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    // Only the read end is close-on-exec. The write end's number is passed to Xvfb with
    // -displayfd, so it must stay open across the exec.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::vector<std::string> args = {WINE_SUITE_XVFB, "-displayfd", std::to_string(fds[1]),
                                     "-screen",       "0",          "1024x768x24",
                                     "-nolisten",     "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    // Xvfb inherits this process's environment unchanged; its standard error goes to /dev/null.
    int rc = posix_spawn(&g_xserver, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // With the parent's write end closed, read sees end-of-file once Xvfb exits or closes its
    // copy, instead of blocking.
    close(fds[1]);
    if (rc != 0) throw std::runtime_error("cannot start Xvfb");
    // Digits are read one byte at a time up to the newline. A 30-second poll timeout, end-of-file
    // or a read error stops early, and an empty number throws.
    std::string number;
    pollfd fd{fds[0], POLLIN, 0};
    char c;
    while (poll(&fd, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not report its display");
    g_display = ":" + number;
    // This process's DISPLAY is set too. CleanEnvironment still drops it for Wine children, and
    // WineEnvironment adds g_display back explicitly.
    setenv("DISPLAY", g_display.c_str(), 1);
}

void StopDisplay() {
    if (g_xserver <= 0) return;
    // Waiting reaps the terminated server. Resetting g_xserver lets a later StartDisplay start a
    // new one.
    kill(g_xserver, SIGTERM);
    Wait(g_xserver);
    g_xserver = -1;
}

void PrepareBasePrefix() {
    fs::create_directories(Paths::Work());
    // The lock serialises test processes: one builds the base while the others block here, then
    // they find a matching stamp and return.
    FileLock lock(Paths::Work() / "base.lock");
    MakeLocale();
    fs::path ready = BaseFolder() / "ready";
    // A base prefix is reused while Wine and the way it is made stay the same.
    static constexpr const char* kRecipe = "locale zh_CN.UTF-8, fonts, virtual desktop 1024x768\n";
    // The stamp joins the output of wine --version with the recipe text, so a change to either
    // rebuilds the base.
    std::string stamp = WineVersion() + kRecipe;
    if (fs::exists(ready) && ReadFile(ready) == stamp) return;
    // The ready file is written only after a full build. A build that threw leaves no matching
    // stamp, and the next call starts again from an empty folder.
    fs::remove_all(BaseFolder());
    fs::create_directories(BaseFolder());
    MakeBasePrefix(BaseFolder());
    WriteFile(ready, stamp);
}

WineSession::WineSession(const std::string& name) {
    StartDisplay();
    PrepareBasePrefix();
    folder_ = Paths::Work() / "sessions" / name;
    prefix_ = folder_ / "prefix";
    driveE_ = folder_ / "drive-e";
    // A folder left by an earlier failed run under the same name is cleared first.
    fs::remove_all(folder_);
    CopyPrefix(BaseFolder() / "prefix", prefix_);
    fs::create_directories(driveE_);
    // Wine's e: entry in dosdevices points at drive-e, which matches how Host maps E: paths.
    fs::create_directory_symlink(driveE_, prefix_ / "dosdevices" / "e:");
    driver_ = std::make_unique<Driver>(WINE_SUITE_WINE, Paths::WinDriver(), Environment(),
                                       folder_ / "wine.log");
}

WineSession::~WineSession() {
    // The driver ends first. wineserver -k then kills every process of the prefix, and -w waits
    // for the server to quit, so nothing holds the folder's files when it is removed.
    driver_.reset();
    Run({WINE_SUITE_WINESERVER, "-k"}, Environment());
    Run({WINE_SUITE_WINESERVER, "-w"}, Environment());
    // HasFailure refers to the current test, so a failed test keeps its prefix and logs.
    if (!::testing::Test::HasFailure()) fs::remove_all(folder_);
}

std::vector<std::string> WineSession::Environment() const { return WineEnvironment(prefix_); }

fs::path WineSession::Host(std::string_view windowsPath) const {
    // The GBK text becomes UTF-8 for the host. For example, C:\kit\zipdll.hold maps to
    // <prefix>/drive_c/kit/zipdll.hold.
    std::string path = Utf8(windowsPath);
    // Only a drive letter, a colon and a backslash are accepted as a start, so "E:" alone or
    // "E:foo" throws.
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\')
        throw std::runtime_error("not a drive path: " + path);
    std::string rest = path.substr(3);
    for (char& c : rest)
        if (c == '\\') c = '/';
    switch (path[0]) {
        case 'C':
        case 'c':
            return prefix_ / "drive_c" / rest;
        case 'E':
        case 'e':
            return driveE_ / rest;
    }
    throw std::runtime_error("no host folder for drive " + path.substr(0, 2));
}

int WineSession::RunConsole(const std::vector<std::string>& commandLine) {
    std::vector<std::string> argv = {WINE_SUITE_WINE};
    argv.insert(argv.end(), commandLine.begin(), commandLine.end());
    // Every console run of the session appends to the same console.log.
    return Run(argv, Environment(), folder_ / "console.log");
}

void WineSession::Screenshot(const std::string& name) {
    fs::create_directories(Paths::Screenshots());
    fs::path file = Paths::Screenshots() / (name + ".png");
    // import -window root captures the whole screen of this session's X display, which the
    // environment names in DISPLAY.
    Run({WINE_SUITE_IMPORT, "-window", "root", file.string()}, Environment(),
        folder_ / "import.log");
}

}  // namespace wine_suite
