#pragma once

// The narrow interfaces through which Setup and UnInstall reach Windows:
// registry, shell folders, shell links, starting a file through the shell,
// shell change notifications, files, dialog windows and threads. The
// programs' logic is written against these; platform_win32.cpp implements
// them with the ANSI Win32 calls, and the unit tests with in-memory fakes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kit {

// A window handle as the platform knows it (HWND on Windows).
using WindowHandle = void*;

// An open key below HKEY_LOCAL_MACHINE; destroying it closes the key.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    // Stores text as REG_SZ: exactly the text's bytes, no terminating NUL.
    virtual bool SetText(const char* name, std::string_view text) = 0;
    // Reads the value's data into buffer, offering buffer.size() bytes, and
    // returns the length the registry reports; nothing when the value is
    // missing or its data is longer than the buffer.
    virtual std::optional<std::size_t> Query(const char* name, std::span<char> buffer) = 0;
};

class Registry {
public:
    virtual ~Registry() = default;
    // Creates the key, or opens it when it exists, for reading and writing.
    virtual std::unique_ptr<RegistryKey> CreateKey(const char* path) = 0;
    virtual std::unique_ptr<RegistryKey> OpenKeyForReading(const char* path) = 0;
    // Deletes a key that has no subkeys; a key with subkeys stays.
    virtual bool DeleteKey(const char* path) = 0;
};

class SystemFolders {
public:
    virtual ~SystemFolders() = default;
    // The current user's Programs folder of the Start menu.
    virtual std::optional<std::string> ProgramsFolder() = 0;
    // The Windows directory as the system reports it.
    virtual std::optional<std::string> WindowsDirectory() = 0;
};

class ShellLinks {
public:
    virtual ~ShellLinks() = default;
    // Saves a shortcut to target at linkPath (both ANSI texts). Only the
    // target is set on the link.
    virtual bool SaveShortcut(const char* target, const char* linkPath) = 0;
};

class ShellExecutor {
public:
    virtual ~ShellExecutor() = default;
    // Starts file through the shell's "open" verb with a hidden window, no
    // parameters and no working directory; does not wait for it.
    virtual void OpenHidden(WindowHandle owner, const char* file) = 0;
};

// Shell change events and flags (the Windows shell's values).
inline constexpr std::uint32_t kShcneMkdir = 0x8;
inline constexpr std::uint32_t kShcneDelete = 0x4;
inline constexpr std::uint32_t kShcneRmdir = 0x10;
inline constexpr std::uint32_t kShcneUpdateDir = 0x1000;
inline constexpr std::uint32_t kShcneInterrupt = 0x80000000;
inline constexpr std::uint32_t kShcnfPathA = 0x1;
inline constexpr std::uint32_t kShcnfFlush = 0x1000;

class ShellNotifier {
public:
    virtual ~ShellNotifier() = default;
    // Sends one shell change notification for an ANSI path, no second item.
    virtual void ChangeNotify(std::uint32_t event, std::uint32_t flags, const char* path) = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // The whole content of a file, read in binary mode; nothing when it cannot
    // be opened or read.
    virtual std::optional<std::string> ReadAll(const char* path) = 0;
    // Replaces the content of an existing file (it is never created).
    virtual bool Rewrite(const char* path, std::string_view content) = 0;
    virtual bool RemoveFile(const char* path) = 0;
    // Fails also when the directory exists already.
    virtual bool MakeDirectory(const char* path) = 0;
    // Succeeds only for an empty directory.
    virtual bool RemoveEmptyDirectory(const char* path) = 0;
};

class Threads {
public:
    virtual ~Threads() = default;
    // Runs work on a new thread at normal priority; false when no thread
    // could be started (work is then not run).
    virtual bool Start(std::function<void()> work) = 0;
};

// A dialog window and the controls in it, addressed by control id.
class DialogWindow {
public:
    virtual ~DialogWindow() = default;
    virtual WindowHandle Handle() const = 0;

    virtual std::string ItemText(int id) const = 0;
    virtual void SetItemText(int id, const char* text) = 0;
    virtual void EnableItem(int id, bool on) = 0;
    virtual bool IsItemChecked(int id) const = 0;
    virtual void CheckItem(int id, bool on) = 0;
    virtual void LimitItemText(int id, int bytes) = 0;
    virtual void FocusItem(int id) = 0;

    // List of a combo box.
    virtual void InsertListItem(int id, int index, const char* text) = 0;
    virtual void SelectListItem(int id, int index) = 0;
    virtual int SelectedListItem(int id) const = 0;  // -1 when none
    virtual std::string ListItemText(int id, int index) const = 0;

    virtual void Show(bool visible) = 0;
    virtual void Enable(bool on) = 0;
    virtual void SetCaption(const char* text) = 0;
    // A modal message box owned by this window with an OK button; returns
    // when the user has dismissed it.
    virtual void ShowMessage(const char* text, const char* caption) = 0;
    // Ends the modal dialog with result.
    virtual void End(int result) = 0;
};

}  // namespace kit
