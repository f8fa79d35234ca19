#include "install_record.h"

#include <array>
#include <optional>
#include <string>

#include "fixed_text.h"
#include "kit_names.h"
#include "notify_shell_change.h"

namespace setup {

namespace {

// Every path is built in a buffer of 1024 bytes.
using Path = kit::FixedText<1024>;

// Reads one value of the record into a buffer of Size bytes. The value must
// leave room for the NUL that the reader puts at the reported length; a
// longer one counts as missing.
template <std::size_t Size>
bool ReadRecordValue(kit::RegistryKey& key, const char* name) {
    kit::FixedText<Size> text;
    const std::optional<std::size_t> length = key.Query(name, text.buffer());
    return length && text.SetLength(*length);
}

}  // namespace

int WriteInstallRecord(kit::Registry& registry, const InstallRecord& record) {
    const std::unique_ptr<kit::RegistryKey> key = registry.CreateKey(kit::kRecordKey);
    if (!key) return -1;
    const std::array<std::pair<const char*, std::string_view>, 4> values{{
        {kit::kValueAppPath, record.appPath},
        {kit::kValueUserName, record.userName},
        {kit::kValueUserPwd, record.userPassword},
        {kit::kValueVersion, kit::kVersionText},
    }};
    int status = -2;
    for (const auto& [name, text] : values) {
        if (!key->SetText(name, text)) return status;
        --status;
    }
    return 0;
}

void RemoveInstallRecord(kit::Registry& registry) {
    registry.DeleteKey(kit::kRecordKey);
    registry.DeleteKey(kit::kMakerKey);
}

int FindInstallRecord(kit::Registry& registry) {
    const std::unique_ptr<kit::RegistryKey> key = registry.OpenKeyForReading(kit::kRecordKey);
    if (!key) return -1;
    if (!ReadRecordValue<2048>(*key, kit::kValueAppPath)) return -2;
    if (!ReadRecordValue<100>(*key, kit::kValueUserName)) return -3;
    if (!ReadRecordValue<100>(*key, kit::kValueUserPwd)) return -4;
    if (!ReadRecordValue<100>(*key, kit::kValueVersion)) return -5;
    return 0;
}

int CreateStartMenuEntries(kit::SystemFolders& folders, kit::FileSystem& files,
                           kit::ShellLinks& links, kit::ShellNotifier& notifier,
                           std::string_view appPath) {
    const std::optional<std::string> programs = folders.ProgramsFolder();
    Path folder;
    if (!programs || !folder.Append(*programs, "\\", kit::kStartMenuFolder)) return -1;
    if (!files.MakeDirectory(folder.c_str())) return -1;
    kit::NotifyShellChange(notifier, kit::kShcneMkdir | kit::kShcneInterrupt, folder);

    Path target;
    if (target.Append(appPath, "\\", kit::kProductFolder, "\\", kit::kUninstallerFile)) {
        CreateShortcut(folders, links, target.c_str(), kit::kStartMenuFolder, kit::kShortcutName);
    }
    return 0;
}

int CreateShortcut(kit::SystemFolders& folders, kit::ShellLinks& links, const char* target,
                   const char* folder, const char* name) {
    const std::optional<std::string> programs = folders.ProgramsFolder();
    Path linkPath;
    if (!programs || !linkPath.Append(*programs, "\\", folder, "\\", name, ".lnk")) return -1;
    return links.SaveShortcut(target, linkPath.c_str()) ? 0 : -1;
}

}  // namespace setup
