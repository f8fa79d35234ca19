// The pkinova command-line tool: a thin front end over the library's exported
// interface, one table entry per command.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Exit statuses of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a library call or a file failed
inline constexpr int kExitUsage = 2;    // the arguments were wrong

struct Command;

// The arguments of one command after its name: options with their values
// and positional operands, checked against what the command declares.
class Arguments {
public:
    std::optional<std::string> option(std::string_view name) const;
    bool flag(std::string_view name) const;
    // Every value of an option that may be given more than once, in order.
    std::vector<std::string> options(std::string_view name) const {
        std::vector<std::string> values;
        for (const auto& [key, value] : options_) {
            if (key == name) values.push_back(value);
        }
        return values;
    }
    const std::vector<std::string>& operands() const { return operands_; }

    // Parses args; unknown options, missing option values and a wrong number
    // of operands are reported on stderr with the command's usage.
    static std::optional<Arguments> parse(const Command& command, std::span<char* const> args);

private:
    std::vector<std::pair<std::string, std::string>> options_;
    std::vector<std::string> flags_;
    std::vector<std::string> operands_;
};

struct Command {
    std::string_view name;
    std::string_view synopsis;                       // operands and options after the name
    std::string_view description;                    // one line for the command list
    std::span<const std::string_view> valueOptions;  // options that take a value, e.g. "--label"
    std::span<const std::string_view> flagOptions;   // options without a value
    std::size_t minOperands;
    std::size_t maxOperands;
    int (*run)(const Arguments& args);
};

std::span<const Command> frame_commands();
std::span<const Command> crypto_commands();
std::span<const Command> cert_commands();
std::span<const Command> show_commands();
std::span<const Command> crl_commands();

// `show crl FILE`: prints a revocation list (DER or PEM) like `openssl crl -text`.
int show_crl(const std::string& path);

// Prints the command's usage line to stderr and yields kExitUsage.
int usage_error(const Command& command, std::string_view problem);
void print_usage(const Command& command, std::FILE* to);

// Prints what failed and the library's error stack to stderr; yields kExitFailure.
int library_failure(std::string_view call);

using Bytes = std::vector<std::uint8_t>;

// Whole-file reads and writes; failures are reported on stderr.
std::optional<Bytes> read_file(const std::string& path);
bool write_file(const std::string& path, std::span<const std::uint8_t> bytes);

// `pkinova show KIND FILE`: one row per kind of file, each with the handler
// that prints such a file (PEM or DER) in the layout of openssl's -text.
struct ShowKind {
    std::string_view kind;
    std::string_view description;
    int (*show)(const std::string& path);
};

int show_cert(const std::string& path);

// A file that holds DER, or PEM (or bare Base64) of it; the first octet
// tells them apart (DER starts with a SEQUENCE tag).
std::optional<Bytes> read_der_or_pem(const std::string& path);

// Octets as openssl prints them in -text: lower-case hex pairs joined by
// colons, `perLine` pairs to a line, each line indented by `indent` spaces.
void print_hex_block(std::span<const std::uint8_t> bytes, int indent, int perLine);

// An object identifier's content octets in dotted form.
std::string dotted_oid(std::span<const std::uint8_t> content);

}  // namespace cli
