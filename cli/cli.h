// The pkinova command-line tool: a thin front end over the library's exported
// interface, one table entry per command.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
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

std::span<const Command> request_commands();

// Handlers of `pkinova show req FILE` and `pkinova show spkac FILE`: print
// the subject and key of a PKCS #10 request (PEM or DER), or the challenge
// and key of a Netscape SPKAC (openssl's "SPKAC=" line, Base64 or DER).
int show_req(const std::string& path);
int show_spkac(const std::string& path);

// The subject texts (in the library's field order) and the public key of a
// PKCS #10 request, or nothing when der is not one.
struct RequestContents {
    std::array<std::string, 16> subject;
    std::vector<std::uint8_t> publicKey;
};
std::optional<RequestContents> pkcs10_contents(std::span<const std::uint8_t> der);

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

// The sixteen name fields in the library's order, under the short names
// openssl writes in "/C=CN/O=.../CN=..." and its long names for -text.
struct NameKey {
    std::string_view shortName;
    std::string_view longName;
};
inline constexpr NameKey kNameKeys[16] = {
    {"C", "countryName"},
    {"O", "organizationName"},
    {"OU", "organizationalUnitName"},
    {"ST", "stateOrProvinceName"},
    {"CN", "commonName"},
    {"L", "localityName"},
    {"title", "title"},
    {"SN", "surname"},
    {"GN", "givenName"},
    {"initials", "initials"},
    {"emailAddress", "emailAddress"},
    {"postalAddress", "postalAddress"},
    {"postalCode", "postalCode"},
    {"postOfficeBox", "postOfficeBox"},
    {"telephoneNumber", "telephoneNumber"},
    {"telexNumber", "telexNumber"},
};

// A name's fields as the library hands them out, printed in the order the
// library writes the attributes: "C = CN, O = .." as openssl prints an
// issuer, or "/C=CN/O=.." as it prints a DirName.
std::string printed_name(const char (&fields)[16][256], bool slashes);

// Fourteen digits, YYYYMMDDHHMMSS.
bool is_time_digits(const std::string& text);

// A moment as fourteen digits in UTC.
std::string utc_digits(std::time_t when);

// YYYYMMDDHHMMSS[Z] as openssl prints a time, "Jan  1 00:00:00 2025 GMT";
// any other text is returned as it is.
std::string printed_time(const std::string& digits);

}  // namespace cli
