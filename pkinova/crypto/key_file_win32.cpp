// Key files on Windows: the new content goes to a fresh temporary file in
// the target's directory, created exclusively (CREATE_NEW) with a protected
// access list that grants the creating user alone, is flushed, and is then
// moved over the name. MoveFileEx replaces a link found under the name
// rather than writing through it.
#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <string>

#include "crypto/key_store.h"
#include "crypto/os_random.h"

namespace {

// A security descriptor whose access list grants full access to the user of
// the current process and to no one else, not inherited from the folder.
class OwnerOnlyDescriptor {
public:
    OwnerOnlyDescriptor() {
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return;
        DWORD size = 0;
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        std::string info(size, '\0');
        char* sidText = nullptr;
        if (size != 0 && GetTokenInformation(token, TokenUser, info.data(), size, &size) &&
            ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(info.data())->User.Sid,
                                   &sidText)) {
            const std::string sddl = std::string("D:P(A;;FA;;;") + sidText + ")";
            ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                                 &descriptor_, nullptr);
            LocalFree(sidText);
        }
        CloseHandle(token);
    }
    ~OwnerOnlyDescriptor() {
        if (descriptor_) LocalFree(descriptor_);
    }
    OwnerOnlyDescriptor(const OwnerOnlyDescriptor&) = delete;
    OwnerOnlyDescriptor& operator=(const OwnerOnlyDescriptor&) = delete;

    PSECURITY_DESCRIPTOR get() const { return descriptor_; }

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

std::string directory_of(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

// A temporary name in the directory with a random suffix.
bool temporary_name(const std::string& directory, std::string* name) {
    u8 suffix[8];
    if (!os_random_bytes(suffix, sizeof suffix)) return false;
    char text[2 * sizeof suffix + 1];
    for (unsigned i = 0; i < sizeof suffix; ++i) std::snprintf(text + 2 * i, 3, "%02x", suffix[i]);
    *name = directory + "~pkinova-key-" + text + ".tmp";
    return true;
}

}  // namespace

bool write_key_file(const char* path, std::span<const u8> content) {
    OwnerOnlyDescriptor descriptor;
    if (!descriptor.get()) return false;
    std::string temporary;
    if (!temporary_name(directory_of(path), &temporary)) return false;
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor.get(), FALSE};
    HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool written = true;
    while (written && !content.empty()) {
        DWORD count = 0;
        written =
            WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &count, nullptr) &&
            count != 0;
        content = content.subspan(written ? count : content.size());
    }
    written = written && FlushFileBuffers(file);
    const bool closed = CloseHandle(file) != 0;
    if (!written || !closed ||
        !MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}
