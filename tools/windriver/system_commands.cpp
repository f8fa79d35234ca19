// Commands on processes, the registry (HKEY_LOCAL_MACHINE, in the kit's view),
// shell folders and shortcuts, and a direct call of the unpacking library.

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <map>
#include <string>

#include "commands.h"

namespace windriver {
namespace {

std::map<long long, HANDLE>& Processes() {
    static std::map<long long, HANDLE> processes;
    return processes;
}

// acp: the ANSI code page.
Reply Acp(Request&) { return Reply().Number(GetACP()); }

// cd <folder>: the driver's current directory.
Reply ChangeDirectory(Request& request) {
    if (!SetCurrentDirectoryA(request.Text().c_str())) throw Failure{"cannot change directory"};
    return Reply();
}

// start <folder> <command line>: starts a program in that current directory.
Reply Start(Request& request) {
    std::string folder = request.Text();
    std::string commandLine = request.Text();
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &info))
        throw Failure{"cannot start, error " + std::to_string(GetLastError())};
    CloseHandle(info.hThread);
    Processes()[info.dwProcessId] = info.hProcess;
    return Reply().Number(info.dwProcessId);
}

// exitcode <pid> <ms>: waits for a started process to end.
Reply ExitCode(Request& request) {
    HANDLE process = StartedProcess(request.Number());
    if (WaitForSingleObject(process, static_cast<DWORD>(request.Number())) != WAIT_OBJECT_0)
        throw Failure{"timeout"};
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return Reply().Number(code);
}

// status <pid> <hwnd> <text>: sends the frame's private status message
// (WM_USER + 264) with a copy of the text placed in the receiving process.
Reply SendStatus(Request& request) {
    HANDLE process = StartedProcess(request.Number());
    HWND window = request.Window();
    std::string text = request.Text();
    void* remote =
        VirtualAllocEx(process, nullptr, text.size() + 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote) throw Failure{"cannot allocate in the process"};
    bool written = WriteProcessMemory(process, remote, text.c_str(), text.size() + 1, nullptr);
    DWORD_PTR result = 0;
    bool sent =
        written && SendMessageTimeoutA(window, WM_USER + 264, reinterpret_cast<WPARAM>(remote), 0,
                                       SMTO_ABORTIFHUNG, 5000, &result);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    if (!sent) throw Failure{"cannot send"};
    return Reply().Number(static_cast<long long>(result));
}

// Keys are opened below HKEY_LOCAL_MACHINE in the view the kit's programs of
// this build see: the 64-bit one for 64-bit programs, the 32-bit one (the
// record that 32-bit callers read, redirected on 64-bit Windows) for 32-bit
// programs.
#if defined(_WIN64)
constexpr REGSAM kKitView = KEY_WOW64_64KEY;
#else
constexpr REGSAM kKitView = KEY_WOW64_32KEY;
#endif

class Key {
public:
    Key(const std::string& path, REGSAM access, bool create) {
        LONG rc =
            create ? RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                     access | kKitView, nullptr, &key_, nullptr)
                   : RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, access | kKitView, &key_);
        if (rc != ERROR_SUCCESS) key_ = nullptr;
    }
    ~Key() {
        if (key_) RegCloseKey(key_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY Handle() const { return key_; }

private:
    HKEY key_ = nullptr;
};

HKEY Require(const Key& key) {
    if (!key.Handle()) throw Failure{"no such key"};
    return key.Handle();
}

// reg-get <key> <value>: type, stored length and bytes of a value.
Reply RegGet(Request& request) {
    Key key(request.Text(), KEY_READ, false);
    std::string name = request.Text();
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(Require(key), name.c_str(), nullptr, &type, nullptr, &size) !=
        ERROR_SUCCESS)
        throw Failure{"no such value"};
    // Room for the terminator the ANSI interface may append to text values.
    std::string data(size + 2, '\0');
    DWORD got = static_cast<DWORD>(data.size());
    if (RegQueryValueExA(key.Handle(), name.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(data.data()), &got) != ERROR_SUCCESS)
        throw Failure{"cannot read value"};
    data.resize(size);
    return Reply().Number(type).Number(size).Text(data);
}

// reg-set <key> <value> <bytes>: a REG_SZ value holding exactly those bytes.
// RegSetValueExA (as NT does) counts in a terminating NUL of its own when
// the byte after the data is zero, so the data is handed over followed by a
// non-zero byte.
Reply RegSet(Request& request) {
    Key key(request.Text(), KEY_WRITE, true);
    std::string name = request.Text();
    std::string data = request.Text();
    std::string buffer = data + '\x01';
    if (RegSetValueExA(Require(key), name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(buffer.data()),
                       static_cast<DWORD>(data.size())) != ERROR_SUCCESS)
        throw Failure{"cannot set value"};
    return Reply();
}

// reg-delvalue <key> <value>
Reply RegDeleteValue(Request& request) {
    Key key(request.Text(), KEY_WRITE, false);
    if (RegDeleteValueA(Require(key), request.Text().c_str()) != ERROR_SUCCESS)
        throw Failure{"cannot delete value"};
    return Reply();
}

// reg-haskey <key>: 1 when the key exists.
Reply RegHasKey(Request& request) {
    Key key(request.Text(), KEY_READ, false);
    return Reply().Number(key.Handle() ? 1 : 0);
}

// reg-mkkey <key>
Reply RegMakeKey(Request& request) {
    Key key(request.Text(), KEY_WRITE, true);
    Require(key);
    return Reply();
}

// folder programs|windows: the Start menu's Programs folder of the current
// user, or the Windows directory.
Reply Folder(Request& request) {
    std::string which = request.Word();
    char path[MAX_PATH] = {};
    if (which == "programs") {
        if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, path)))
            throw Failure{"no programs folder"};
    } else if (which == "windows") {
        if (!GetWindowsDirectoryA(path, sizeof path)) throw Failure{"no windows folder"};
    } else {
        throw Failure{"unknown folder"};
    }
    return Reply().Text(path);
}

template <class Interface>
struct Released {
    Interface* p = nullptr;
    ~Released() {
        if (p) p->Release();
    }
};

// lnk <path>: target, arguments, working directory and description of a
// shortcut file.
Reply ReadShortcut(Request& request) {
    std::string path = request.Text();
    wchar_t wide[MAX_PATH] = {};
    if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH))
        throw Failure{"path too long"};
    CoInitialize(nullptr);
    struct Uninit {
        ~Uninit() { CoUninitialize(); }
    } uninit;
    Released<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link.p))))
        throw Failure{"no shell link object"};
    Released<IPersistFile> file;
    if (FAILED(link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p))) ||
        FAILED(file.p->Load(wide, STGM_READ)))
        throw Failure{"cannot load shortcut"};
    char target[MAX_PATH] = {}, arguments[MAX_PATH] = {}, folder[MAX_PATH] = {},
         description[MAX_PATH] = {};
    link.p->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
    link.p->GetArguments(arguments, MAX_PATH);
    link.p->GetWorkingDirectory(folder, MAX_PATH);
    link.p->GetDescription(description, MAX_PATH);
    return Reply().Text(target).Text(arguments).Text(folder).Text(description);
}

// unzip <library> <archive> <destination>: loads the unpacking library and
// calls its entry point; replies its result.
Reply Unzip(Request& request) {
    std::string library = request.Text();
    std::string archive = request.Text();
    std::string destination = request.Text();
    HMODULE module = LoadLibraryA(library.c_str());
    if (!module) throw Failure{"cannot load library"};
    using Entry = int(WINAPI*)(const char*, const char*, HWND);
    auto entry =
        reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, "fnZipdll")));
    if (!entry) {
        FreeLibrary(module);
        throw Failure{"no entry point"};
    }
    int result = entry(archive.c_str(), destination.c_str(), nullptr);
    FreeLibrary(module);
    return Reply().Number(result);
}

constexpr Command kCommands[] = {
    {"acp", Acp},
    {"cd", ChangeDirectory},
    {"start", Start},
    {"exitcode", ExitCode},
    {"status", SendStatus},
    {"reg-get", RegGet},
    {"reg-set", RegSet},
    {"reg-delvalue", RegDeleteValue},
    {"reg-haskey", RegHasKey},
    {"reg-mkkey", RegMakeKey},
    {"folder", Folder},
    {"lnk", ReadShortcut},
    {"unzip", Unzip},
};

}  // namespace

HANDLE StartedProcess(long long pid) {
    auto it = Processes().find(pid);
    if (it == Processes().end()) throw Failure{"process not started here"};
    return it->second;
}

std::span<const Command> SystemCommands() { return kCommands; }

}  // namespace windriver
