// Starting host programs (Wine, Xvfb, imagemagick) from the tests.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace wine_suite {

// The environment of this process with every locale, Wine and display
// variable removed, followed by the given assignments.
std::vector<std::string> CleanEnvironment(const std::vector<std::string>& assignments);

struct Spawned {
    pid_t pid = -1;
    int input = -1;   // write end of the child's standard input, or -1
    int output = -1;  // read end of the child's standard output, or -1
};

// Starts argv[0] (a path) with the environment given. Standard input and
// output are pipes when asked for; standard error (and standard output
// otherwise) go to the log file, or /dev/null when none is given.
Spawned Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
              const std::filesystem::path& log, bool pipes);

// Runs a program to its end and returns its exit status (-1 when it could
// not be started or was killed).
int Run(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
        const std::filesystem::path& log = {});

// Waits for a spawned program and returns its exit status.
int Wait(pid_t pid);

}  // namespace wine_suite
