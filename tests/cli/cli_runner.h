// Runs the pkinova command-line tool in a scratch folder and captures what it
// prints, for the command tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

    // Output (stdout and stderr) of a shell command run in the scratch folder.
    std::string shell_output(const std::string& command) const {
        const std::string line = "cd '" + dir().string() + "' && { " + command + "; } 2>&1";
        std::string output;
        if (FILE* pipe = popen(line.c_str(), "r")) {
            char chunk[512];
            while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
            pclose(pipe);
        }
        return output;
    }

    // The names in the scratch folder that start with prefix, hidden ones too.
    std::vector<std::string> files_starting(const std::string& prefix) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) == 0) names.push_back(name);
        }
        return names;
    }
};
