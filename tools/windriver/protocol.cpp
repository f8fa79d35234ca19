#include "protocol.h"

#include <charconv>

namespace windriver {

std::string ToHex(std::string_view bytes) {
    if (bytes.empty()) return "-";
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

namespace {
int Nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw Failure{"bad hex text"};
}
}  // namespace

std::string FromHex(std::string_view hex) {
    if (hex == "-") return {};
    if (hex.size() % 2) throw Failure{"bad hex text"};
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2)
        bytes += static_cast<char>(Nibble(hex[i]) << 4 | Nibble(hex[i + 1]));
    return bytes;
}

Request::Request(const std::string& line) {
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        if (end > start) words_.push_back(line.substr(start, end - start));
        start = end + 1;
    }
}

const std::string& Request::Next() {
    if (next_ >= words_.size()) throw Failure{"missing argument"};
    return words_[next_++];
}

std::string Request::Text() { return FromHex(Next()); }

std::string Request::Word() { return Next(); }

long long Request::Number() {
    const std::string& word = Next();
    long long n = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
    if (ec != std::errc() || end != word.data() + word.size()) throw Failure{"bad number"};
    return n;
}

HWND Request::Window() {
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(Number()));
    if (!IsWindow(window)) throw Failure{"no such window"};
    return window;
}

Reply& Reply::Number(long long n) {
    line_ += ' ';
    line_ += std::to_string(n);
    return *this;
}

Reply& Reply::Window(HWND window) {
    return Number(static_cast<long long>(reinterpret_cast<uintptr_t>(window)));
}

Reply& Reply::Text(std::string_view bytes) {
    line_ += ' ';
    line_ += ToHex(bytes);
    return *this;
}

}  // namespace windriver
