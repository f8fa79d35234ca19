/*
 * In-memory implementations of the kit and setup platform interfaces that record each call in
 * public members, so tests can prepare state before running Setup or UnInstall code and inspect it
 * afterwards. Registry keeps every key in one flat map under its lower-cased path and hands out
 * Key objects that write straight into that key's value map. FileSystem holds files and
 * directories as path-keyed containers, which Unpacker fills when it unpacks, and Threads keeps
 * started work until RunPending runs it on the test's own thread. Dialog turns window calls into
 * per-control state maps, and FrameWindow adds page creation that attaches and initializes each
 * page. SetupWorld builds one of each and wires them into SetupServices and an InstallEngine.
 */
#pragma once

// In-memory stand-ins for the platform interfaces of Setup and UnInstall.

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ranges>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "install_engine.h"
#include "platform.h"
#include "unpacker.h"
#include "wizard_frame.h"

namespace fakes {

// Registry keys are compared without regard to case, as Windows does.
inline std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast through unsigned char keeps bytes above 0x7F from reaching tolower as negative
    // values, which the standard leaves undefined.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Parent keys exist only as entries that AddKey or CreateKey added; nothing else links a key to
// its children.
class Registry final : public kit::Registry {
public:
    using Values = std::map<std::string, std::string>;

    // Value names whose writes fail, to exercise the writer's early stop.
    std::set<std::string> failingValues;

    bool HasKey(std::string_view path) const { return keys_.contains(Lower(path)); }
    // Returns a reference into the map, so edits change what later Query calls read; map::at
    // throws std::out_of_range for a key never added.
    Values& ValuesOf(std::string_view path) { return keys_.at(Lower(path)); }
    // The path is lower-cased once, so the parents and the key share one spelling.
    void AddKey(std::string_view path) {
        std::string key = Lower(path);
        // Adds each ancestor at every backslash, so "a\\b\\c" adds "a" and "a\\b" before the full
        // key; try_emplace leaves the values of keys already present untouched.
        for (std::size_t cut = key.find('\\'); cut != std::string::npos;
             cut = key.find('\\', cut + 1)) {
            keys_.try_emplace(key.substr(0, cut));
        }
        keys_.try_emplace(key);
    }

    // An existing key is opened rather than cleared, because AddKey keeps present keys. The Key
    // refers into keys_, and std::map node references stay valid while other keys are inserted.
    std::unique_ptr<kit::RegistryKey> CreateKey(const char* path) override {
        AddKey(path);
        return std::make_unique<Key>(*this, keys_.at(Lower(path)));
    }
    // An unknown key yields nullptr and is not created.
    std::unique_ptr<kit::RegistryKey> OpenKeyForReading(const char* path) override {
        auto found = keys_.find(Lower(path));
        if (found == keys_.end()) return nullptr;
        return std::make_unique<Key>(*this, found->second);
    }
    // Only a leaf can be deleted: a key with any subkey is refused, so a parent must go after its
    // children. Its values are dropped with it.
    bool DeleteKey(const char* path) override {
        const std::string key = Lower(path);
        if (!keys_.contains(key)) return false;
        for (const auto& [other, values] : keys_) {
            // The appended backslash keeps a sibling such as "a\\bc" from counting as a child of
            // "a\\b".
            if (other.starts_with(key + "\\")) return false;
        }
        keys_.erase(key);
        return true;
    }

private:
    // Reads and writes go straight to one key's value map; the registry reference is kept only to
    // consult failingValues.
    class Key final : public kit::RegistryKey {
    public:
        Key(Registry& registry, Values& values) : registry_(registry), values_(values) {}
        bool SetText(const char* name, std::string_view text) override {
            // A failing name stores nothing, and values set earlier stay set.
            if (registry_.failingValues.contains(name)) return false;
            values_[name] = std::string(text);
            return true;
        }
        // Copies the text without a terminating NUL and returns its length. A missing value, or
        // one longer than the buffer, yields nullopt rather than a partial copy: a 5-byte value
        // fits a 5-byte buffer, but a 6-byte value does not.
        std::optional<std::size_t> Query(const char* name, std::span<char> buffer) override {
            auto found = values_.find(name);
            if (found == values_.end() || found->second.size() > buffer.size()) return std::nullopt;
            std::copy(found->second.begin(), found->second.end(), buffer.begin());
            return found->second.size();
        }

    private:
        Registry& registry_;
        Values& values_;
    };

    // Maps each lower-cased full path to its values; value names inside a key stay case-sensitive.
    std::map<std::string, Values> keys_;
};

// Files and directories are kept separately, keyed by exact, case-sensitive path text, with no
// parent tracking, so a file can exist without its directory.
class FileSystem final : public kit::FileSystem {
public:
    std::map<std::string, std::string> files;
    std::set<std::string> directories;

    std::optional<std::string> ReadAll(const char* path) override {
        auto found = files.find(path);
        if (found == files.end()) return std::nullopt;
        return found->second;
    }
    // Only an existing file is replaced, and its whole content is swapped. A missing path fails
    // and nothing is created, which lets tests see an unwritable target reported.
    bool Rewrite(const char* path, std::string_view content) override {
        auto found = files.find(path);
        if (found == files.end()) return false;
        found->second = std::string(content);
        return true;
    }
    // Every attempt is recorded in deleted, including one for an absent file, before the result
    // reports whether anything was erased.
    bool RemoveFile(const char* path) override {
        deleted.push_back(path);
        return files.erase(path) > 0;
    }
    // Fails when the directory already exists, since insert then reports no new element.
    bool MakeDirectory(const char* path) override { return directories.insert(path).second; }
    // Refuses an unknown directory, and any directory holding a file or directory whose path
    // starts with it plus a backslash. For "C:\\d", a file "C:\\d\\x" blocks removal, but "C:\\dx"
    // does not.
    bool RemoveEmptyDirectory(const char* path) override {
        const std::string prefix = std::string(path) + "\\";
        const auto inside = [&](const std::string& p) { return p.starts_with(prefix); };
        if (!directories.contains(path) || std::ranges::any_of(files | std::views::keys, inside) ||
            std::ranges::any_of(directories, inside)) {
            return false;
        }
        directories.erase(path);
        return true;
    }

    // Paths in call order, kept even after their files are gone.
    std::vector<std::string> deleted;
};

// Each folder is a public optional: nullopt makes the lookup fail, and a long text tests
// path-length limits.
class SystemFolders final : public kit::SystemFolders {
public:
    std::optional<std::string> programs = "C:\\Profile\\Start Menu\\Programs";
    std::optional<std::string> windows = "C:\\WINDOWS";
    std::optional<std::string> ProgramsFolder() override { return programs; }
    std::optional<std::string> WindowsDirectory() override { return windows; }
};

// The defaulted equality here, and in the record types below, lets tests compare whole vectors of
// recorded calls.
struct Shortcut {
    std::string target;
    std::string path;
    bool operator==(const Shortcut&) const = default;
};

class ShellLinks final : public kit::ShellLinks {
public:
    std::vector<Shortcut> saved;
    // Always succeeds and only records the call; no link file appears in FileSystem.
    bool SaveShortcut(const char* target, const char* linkPath) override {
        saved.push_back({target, linkPath});
        return true;
    }
};

struct Started {
    // Compared by handle value, so tests match it against Dialog::Handle().
    kit::WindowHandle owner;
    std::string file;
    bool operator==(const Started&) const = default;
};

class ShellExecutor final : public kit::ShellExecutor {
public:
    std::vector<Started> started;
    void OpenHidden(kit::WindowHandle owner, const char* file) override {
        started.push_back({owner, file});
    }
};

struct Notification {
    std::uint32_t event;
    std::uint32_t flags;
    std::string path;
    bool operator==(const Notification&) const = default;
};

class ShellNotifier final : public kit::ShellNotifier {
public:
    std::vector<Notification> sent;
    void ChangeNotify(std::uint32_t event, std::uint32_t flags, const char* path) override {
        sent.push_back({event, flags, path});
    }
};

// Keeps the work of a started thread until the test runs it.
class Threads final : public kit::Threads {
public:
    // When false, Start fails without keeping the work, so nothing is left pending.
    bool canStart = true;
    std::function<void()> pending;
    bool Start(std::function<void()> work) override {
        if (!canStart) return false;
        pending = std::move(work);
        return true;
    }
    // Runs the work on the caller's thread. The work is moved out and pending is reset first,
    // because a moved-from std::function is in an unspecified state. Work that starts another
    // thread then stores that thread's work anew. With nothing pending, calling the empty function
    // throws std::bad_function_call.
    void RunPending() {
        auto work = std::move(pending);
        pending = nullptr;
        work();
    }
};

struct Unpacked {
    std::string archive;
    std::string destination;
    kit::WindowHandle owner;
    bool operator==(const Unpacked&) const = default;
};

// Unpacks by copying the files given per archive into the fake file system.
class Unpacker final : public setup::Unpacker {
public:
    // Keeps a reference, so the FileSystem must outlive this unpacker.
    explicit Unpacker(FileSystem& files) : files_(files) {}
    // Load returns this as set, so tests choose which library failure is reported.
    LoadStatus status = LoadStatus::kReady;
    // Archive name to inner relative paths and their contents.
    std::map<std::string, std::map<std::string, std::string>> archives;
    std::vector<Unpacked> calls;

    LoadStatus Load() override { return status; }
    // Records the call first, then writes each inner file at destination + inner path with no
    // separator added, so "E:\\" and "x\\a.bat" give "E:\\x\\a.bat". An unknown archive name adds
    // an empty entry through operator[] and writes nothing.
    void Unpack(const char* archive, const char* destination, kit::WindowHandle owner) override {
        calls.push_back({archive, destination, owner});
        for (const auto& [inner, content] : archives[archive])
            files_.files[destination + inner] = content;
    }

private:
    FileSystem& files_;
};

// An application archive as the installation expects it: the four
// templates with their targets and the uninstaller; and a system archive
// with the certificate library.
inline void AddKitArchives(Unpacker& unpacker) {
    auto& app = unpacker.archives["TessalyCRM.dl_"];
    for (const char* target : {"TessalyCRM\\TessalyCRM\\WEB-INF\\classes\\ordane.properties",
                               "TessalyCRM\\tomcat4\\conf\\server.xml", "TessalyCRM\\abc.bat",
                               "TessalyCRM\\unabc.bat"}) {
        // Each template holds one marker after "drive=", so expanding it for "E:" gives
        // "drive=E:\\". The target starts as "old", so a test can tell whether it was overwritten.
        app[std::string(target) + ".stp"] = "drive=<#DRIVE#>\\";
        app[target] = "old";
    }
    app["TessalyCRM\\UnInstall.exe"] = "MZ";
    unpacker.archives["TessalySys.dl_"]["pkinova.dll"] = "MZ";
}

struct Message {
    std::string text;
    std::string caption;
    bool operator==(const Message&) const = default;
};

// A dialog window as a set of control states.
template <typename Base>
class Dialog : public Base {
public:
    // All maps are keyed by control id; an id absent from a map reads back as empty text,
    // unchecked or no selection.
    std::map<int, std::string> texts;
    std::map<int, bool> checked;
    std::map<int, bool> enabled;
    std::map<int, int> limits;
    std::map<int, std::vector<std::string>> lists;
    std::map<int, int> selection;
    std::vector<Message> messages;
    // The id last passed to FocusItem, or nullopt if none was.
    std::optional<int> focused;
    // Set by End; nullopt means the dialog has not ended.
    std::optional<int> endResult;
    std::string caption;
    bool visible = false;
    bool windowEnabled = true;
    // Runs when a message box is shown, as if the user looked at the window
    // meanwhile.
    std::function<void()> onMessage;

    // The dialog's own address is its handle, so distinct dialogs have distinct handles.
    // const_cast is needed because the method is const.
    kit::WindowHandle Handle() const override { return const_cast<Dialog*>(this); }
    std::string ItemText(int id) const override {
        auto found = texts.find(id);
        return found == texts.end() ? std::string() : found->second;
    }
    void SetItemText(int id, const char* text) override { texts[id] = text; }
    void EnableItem(int id, bool on) override { enabled[id] = on; }
    bool IsItemChecked(int id) const override {
        auto found = checked.find(id);
        return found != checked.end() && found->second;
    }
    void CheckItem(int id, bool on) override { checked[id] = on; }
    void LimitItemText(int id, int bytes) override { limits[id] = bytes; }
    void FocusItem(int id) override { focused = id; }
    void InsertListItem(int id, int index, const char* text) override {
        auto& list = lists[id];
        // index must lie within 0..size; an index equal to size appends.
        list.insert(list.begin() + index, text);
    }
    void SelectListItem(int id, int index) override { selection[id] = index; }
    int SelectedListItem(int id) const override {
        auto found = selection.find(id);
        // Reports -1 when nothing has been selected.
        return found == selection.end() ? -1 : found->second;
    }
    // map::at and vector::at throw std::out_of_range for an unknown list or index.
    std::string ListItemText(int id, int index) const override { return lists.at(id).at(index); }
    void Show(bool on) override { visible = on; }
    void Enable(bool on) override { windowEnabled = on; }
    void SetCaption(const char* text) override { caption = text; }
    // The message is recorded before onMessage runs, so a test can act while the box would be up,
    // before the caller continues.
    void ShowMessage(const char* text, const char* title) override {
        messages.push_back({text, title});
        if (onMessage) onMessage();
    }
    // Only records the result; the dialog stays usable afterwards.
    void End(int result) override { endResult = result; }

    // The user types into an edit.
    void Type(int id, std::string text) { texts[id] = std::move(text); }
};

using PageWindow = Dialog<kit::DialogWindow>;

class FrameWindow final : public Dialog<setup::FrameWindow> {
public:
    // Page windows by template number.
    std::map<int, std::unique_ptr<PageWindow>> pages;
    // Pointers to page objects that this window does not own.
    std::map<int, setup::WizardPage*> pageObjects;
    std::vector<int> creationOrder;
    bool pagesDestroyed = false;
    std::optional<int> exitStatus;
    std::vector<setup::InstallResult> posted;

    // OnInit runs only after Attach, so it already has a window to write into. Creating the same
    // template twice replaces the earlier window.
    void CreatePage(setup::WizardPage& page, int templateId) override {
        auto& window = pages[templateId] = std::make_unique<PageWindow>();
        creationOrder.push_back(templateId);
        pageObjects[templateId] = &page;
        page.Attach(*window);
        page.OnInit();
    }
    // Only sets the flag, so page windows stay available for inspection.
    void DestroyPages() override { pagesDestroyed = true; }
    // Records the status and returns, so code after the exit call still runs.
    void ExitProcess(int status) override { exitStatus = status; }
    // Queues the result instead of delivering it; tests hand it to the frame's OnInstallDone
    // themselves.
    void PostInstallResult(const setup::InstallResult& result) override {
        posted.push_back(result);
    }

    PageWindow& page(int templateId) { return *pages.at(templateId); }
};

// Every platform service Setup uses, faked and wired into one set of services
// with an installation engine: the common ground of the fixtures that run
// Setup's logic.
struct SetupWorld {
    Registry registry;
    FileSystem files;
    SystemFolders folders;
    ShellLinks links;
    ShellExecutor executor;
    ShellNotifier notifier;
    Threads threads;
    // Declared after files, so the file system it writes into is constructed first.
    Unpacker unpacker{files};
    // Declared after every service it refers to, so they are constructed before it and destroyed
    // after it.
    setup::SetupServices services{registry, files,    folders, links,
                                  executor, notifier, threads, unpacker};
    setup::InstallEngine engine{services};
};

}  // namespace fakes
