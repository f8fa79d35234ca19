#pragma once

#include <cstdint>
#include <cstring>

#include "fixed_text.h"
#include "platform.h"

namespace kit {

// Tells the shell that event happened to path, then that path's parent
// folder changed (SHCNE_UPDATEDIR). path is cut in place at its last
// backslash and holds the parent folder afterwards; a path without a
// backslash has no parent to name, so only the first notification is sent.
void NotifyShellChange(ShellNotifier& shell, std::uint32_t event, char* path);

template <std::size_t N>
void NotifyShellChange(ShellNotifier& shell, std::uint32_t event, FixedText<N>& path) {
    NotifyShellChange(shell, event, path.buffer().data());
    path.Truncate(std::strlen(path.c_str()));
}

}  // namespace kit
