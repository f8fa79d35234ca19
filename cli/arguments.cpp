// The arguments of a command, its usage and help texts.
#include <algorithm>
#include <cstdio>

#include "cli.h"

namespace cli {

namespace {

bool listed(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

void put(std::FILE* to, std::string_view text) { std::fwrite(text.data(), 1, text.size(), to); }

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

std::vector<std::string> Arguments::options(std::string_view name) const {
    std::vector<std::string> values;
    for (const auto& [key, value] : options_) {
        if (key == name) values.push_back(value);
    }
    return values;
}

std::vector<std::string> Arguments::list(std::string_view name) const {
    std::vector<std::string> items;
    for (const std::string& value : options(name)) {
        std::size_t at = 0;
        while (at <= value.size()) {
            const std::size_t comma = value.find(',', at);
            std::string item = value.substr(at, comma == std::string::npos ? comma : comma - at);
            item.erase(0, item.find_first_not_of(' '));
            item.erase(item.find_last_not_of(' ') + 1);
            items.push_back(item);
            if (comma == std::string::npos) break;
            at = comma + 1;
        }
    }
    return items;
}

std::optional<Arguments> Arguments::parse(const Command& command, std::span<char* const> args) {
    Arguments parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg.size() > 1 && arg.starts_with("-")) {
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

const Command& command_in(std::span<const Command> table, std::string_view name) {
    for (const Command& command : table) {
        if (command.name == name) return command;
    }
    return table.front();
}

void print_usage(const Command& command, std::FILE* to) {
    put(to, "usage: pkinova ");
    put(to, command.name);
    put(to, " ");
    put(to, command.synopsis);
    put(to, "\n  ");
    put(to, command.description);
    put(to, "\n");
}

void print_help(const Command& command, std::FILE* to) {
    print_usage(command, to);
    if (command.details.empty()) return;
    put(to, "\n");
    put(to, command.details);
    if (!command.details.ends_with('\n')) put(to, "\n");
}

int usage_error(const Command& command, std::string_view problem) {
    std::fprintf(stderr, "pkinova %.*s: %.*s\n", static_cast<int>(command.name.size()),
                 command.name.data(), static_cast<int>(problem.size()), problem.data());
    print_usage(command, stderr);
    std::fprintf(stderr, "  (pkinova %.*s --help for the details)\n",
                 static_cast<int>(command.name.size()), command.name.data());
    return kExitUsage;
}

}  // namespace cli
