#pragma once

// The installation record under HKEY_LOCAL_MACHINE\SoftWare\Quorvane\TessalyCRM
// (values AppPath, UserName, UserPWD and Version, REG_SZ without a NUL) and
// the Start-menu folder "TessalyCRM 2.0" with the uninstaller's shortcut.

#include <string_view>

#include "platform.h"

namespace setup {

struct InstallRecord {
    std::string_view appPath;
    std::string_view userName;
    // Stored as typed: the installed application reads it from the record.
    std::string_view userPassword;
};

// Writes the record; 0, or -1 when the key cannot be created or opened and
// -2 to -5 for the first value that cannot be set.
int WriteInstallRecord(kit::Registry& registry, const InstallRecord& record);

// Deletes the record key, then the maker key when nothing else is recorded
// below it.
void RemoveInstallRecord(kit::Registry& registry);

// 0 when the record exists with all four values; -1 when the key cannot be
// opened, -2 to -5 for the first value that is missing or too long for its
// reader's buffer.
int FindInstallRecord(kit::Registry& registry);

// Creates the Start-menu folder and the uninstaller's shortcut for an
// installation on appPath; -1 (and no shortcut) when the folder cannot be
// created, also when it exists already.
int CreateStartMenuEntries(kit::SystemFolders& folders, kit::FileSystem& files,
                           kit::ShellLinks& links, kit::ShellNotifier& notifier,
                           std::string_view appPath);

// Saves the shortcut <Programs>\<folder>\<name>.lnk pointing at target; -1
// when the path cannot be built or the link cannot be saved.
int CreateShortcut(kit::SystemFolders& folders, kit::ShellLinks& links, const char* target,
                   const char* folder, const char* name);

}  // namespace setup
