// The ground every Wine test stands on: an X server for this test process, a
// base Wine prefix prepared once (Chinese locale, so the ANSI code page is
// 936, and a CJK font standing in for "宋体"), and per test a throwaway
// prefix made from it, with a folder mapped as drive E: and a running driver.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver.h"

namespace wine_suite {

namespace fs = std::filesystem;

// Where the suite finds the Windows programs and keeps its files.
struct Paths {
    static fs::path WindowsBuild();  // the Windows build's folder
    static fs::path Setup();
    static fs::path Uninstall();
    static fs::path Zipdll();
    static fs::path ZipdllWithoutEntry();
    static fs::path WinDriver();
    static fs::path Work();  // prefixes, locale, logs
    static fs::path Screenshots();
};

// Starts an X server (Xvfb, which picks a free display itself) for this
// process and points DISPLAY at it; stops it at exit.
void StartDisplay();
void StopDisplay();

// Makes the base prefix unless a finished one for this Wine is there.
// Several test processes may call it at once; one prepares, the rest wait.
void PrepareBasePrefix();

class WineSession {
public:
    // A fresh prefix named after the test, and a driver running in it.
    explicit WineSession(const std::string& name);
    // Ends the driver and every Wine process of the prefix; the prefix is
    // removed unless the test failed.
    ~WineSession();
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

    Driver& driver() { return *driver_; }

    // The host path of a Windows path on C: or E: (GBK text).
    fs::path Host(std::string_view windowsPath) const;

    // Runs a console program under Wine in this session and waits for it;
    // its exit status (-1 when it cannot be started). Its output goes to the
    // session's console.log.
    int RunConsole(const std::vector<std::string>& commandLine);

    // Saves a picture of the whole screen as <screenshots>/<name>.png.
    void Screenshot(const std::string& name);

    // The file whose presence holds the test unpacking library before it
    // unpacks (C:\kit\zipdll.hold, see tools/zipdll).
    static constexpr const char* kHoldFile = "C:\\kit\\zipdll.hold";

private:
    std::vector<std::string> Environment() const;
    fs::path folder_, prefix_, driveE_;
    std::unique_ptr<Driver> driver_;
};

// Polls check every 50 ms until it returns true or timeoutMs have passed.
template <class Check>
bool Eventually(Check check, int timeoutMs = 15000);

// File helpers for fixtures and checks.
void WriteFile(const fs::path& path, std::string_view bytes);
std::string ReadFile(const fs::path& path);

}  // namespace wine_suite

#include <chrono>
#include <thread>

namespace wine_suite {

template <class Check>
bool Eventually(Check check, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (check()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace wine_suite
