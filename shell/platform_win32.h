/*
 * Declares one final class per platform interface, each a stateless forwarder to the ANSI Win32
 * calls in platform_win32.cpp, so the programs can reach them through the abstract references of
 * platform.h. Only Win32Registry returns objects that hold a system resource: the keys it opens,
 * which close themselves when destroyed.
 */
#pragma once

// The Win32 implementations of the platform interfaces (ANSI calls).

#include "platform.h"

namespace kit {

// Every key path is taken relative to HKEY_LOCAL_MACHINE, and CreateKey gives a new key its
// restricted permissions.
class Win32Registry final : public Registry {
public:
    std::unique_ptr<RegistryKey> CreateKey(const char* path) override;
    std::unique_ptr<RegistryKey> OpenKeyForReading(const char* path) override;
    bool DeleteKey(const char* path) override;
};

class Win32SystemFolders final : public SystemFolders {
public:
    std::optional<std::string> ProgramsFolder() override;
    std::optional<std::string> WindowsDirectory() override;
};

class Win32ShellLinks final : public ShellLinks {
public:
    bool SaveShortcut(const char* target, const char* linkPath) override;
};

class Win32ShellExecutor final : public ShellExecutor {
public:
    void OpenHidden(WindowHandle owner, const char* file) override;
};

class Win32ShellNotifier final : public ShellNotifier {
public:
    void ChangeNotify(std::uint32_t event, std::uint32_t flags, const char* path) override;
};

class Win32FileSystem final : public FileSystem {
public:
    std::optional<std::string> ReadAll(const char* path) override;
    bool Rewrite(const char* path, std::string_view content) override;
    bool RemoveFile(const char* path) override;
    bool MakeDirectory(const char* path) override;
    bool RemoveEmptyDirectory(const char* path) override;
};

// Start does not join the thread; the thread frees its work itself.
class Win32Threads final : public Threads {
public:
    bool Start(std::function<void()> work) override;
};

}  // namespace kit
