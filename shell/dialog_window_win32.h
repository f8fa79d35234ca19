/*
 * Implements every DialogWindow call with ANSI Win32 dialog functions on one HWND, which Bind sets
 * once the dialog exists. The template parameter lets this class complete a program's own window
 * interface derived from DialogWindow. DialogState ties a dialog procedure to its object through
 * DWLP_USER, and SetWindowIcons sets both icon sizes.
 */
#pragma once

// DialogWindow over a Win32 dialog (ANSI calls). Base is DialogWindow or an
// interface derived from it that a program's own window class completes.

#include <windows.h>

#include <string>

#include "platform.h"

namespace kit {

// The object a dialog procedure works on: handed over as the WM_INITDIALOG
// parameter and kept with the window from then on. Null for the messages
// that arrive before WM_INITDIALOG.
template <typename State>
State* DialogState(HWND hwnd, UINT message, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
        return reinterpret_cast<State*>(lParam);
    }
    return reinterpret_cast<State*>(GetWindowLongPtrA(hwnd, DWLP_USER));
}

// Shows the icon in the caption and on the task bar.
inline void SetWindowIcons(HWND hwnd, HICON icon) {
    SendMessageA(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageA(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

template <typename Base = DialogWindow>
class Win32Dialog : public Base {
public:
    explicit Win32Dialog(HWND hwnd = nullptr) : hwnd_(hwnd) {}
    void Bind(HWND hwnd) { hwnd_ = hwnd; }
    HWND hwnd() const { return hwnd_; }

    WindowHandle Handle() const override { return hwnd_; }

    std::string ItemText(int id) const override {
        HWND item = GetDlgItem(hwnd_, id);
        const int length = GetWindowTextLengthA(item);
        // An empty or missing item returns an empty text without reading it.
        if (length <= 0) return {};
        // The extra byte holds the NUL that GetWindowTextA writes. The text is then cut to the
        // count actually copied, which may be shorter than the reported length.
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        text.resize(static_cast<std::size_t>(GetWindowTextA(item, text.data(), length + 1)));
        return text;
    }
    void SetItemText(int id, const char* text) override { SetDlgItemTextA(hwnd_, id, text); }
    void EnableItem(int id, bool on) override { EnableWindow(GetDlgItem(hwnd_, id), on); }
    bool IsItemChecked(int id) const override {
        return IsDlgButtonChecked(hwnd_, id) == BST_CHECKED;
    }
    void CheckItem(int id, bool on) override {
        CheckDlgButton(hwnd_, id, on ? BST_CHECKED : BST_UNCHECKED);
    }
    void LimitItemText(int id, int bytes) override {
        // EM_LIMITTEXT limits only what the user types; text put in through SetItemText is not
        // limited.
        SendDlgItemMessageA(hwnd_, id, EM_LIMITTEXT, bytes, 0);
    }
    void FocusItem(int id) override { SetFocus(GetDlgItem(hwnd_, id)); }

    void InsertListItem(int id, int index, const char* text) override {
        SendDlgItemMessageA(hwnd_, id, CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text));
    }
    void SelectListItem(int id, int index) override {
        SendDlgItemMessageA(hwnd_, id, CB_SETCURSEL, index, 0);
    }
    int SelectedListItem(int id) const override {
        const LRESULT index = SendDlgItemMessageA(hwnd_, id, CB_GETCURSEL, 0, 0);
        // CB_ERR (no selection) becomes -1, which callers test for.
        return index == CB_ERR ? -1 : static_cast<int>(index);
    }
    std::string ListItemText(int id, int index) const override {
        const LRESULT length = SendDlgItemMessageA(hwnd_, id, CB_GETLBTEXTLEN, index, 0);
        // CB_ERR (for example an index out of range) and an empty item both give an empty text.
        if (length == CB_ERR || length <= 0) return {};
        std::string text(static_cast<std::size_t>(length) + 1, '\0');
        const LRESULT copied = SendDlgItemMessageA(hwnd_, id, CB_GETLBTEXT, index,
                                                   reinterpret_cast<LPARAM>(text.data()));
        // The text is cut to the count CB_GETLBTEXT copied, which drops the spare NUL byte; a
        // failed copy gives an empty text.
        text.resize(copied == CB_ERR ? 0 : static_cast<std::size_t>(copied));
        return text;
    }

    void Show(bool visible) override { ShowWindow(hwnd_, visible ? SW_SHOW : SW_HIDE); }
    void Enable(bool on) override { EnableWindow(hwnd_, on); }
    void SetCaption(const char* text) override { SetWindowTextA(hwnd_, text); }
    void ShowMessage(const char* text, const char* caption) override {
        MessageBoxA(hwnd_, text, caption, MB_OK);
    }
    // EndDialog makes DialogBoxParamA's modal loop return result once the current message is
    // handled.
    void End(int result) override { EndDialog(hwnd_, result); }

protected:
    // Null until Bind or the constructor sets it; derived classes use it directly.
    HWND hwnd_;
};

}  // namespace kit
