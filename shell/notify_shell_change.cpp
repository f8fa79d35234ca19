/*
 * Both notifications carry an ANSI path with the flush flag, so each call waits for the shell; the
 * parent notice reuses the caller's buffer, cut in place.
 */
#include "notify_shell_change.h"

#include <string_view>

#include "gbk.h"

namespace kit {

void NotifyShellChange(ShellNotifier& shell, std::uint32_t event, char* path) {
    constexpr std::uint32_t flags = kShcnfPathA | kShcnfFlush;
    shell.ChangeNotify(event, flags, path);

    const std::size_t cut = FindLastGbkBackslash(std::string_view(path));
    if (cut == std::string_view::npos) return;
    path[cut] = '\0';
    shell.ChangeNotify(kShcneUpdateDir | kShcneInterrupt, flags, path);
}

}  // namespace kit
