#pragma once

// The wizard frame: shows one of the five pages at a time inside its page
// area, moves between them with Back and Next, checks the agreement and the
// destination on the way, and on Next from the last page writes the
// installation record and starts the installation worker.

#include <array>

#include "fixed_text.h"
#include "install_engine.h"
#include "platform.h"
#include "setup_services.h"
#include "wizard_pages.h"

namespace setup {

// The frame's own window, beyond what every dialog offers.
class FrameWindow : public kit::DialogWindow {
public:
    // Creates the page's child dialog from its template inside the page area,
    // hidden; the page is attached and its OnInit runs during the creation.
    virtual void CreatePage(WizardPage& page, int templateId) = 0;
    virtual void DestroyPages() = 0;
    // Ends the process at once with status, without closing the frame.
    virtual void ExitProcess(int status) = 0;
    // Hands the worker's result to the interface thread (any thread may call
    // it); the frame's OnInstallDone receives it there.
    virtual void PostInstallResult(const InstallResult& result) = 0;
};

// Dialog results (Win32 values).
inline constexpr int kResultCancel = 2;  // IDCANCEL

class WizardFrame final : public NextButton {
public:
    static constexpr int kAgreementIndex = 1;
    static constexpr int kDestinationIndex = 3;

    WizardFrame(FrameWindow& window, SetupServices& services, InstallEngine& engine);

    // Handlers of the frame window's messages.
    void OnInitDialog();
    void OnNext();
    void OnBack();
    void OnExit();    // the OK command: button 1 or Enter
    void OnCancel();  // Escape, the close box, Alt+F4
    void OnStatusText(const char* text);
    void OnInstallDone(const InstallResult& result);

    // Shows the page at index after the current page has saved its data;
    // false (nothing changed) when that save fails.
    bool SetActivePage(int index);
    void EnableNext(bool on) override;
    void EnableNavigation(bool on);
    void SetStatus(const char* text) { summary_.SetStatus(text); }

    int current() const { return current_; }
    FrameWindow& window() const { return window_; }
    const DestinationPage& destination() const { return destination_; }
    std::string_view appPath() const { return appPath_.view(); }

private:
    struct PageEntry {
        WizardPage* page;
        int templateId;
    };

    void AddPage(WizardPage& page, int templateId);
    void StartInstallation();
    int pageCount() const { return static_cast<int>(pageCount_); }

    FrameWindow& window_;
    SetupServices& services_;
    InstallEngine& engine_;

    WelcomePage welcome_;
    AgreementPage agreement_;
    AccountPage account_;
    DestinationPage destination_;
    SummaryPage summary_;
    std::array<PageEntry, 5> pages_{};
    std::size_t pageCount_ = 0;
    int current_ = -1;

    kit::FixedText<2048> appPath_;
    kit::FixedText<32> userName_;
    kit::FixedText<100> userPassword_;
};

}  // namespace setup
