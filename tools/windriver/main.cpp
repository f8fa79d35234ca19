// windriver: reads one request per line from standard input, carries it out
// and writes one reply line (see protocol.h). "quit" or the end of input
// ends it.

#include <cstdio>
#include <iostream>
#include <string>

#include "commands.h"

namespace {

using namespace windriver;

std::string Run(const std::string& line) {
    Request request(line);
    if (request.Empty()) return "err empty request";
    for (auto table : {UiCommands(), SystemCommands()}) {
        for (const Command& command : table) {
            if (command.name != request.Command()) continue;
            try {
                return command.run(request).Line();
            } catch (const Failure& failure) {
                return "err " + failure.reason;
            }
        }
    }
    return "err unknown command";
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "quit") break;
        std::string reply = Run(line);
        std::fputs(reply.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    return 0;
}
