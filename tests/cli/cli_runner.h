// Runs the pkinova command-line tool in a scratch folder and captures what it
// prints, for the command tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/scratch_dir.h"

struct CliResult {
    int status;
    std::string out;
    std::string err;
};

class CliTest : public ScratchDirTest<std::string> {
protected:
    CliTest() : ScratchDirTest("pkinova-cli") {}

    // Runs `pkinova ARGS` with the scratch folder as its working directory.
    CliResult run(const std::string& args) const {
        const std::string out = path(".stdout"), err = path(".stderr");
        const std::string command = "cd '" + dir().string() + "' && '" KIT_CLI "' " + args + " >'" +
                                    out + "' 2>'" + err + "' </dev/null";
        const int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, read(".stdout"), read(".stderr")};
    }
};
