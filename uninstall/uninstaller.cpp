#include "uninstaller.h"

#include <optional>
#include <string>

#include "kit_names.h"
#include "notify_shell_change.h"
#include "uninstall_ids.h"
#include "uninstall_texts.h"

namespace uninstall {

namespace {

using Path = kit::FixedText<1024>;

constexpr char kRemovalScript[] = "\\TessalyCRM\\unabc.bat";
constexpr char kLibraryFile[] = "\\System32\\pkinova.dll";

// Longest "AppPath" taken as it stands; a longer one reads as empty.
constexpr std::size_t kAppPathLimit = 99;

}  // namespace

int ReadAppPath(kit::Registry& registry, AppPath& appPath) {
    appPath.Clear();
    const std::unique_ptr<kit::RegistryKey> key = registry.OpenKeyForReading(kit::kRecordKey);
    if (!key) return -1;
    const std::optional<std::size_t> length = key->Query(kit::kValueAppPath, appPath.buffer());
    if (!length) {
        appPath.Clear();
        return -1;
    }
    if (*length > kAppPathLimit) {
        appPath.Clear();
    } else {
        appPath.SetLength(*length);
    }
    return 0;
}

void RemoveApplicationFiles(UninstallServices& services, kit::WindowHandle owner) {
    AppPath appPath;
    if (ReadAppPath(services.registry, appPath) != 0) return;

    Path script;
    if (script.Append(appPath.view(), kRemovalScript))
        services.executor.OpenHidden(owner, script.c_str());

    const std::optional<std::string> windows = services.folders.WindowsDirectory();
    Path library;
    if (windows && library.Append(*windows, kLibraryFile))
        services.files.RemoveFile(library.c_str());
}

void RemoveStartMenuEntries(UninstallServices& services) {
    // Without the Programs folder there is nothing of ours to remove; a path
    // built without it would name a folder in the root of the current drive.
    const std::optional<std::string> programs = services.folders.ProgramsFolder();
    Path folder;
    if (!programs || !folder.Append(*programs, "\\", kit::kStartMenuFolder)) return;
    Path shortcut;
    if (shortcut.Append(folder.view(), "\\", kit::kShortcutName, ".lnk")) {
        services.files.RemoveFile(shortcut.c_str());
        kit::NotifyShellChange(services.notifier, kit::kShcneDelete | kit::kShcneInterrupt,
                               shortcut);
    }
    services.files.RemoveEmptyDirectory(folder.c_str());
    kit::NotifyShellChange(services.notifier, kit::kShcneRmdir | kit::kShcneInterrupt, folder);
}

void UninstallDialog::MarkStepDone(int checkBox, const char* text) {
    window_.SetItemText(checkBox, text);
    window_.CheckItem(checkBox, true);
}

void UninstallDialog::OnOk() {
    RemoveApplicationFiles(services_, window_.Handle());
    MarkStepDone(IDC_STEP_FILES, kFilesRemoved);

    // A key that still has subkeys stays: the maker key survives while other
    // products of the maker are recorded below it.
    services_.registry.DeleteKey(kit::kRecordKey);
    services_.registry.DeleteKey(kit::kMakerKey);
    MarkStepDone(IDC_STEP_REGISTRY, kRegistryCleaned);

    RemoveStartMenuEntries(services_);
    MarkStepDone(IDC_STEP_SHORTCUTS, kShortcutsRemoved);

    window_.ShowMessage(kRemovedNotice, kit::kNoticeCaption);
    window_.End(kResultOk);
}

void UninstallDialog::OnCancel() { window_.End(kResultCancel); }

}  // namespace uninstall
