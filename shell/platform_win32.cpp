/*
 * Implements the platform interfaces with ANSI Win32 and COM calls. Each method forwards to one or
 * a few system functions and turns their status into a bool, an optional or a null result. Small
 * RAII wrappers close file handles, release COM interfaces, balance COM initialization and close
 * registry keys, so early returns leave nothing open. New registry keys get a restricted security
 * descriptor. Start hands a heap-owned callable to the new thread, which deletes it when the work
 * ends.
 */
#include "platform_win32.h"

#include <windows.h>
#include <objbase.h>
#include <sddl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <limits>
#include <new>

namespace kit {

namespace {

// Closes a handle when it goes out of scope.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (valid()) CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    // INVALID_HANDLE_VALUE is what CreateFileA returns on failure, so a failed open is never
    // passed to CloseHandle.
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Releases a COM interface when it goes out of scope.
template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p_) p_->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    Interface* operator->() const { return p_; }
    // Gives a creating call such as CoCreateInstance the slot to write into. Call it only on an
    // empty pointer, because a held interface would be overwritten without Release.
    void** out() { return reinterpret_cast<void**>(&p_); }
    explicit operator bool() const { return p_ != nullptr; }

private:
    Interface* p_ = nullptr;
};

class ComScope {
public:
    // CoInitialize returns S_FALSE when COM is already initialized on the thread. That still
    // counts as success and needs its own CoUninitialize, which ok_ records.
    ComScope() : ok_(SUCCEEDED(CoInitialize(nullptr))) {}
    ~ComScope() {
        if (ok_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    bool ok_;
};

class Win32Key final : public RegistryKey {
public:
    explicit Win32Key(HKEY key) : key_(key) {}
    // The handle is owned here and closed when the unique_ptr handed out by Win32Registry is
    // destroyed.
    ~Win32Key() override { RegCloseKey(key_); }
    Win32Key(const Win32Key&) = delete;
    Win32Key& operator=(const Win32Key&) = delete;

    bool SetText(const char* name, std::string_view text) override {
        if (text.size() >= std::numeric_limits<DWORD>::max()) return false;
        // The ANSI call takes a NUL that directly follows the data as part of a
        // text whose length "forgot" it. The data is handed over from a copy
        // that ends in a non-NUL guard byte, so exactly the text is stored.
        std::string data;
        data.reserve(text.size() + 1);
        data.append(text).push_back('\x01');
        const bool stored =
            RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.data()),
                           static_cast<DWORD>(text.size())) == ERROR_SUCCESS;
        // The copy may hold the stored password, so it is wiped before the string frees its
        // memory.
        SecureZeroMemory(data.data(), data.size());
        return stored;
    }

    std::optional<std::size_t> Query(const char* name, std::span<char> buffer) override {
        // size goes in as the buffer's capacity and comes back as the length of the value's data,
        // with whatever terminator the data was stored with.
        DWORD size = static_cast<DWORD>(buffer.size());
        if (RegQueryValueExA(key_, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                             &size) != ERROR_SUCCESS ||
            size > buffer.size()) {
            return std::nullopt;
        }
        return size;
    }

private:
    HKEY key_;
};

// The record holds the application's password in the clear, in the form the
// installed application reads. A key created here is therefore open only to
// the system and to administrators, not to every user of the machine.
constexpr char kRecordKeySecurity[] = "D:P(A;OICI;KA;;;SY)(A;OICI;KA;;;BA)";

// Takes ownership of the callable that Start allocated and deletes it after the work returns, so
// each started thread frees its own copy.
DWORD WINAPI RunThread(LPVOID parameter) {
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(parameter));
    (*work)();
    return 0;
}

}  // namespace

std::unique_ptr<RegistryKey> Win32Registry::CreateKey(const char* path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The SDDL text becomes a descriptor allocated by the system, which must be released with
    // LocalFree.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(kRecordKeySecurity, SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return nullptr;
    }
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
    // RegCreateKeyExA takes the class as a non-const pointer, hence a writable empty array instead
    // of a literal.
    char emptyClass[] = "";
    HKEY key = nullptr;
    // The descriptor only applies when the key is newly created; an existing key keeps its own
    // permissions and is simply opened for reading and writing.
    const LONG status =
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, emptyClass, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE, &attributes, &key, nullptr);
    // Freed before the status check, so neither path leaks it; the key handle does not need it
    // after the call.
    LocalFree(descriptor);
    if (status != ERROR_SUCCESS) return nullptr;
    return std::make_unique<Win32Key>(key);
}

std::unique_ptr<RegistryKey> Win32Registry::OpenKeyForReading(const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
    return std::make_unique<Win32Key>(key);
}

bool Win32Registry::DeleteKey(const char* path) {
    return RegDeleteKeyA(HKEY_LOCAL_MACHINE, path) == ERROR_SUCCESS;
}

std::optional<std::string> Win32SystemFolders::ProgramsFolder() {
    char path[MAX_PATH] = {};
    // FALSE means a missing folder is not created; the call needs a buffer of MAX_PATH bytes.
    if (!SHGetSpecialFolderPathA(nullptr, path, CSIDL_PROGRAMS, FALSE)) return std::nullopt;
    return std::string(path);
}

std::optional<std::string> Win32SystemFolders::WindowsDirectory() {
    char path[1024] = {};
    // On success the return is the length without the NUL. When the buffer is too small it is the
    // size needed instead: a path needing 1500 bytes returns 1500 and is rejected below.
    const UINT length = GetWindowsDirectoryA(path, sizeof(path) - 1);
    if (length == 0 || length >= sizeof(path) - 1) return std::nullopt;
    return std::string(path, length);
}

bool Win32ShellLinks::SaveShortcut(const char* target, const char* linkPath) {
    // Declared first so it is destroyed last, after both interfaces below have been released while
    // COM is still initialized.
    ComScope com;
    ComPtr<IShellLinkA> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                link.out()))) {
        return false;
    }
    link->SetPath(target);
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.out()))) return false;
    wchar_t widePath[MAX_PATH];
    // IPersistFile::Save takes a wide path, so the ANSI path is converted with the system code
    // page, NUL included. A path that does not fit MAX_PATH wide characters fails here.
    if (MultiByteToWideChar(CP_ACP, 0, linkPath, -1, widePath, MAX_PATH) == 0) return false;
    return SUCCEEDED(file->Save(widePath, TRUE));
}

void Win32ShellExecutor::OpenHidden(WindowHandle owner, const char* file) {
    // The result of ShellExecuteA is not examined, and the started program runs on its own.
    ShellExecuteA(static_cast<HWND>(owner), "open", file, "", "", SW_HIDE);
}

void Win32ShellNotifier::ChangeNotify(std::uint32_t event, std::uint32_t flags, const char* path) {
    SHChangeNotify(static_cast<LONG>(event), flags, path, nullptr);
}

std::optional<std::string> Win32FileSystem::ReadAll(const char* path) {
    // FILE_SHARE_READ lets others read the file while it is open, but not write to it.
    FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file.valid() || !GetFileSizeEx(file.get(), &size) || size.QuadPart < 0)
        return std::nullopt;
    std::string content;
    // A size too large to allocate is reported as nothing instead of throwing.
    try {
        content.resize(static_cast<std::size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    std::size_t done = 0;
    while (done < content.size()) {
        // Each ReadFile takes at most 1 GiB so the count fits a DWORD; a 3 GiB file is read in
        // three calls.
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
        DWORD read = 0;
        if (!ReadFile(file.get(), content.data() + done, chunk, &read, nullptr))
            return std::nullopt;
        // A file that shrank after its size was taken ends the loop early, and the resize below
        // trims the unread tail.
        if (read == 0) break;
        done += read;
    }
    content.resize(done);
    return content;
}

bool Win32FileSystem::Rewrite(const char* path, std::string_view content) {
    // Share mode 0 keeps others out while the file is rewritten. OPEN_EXISTING fails for a missing
    // file instead of creating it.
    FileHandle file(CreateFileA(path, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    std::size_t done = 0;
    while (done < content.size()) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
        DWORD written = 0;
        // A write that moves no bytes counts as failure, so the loop cannot spin forever.
        if (!WriteFile(file.get(), content.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    // A target longer than the new content keeps no tail of its old content.
    return SetEndOfFile(file.get()) != 0;
}

bool Win32FileSystem::RemoveFile(const char* path) { return DeleteFileA(path) != 0; }

bool Win32FileSystem::MakeDirectory(const char* path) {
    return CreateDirectoryA(path, nullptr) != 0;
}

bool Win32FileSystem::RemoveEmptyDirectory(const char* path) { return RemoveDirectoryA(path) != 0; }

bool Win32Threads::Start(std::function<void()> work) {
    // The callable is moved to the heap because the thread outlives this call; RunThread deletes
    // it.
    auto* parameter = new (std::nothrow) std::function<void()>(std::move(work));
    if (parameter == nullptr) return false;
    HANDLE thread = CreateThread(nullptr, 0, RunThread, parameter, 0, nullptr);
    if (thread == nullptr) {
        // No thread took ownership, so the callable is freed here and the work never runs.
        delete parameter;
        return false;
    }
    // Nobody waits for the thread, so its handle is closed at once; the thread keeps running
    // without it.
    CloseHandle(thread);
    return true;
}

}  // namespace kit
