// UnInstall's program start and the dialog procedures of the uninstaller and
// its about box.

#include <windows.h>

#include "dialog_window_win32.h"
#include "platform_win32.h"
#include "uninstall_ids.h"
#include "uninstaller.h"

namespace uninstall {
namespace {

// Bundles what UninstallProc needs. WinMain builds it on its own stack and passes its address as
// the dialog's creation parameter, so it lives as long as the modal loop.
struct Program {
    kit::Win32Dialog<>& window;
    UninstallDialog& dialog;
    HINSTANCE instance;
};

// Ends the about box on OK or Cancel, with that id as the result; returning TRUE on WM_INITDIALOG
// lets the system set the default focus.
INT_PTR CALLBACK AboutProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            return TRUE;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
                EndDialog(hwnd, LOWORD(wParam));
            return TRUE;
        default:
            return FALSE;
    }
}

// Adds "about" to the system menu and sets the window icons.
void OnInitDialog(HWND hwnd, HINSTANCE instance) {
    char about[256] = {};
    HMENU menu = GetSystemMenu(hwnd, FALSE);
    if (menu != nullptr && LoadStringA(instance, IDS_ABOUTBOX, about, sizeof(about)) > 0) {
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, IDM_ABOUTBOX, about);
    }
    kit::SetWindowIcons(hwnd, LoadIconA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME)));
}

INT_PTR CALLBACK UninstallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The WM_SYSCOMMAND and WM_COMMAND branches test program for null before using it; the
    // WM_INITDIALOG branch uses it directly.
    auto* program = kit::DialogState<Program>(hwnd, message, lParam);
    switch (message) {
        case WM_INITDIALOG:
            // Binding first lets later window_ calls from UninstallDialog reach this dialog.
            program->window.Bind(hwnd);
            OnInitDialog(hwnd, program->instance);
            return TRUE;
        case WM_SYSCOMMAND:
            // The system uses the lowest four bits of system-menu commands.
            if (program != nullptr && (wParam & 0xFFF0) == IDM_ABOUTBOX) {
                DialogBoxParamA(program->instance, MAKEINTRESOURCEA(IDD_ABOUTBOX), hwnd, AboutProc,
                                0);
                return TRUE;
            }
            return FALSE;
        case WM_COMMAND:
            if (program == nullptr) return FALSE;
            // OK runs the whole removal sequence inside this handler and then ends the dialog;
            // IDCANCEL arrives for Escape and the close box as well as the Cancel button.
            if (LOWORD(wParam) == IDOK) program->dialog.OnOk();
            if (LOWORD(wParam) == IDCANCEL) program->dialog.OnCancel();
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace
}  // namespace uninstall

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Passing an empty string removes the current directory from the DLL search order for later
    // library loads.
    SetDllDirectoryA("");

    kit::Win32Registry registry;
    kit::Win32FileSystem files;
    kit::Win32SystemFolders folders;
    kit::Win32ShellExecutor executor;
    kit::Win32ShellNotifier notifier;
    // The services refer to the locals above; they stay valid because DialogBoxParamA blocks until
    // the dialog ends.
    uninstall::UninstallServices services{registry, files, folders, executor, notifier};

    kit::Win32Dialog<> window;
    uninstall::UninstallDialog dialog(window, services);
    uninstall::Program program{window, dialog, instance};
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_UNINSTALL), nullptr, uninstall::UninstallProc,
                    reinterpret_cast<LPARAM>(&program));
    // The dialog's result is ignored, so the exit code is 0 whether the user chose OK or Cancel.
    return 0;
}
