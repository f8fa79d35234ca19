// Key, digest, signature and encryption commands: genkey, hash, sign,
// verify, seal, open, encrypt, decrypt and random.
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

// Room the library's outputs need for the keys it generates.
constexpr std::size_t kPublicDerRoom = 140;
constexpr std::size_t kPrivateDerRoom = 611;
constexpr std::size_t kBlockRoom = 128;  // a signature, an envelope's key block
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

// A key, signature or envelope file is taken as DER when it starts with a
// SEQUENCE tag, else as PEM (or bare Base64) and converted.
std::optional<Bytes> der_or_pem(Bytes content, const std::string& path) {
    if (!content.empty() && content[0] == 0x30) return content;
    Bytes der(content.size() / 4 * 3 + 3);
    uint32_t derLength = 0;
    if (PEM2DER_data_format(reinterpret_cast<const char*>(content.data()),
                            static_cast<uint32_t>(content.size()), der.data(), &derLength) != 0) {
        std::fprintf(stderr, "pkinova: %s is neither DER nor PEM\n", path.c_str());
        explicit_bzero(content.data(), content.size());
        return std::nullopt;
    }
    explicit_bzero(content.data(), content.size());
    der.resize(derLength);
    return der;
}

std::optional<Bytes> read_key_der(const std::string& path) {
    auto content = read_input(path);
    if (!content) return std::nullopt;
    return der_or_pem(std::move(*content), path);
}

// Digest names of the commands and the library's algorithm codes.
std::optional<int32_t> algorithm_code(std::string_view name) {
    if (name == "md2") return 1;
    if (name == "md5") return 2;
    if (name == "sha1") return 3;
    return std::nullopt;
}

std::optional<int32_t> algorithm_option(const Arguments& args, const Command& command) {
    const std::string name = args.option("--alg").value_or("sha1");
    const auto code = algorithm_code(name);
    if (!code) usage_error(command, "unknown digest '" + name + "' (md2, md5 or sha1)");
    return code;
}

// Names the key store keeps no key file under; the tool asks for a path.
bool reserved_key_name(std::string_view name) {
    static constexpr std::string_view kReserved[] = {"keypair.db1", "keypair.db2", "keypair.db3",
                                                     "keypair.db4", "keypair.db5", "keypair.out"};
    for (const auto reserved : kReserved) {
        if (name == reserved) return true;
    }
    return false;
}

std::optional<std::string> key_name(const Arguments& args, const Command& command) {
    const std::string& name = args.operands()[0];
    if (reserved_key_name(name)) {
        usage_error(command,
                    "'" + name + "' is a reserved key name; give a path such as ./" + name);
        return std::nullopt;
    }
    return name;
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

int run_genkey(const Arguments& args) {
    const Command& command = command_named("genkey");
    const auto name = key_name(args, command);
    if (!name) return kExitUsage;
    std::array<std::uint8_t, kPublicDerRoom> publicDer{};
    SecretBytes privateDer{Bytes(kPrivateDerRoom)};
    uint32_t publicLength = 0;
    uint32_t privateLength = 0;
    if (Crypt_GenRSAKeyPair(name->c_str(), "", publicDer.data(), &publicLength,
                            privateDer.bytes.data(), &privateLength) != 0) {
        return library_failure("Crypt_GenRSAKeyPair");
    }
    const std::span<const std::uint8_t> der(publicDer.data(), publicLength);
    if (!args.flag("--pem")) return write_file(args.operands()[1], der) ? kExitOk : kExitFailure;
    const std::string header = "-----BEGIN RSA PUBLIC KEY-----";
    const std::string footer = "-----END RSA PUBLIC KEY-----";
    std::string pem(header.size() + footer.size() + 512, '\0');
    uint32_t pemLength = 0;
    if (DER2PEM_data_format(der.data(), publicLength, pem.data(), &pemLength, header.c_str(),
                            footer.c_str()) != 0) {
        return library_failure("DER2PEM_data_format");
    }
    const auto* text = reinterpret_cast<const std::uint8_t*>(pem.data());
    return write_file(args.operands()[1], {text, pemLength}) ? kExitOk : kExitFailure;
}

int run_hash(const Arguments& args) {
    const std::string& algorithm = args.operands()[0];
    const auto code = algorithm_code(algorithm);
    if (!code)
        return usage_error(command_named("hash"),
                           "unknown digest '" + algorithm + "' (md2, md5 or sha1)");
    const std::string& path = args.operands()[1];
    const auto data = read_input(path);
    if (!data) return kExitFailure;
    std::array<std::uint8_t, 20> digest{};
    uint32_t length = 0;
    if (Crypt_Gen_Hash(*code, data->data(), static_cast<uint32_t>(data->size()), digest.data(),
                       &length) != 0) {
        return library_failure("Crypt_Gen_Hash");
    }
    std::printf("%s  %s\n", to_hex({digest.data(), length}).c_str(), path.c_str());
    return kExitOk;
}

int run_sign(const Arguments& args) {
    const Command& command = command_named("sign");
    const auto code = algorithm_option(args, command);
    if (!code) return kExitUsage;
    const auto data = read_input(args.operands()[1]);
    if (!data) return kExitFailure;
    std::array<std::uint8_t, kBlockRoom> signature{};
    uint32_t length = 0;
    const auto dataLength = static_cast<uint32_t>(data->size());
    if (args.flag("--prikey")) {
        auto key = read_key_der(args.operands()[0]);
        if (!key) return kExitFailure;
        const SecretBytes der{std::move(*key)};
        if (Crypt_Gen_Signature_By_Prikey(*code, der.bytes.data(),
                                          static_cast<uint32_t>(der.bytes.size()), data->data(),
                                          dataLength, signature.data(), &length) != 0) {
            return library_failure("Crypt_Gen_Signature_By_Prikey");
        }
    } else {
        const auto name = key_name(args, command);
        if (!name) return kExitUsage;
        if (Crypt_Gen_Signature(*code, name->c_str(), "", data->data(), dataLength,
                                signature.data(), &length) != 0) {
            return library_failure("Crypt_Gen_Signature");
        }
    }
    return write_file(args.operands()[2], {signature.data(), length}) ? kExitOk : kExitFailure;
}

int run_verify(const Arguments& args) {
    const auto code = algorithm_option(args, command_named("verify"));
    if (!code) return kExitUsage;
    const auto key = read_key_der(args.operands()[0]);
    const auto data = read_input(args.operands()[1]);
    const auto signature = read_input(args.operands()[2]);
    if (!key || !data || !signature) return kExitFailure;
    const uint32_t result =
        Crypt_Ver_Signature(*code, key->data(), static_cast<uint32_t>(key->size()), data->data(),
                            static_cast<uint32_t>(data->size()), signature->data(),
                            static_cast<uint32_t>(signature->size()));
    switch (result) {
        case 0:
            std::printf("signature valid\n");
            return kExitOk;
        case 2:
            std::fprintf(stderr, "pkinova verify: the signature does not match the data\n");
            return kExitFailure;
        default:
            std::fprintf(stderr, "pkinova verify: not a signature under this public key\n");
            return library_failure("Crypt_Ver_Signature");
    }
}

int run_seal(const Arguments& args) {
    const auto key = read_key_der(args.operands()[0]);
    const auto data = read_input(args.operands()[1]);
    if (!key || !data) return kExitFailure;
    const std::size_t length = data->size();
    Bytes envelope(kBlockRoom + length - length % 8 + 8);
    uint32_t envelopeLength = 0;
    if (Crypt_Enc_Data(data->data(), static_cast<uint32_t>(length), envelope.data(),
                       &envelopeLength, key->data(), static_cast<uint32_t>(key->size())) != 0) {
        return library_failure("Crypt_Enc_Data");
    }
    return write_file(args.operands()[2], {envelope.data(), envelopeLength}) ? kExitOk
                                                                             : kExitFailure;
}

int run_open(const Arguments& args) {
    const Command& command = command_named("open");
    const auto envelope = read_input(args.operands()[1]);
    if (!envelope) return kExitFailure;
    SecretBytes plain{Bytes(envelope->size())};
    uint32_t plainLength = 0;
    const auto envelopeLength = static_cast<uint32_t>(envelope->size());
    if (args.flag("--prikey")) {
        auto key = read_key_der(args.operands()[0]);
        if (!key) return kExitFailure;
        const SecretBytes der{std::move(*key)};
        if (Crypt_Dec_Data_By_Prikey(envelope->data(), envelopeLength, plain.bytes.data(),
                                     &plainLength, der.bytes.data(),
                                     static_cast<uint32_t>(der.bytes.size())) != 0) {
            return library_failure("Crypt_Dec_Data_By_Prikey");
        }
    } else {
        const auto name = key_name(args, command);
        if (!name) return kExitUsage;
        if (Crypt_Dec_Data(envelope->data(), envelopeLength, plain.bytes.data(), &plainLength,
                           name->c_str()) != 0) {
            return library_failure("Crypt_Dec_Data");
        }
    }
    return write_file(args.operands()[2], {plain.bytes.data(), plainLength}) ? kExitOk
                                                                             : kExitFailure;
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
    if (Crypt_Dec_Data_S(cipher->data(), static_cast<uint32_t>(cipher->size()), plain.bytes.data(),
                         &plainLength, key->bytes.data()) != 0) {
        std::fprintf(stderr, "pkinova decrypt: wrong key, or not data encrypted with one\n");
        return library_failure("Crypt_Dec_Data_S");
    }
    return write_file(args.operands()[1], {plain.bytes.data(), plainLength}) ? kExitOk
                                                                             : kExitFailure;
}

int run_random(const Arguments& args) {
    const std::string& count = args.operands()[0];
    char* end = nullptr;
    const unsigned long length = std::strtoul(count.c_str(), &end, 10);
    if (count.empty() || *end != '\0' || length < 1 || length > 256) {
        return usage_error(command_named("random"), "COUNT must be a number from 1 to 256");
    }
    SecretBytes bytes{Bytes(length)};
    if (Crypt_Gen_RandomBytes(bytes.bytes.data(), static_cast<uint32_t>(length)) != 0) {
        return library_failure("Crypt_Gen_RandomBytes");
    }
    std::printf("%s\n", to_hex(bytes.bytes).c_str());
    return kExitOk;
}

constexpr std::string_view kPemFlag[] = {"--pem"};
constexpr std::string_view kAlgOption[] = {"--alg"};
constexpr std::string_view kPrikeyFlag[] = {"--prikey"};
constexpr std::string_view kKeyFileOption[] = {"--key-file"};

constexpr Command kCommands[] = {
    {"genkey",
     "[--pem] KEYFILE PUBOUT",
     "new 1024-bit RSA key pair: key file KEYFILE, public key (DER or PEM) to PUBOUT",
     {},
     kPemFlag,
     2,
     2,
     run_genkey},
    {"hash",
     "md2|md5|sha1 FILE",
     "print the digest of FILE in hexadecimal",
     {},
     {},
     2,
     2,
     run_hash},
    {"sign", "[--alg md2|md5|sha1] [--prikey] KEY IN SIGOUT",
     "sign IN with the key file KEY (--prikey: a private key DER/PEM file)", kAlgOption,
     kPrikeyFlag, 3, 3, run_sign},
    {"verify",
     "[--alg md2|md5|sha1] PUBKEY IN SIG",
     "check the signature SIG of IN under the public key PUBKEY",
     kAlgOption,
     {},
     3,
     3,
     run_verify},
    {"seal",
     "PUBKEY IN OUT",
     "seal IN in an envelope for the holder of the public key PUBKEY",
     {},
     {},
     3,
     3,
     run_seal},
    {"open",
     "[--prikey] KEY IN OUT",
     "open the envelope IN with the key file KEY (--prikey: as for sign)",
     {},
     kPrikeyFlag,
     3,
     3,
     run_open},
    {"encrypt",
     "--key-file KEYHEX IN OUT",
     "IDEA-encrypt IN under the 32 hex digits in KEYHEX (- for stdin)",
     kKeyFileOption,
     {},
     2,
     2,
     run_encrypt},
    {"decrypt",
     "--key-file KEYHEX IN OUT",
     "decrypt what encrypt wrote, with the same key file",
     kKeyFileOption,
     {},
     2,
     2,
     run_decrypt},
    {"random",
     "COUNT",
     "print COUNT (1 to 256) random bytes in hexadecimal",
     {},
     {},
     1,
     1,
     run_random},
};

const Command& command_named(std::string_view name) {
    for (const Command& command : kCommands) {
        if (command.name == name) return command;
    }
    return kCommands[0];
}

}  // namespace

std::span<const Command> crypto_commands() { return kCommands; }

}  // namespace cli
