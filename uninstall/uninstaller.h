#pragma once

// The uninstaller's removal sequence: start the application's removal
// script, delete the certificate library from the system directory, delete
// the installation record and remove the Start-menu shortcut and folder,
// ticking one check box of the dialog after each step.

#include "fixed_text.h"
#include "platform.h"

namespace uninstall {

struct UninstallServices {
    kit::Registry& registry;
    kit::FileSystem& files;
    kit::SystemFolders& folders;
    kit::ShellExecutor& executor;
    kit::ShellNotifier& notifier;
};

// Dialog results (Win32 values).
inline constexpr int kResultOk = 1;      // IDOK
inline constexpr int kResultCancel = 2;  // IDCANCEL

using AppPath = kit::FixedText<1024>;

// Reads the record's "AppPath" into appPath; 0 when read, -1 otherwise. A
// value of 100 bytes or more reads as the empty text.
int ReadAppPath(kit::Registry& registry, AppPath& appPath);

// Starts "<AppPath>\TessalyCRM\unabc.bat" hidden and deletes
// "<Windows>\System32\pkinova.dll"; does nothing without a record.
void RemoveApplicationFiles(UninstallServices& services, kit::WindowHandle owner);

// Deletes the uninstaller's shortcut and the Start-menu folder (when empty).
void RemoveStartMenuEntries(UninstallServices& services);

class UninstallDialog {
public:
    UninstallDialog(kit::DialogWindow& window, UninstallServices& services)
        : window_(window), services_(services) {}

    // OK: the removal sequence, then the dialog ends with the OK result.
    void OnOk();
    // Cancel, Escape or the close box: the dialog ends, nothing is changed.
    void OnCancel();

private:
    void MarkStepDone(int checkBox, const char* text);

    kit::DialogWindow& window_;
    UninstallServices& services_;
};

}  // namespace uninstall
