/*
 * Starts host programs with posix_spawn and collects their exit status. CleanEnvironment builds a
 * child environment from this process's own, drops the locale, Wine, display and ZIPDLL_
 * variables, and appends the given assignments. Spawn turns argv and that environment into
 * nullptr-terminated pointer arrays, wires standard input, output and error through file actions,
 * then spawns. Run is Spawn without pipes followed by Wait, and turns a failed start into -1.
 */
#include "process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace wine_suite {

std::vector<std::string> CleanEnvironment(const std::vector<std::string>& assignments) {
    // Each entry is matched as a prefix, so "LC_" catches every LC_ variable and "WINE" catches
    // WINEPREFIX, WINEDEBUG and any other name starting with WINE, while "LANG=" does not match
    // LANGUAGE.
    static constexpr const char* kDropped[] = {"LANG=",    "LANGUAGE=", "LC_",    "WINE",
                                               "DISPLAY=", "LOCPATH=",  "ZIPDLL_"};
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        bool dropped = false;
        for (const char* prefix : kDropped)
            dropped |= std::strncmp(*entry, prefix, std::strlen(prefix)) == 0;
        if (!dropped) result.emplace_back(*entry);
    }
    // The assignments come after the kept entries, and the matching names were dropped above, so
    // an inherited LANG or WINEPREFIX never competes with a given one.
    result.insert(result.end(), assignments.begin(), assignments.end());
    return result;
}

namespace {

// The pointers point into the strings' own buffers, so they stay valid only while those strings
// live unchanged. The trailing nullptr ends the array as posix_spawn requires.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Owns the file actions so they are destroyed on every exit from Spawn, including the throw when a
// pipe cannot be made.
struct FileActions {
    posix_spawn_file_actions_t actions;
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
};

}  // namespace

Spawned Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
              const std::filesystem::path& log, bool pipes) {
    FileActions fa;
    std::string logPath = log.empty() ? "/dev/null" : log.string();
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (pipes) {
        // O_CLOEXEC keeps all four ends out of the child. Only the copies that dup2 makes on
        // descriptors 0 and 1 survive the exec, because dup2 clears that flag on the new
        // descriptor.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_adddup2(&fa.actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa.actions, out[1], 1);
    } else {
        posix_spawn_file_actions_addopen(&fa.actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa.actions, 1, logPath.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
    }
    // Standard error is always appended to the log, so several runs that share one log keep each
    // other's output.
    posix_spawn_file_actions_addopen(&fa.actions, 2, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    auto args = Pointers(argv);
    auto env = Pointers(environment);
    Spawned spawned;
    // args[0] is taken as a path; posix_spawn does not search PATH.
    int rc = posix_spawn(&spawned.pid, args[0], &fa.actions, nullptr, args.data(), env.data());
    // The parent closes the child's ends whether or not the spawn worked. Once the child exits, a
    // read on output then sees end-of-file.
    if (pipes) {
        close(in[0]);
        close(out[1]);
        spawned.input = in[1];
        spawned.output = out[0];
    }
    if (rc != 0) {
        if (pipes) {
            close(in[1]);
            close(out[0]);
        }
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    return spawned;
}

int Wait(pid_t pid) {
    int status = 0;
    // Retries when a signal interrupts the wait; any other waitpid failure gives -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A program ended by a signal has no exit status and also gives -1, the same value Run uses
    // for a failed start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Run(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
        const std::filesystem::path& log) {
    try {
        return Wait(Spawn(argv, environment, log, false).pid);
    } catch (const std::runtime_error&) {
        return -1;
    }
}

}  // namespace wine_suite
