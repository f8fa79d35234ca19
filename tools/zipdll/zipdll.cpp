// Zipdll.dll: the unpacking library that Setup loads at run time.
//
//   int fnZipdll(const char* archive, const char* destination, HWND owner)
//
// unpacks the ZIP archive `archive` (resolved against the current directory
// when relative) below the folder `destination`, creating folders on the way,
// and returns 0, or a non-zero zipdll::Status. Names are taken as UTF-8 when
// the archive says so and in the ANSI code page otherwise. The whole archive
// is checked before anything is written: when one member's name would leave
// the destination (an absolute path, a drive or stream colon, a ".."
// component), when a method or feature is not supported, or when any data
// fails its size or CRC-32 check, nothing of the archive is unpacked.
//
// For tests: while the file named by the environment variable ZIPDLL_HOLD
// exists, the call waits before it unpacks, so that a test can look at the
// caller in the middle of its installation.

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zip_archive.h"

namespace {

using zipdll::Member;
using zipdll::Status;

std::optional<std::wstring> ToWide(const std::string& text, UINT codePage) {
    if (text.empty()) return std::wstring();
    int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(),
                                static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        wide.data(), n);
    return wide;
}

bool OnlyDotsAndSpaces(const std::wstring& piece) {
    return piece.find_first_not_of(L". ") == std::wstring::npos;
}

// Splits a member's name into the folder names of a path relative to the
// destination. Nothing is returned for a name that could lead outside it:
// absolute names, names with a colon (drive letters and alternate streams),
// control characters, or a component made only of dots and spaces other than
// "." (Windows reads "..", and trims "... " to it). The name's bytes are
// converted before they are split, since a trail byte of a double-byte
// character may equal the backslash.
std::optional<std::vector<std::wstring>> SafeComponents(const Member& member) {
    auto wide = ToWide(member.name, member.utf8Name ? CP_UTF8 : CP_ACP);
    if (!wide || wide->empty()) return std::nullopt;
    if (wide->front() == L'/' || wide->front() == L'\\') return std::nullopt;
    std::vector<std::wstring> parts;
    std::wstring piece;
    for (size_t i = 0; i <= wide->size(); ++i) {
        wchar_t ch = i < wide->size() ? (*wide)[i] : L'/';
        if (ch == L':' || ch < 0x20) return std::nullopt;
        if (ch != L'/' && ch != L'\\') {
            piece += ch;
            continue;
        }
        if (piece == L".") {
            piece.clear();
            continue;
        }
        if (!piece.empty() && OnlyDotsAndSpaces(piece)) return std::nullopt;
        if (!piece.empty()) parts.push_back(piece);
        piece.clear();
    }
    return parts;
}

struct Planned {
    const Member* member;
    std::vector<std::wstring> parts;
};

std::optional<std::vector<uint8_t>> ReadWholeFile(const char* name) {
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::unique_ptr<void, decltype(&CloseHandle)> guard(file, &CloseHandle);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size) || size.QuadPart > 0xffffffffLL) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty() &&
        (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
         got != bytes.size()))
        return std::nullopt;
    return bytes;
}

bool MakeFolder(const std::wstring& path) {
    if (CreateDirectoryW(path.c_str(), nullptr)) return true;
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates the folders of parts[0, count) below root; root ends in a backslash.
bool MakeFolders(const std::wstring& root, const std::vector<std::wstring>& parts, size_t count) {
    std::wstring path = root;
    for (size_t i = 0; i < count; ++i) {
        path += parts[i];
        if (!MakeFolder(path)) return false;
        path += L'\\';
    }
    return true;
}

std::wstring Join(const std::wstring& root, const std::vector<std::wstring>& parts) {
    std::wstring path = root;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) path += L'\\';
        path += parts[i];
    }
    return path;
}

Status WriteMember(const std::wstring& root, const Planned& item) {
    bool folder = item.member->IsFolder();
    if (!MakeFolders(root, item.parts, folder ? item.parts.size() : item.parts.size() - 1))
        return Status::cannotWrite;
    if (folder) return Status::ok;
    std::wstring path = Join(root, item.parts);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Status::cannotWrite;
    std::unique_ptr<void, decltype(&CloseHandle)> guard(file, &CloseHandle);
    return zipdll::Extract(*item.member, [file](std::span<const uint8_t> piece) {
        DWORD written = 0;
        return WriteFile(file, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr) &&
               written == piece.size();
    });
}

// Checks every member (name and data) before the first byte is written.
Status Plan(const std::vector<Member>& members, std::vector<Planned>& plan) {
    for (const Member& member : members) {
        auto parts = SafeComponents(member);
        if (!parts) return Status::unsafePath;
        if (parts->empty()) {
            if (member.IsFolder()) continue;  // "./": the destination itself
            return Status::unsafePath;
        }
        plan.push_back({&member, std::move(*parts)});
    }
    for (const Planned& item : plan) {
        Status s = zipdll::Extract(*item.member, [](std::span<const uint8_t>) { return true; });
        if (s != Status::ok) return s;
    }
    return Status::ok;
}

void WaitForHold() {
    char hold[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("ZIPDLL_HOLD", hold, sizeof hold);
    if (n == 0 || n >= sizeof hold) return;
    while (GetFileAttributesA(hold) != INVALID_FILE_ATTRIBUTES) Sleep(50);
}

Status Unpack(const char* archive, const char* destination) {
    if (!archive || !destination) return Status::cannotRead;
    auto bytes = ReadWholeFile(archive);
    if (!bytes) return Status::cannotRead;
    std::vector<Member> members;
    if (Status s = zipdll::ReadDirectory(*bytes, members); s != Status::ok) return s;
    std::vector<Planned> plan;
    if (Status s = Plan(members, plan); s != Status::ok) return s;

    auto root = ToWide(destination, CP_ACP);
    if (!root || root->empty()) return Status::cannotWrite;
    if (root->back() != L'\\' && root->back() != L'/') *root += L'\\';
    MakeFolder(root->substr(0, root->size() - 1));
    for (const Planned& item : plan) {
        if (Status s = WriteMember(*root, item); s != Status::ok) return s;
    }
    return Status::ok;
}

}  // namespace

extern "C" int fnZipdll(const char* archive, const char* destination, HWND /*owner*/) {
    WaitForHold();
    return static_cast<int>(Unpack(archive, destination));
}
