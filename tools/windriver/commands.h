// The driver's commands, grouped by what they work on.
#pragma once

#include <span>
#include <string_view>

#include "protocol.h"

namespace windriver {

struct Command {
    std::string_view name;
    Reply (*run)(Request&);
};

// Windows and controls: find, read, click, type, select, keys, message boxes.
std::span<const Command> UiCommands();

// Processes, registry, folders, shortcuts and the unpacking library.
std::span<const Command> SystemCommands();

// The handle of a process that "start" created; throws Failure otherwise.
HANDLE StartedProcess(long long pid);

// Calls check every 20 ms until it returns true or timeoutMs have passed.
template <class Check>
bool PollUntil(long long timeoutMs, Check check) {
    ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    for (;;) {
        if (check()) return true;
        if (GetTickCount64() >= deadline) return false;
        Sleep(20);
    }
}

}  // namespace windriver
