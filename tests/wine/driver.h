// The tests' side of windriver.exe: one driver process per session, running
// under Wine, answering one request line at a time (see
// tools/windriver/protocol.h). Texts are GBK bytes both ways.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wine_suite {

using Window = long long;  // a window handle as the driver reports it

// Virtual keys and system commands the tests send.
constexpr int kEscapeKey = 0x1b;
constexpr int kCloseCommand = 0xf060;  // SC_CLOSE: the close box

struct ControlState {
    bool visible = false;
    bool enabled = false;
    int checked = 0;
    std::string className;
};

struct MessageBoxSeen {
    Window window = 0;
    std::string text;
};

struct ComboItems {
    long long selected = -1;
    std::vector<std::string> items;
};

struct RegistryValue {
    long long type = 0;
    long long length = 0;
    std::string data;
};

struct Shortcut {
    std::string target, arguments, folder, description;
};

class Driver {
public:
    // Starts `wine64 driver` with the environment given; its messages go to log.
    Driver(const std::string& wine, const std::filesystem::path& driver,
           const std::vector<std::string>& environment, const std::filesystem::path& log);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // One request; the reply's words after "ok", or the reason after "err".
    struct Reply {
        bool ok = false;
        std::vector<std::string> words;
        std::string error;
        std::string Text(size_t i) const;
        long long Number(size_t i) const;
    };
    Reply Call(const std::string& line);
    // As Call, but an "err" reply throws std::runtime_error.
    Reply Must(const std::string& line);

    // Processes.
    long long Acp();
    long long Start(const std::string& folder, const std::string& commandLine);
    std::optional<long long> ExitCode(long long pid, int timeoutMs);
    long long SendStatus(long long pid, Window frame, const std::string& text);

    // Windows and controls (id -1 is the window itself).
    Window WaitWindow(long long pid, const std::string& caption, int timeoutMs);  // 0: timeout
    std::optional<MessageBoxSeen> WaitMessageBox(long long pid, const std::string& caption,
                                                 int timeoutMs);
    std::vector<std::pair<Window, std::string>> Windows(long long pid);
    bool WaitGone(Window window, int timeoutMs);
    std::string Text(Window window, int id);
    void SetText(Window window, int id, const std::string& text);
    void Type(Window window, int id, const std::string& text);
    std::optional<ControlState> State(Window window, int id);  // none: no such control
    std::string Click(Window window, int id);                  // "" when clicked, else the reason
    void Select(Window window, int id, int index);
    ComboItems Items(Window window, int id);
    void Key(Window window, int virtualKey);
    void SysCommand(Window window, int command);
    void Sync(Window window);

    // Registry below HKEY_LOCAL_MACHINE.
    std::optional<RegistryValue> RegGet(const std::string& key, const std::string& value);
    void RegSet(const std::string& key, const std::string& value, const std::string& data);
    void RegDeleteValue(const std::string& key, const std::string& value);
    bool RegHasKey(const std::string& key);
    void RegMakeKey(const std::string& key);

    // Shell.
    std::string Folder(const std::string& which);  // "programs" or "windows"
    Shortcut ReadShortcut(const std::string& path);
    Reply Unzip(const std::string& library, const std::string& archive,
                const std::string& destination);

private:
    std::string ReadLine(int timeoutMs);
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1;
    std::string pending_;
};

// Hexadecimal form of a text for a request ("-" when empty).
std::string Hex(const std::string& bytes);

}  // namespace wine_suite
