// Setup's program start and the dialog procedures of the wizard frame and
// its pages: each message is passed to the matching handler of the frame or
// page objects, which hold the logic.

#include <windows.h>

#include <memory>
#include <vector>

#include "dialog_window_win32.h"
#include "platform_win32.h"
#include "setup_ids.h"
#include "unpacker_win32.h"
#include "wizard_frame.h"

namespace setup {
namespace {

// A page's child dialog: the page object and the window it is attached to.
struct PageHost {
    // Holds the page by pointer because WizardPage cannot be copied; window stays unbound until
    // the page dialog's WM_INITDIALOG binds it.
    explicit PageHost(WizardPage& p) : page(&p) {}
    WizardPage* page;
    kit::Win32Dialog<> window;
};

INT_PTR CALLBACK PageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* host = kit::DialogState<PageHost>(hwnd, message, lParam);
    switch (message) {
        // Runs inside CreateDialogParamA. Binding before Attach and OnInit lets OnInit reach its
        // controls, and FALSE keeps the system from setting the default focus.
        case WM_INITDIALOG:
            host->window.Bind(hwnd);
            host->page->Attach(host->window);
            host->page->OnInit();
            return FALSE;
        case WM_COMMAND:
            if (host != nullptr) host->page->OnCommand(LOWORD(wParam), HIWORD(wParam));
            return TRUE;
        default:
            return FALSE;
    }
}

class Win32FrameWindow final : public kit::Win32Dialog<FrameWindow> {
public:
    explicit Win32FrameWindow(HINSTANCE instance) : instance_(instance) {}

    void CreatePage(WizardPage& page, int templateId) override {
        // The host is stored before the dialog exists because PageProc keeps its address from
        // creation on, and unique_ptr keeps that address fixed when hosts_ grows. A host whose
        // dialog was not created stays in the list with a null handle.
        auto& host = hosts_.emplace_back(std::make_unique<PageHost>(page));
        HWND child = CreateDialogParamA(instance_, MAKEINTRESOURCEA(templateId), hwnd_, PageProc,
                                        reinterpret_cast<LPARAM>(host.get()));
        if (child == nullptr) return;
        // OnInit has already run by now; the move neither shows nor activates the page.
        const RECT area = PageArea();
        SetWindowPos(child, nullptr, area.left, area.top, area.right - area.left,
                     area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void DestroyPages() override {
        for (const auto& host : hosts_) {
            // Skips hosts whose dialog was never created.
            if (host->window.hwnd() != nullptr) DestroyWindow(host->window.hwnd());
        }
    }

    void ExitProcess(int status) override { ::ExitProcess(static_cast<UINT>(status)); }

    void PostInstallResult(const InstallResult& result) override {
        // The receiver takes ownership (WM_SETUP_DONE); a message that cannot
        // be posted takes nothing.
        auto copy = std::make_unique<InstallResult>(result);
        if (PostMessageA(hwnd_, WM_SETUP_DONE, 0, reinterpret_cast<LPARAM>(copy.get())))
            copy.release();
    }

private:
    // The page area control's rectangle in the frame's client coordinates.
    RECT PageArea() const {
        RECT area{};
        GetWindowRect(GetDlgItem(hwnd_, IDC_PAGE_AREA), &area);
        // GetWindowRect gives screen coordinates. Mapping the RECT as two POINTs from the screen
        // to hwnd_ yields frame client coordinates, which SetWindowPos needs for a child.
        MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&area), 2);
        return area;
    }

    HINSTANCE instance_;
    std::vector<std::unique_ptr<PageHost>> hosts_;
};

// FrameProc's state, handed over as the WM_INITDIALOG parameter of the frame dialog.
struct Program {
    Win32FrameWindow& window;
    WizardFrame& frame;
    HICON icon;
};

void OnFrameCommand(WizardFrame& frame, int id) {
    switch (id) {
        case IDC_NEXT:
            frame.OnNext();
            break;
        case IDC_BACK:
            frame.OnBack();
            break;
        case IDOK:
            frame.OnExit();
            break;
        case IDCANCEL:
            frame.OnCancel();
            break;
        default:
            break;
    }
}

INT_PTR CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* program = kit::DialogState<Program>(hwnd, message, lParam);
    switch (message) {
        case WM_INITDIALOG:
            program->window.Bind(hwnd);
            kit::SetWindowIcons(hwnd, program->icon);
            program->frame.OnInitDialog();
            return TRUE;
        case WM_COMMAND:
            // Escape and Enter arrive with notification code 0, the value of BN_CLICKED, so they
            // pass this test like clicks.
            if (program != nullptr && HIWORD(wParam) == BN_CLICKED)
                OnFrameCommand(program->frame, LOWORD(wParam));
            return TRUE;
        case WM_CLOSE:
            // Answered here, so the close box reaches OnCancel directly and is ignored while an
            // installation runs.
            if (program != nullptr) program->frame.OnCancel();
            return TRUE;
        case WM_SETUP_STATUS:
            if (program != nullptr)
                program->frame.OnStatusText(reinterpret_cast<const char*>(wParam));
            // The text is used only during this call; DWLP_MSGRESULT 0 is what the sender gets
            // back.
            SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 0);
            return TRUE;
        case WM_SETUP_DONE: {
            // Ownership is taken before any check, so the posted result is freed even when there
            // is no program to hand it to.
            std::unique_ptr<InstallResult> result(reinterpret_cast<InstallResult*>(lParam));
            if (program != nullptr && result) program->frame.OnInstallDone(*result);
            return TRUE;
        }
        case WM_QUERYDRAGICON:
            // The program icon is shown while the minimized frame is dragged.
            return program != nullptr ? reinterpret_cast<INT_PTR>(program->icon) : FALSE;
        default:
            return FALSE;
    }
}

}  // namespace
}  // namespace setup

// The services, engine, frame and program live on this stack while DialogBoxParamA runs the modal
// frame until End is called. The exit code is 0 whatever the dialog returns.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    // Libraries loaded by name, the unpacking library among them, are not
    // looked for in the current directory, where the archives lie.
    SetDllDirectoryA("");

    kit::Win32Registry registry;
    kit::Win32FileSystem files;
    kit::Win32SystemFolders folders;
    kit::Win32ShellLinks links;
    kit::Win32ShellExecutor executor;
    kit::Win32ShellNotifier notifier;
    kit::Win32Threads threads;
    setup::Win32Unpacker unpacker;
    setup::SetupServices services{registry, files,    folders, links,
                                  executor, notifier, threads, unpacker};
    setup::InstallEngine engine(services);

    setup::Win32FrameWindow window(instance);
    setup::WizardFrame frame(window, services, engine);
    setup::Program program{window, frame, LoadIconA(instance, MAKEINTRESOURCEA(IDI_SETUP))};
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_WIZARD_FRAME), nullptr, setup::FrameProc,
                    reinterpret_cast<LPARAM>(&program));
    return 0;
}
