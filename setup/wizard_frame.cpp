/*
 * Drives the wizard: OnInitDialog registers the five pages, creates their windows and shows the
 * first. Back and Next move through SetActivePage, where the shown page's Save may refuse the
 * move. Next on the last page runs StartInstallation, which saves every page, copies the
 * destination and account into fixed texts, writes the install record and starts the engine. Exit
 * and Cancel do nothing while the engine is installing.
 */
#include "wizard_frame.h"

#include "install_record.h"
#include "kit_names.h"
#include "setup_ids.h"
#include "setup_texts.h"

namespace setup {

WizardFrame::WizardFrame(FrameWindow& window, SetupServices& services, InstallEngine& engine)
    : window_(window),
      services_(services),
      engine_(engine),
      agreement_(services.files),
      summary_(destination_) {}

void WizardFrame::AddPage(WizardPage& page, int templateId) {
    // Entries past the five slots of pages_ are dropped without notice.
    if (pageCount_ < pages_.size()) pages_[pageCount_++] = {&page, templateId};
}

void WizardFrame::OnInitDialog() {
    AddPage(welcome_, welcome_.templateId());
    AddPage(agreement_, agreement_.templateId());
    AddPage(account_, account_.templateId());
    AddPage(destination_, destination_.templateId());
    AddPage(summary_, summary_.templateId());
    // Must come before the CreatePage loop, because AgreementPage::OnInit calls EnableNext through
    // this pointer while its window is being created.
    agreement_.SetFrame(*this);

    if (pageCount_ > 0) {
        for (std::size_t i = 0; i < pageCount_; ++i)
            window_.CreatePage(*pages_[i].page, pages_[i].templateId);
        SetActivePage(0);
    }
    window_.SetCaption(kSetupTitle);
    window_.EnableItem(IDC_BACK, false);
    // Next ends up enabled even though the agreement page's OnInit turned it off during creation.
    window_.EnableItem(IDC_NEXT, true);
}

bool WizardFrame::SetActivePage(int index) {
    if (index < 0 || index >= pageCount()) return false;
    // current_ is -1 only before the first page is shown, so that first call saves nothing. After
    // that, a failing Save keeps the current page.
    if (current_ >= 0) {
        WizardPage& shown = *pages_[current_].page;
        if (!shown.Save()) return false;
        shown.window().Show(false);
    }
    current_ = index;
    // Returning to the agreement page sets Next from its radio buttons; the other pages leave Next
    // as it was.
    if (index == kAgreementIndex) EnableNext(agreement_.IsAccepted());
    if (index == 0) EnableNext(true);
    pages_[index].page->window().Show(true);
    return true;
}

void WizardFrame::EnableNext(bool on) { window_.EnableItem(IDC_NEXT, on); }

void WizardFrame::EnableNavigation(bool on) {
    window_.EnableItem(IDC_NEXT, on);
    window_.EnableItem(IDC_BACK, on);
}

void WizardFrame::OnNext() {
    if (current_ == kAgreementIndex && FindInstallRecord(services_.registry) == 0) {
        window_.ShowMessage(kOtherVersionInstalled, kit::kNoticeCaption);
        window_.ExitProcess(0);
        return;
    }
    if (current_ == kDestinationIndex) {
        if (!destination_.HasDestination()) {
            window_.ShowMessage(kChooseCorrectPath, kit::kNoticeCaption);
            return;
        }
        summary_.ShowChoices();
    }
    // With five pages, Next on index 4 falls through to the installation.
    if (current_ < pageCount() - 1) {
        SetActivePage(current_ + 1);
        window_.EnableItem(IDC_BACK, true);
        return;
    }
    StartInstallation();
}

void WizardFrame::StartInstallation() {
    // Every page saves its data; one that fails does not stop the others.
    for (std::size_t i = 0; i < pageCount_; ++i) pages_[i].page->Save();

    // The destination is read again from its edit; an empty or over-long one
    // is refused here as on the destination page.
    if (!destination_.HasDestination()) {
        window_.ShowMessage(kChooseCorrectPath, kit::kNoticeCaption);
        return;
    }
    appPath_.Assign(destination_.destination().view());
    userName_.Assign(account_.userName().view());
    userPassword_.Assign(account_.password().view());

    SetStatus(kCopyingFiles);
    WriteInstallRecord(services_.registry,
                       {appPath_.view(), userName_.view(), userPassword_.view()});
    // Nothing reads the password after the record has been written.
    userPassword_.Wipe();

    engine_.StartInstall(*this);
}

void WizardFrame::OnBack() {
    if (current_ > 0) SetActivePage(current_ - 1);
    // Back is disabled only once the first page is shown; a refused move leaves current_ and Back
    // unchanged.
    if (current_ <= 0) window_.EnableItem(IDC_BACK, false);
}

void WizardFrame::OnExit() {
    if (engine_.installing()) return;
    // Page windows are destroyed before End only on this path, not on Cancel.
    window_.DestroyPages();
    window_.End(kResultCancel);
}

void WizardFrame::OnCancel() {
    if (engine_.installing()) return;
    window_.End(kResultCancel);
}

void WizardFrame::OnStatusText(const char* text) {
    // The unpacking library may send this at any time; before the pages exist
    // there is no status line to put it in.
    if (text != nullptr && pageCount_ == pages_.size()) SetStatus(text);
}

void WizardFrame::OnInstallDone(const InstallResult& result) {
    engine_.FinishInstall(*this, result);
}

}  // namespace setup
