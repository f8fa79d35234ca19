// Fixture for the tests against the openssl command line: a scratch folder
// for the files both sides read and write, and a runner for openssl in it.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/bytes.h"
#include "support/scratch_dir.h"

struct OpensslResult {
    int status;          // exit status, -1 if openssl did not run or exit
    std::string output;  // stdout and stderr together, for failure messages
};

class OpensslWorkspace : public ScratchDirTest<Bytes> {
protected:
    explicit OpensslWorkspace(const std::string& prefix) : ScratchDirTest(prefix) {}

    // Runs `openssl ARGUMENTS` with the scratch folder as working directory.
    OpensslResult openssl(const std::string& arguments) const {
        const std::string command = "cd '" + dir().string() + "' && openssl " + arguments + " 2>&1";
        OpensslResult result{-1, {}};
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return result;
        std::array<char, 512> chunk;
        while (size_t n = fread(chunk.data(), 1, chunk.size(), pipe))
            result.output.append(chunk.data(), n);
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }
};
