#include "wizard_pages.h"

#include <algorithm>
#include <optional>
#include <string>

#include "kit_names.h"
#include "setup_ids.h"
#include "setup_texts.h"

namespace setup {

namespace {

constexpr char kLicenseFile[] = "License.txt";

// The drive list offers C: to Z:; A and B are floppy letters and left out.
constexpr char kFirstDrive = 'C';
constexpr char kLastDrive = 'Z';

}  // namespace

WelcomePage::WelcomePage() : WizardPage(IDD_WELCOME_PAGE) {}

void WelcomePage::OnInit() {
    window().SetItemText(IDC_WELCOME_INTRO, kWelcomeIntro);
    window().SetItemText(IDC_WELCOME_HEADING, kWelcomeHeading);
    window().SetItemText(IDC_WELCOME_PLATFORMS, kWelcomePlatforms);
    window().SetItemText(IDC_WELCOME_FEATURES, kWelcomeFeatures);
}

AgreementPage::AgreementPage(kit::FileSystem& files)
    : WizardPage(IDD_AGREEMENT_PAGE), files_(files) {}

void AgreementPage::OnInit() {
    window().CheckItem(IDC_DECLINE, true);
    // The agreement is shown as the file stores it, up to its first NUL byte;
    // a missing file leaves the edit empty.
    if (std::optional<std::string> text = files_.ReadAll(kLicenseFile)) {
        window().SetItemText(IDC_AGREEMENT_TEXT, text->c_str());
    }
    frame_->EnableNext(false);
}

void AgreementPage::OnCommand(int id, int code) {
    if (code != kButtonClicked) return;
    if (id == IDC_ACCEPT) frame_->EnableNext(true);
    if (id == IDC_DECLINE) frame_->EnableNext(false);
}

bool AgreementPage::IsAccepted() const { return !window().IsItemChecked(IDC_DECLINE); }

AccountPage::AccountPage() : WizardPage(IDD_ACCOUNT_PAGE) {}

AccountPage::~AccountPage() { password_.Wipe(); }

void AccountPage::OnInit() {
    window().SetItemText(IDC_USER_NAME, userName_.c_str());
    window().LimitItemText(IDC_USER_NAME, kAccountFieldLimit);
    window().SetItemText(IDC_USER_PASSWORD, password_.c_str());
    window().LimitItemText(IDC_USER_PASSWORD, kAccountFieldLimit);
    window().SetItemText(IDC_ACCOUNT_INSTRUCTION, kAccountInstruction);
}

bool AccountPage::Save() {
    // The edits limit what is typed, but count characters where the fields
    // count bytes (a Chinese character takes two), and a text put in by other
    // means is not limited at all: a longer text is refused with a notice and
    // the page keeps the focus on it.
    std::string text = window().ItemText(IDC_USER_PASSWORD);
    const bool passwordFits = password_.Assign(text);
    std::fill(text.begin(), text.end(), '\0');
    if (!passwordFits) return Refuse(IDC_USER_PASSWORD);
    if (!userName_.Assign(window().ItemText(IDC_USER_NAME))) return Refuse(IDC_USER_NAME);
    return true;
}

bool AccountPage::Refuse(int id) {
    window().ShowMessage(kAccountFieldTooLong, kit::kNoticeCaption);
    window().FocusItem(id);
    return false;
}

DestinationPage::DestinationPage() : WizardPage(IDD_DESTINATION_PAGE) {}

void DestinationPage::OnInit() {
    window().SetItemText(IDC_DESTINATION, destination_.c_str());
    // Inserting Z: first and C: last, each at the top, lists C: to Z:.
    for (char drive = kLastDrive; drive >= kFirstDrive; --drive) {
        const char text[] = {drive, ':', '\0'};
        window().InsertListItem(IDC_DRIVE_LIST, 0, text);
    }
    window().SelectListItem(IDC_DRIVE_LIST, 0);
    window().SetItemText(IDC_DESTINATION, window().ListItemText(IDC_DRIVE_LIST, 0).c_str());
}

bool DestinationPage::Save() { return ReadDestination(); }

void DestinationPage::OnCommand(int id, int code) {
    if (id != IDC_DRIVE_LIST || code != kListSelectionChange) return;
    const int selected = window().SelectedListItem(IDC_DRIVE_LIST);
    const std::string text =
        selected < 0 ? std::string() : window().ListItemText(IDC_DRIVE_LIST, selected);
    window().SetItemText(IDC_DESTINATION, text.c_str());
}

bool DestinationPage::ReadDestination() {
    return destination_.Assign(window().ItemText(IDC_DESTINATION));
}

bool DestinationPage::HasDestination() { return ReadDestination() && !destination_.empty(); }

SummaryPage::SummaryPage(const DestinationPage& destination)
    : WizardPage(IDD_SUMMARY_PAGE), destination_(destination) {}

void SummaryPage::OnInit() {
    window().SetItemText(IDC_SUMMARY_DIRECTORY, destination_.destination().c_str());
    window().SetItemText(IDC_SUMMARY_ABOUT, kSummaryAbout);
}

void SummaryPage::ShowChoices() {
    // 20 bytes of destination and the folder always fit.
    kit::FixedText<64> directory;
    directory.Append(destination_.destination().view(), "\\", kit::kProductFolder, "\\");
    window().SetItemText(IDC_SUMMARY_DIRECTORY, directory.c_str());
}

void SummaryPage::SetStatus(const char* text) { window().SetItemText(IDC_SUMMARY_STATUS, text); }

}  // namespace setup
