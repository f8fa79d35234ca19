// pkinova COMMAND [OPTIONS] OPERANDS...: see `pkinova --help`.
#include <cstdio>
#include <exception>
#include <new>
#include <span>
#include <string_view>

#include "cli.h"

namespace {

// Every command table, in the order the command list shows them.
std::span<const std::span<const cli::Command>> command_tables() {
    static const std::span<const cli::Command> tables[] = {
        cli::frame_commands(), cli::key_commands(),    cli::crypto_commands(),
        cli::cert_commands(),  cli::verify_commands(), cli::bundle_commands(),
        cli::crl_commands(),   cli::show_commands(),   cli::request_commands(),
    };
    return tables;
}

const cli::Command* find_command(std::string_view name) {
    for (auto table : command_tables()) {
        for (const cli::Command& command : table) {
            if (command.name == name) return &command;
        }
    }
    return nullptr;
}

void print_command_list(std::FILE* to) {
    std::fprintf(to,
                 "usage: pkinova COMMAND [OPTIONS] OPERANDS...\n"
                 "       pkinova COMMAND --help     options, formats and an example\n"
                 "       pkinova --version\n\ncommands:\n");
    for (auto table : command_tables()) {
        for (const cli::Command& command : table) {
            std::fprintf(to, "  %-12.*s %.*s\n", static_cast<int>(command.name.size()),
                         command.name.data(), static_cast<int>(command.description.size()),
                         command.description.data());
        }
    }
    std::fprintf(to,
                 "\n- names standard input or output; -- ends the options. Exit 0 on success,\n"
                 "1 when a file or the library failed or input was refused, 2 on wrong usage.\n");
}

int run(std::span<char* const> args) {
    if (args.empty()) {
        print_command_list(stderr);
        return cli::kExitUsage;
    }
    std::string_view name = args[0];
    if (name == "--help" || name == "-h" || name == "help") {
        print_command_list(stdout);
        return cli::kExitOk;
    }
    if (name == "--version") name = "version";
    const cli::Command* command = find_command(name);
    if (!command) {
        std::fprintf(stderr, "pkinova: unknown command '%s'\n", args[0]);
        print_command_list(stderr);
        return cli::kExitUsage;
    }
    const auto rest = args.subspan(1);
    for (std::string_view arg : rest) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            cli::print_help(*command, stdout);
            return cli::kExitOk;
        }
    }
    const auto parsed = cli::Arguments::parse(*command, rest);
    if (!parsed) return cli::kExitUsage;
    return command->run(*parsed);
}

}  // namespace

int main(int argc, char** argv) {
    const std::span<char* const> args(argv + 1, argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
    // No failure ends the tool without a word: whatever escapes a command is
    // reported like any other failure.
    try {
        return run(args);
    } catch (const std::bad_alloc&) {
        return cli::fail("out of memory");
    } catch (const std::exception& e) {
        return cli::fail(std::string("unexpected failure: ") + e.what());
    }
}
