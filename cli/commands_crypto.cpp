// Digest and encryption commands: hash, encrypt and decrypt.
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "cli.h"
#include "pkinova.h"

namespace cli {

namespace {

constexpr std::size_t kIdeaKeyBytes = 16;

// Holds a secret (a session key, a private key DER) and overwrites it with
// zeros when it goes out of scope.
struct SecretBytes {
    Bytes bytes;
    ~SecretBytes() {
        if (!bytes.empty()) explicit_bzero(bytes.data(), bytes.size());
    }
};

const Command& command_named(std::string_view name);

// The library takes 32-bit lengths, and the encrypted forms grow by up to
// 136 bytes; anything near 4 GiB is refused up front.
bool fits_library_length(const Bytes& bytes, const std::string& path) {
    if (bytes.size() < std::numeric_limits<uint32_t>::max() / 2) return true;
    std::fprintf(stderr, "pkinova: %s is too large\n", path.c_str());
    return false;
}

std::optional<Bytes> read_input(const std::string& path) {
    auto bytes = read_file(path);
    if (!bytes || !fits_library_length(*bytes, path)) return std::nullopt;
    return bytes;
}

std::string to_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Digest names of the commands and the library's algorithm codes.
std::optional<int32_t> algorithm_code(std::string_view name) {
    if (name == "md2") return 1;
    if (name == "md5") return 2;
    if (name == "sha1") return 3;
    return std::nullopt;
}

// The IDEA key comes from a file (or standard input for "-") holding 32
// hexadecimal digits, never from the command line, where other users of
// the machine could read it.
std::optional<SecretBytes> read_idea_key(const Arguments& args, const Command& command) {
    const auto path = args.option("--key-file");
    if (!path) {
        usage_error(command, "--key-file is required");
        return std::nullopt;
    }
    SecretBytes text;
    if (*path == "-") {
        // A key line is short; more than a page of input is not a key.
        for (int c; (c = std::getchar()) != EOF && text.bytes.size() < 4096;) {
            text.bytes.push_back(static_cast<std::uint8_t>(c));
        }
    } else {
        auto content = read_file(*path);
        if (!content) return std::nullopt;
        text.bytes = std::move(*content);
    }
    SecretBytes key;
    bool wellFormed = true;
    int high = -1;
    for (const std::uint8_t c : text.bytes) {
        if (std::isspace(c)) continue;
        const int value = hex_value(static_cast<char>(c));
        if (value < 0 || key.bytes.size() == kIdeaKeyBytes) {
            wellFormed = false;
            break;
        }
        if (high < 0) {
            high = value;
        } else {
            key.bytes.push_back(static_cast<std::uint8_t>(high << 4 | value));
            high = -1;
        }
    }
    if (!wellFormed || key.bytes.size() != kIdeaKeyBytes || high >= 0) {
        std::fprintf(stderr, "pkinova %.*s: the key file must hold 32 hexadecimal digits\n",
                     static_cast<int>(command.name.size()), command.name.data());
        return std::nullopt;
    }
    return key;
}

int run_hash(const Arguments& args) {
    const std::string& algorithm = args.operands()[0];
    const auto code = algorithm_code(algorithm);
    if (!code) return usage_error(command_named("hash"), "unknown digest '" + algorithm + "' (md2, md5 or sha1)");
    const std::string& path = args.operands()[1];
    const auto data = read_input(path);
    if (!data) return kExitFailure;
    std::array<std::uint8_t, 20> digest{};
    uint32_t length = 0;
    if (Crypt_Gen_Hash(*code, data->data(), static_cast<uint32_t>(data->size()), digest.data(), &length) != 0) {
        return library_failure("Crypt_Gen_Hash");
    }
    std::printf("%s  %s\n", to_hex({digest.data(), length}).c_str(), path.c_str());
    return kExitOk;
}

int run_encrypt(const Arguments& args) {
    const auto key = read_idea_key(args, command_named("encrypt"));
    if (!key) return kExitUsage;
    const auto data = read_input(args.operands()[0]);
    if (!data) return kExitFailure;
    const std::size_t length = data->size();
    Bytes cipher(length - length % 8 + 8);
    uint32_t cipherLength = 0;
    if (Crypt_Enc_Data_S(data->data(), static_cast<uint32_t>(length), cipher.data(), &cipherLength,
                         key->bytes.data()) != 0) {
        return library_failure("Crypt_Enc_Data_S");
    }
    return write_file(args.operands()[1], {cipher.data(), cipherLength}) ? kExitOk : kExitFailure;
}

int run_decrypt(const Arguments& args) {
    const auto key = read_idea_key(args, command_named("decrypt"));
    if (!key) return kExitUsage;
    const auto cipher = read_input(args.operands()[0]);
    if (!cipher) return kExitFailure;
    SecretBytes plain{Bytes(cipher->size())};
    uint32_t plainLength = 0;
    if (Crypt_Dec_Data_S(cipher->data(), static_cast<uint32_t>(cipher->size()), plain.bytes.data(), &plainLength,
                         key->bytes.data()) != 0) {
        std::fprintf(stderr, "pkinova decrypt: wrong key, or not data encrypted with one\n");
        return library_failure("Crypt_Dec_Data_S");
    }
    return write_file(args.operands()[1], {plain.bytes.data(), plainLength}) ? kExitOk : kExitFailure;
}

constexpr std::string_view kKeyFileOption[] = {"--key-file"};

constexpr Command kCommands[] = {
    {"hash", "md2|md5|sha1 FILE", "print the digest of FILE in hexadecimal", {}, {}, 2, 2, run_hash},
    {"encrypt", "--key-file KEYHEX IN OUT",
     "encrypt IN with IDEA under the key held as 32 hexadecimal digits in the file KEYHEX (- for standard input)",
     kKeyFileOption, {}, 2, 2, run_encrypt},
    {"decrypt", "--key-file KEYHEX IN OUT", "decrypt what encrypt wrote, with the same key file", kKeyFileOption,
     {}, 2, 2, run_decrypt},};

const Command& command_named(std::string_view name) {
    for (const Command& command : kCommands) {
        if (command.name == name) return command;
    }
    return kCommands[0];
}

}  // namespace

std::span<const Command> crypto_commands() { return kCommands; }

}  // namespace cli
