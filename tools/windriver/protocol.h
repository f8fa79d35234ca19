// The driver's line protocol. A request is one line of words separated by
// single spaces: the command, then its arguments. Numbers (counts,
// milliseconds, window handles, process ids) are decimal; texts travel as the
// hexadecimal form of their ANSI bytes, "-" standing for the empty text, so
// any byte (Chinese text in code page 936, line feeds, NUL) passes unchanged.
// Every request gets one reply line: "ok" followed by the results, or "err"
// followed by a short reason.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace windriver {

// Thrown by a command that cannot be carried out; becomes the "err" reply.
struct Failure {
    std::string reason;
};

std::string ToHex(std::string_view bytes);
std::string FromHex(std::string_view hex);  // throws Failure on bad digits

class Request {
public:
    explicit Request(const std::string& line);
    const std::string& Command() const { return words_.at(0); }
    bool Empty() const { return words_.empty(); }

    std::string Text();
    std::string Word();
    long long Number();
    HWND Window();

private:
    const std::string& Next();
    std::vector<std::string> words_;
    size_t next_ = 1;
};

// Builds the results of an "ok" reply.
class Reply {
public:
    Reply& Number(long long n);
    Reply& Window(HWND window);
    Reply& Text(std::string_view bytes);
    const std::string& Line() const { return line_; }

private:
    std::string line_ = "ok";
};

}  // namespace windriver
