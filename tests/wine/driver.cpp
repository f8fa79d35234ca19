#include "driver.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "process.h"

namespace wine_suite {
namespace {

// Replies come at once or after the command's own timeout; none of the
// tests' timeouts comes near this.
constexpr int kReplyTimeoutMs = 120000;

std::string FromHex(const std::string& hex) {
    if (hex == "-") return {};
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string N(long long n) { return std::to_string(n); }

}  // namespace

std::string Hex(const std::string& bytes) {
    if (bytes.empty()) return "-";
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

std::string Driver::Reply::Text(size_t i) const { return FromHex(words.at(i)); }

long long Driver::Reply::Number(size_t i) const { return std::stoll(words.at(i)); }

Driver::Driver(const std::string& wine, const std::filesystem::path& driver,
               const std::vector<std::string>& environment, const std::filesystem::path& log) {
    Spawned spawned = Spawn({wine, driver.string()}, environment, log, true);
    pid_ = spawned.pid;
    input_ = spawned.input;
    output_ = spawned.output;
}

Driver::~Driver() {
    if (input_ >= 0) {
        static constexpr char kQuit[] = "quit\n";
        [[maybe_unused]] ssize_t n = write(input_, kQuit, sizeof kQuit - 1);
        close(input_);
    }
    if (output_ >= 0) close(output_);
    if (pid_ > 0) Wait(pid_);
}

std::string Driver::ReadLine(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd fd{output_, POLLIN, 0};
        if (left.count() <= 0 || poll(&fd, 1, static_cast<int>(left.count())) <= 0)
            throw std::runtime_error("the driver does not answer");
        char buffer[4096];
        ssize_t n = read(output_, buffer, sizeof buffer);
        if (n <= 0) throw std::runtime_error("the driver has ended");
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

Driver::Reply Driver::Call(const std::string& line) {
    std::string request = line + "\n";
    if (write(input_, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
        throw std::runtime_error("cannot write to the driver");
    std::string answer = ReadLine(kReplyTimeoutMs);
    Reply reply;
    if (answer.rfind("err", 0) == 0) {
        reply.error = answer.size() > 4 ? answer.substr(4) : "unknown";
        return reply;
    }
    if (answer.rfind("ok", 0) != 0) throw std::runtime_error("driver said: " + answer);
    reply.ok = true;
    size_t start = 3;
    while (start < answer.size()) {
        size_t end = answer.find(' ', start);
        if (end == std::string::npos) end = answer.size();
        reply.words.push_back(answer.substr(start, end - start));
        start = end + 1;
    }
    return reply;
}

Driver::Reply Driver::Must(const std::string& line) {
    Reply reply = Call(line);
    if (!reply.ok)
        throw std::runtime_error("driver request \"" + line + "\" failed: " + reply.error);
    return reply;
}

long long Driver::Acp() { return Must("acp").Number(0); }

long long Driver::Start(const std::string& folder, const std::string& commandLine) {
    return Must("start " + Hex(folder) + " " + Hex(commandLine)).Number(0);
}

std::optional<long long> Driver::ExitCode(long long pid, int timeoutMs) {
    Reply reply = Call("exitcode " + N(pid) + " " + N(timeoutMs));
    if (!reply.ok) return std::nullopt;
    return reply.Number(0);
}

long long Driver::SendStatus(long long pid, Window frame, const std::string& text) {
    return Must("status " + N(pid) + " " + N(frame) + " " + Hex(text)).Number(0);
}

Window Driver::WaitWindow(long long pid, const std::string& caption, int timeoutMs) {
    Reply reply = Call("window " + N(pid) + " " + Hex(caption) + " " + N(timeoutMs));
    return reply.ok ? reply.Number(0) : 0;
}

std::optional<MessageBoxSeen> Driver::WaitMessageBox(long long pid, const std::string& caption,
                                                     int timeoutMs) {
    Reply reply = Call("msgbox " + N(pid) + " " + Hex(caption) + " " + N(timeoutMs));
    if (!reply.ok) return std::nullopt;
    return MessageBoxSeen{reply.Number(0), reply.Text(1)};
}

std::vector<std::pair<Window, std::string>> Driver::Windows(long long pid) {
    Reply reply = Must("windows " + N(pid));
    std::vector<std::pair<Window, std::string>> windows;
    for (size_t i = 0; i + 1 < reply.words.size(); i += 2)
        windows.emplace_back(reply.Number(i), reply.Text(i + 1));
    return windows;
}

bool Driver::WaitGone(Window window, int timeoutMs) {
    return Call("gone " + N(window) + " " + N(timeoutMs)).ok;
}

std::string Driver::Text(Window window, int id) {
    return Must("text " + N(window) + " " + N(id)).Text(0);
}

void Driver::SetText(Window window, int id, const std::string& text) {
    Must("settext " + N(window) + " " + N(id) + " " + Hex(text));
}

void Driver::Type(Window window, int id, const std::string& text) {
    Must("type " + N(window) + " " + N(id) + " " + Hex(text));
}

std::optional<ControlState> Driver::State(Window window, int id) {
    Reply reply = Call("state " + N(window) + " " + N(id));
    if (!reply.ok) return std::nullopt;
    return ControlState{reply.Number(0) != 0, reply.Number(1) != 0,
                        static_cast<int>(reply.Number(2)), reply.Text(3)};
}

std::string Driver::Click(Window window, int id) {
    Reply reply = Call("click " + N(window) + " " + N(id));
    return reply.ok ? std::string() : reply.error;
}

void Driver::Select(Window window, int id, int index) {
    Must("select " + N(window) + " " + N(id) + " " + N(index));
}

ComboItems Driver::Items(Window window, int id) {
    Reply reply = Must("items " + N(window) + " " + N(id));
    ComboItems items{reply.Number(0), {}};
    for (size_t i = 2; i < reply.words.size(); ++i) items.items.push_back(reply.Text(i));
    return items;
}

void Driver::Key(Window window, int virtualKey) { Must("key " + N(window) + " " + N(virtualKey)); }

void Driver::SysCommand(Window window, int command) {
    Must("syscommand " + N(window) + " " + N(command));
}

void Driver::Sync(Window window) { Must("sync " + N(window)); }

std::optional<RegistryValue> Driver::RegGet(const std::string& key, const std::string& value) {
    Reply reply = Call("reg-get " + Hex(key) + " " + Hex(value));
    if (!reply.ok) return std::nullopt;
    return RegistryValue{reply.Number(0), reply.Number(1), reply.Text(2)};
}

void Driver::RegSet(const std::string& key, const std::string& value, const std::string& data) {
    Must("reg-set " + Hex(key) + " " + Hex(value) + " " + Hex(data));
}

void Driver::RegDeleteValue(const std::string& key, const std::string& value) {
    Call("reg-delvalue " + Hex(key) + " " + Hex(value));
}

bool Driver::RegHasKey(const std::string& key) {
    return Must("reg-haskey " + Hex(key)).Number(0) != 0;
}

void Driver::RegMakeKey(const std::string& key) { Must("reg-mkkey " + Hex(key)); }

std::string Driver::Folder(const std::string& which) { return Must("folder " + which).Text(0); }

Shortcut Driver::ReadShortcut(const std::string& path) {
    Reply reply = Must("lnk " + Hex(path));
    return Shortcut{reply.Text(0), reply.Text(1), reply.Text(2), reply.Text(3)};
}

Driver::Reply Driver::Unzip(const std::string& library, const std::string& archive,
                            const std::string& destination) {
    return Call("unzip " + Hex(library) + " " + Hex(archive) + " " + Hex(destination));
}

}  // namespace wine_suite
