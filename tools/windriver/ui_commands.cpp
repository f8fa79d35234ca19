// Commands that work the windows of other processes the way a user would:
// clicks and keys are posted, so that a modal message box they open never
// blocks the driver, and the caller polls for their effect.

#include <string>
#include <vector>

#include "commands.h"

namespace windriver {
namespace {

constexpr UINT kSendTimeoutMs = 5000;

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                             &result))
        throw Failure{"window does not answer"};
    return static_cast<LRESULT>(result);
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!PostMessageA(window, message, wParam, lParam)) throw Failure{"cannot post"};
}

std::string ClassOf(HWND window) {
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// Text of a window of any process, through WM_GETTEXT (GetWindowText does
// not ask windows of other processes).
std::string ReadText(HWND window) {
    LRESULT length = Send(window, WM_GETTEXTLENGTH, 0, 0);
    std::string text(static_cast<size_t>(length) * 2 + 2, '\0');
    LRESULT copied = Send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(copied));
    return text;
}

std::vector<HWND> Descendants(HWND top) {
    std::vector<HWND> found;
    EnumChildWindows(
        top,
        [](HWND child, LPARAM list) CALLBACK -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The control with the given id among all descendants of top (pages are
// child dialogs, so controls may sit two levels down). Several pages reuse
// ids; then the control on the page that is shown wins. Id -1 is top itself.
HWND Control(HWND top, long long id) {
    if (id == -1) return top;
    std::vector<HWND> matches;
    for (HWND child : Descendants(top))
        if ((GetDlgCtrlID(child) & 0xffff) == (id & 0xffff)) matches.push_back(child);
    if (matches.size() == 1) return matches.front();
    std::vector<HWND> shown;
    for (HWND child : matches)
        if (IsWindowVisible(GetParent(child))) shown.push_back(child);
    if (shown.size() == 1) return shown.front();
    throw Failure{matches.empty() ? "no such control" : "ambiguous control id"};
}

HWND ControlArgs(Request& request) {
    HWND top = request.Window();
    return Control(top, request.Number());
}

struct TopLevelQuery {
    DWORD pid;
    std::string caption;
    const char* className;
    HWND found;
};

// A visible top-level window of the process (any process for pid 0) whose
// caption is exactly the text given.
HWND FindTopLevel(DWORD pid, const std::string& caption, const char* className) {
    TopLevelQuery query{pid, caption, className, nullptr};
    EnumWindows(
        [](HWND window, LPARAM param) CALLBACK -> BOOL {
            auto& q = *reinterpret_cast<TopLevelQuery*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if ((q.pid && owner != q.pid) || !IsWindowVisible(window)) return TRUE;
            if (q.className && ClassOf(window) != q.className) return TRUE;
            char text[1024] = {};
            GetWindowTextA(window, text, sizeof text);
            if (q.caption != text) return TRUE;
            q.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&query));
    return query.found;
}

HWND WaitTopLevel(Request& request, const char* className) {
    DWORD pid = static_cast<DWORD>(request.Number());
    std::string caption = request.Text();
    long long timeoutMs = request.Number();
    HWND found = nullptr;
    if (!PollUntil(timeoutMs, [&] { return (found = FindTopLevel(pid, caption, className)); }))
        throw Failure{"timeout"};
    return found;
}

// window <pid> <caption> <ms>: waits for a top-level window.
Reply WaitWindow(Request& request) { return Reply().Window(WaitTopLevel(request, nullptr)); }

// The text a message box shows: its first static control with a text.
std::string MessageText(HWND box) {
    for (HWND child : Descendants(box)) {
        if (ClassOf(child) != "Static") continue;
        std::string text = ReadText(child);
        if (!text.empty()) return text;
    }
    return {};
}

// msgbox <pid> <caption> <ms>: waits for a message box; replies its window
// and its text.
Reply WaitMessageBox(Request& request) {
    HWND box = WaitTopLevel(request, "#32770");
    std::string text;
    // The box may become visible before its text is set.
    PollUntil(2000, [&] { return !(text = MessageText(box)).empty(); });
    return Reply().Window(box).Text(text);
}

// windows <pid>: every visible top-level window of the process with its caption.
Reply ListWindows(Request& request) {
    struct Query {
        DWORD pid;
        Reply reply;
    } query{static_cast<DWORD>(request.Number()), Reply()};
    EnumWindows(
        [](HWND window, LPARAM param) CALLBACK -> BOOL {
            auto& q = *reinterpret_cast<Query*>(param);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != q.pid || !IsWindowVisible(window)) return TRUE;
            char text[1024] = {};
            GetWindowTextA(window, text, sizeof text);
            q.reply.Window(window).Text(text);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&query));
    return query.reply;
}

// gone <hwnd> <ms>: waits until the window no longer exists.
Reply WaitGone(Request& request) {
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.Number()));
    if (!PollUntil(request.Number(), [&] { return !IsWindow(window); })) throw Failure{"timeout"};
    return Reply();
}

// text <hwnd> <id>
Reply GetText(Request& request) { return Reply().Text(ReadText(ControlArgs(request))); }

// settext <hwnd> <id> <text>: sets the text as a program would (no limits).
Reply SetText(Request& request) {
    HWND control = ControlArgs(request);
    std::string text = request.Text();
    Send(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return Reply();
}

// type <hwnd> <id> <text>: types the text character by character at the
// caret, so that the control's length limit applies as for a user.
Reply TypeText(Request& request) {
    HWND control = ControlArgs(request);
    std::string text = request.Text();
    int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    for (wchar_t ch : wide) {
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutW(control, WM_CHAR, ch, 1, SMTO_ABORTIFHUNG, kSendTimeoutMs,
                                 &result))
            throw Failure{"window does not answer"};
    }
    return Reply();
}

// state <hwnd> <id>: visible (with all its parents), enabled, check state
// and window class.
Reply GetState(Request& request) {
    HWND control = ControlArgs(request);
    std::string className = ClassOf(control);
    long long checked = className == "Button" ? Send(control, BM_GETCHECK, 0, 0) : 0;
    return Reply()
        .Number(IsWindowVisible(control) ? 1 : 0)
        .Number(IsWindowEnabled(control) ? 1 : 0)
        .Number(checked)
        .Text(className);
}

// A user can click only what is shown and enabled, in a window that is
// enabled (not behind a modal box).
void RequireClickable(HWND control) {
    if (!IsWindowVisible(control)) throw Failure{"control hidden"};
    if (!IsWindowEnabled(control)) throw Failure{"control disabled"};
    if (!IsWindowEnabled(GetAncestor(control, GA_ROOT))) throw Failure{"window disabled"};
}

// click <hwnd> <id>
Reply Click(Request& request) {
    HWND control = ControlArgs(request);
    RequireClickable(control);
    Post(control, BM_CLICK, 0, 0);
    return Reply();
}

// select <hwnd> <id> <index>: selects a combo box entry and tells the owner,
// as a selection by the user does.
Reply Select(Request& request) {
    HWND combo = ControlArgs(request);
    long long index = request.Number();
    RequireClickable(combo);
    if (Send(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0) == CB_ERR && index != -1)
        throw Failure{"no such entry"};
    Post(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
         reinterpret_cast<LPARAM>(combo));
    return Reply();
}

// items <hwnd> <id>: the selected index, the count and every entry of a combo
// box. Entries are read as UTF-16 and converted here: Wine does not carry the
// ANSI form of CB_GETLBTEXT across processes.
Reply Items(Request& request) {
    HWND combo = ControlArgs(request);
    LRESULT count = Send(combo, CB_GETCOUNT, 0, 0);
    Reply reply;
    reply.Number(Send(combo, CB_GETCURSEL, 0, 0)).Number(count);
    for (LRESULT i = 0; i < count; ++i) {
        DWORD_PTR length = 0;
        if (!SendMessageTimeoutW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0,
                                 SMTO_ABORTIFHUNG, kSendTimeoutMs, &length))
            throw Failure{"window does not answer"};
        std::wstring wide(length + 1, L'\0');
        DWORD_PTR copied = 0;
        if (!SendMessageTimeoutW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                                 reinterpret_cast<LPARAM>(wide.data()), SMTO_ABORTIFHUNG,
                                 kSendTimeoutMs, &copied))
            throw Failure{"window does not answer"};
        wide.resize(static_cast<LRESULT>(copied) < 0 ? 0 : copied);
        int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr,
                                    0, nullptr, nullptr);
        std::string text(static_cast<size_t>(n), '\0');
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n,
                            nullptr, nullptr);
        reply.Text(text);
    }
    return reply;
}

// key <hwnd> <virtual-key>: a key press as the keyboard delivers it, to the
// window's focus control when it has one.
Reply Key(Request& request) {
    HWND window = request.Window();
    WPARAM key = static_cast<WPARAM>(request.Number());
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    HWND target = window;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus &&
        GetAncestor(info.hwndFocus, GA_ROOT) == window)
        target = info.hwndFocus;
    Post(target, WM_KEYDOWN, key, 1);
    Post(target, WM_KEYUP, key, 0xc0000001);
    return Reply();
}

// syscommand <hwnd> <command>: a system-menu command; SC_CLOSE is the close box.
Reply SysCommand(Request& request) {
    HWND window = request.Window();
    Post(window, WM_SYSCOMMAND, static_cast<WPARAM>(request.Number()), 0);
    return Reply();
}

HWND AnyButton(HWND top) {
    if (ClassOf(top) == "Button") return top;
    for (HWND child : Descendants(top))
        if (ClassOf(child) == "Button") return child;
    throw Failure{"no button to synchronise on"};
}

// sync <hwnd>: returns once the window's thread has handled everything
// posted to it before. A marker (the pushed look of a button) is posted and
// awaited twice, so that messages posted while the first batch was handled
// are covered too.
Reply Sync(Request& request) {
    HWND button = AnyButton(request.Window());
    for (int round = 0; round < 2; ++round) {
        for (bool pushed : {true, false}) {
            Post(button, BM_SETSTATE, pushed, 0);
            bool seen = PollUntil(kSendTimeoutMs, [&] {
                if (!IsWindow(button)) return true;
                return ((Send(button, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0) == pushed;
            });
            if (!seen) throw Failure{"timeout"};
            if (!IsWindow(button)) return Reply();
        }
    }
    return Reply();
}

constexpr Command kCommands[] = {
    {"window", WaitWindow},     {"msgbox", WaitMessageBox},
    {"windows", ListWindows},   {"gone", WaitGone},
    {"text", GetText},          {"settext", SetText},
    {"type", TypeText},         {"state", GetState},
    {"click", Click},           {"select", Select},
    {"items", Items},           {"key", Key},
    {"syscommand", SysCommand}, {"sync", Sync},
};

}  // namespace

std::span<const Command> UiCommands() { return kCommands; }

}  // namespace windriver
