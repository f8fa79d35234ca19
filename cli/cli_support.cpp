#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "cli.h"
#include "pkinova.h"

namespace cli {

namespace {

bool listed(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::optional<std::string> Arguments::option(std::string_view name) const {
    for (const auto& [key, value] : options_) {
        if (key == name) return value;
    }
    return std::nullopt;
}

bool Arguments::flag(std::string_view name) const {
    return std::find(flags_.begin(), flags_.end(), name) != flags_.end();
}

std::optional<Arguments> Arguments::parse(const Command& command, std::span<char* const> args) {
    Arguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg.size() > 1 && arg.starts_with("-") && arg != "--") {
            if (listed(command.valueOptions, arg)) {
                if (i + 1 == args.size()) {
                    usage_error(command, std::string(arg) + " needs a value");
                    return std::nullopt;
                }
                parsed.options_.emplace_back(arg, args[++i]);
            } else if (listed(command.flagOptions, arg)) {
                parsed.flags_.emplace_back(arg);
            } else {
                usage_error(command, "unknown option " + std::string(arg));
                return std::nullopt;
            }
        } else {
            parsed.operands_.emplace_back(arg);
        }
    }
    const std::size_t n = parsed.operands_.size();
    if (n < command.minOperands || n > command.maxOperands) {
        usage_error(command, "wrong number of operands");
        return std::nullopt;
    }
    return parsed;
}

void print_usage(const Command& command, std::FILE* to) {
    std::fprintf(to, "usage: pkinova %.*s %.*s\n  %.*s\n", static_cast<int>(command.name.size()),
                 command.name.data(), static_cast<int>(command.synopsis.size()),
                 command.synopsis.data(), static_cast<int>(command.description.size()),
                 command.description.data());
}

int usage_error(const Command& command, std::string_view problem) {
    std::fprintf(stderr, "pkinova %.*s: %.*s\n", static_cast<int>(command.name.size()),
                 command.name.data(), static_cast<int>(problem.size()), problem.data());
    print_usage(command, stderr);
    return kExitUsage;
}

int library_failure(std::string_view call) {
    char stack[PKINOVA_ERR_BUFFER_SIZE] = "";
    Crypt_Get_Err(stack);
    std::fprintf(stderr, "pkinova: %.*s failed\n%s", static_cast<int>(call.size()), call.data(),
                 stack);
    return kExitFailure;
}

std::optional<Bytes> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "pkinova: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "pkinova: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

std::string printed_name(const char (&fields)[16][256], bool slashes) {
    static constexpr int kWrittenOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 13};
    std::string out;
    for (const int f : kWrittenOrder) {
        if (fields[f][0] == '\0') continue;
        if (slashes) {
            out.append("/").append(kNameKeys[f].shortName).append("=");
        } else {
            out.append(out.empty() ? "" : ", ").append(kNameKeys[f].shortName).append(" = ");
        }
        out.append(fields[f]);
    }
    return out;
}

bool is_time_digits(const std::string& text) {
    return text.size() == 14 && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string utc_digits(std::time_t when) {
    std::tm tm{};
    gmtime_r(&when, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &tm);
    return text;
}

std::string printed_time(const std::string& digits) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (digits.size() < 14 || !is_time_digits(digits.substr(0, 14))) return digits;
    const int month = std::stoi(digits.substr(4, 2));
    if (month < 1 || month > 12) return digits;
    char text[40];
    std::snprintf(text, sizeof text, "%s %2d %s:%s:%s %s GMT", kMonths[month - 1],
                  std::stoi(digits.substr(6, 2)), digits.substr(8, 2).c_str(),
                  digits.substr(10, 2).c_str(), digits.substr(12, 2).c_str(),
                  digits.substr(0, 4).c_str());
    return text;
}

}  // namespace cli
