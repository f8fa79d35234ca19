#pragma once

// The five pages of the wizard: welcome, agreement, account, destination and
// summary. Each page is a child dialog inside the frame's page area; the
// page objects hold the fields and react to their controls through the
// DialogWindow they are attached to when the frame creates their windows.

#include <string_view>

#include "fixed_text.h"
#include "platform.h"

namespace setup {

// Notification codes of WM_COMMAND that the pages react to (Win32 values).
inline constexpr int kButtonClicked = 0;        // BN_CLICKED
inline constexpr int kListSelectionChange = 1;  // CBN_SELCHANGE

// The most bytes the account page accepts for the user name and the password.
inline constexpr int kAccountFieldLimit = 15;

class WizardPage {
public:
    explicit WizardPage(int templateId) : templateId_(templateId) {}
    virtual ~WizardPage() = default;
    WizardPage(const WizardPage&) = delete;
    WizardPage& operator=(const WizardPage&) = delete;

    int templateId() const { return templateId_; }
    void Attach(kit::DialogWindow& window) { window_ = &window; }
    kit::DialogWindow& window() const { return *window_; }

    // Runs while the page's window is created.
    virtual void OnInit() {}
    // Save-direction data exchange: copies the controls into the fields;
    // false when a field check fails.
    virtual bool Save() { return true; }
    // A WM_COMMAND notification from one of the page's controls.
    virtual void OnCommand(int /*id*/, int /*code*/) {}

private:
    int templateId_;
    kit::DialogWindow* window_ = nullptr;
};

// What the agreement page needs of the frame.
class NextButton {
public:
    virtual void EnableNext(bool on) = 0;

protected:
    ~NextButton() = default;
};

class WelcomePage final : public WizardPage {
public:
    WelcomePage();
    void OnInit() override;
};

class AgreementPage final : public WizardPage {
public:
    AgreementPage(kit::FileSystem& files);
    void SetFrame(NextButton& frame) { frame_ = &frame; }
    void OnInit() override;
    void OnCommand(int id, int code) override;
    // True when the decline choice is not checked.
    bool IsAccepted() const;

private:
    kit::FileSystem& files_;
    NextButton* frame_ = nullptr;
};

class AccountPage final : public WizardPage {
public:
    using Field = kit::FixedText<kAccountFieldLimit + 1>;

    AccountPage();
    ~AccountPage() override;
    void OnInit() override;
    bool Save() override;
    const Field& userName() const { return userName_; }
    const Field& password() const { return password_; }

private:
    bool Refuse(int id);

    Field userName_;
    Field password_;
};

class DestinationPage final : public WizardPage {
public:
    // A drive text such as "C:"; the installation puts it into fixed slots of
    // 20 bytes, so a longer text is never taken.
    using Destination = kit::FixedText<20>;

    DestinationPage();
    void OnInit() override;
    bool Save() override;
    void OnCommand(int id, int code) override;
    // Reads edit 1008 into the destination text; true when that is not empty.
    bool HasDestination();
    const Destination& destination() const { return destination_; }

private:
    // Copies edit 1008 into the destination text; false (text left empty)
    // when the edit holds more than the destination can take.
    bool ReadDestination();

    Destination destination_;
};

class SummaryPage final : public WizardPage {
public:
    explicit SummaryPage(const DestinationPage& destination);
    void OnInit() override;
    // Shows the installation directory: destination followed by "\TessalyCRM\".
    void ShowChoices();
    void SetStatus(const char* text);

private:
    const DestinationPage& destination_;
};

}  // namespace setup
