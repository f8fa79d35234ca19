// One way to report a failure: a sentence on stderr that says what went
// wrong, with the library's own reasons beside it where the library refused.
#include <cstdio>
#include <string>

#include "cli.h"
#include "pkinova.h"

namespace cli {

namespace {

void line(std::string_view prefix, std::string_view message) {
    std::fprintf(stderr, "pkinova: %.*s%.*s\n", static_cast<int>(prefix.size()), prefix.data(),
                 static_cast<int>(message.size()), message.data());
}

}  // namespace

int fail(std::string_view message) {
    line("", message);
    return kExitFailure;
}

void warn(std::string_view message) { line("warning: ", message); }

int library_failure(std::string_view sentence, std::string_view call) {
    line("", sentence);
    char stack[PKINOVA_ERR_BUFFER_SIZE] = "";
    Crypt_Get_Err(stack);
    if (stack[0] == '\0') return kExitFailure;
    // Each entry reads "func_no = N err_no = M err_msg = TEXT"; the texts say
    // why, the numbers tell a developer where.
    std::fprintf(stderr, "  the library (%.*s) said:\n", static_cast<int>(call.size()),
                 call.data());
    const std::string entries = stack;
    std::size_t at = 0;
    while (at < entries.size()) {
        std::size_t end = entries.find('\n', at);
        if (end == std::string::npos) end = entries.size();
        std::string entry = entries.substr(at, end - at);
        while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\r')) entry.pop_back();
        if (!entry.empty()) std::fprintf(stderr, "    %s\n", entry.c_str());
        at = end + 1;
    }
    return kExitFailure;
}

}  // namespace cli
