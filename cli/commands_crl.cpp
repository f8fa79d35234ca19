// Revocation-list commands: `crl` builds and signs a list, and show_crl
// prints one laid out like `openssl crl -text`.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "cli.h"
#include "pkinova.h"

namespace cli {

namespace {

constexpr int kNameFields = 16;

struct Name {
    std::string fields[kNameFields];
    const char* at(int i) const { return fields[i].c_str(); }
};

// "/C=CN/O=Quorvane/CN=Quorvane CA": each attribute once, in any order.
std::optional<Name> parse_name(const std::string& text) {
    Name name;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '/') return std::nullopt;
        const std::size_t next = text.find('/', at + 1);
        const std::string part =
            text.substr(at + 1, next == std::string::npos ? next : next - at - 1);
        const std::size_t equals = part.find('=');
        if (equals == std::string::npos) return std::nullopt;
        const std::string key = part.substr(0, equals);
        int field = -1;
        for (int i = 0; i < kNameFields; ++i) {
            if (kNameKeys[i].shortName == key) field = i;
        }
        if (field < 0 || part.size() - equals - 1 > 255) return std::nullopt;
        name.fields[field] = part.substr(equals + 1);
        at = next == std::string::npos ? text.size() : next;
    }
    return name;
}

std::optional<Bytes> parse_hex(const std::string& text) {
    std::string digits = text;
    if (digits.starts_with("0x") || digits.starts_with("0X")) digits = digits.substr(2);
    if (digits.empty() || digits.size() > 256) return std::nullopt;
    if (digits.size() % 2) digits = "0" + digits;
    Bytes out;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(digits[i])) ||
            !std::isxdigit(static_cast<unsigned char>(digits[i + 1])))
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// Reason names with their mask bits, and the texts openssl prints for them.
struct Reason {
    std::string_view name;
    std::uint32_t bit;
    std::string_view printed;
};
constexpr Reason kReasons[] = {
    {"unspecified", 0x01, "Unspecified"},
    {"keyCompromise", 0x02, "Key Compromise"},
    {"CACompromise", 0x04, "CA Compromise"},
    {"affiliationChanged", 0x08, "Affiliation Changed"},
    {"superseded", 0x10, "Superseded"},
    {"cessationOfOperation", 0x20, "Cessation Of Operation"},
    {"certificateHold", 0x40, "Certificate Hold"},
    {"AACompromise", 0x80, "AA Compromise"},
};

struct Entry {
    Bytes serial;
    std::string date;
    std::uint32_t reason = 0;
    bool hasReason = false;
    std::string invalidity;
};

// SERIAL DATE [REASON|-] [INVALIDITY], fields split by commas or blanks.
std::optional<Entry> parse_entry(const std::string& entryText, std::string* problem) {
    std::string text = entryText;
    for (char& c : text) {
        if (c == ',') c = ' ';
    }
    std::istringstream in(text);
    std::string serial, date, reason, invalidity, extra;
    in >> serial >> date >> reason >> invalidity >> extra;
    Entry entry;
    const auto bytes = parse_hex(serial);
    if (!bytes || bytes->size() > 128) {
        *problem = "bad serial in '" + entryText + "' (1 to 128 bytes of hex)";
        return std::nullopt;
    }
    entry.serial = *bytes;
    if (!is_time_digits(date)) {
        *problem = "bad revocation date in '" + entryText + "' (YYYYMMDDHHMMSS)";
        return std::nullopt;
    }
    entry.date = date;
    if (!reason.empty() && reason != "-") {
        for (const Reason& r : kReasons) {
            if (r.name == reason) entry.reason = r.bit, entry.hasReason = true;
        }
        if (!entry.hasReason) {
            *problem = "unknown reason '" + reason + "'";
            return std::nullopt;
        }
    }
    if (!invalidity.empty() && !is_time_digits(invalidity)) {
        *problem = "bad invalidity date in '" + entryText + "' (YYYYMMDDHHMMSS)";
        return std::nullopt;
    }
    entry.invalidity = invalidity;
    if (!extra.empty()) {
        *problem = "too many fields in '" + entryText + "'";
        return std::nullopt;
    }
    return entry;
}

const Command& crl_command();

int run_crl(const Arguments& args) {
    const Command& command = crl_command();
    const auto issuerText = args.option("--issuer");
    const auto key = args.option("--key");
    if (!issuerText || !key) return usage_error(command, "--issuer and --key are required");
    const auto issuer = parse_name(*issuerText);
    if (!issuer) return usage_error(command, "bad --issuer (/C=../O=../CN=..)");
    const std::string thisUpdate =
        args.option("--this-update").value_or(utc_digits(std::time(nullptr)));
    const std::string nextUpdate = args.option("--next-update").value_or("");
    if (!is_time_digits(thisUpdate) || (!nextUpdate.empty() && !is_time_digits(nextUpdate)))
        return usage_error(command, "times are YYYYMMDDHHMMSS");
    const std::string alg = args.option("--alg").value_or("sha1");
    const std::uint16_t algorithm = alg == "md2" ? 1 : alg == "md5" ? 2 : alg == "sha1" ? 3 : 0;
    if (algorithm == 0) return usage_error(command, "--alg is md2, md5 or sha1");

    std::vector<std::string> entryTexts(args.operands().begin() + 1, args.operands().end());
    if (const auto file = args.option("--entries")) {
        std::ifstream in(*file);
        if (!in) {
            std::fprintf(stderr, "pkinova: cannot read %s\n", file->c_str());
            return kExitFailure;
        }
        for (std::string line; std::getline(in, line);) {
            const std::size_t hash = line.find('#');
            if (hash != std::string::npos) line.resize(hash);
            if (line.find_first_not_of(" \t\r") != std::string::npos) entryTexts.push_back(line);
        }
    }
    std::vector<Entry> entries;
    for (const std::string& entryText : entryTexts) {
        std::string problem;
        const auto entry = parse_entry(entryText, &problem);
        if (!entry) return usage_error(command, problem);
        entries.push_back(*entry);
    }

    std::int32_t selector = 0;
    Bytes number, authoritySerial;
    Name authority;
    if (const auto text = args.option("--number")) {
        const auto bytes = parse_hex(*text);
        if (!bytes || bytes->size() > 128) return usage_error(command, "bad --number (hex)");
        number = *bytes;
        selector |= PKINOVA_CRL_NUMBER;
    }
    if (const auto text = args.option("--aki-serial")) {
        const auto bytes = parse_hex(*text);
        if (!bytes || bytes->size() > 128) return usage_error(command, "bad --aki-serial (hex)");
        authoritySerial = *bytes;
        const auto name = parse_name(args.option("--aki-issuer").value_or(*issuerText));
        if (!name) return usage_error(command, "bad --aki-issuer");
        authority = *name;
        selector |= PKINOVA_CRL_AUTHORITY_KEY_IDENTIFIER;
    }

    const Bytes parameters{0x05, 0x00};
    const Name& n = *issuer;
    Crypt_Encode_Crl_Init(1, algorithm, parameters.data(), 2, n.at(0), n.at(1), n.at(2), n.at(3),
                          n.at(4), n.at(5), n.at(6), n.at(7), n.at(8), n.at(9), n.at(10), n.at(11),
                          n.at(12), n.at(13), n.at(14), n.at(15), thisUpdate.c_str(),
                          nextUpdate.c_str());
    for (const Entry& e : entries) {
        const std::int32_t extensions = (e.hasReason ? PKINOVA_CRL_REASON : 0) |
                                        (e.invalidity.empty() ? 0 : PKINOVA_CRL_INVALIDITY_DATE);
        if (Crypt_Encode_Crl_Update(e.serial.data(), static_cast<std::uint32_t>(e.serial.size()),
                                    e.date.c_str(), extensions, 0, e.reason,
                                    e.invalidity.c_str()) != 0)
            return library_failure("Crypt_Encode_Crl_Update");
    }
    Bytes der(PKINOVA_CRL_FIXED_SIZE + PKINOVA_CRL_ENTRY_SIZE * entries.size());
    std::uint32_t length = 0;
    const Name& a = authority;
    if (Crypt_Encode_Crl_Final(selector, 0, a.at(0), a.at(1), a.at(2), a.at(3), a.at(4), a.at(5),
                               a.at(6), a.at(7), a.at(8), a.at(9), a.at(10), a.at(11), a.at(12),
                               a.at(13), a.at(14), a.at(15), authoritySerial.data(),
                               static_cast<std::int32_t>(authoritySerial.size()), number.data(),
                               static_cast<std::uint32_t>(number.size()), key->c_str(), "",
                               der.data(), &length) != 0)
        return library_failure("Crypt_Encode_Crl_Final");
    der.resize(length);

    const std::string& out = args.operands()[0];
    if (args.flag("--der")) return write_file(out, der) ? kExitOk : kExitFailure;
    const std::string header = "-----BEGIN X509 CRL-----", footer = "-----END X509 CRL-----";
    const std::size_t symbols = (der.size() + 2) / 3 * 4;
    std::string pem(header.size() + footer.size() + symbols + 2 * ((symbols + 63) / 64) + 5, '\0');
    std::uint32_t pemLength = 0;
    if (DER2PEM_data_format(der.data(), length, pem.data(), &pemLength, header.c_str(),
                            footer.c_str()) != 0)
        return library_failure("DER2PEM_data_format");
    const auto* text = reinterpret_cast<const std::uint8_t*>(pem.data());
    return write_file(out, {text, pemLength}) ? kExitOk : kExitFailure;
}

// ---- show crl ----------------------------------------------------------------------

std::string hex_upper(const std::uint8_t* bytes, std::uint32_t length, const char* separator) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint32_t i = 0; i < length; ++i) {
        if (i && separator) out += separator;
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

const char* algorithm_name(std::uint32_t code) {
    switch (code) {
        case 1:
            return "md2WithRSAEncryption";
        case 2:
            return "md5WithRSAEncryption";
        case 3:
            return "sha1WithRSAEncryption";
        default:
            return "unknown";
    }
}

}  // namespace

int show_crl(const std::string& path) {
    const auto der = read_der_or_pem(path);
    if (!der) return kExitFailure;
    std::uint32_t handle = 0, version = 0, algorithm = 0, parametersLength = 0;
    std::uint8_t parameters[1024];
    char issuer[kNameFields][256];
    char thisUpdate[15], nextUpdate[15];
    if (Crypt_Decode_Crl_Init(&handle, der->data(), static_cast<std::int32_t>(der->size()),
                              &version, &algorithm, parameters, &parametersLength, issuer[0],
                              issuer[1], issuer[2], issuer[3], issuer[4], issuer[5], issuer[6],
                              issuer[7], issuer[8], issuer[9], issuer[10], issuer[11], issuer[12],
                              issuer[13], issuer[14], issuer[15], thisUpdate, nextUpdate) != 0)
        return library_failure("Crypt_Decode_Crl_Init");

    // Entries come before the list extensions in the staged reading; they are
    // gathered first and printed after them, where openssl puts them.
    std::string revoked;
    std::uint8_t serial[128];
    std::uint32_t serialLength = 0, selector = 0, critical = 0, reason = 0;
    char date[15], invalidity[64];
    while (Crypt_Decode_Crl_Update(handle, serial, &serialLength, date, &selector, &critical,
                                   &reason, invalidity) == 0) {
        revoked += "    Serial Number: " + hex_upper(serial, serialLength, nullptr) + "\n";
        revoked += "        Revocation Date: " + printed_time(date) + "\n";
        if (selector == 0) continue;
        revoked += "        CRL entry extensions:\n";
        if (selector & PKINOVA_CRL_REASON) {
            revoked += std::string("            X509v3 CRL Reason Code: ") +
                       ((critical & PKINOVA_CRL_REASON) ? "critical" : "") + "\n";
            std::string names;
            for (const Reason& r : kReasons) {
                if (reason & r.bit) names.append(names.empty() ? "" : ", ").append(r.printed);
            }
            revoked += "                " + (names.empty() ? std::string("(none)") : names) + "\n";
        }
        if (selector & PKINOVA_CRL_INVALIDITY_DATE) {
            revoked += std::string("            Invalidity Date: ") +
                       ((critical & PKINOVA_CRL_INVALIDITY_DATE) ? "critical" : "") + "\n";
            revoked += "                " + printed_time(invalidity) + "\n";
        }
    }

    char authority[kNameFields][256];
    std::uint8_t authoritySerial[128], number[128];
    std::uint32_t authoritySerialLength = 0, numberLength = 0;
    if (Crypt_Decode_Crl_Final(
            handle, &selector, &critical, authority[0], authority[1], authority[2], authority[3],
            authority[4], authority[5], authority[6], authority[7], authority[8], authority[9],
            authority[10], authority[11], authority[12], authority[13], authority[14],
            authority[15], authoritySerial, &authoritySerialLength, number, &numberLength) != 0)
        return library_failure("Crypt_Decode_Crl_Final");

    std::printf("Certificate Revocation List (CRL):\n");
    std::printf("        Version %u (0x%x)\n", version + 1, version);
    std::printf("        Signature Algorithm: %s\n", algorithm_name(algorithm));
    std::printf("        Issuer: %s\n", printed_name(issuer, false).c_str());
    std::printf("        Last Update: %s\n", printed_time(thisUpdate).c_str());
    std::printf("        Next Update: %s\n",
                nextUpdate[0] ? printed_time(nextUpdate).c_str() : "NONE");
    if (selector != 0) {
        std::printf("        CRL extensions:\n");
        if (selector & PKINOVA_CRL_AUTHORITY_KEY_IDENTIFIER) {
            std::printf("            X509v3 Authority Key Identifier: %s\n",
                        (critical & PKINOVA_CRL_AUTHORITY_KEY_IDENTIFIER) ? "critical" : "");
            std::printf("                DirName:%s\n", printed_name(authority, true).c_str());
            std::printf("                serial:%s\n",
                        hex_upper(authoritySerial, authoritySerialLength, ":").c_str());
        }
        if (selector & PKINOVA_CRL_NUMBER) {
            char decimal[320] = "";
            Crypt_Int2Char(number, static_cast<std::int32_t>(numberLength), decimal);
            std::printf("            X509v3 CRL Number: %s\n                %s\n",
                        (critical & PKINOVA_CRL_NUMBER) ? "critical" : "",
                        decimal[0] ? decimal : "0");
        }
    }
    std::printf("%s", revoked.empty() ? "No Revoked Certificates.\n"
                                      : ("Revoked Certificates:\n" + revoked).c_str());
    return kExitOk;
}

namespace {

constexpr std::string_view kCrlOptions[] = {"--issuer",      "--key",    "--this-update",
                                            "--next-update", "--number", "--aki-serial",
                                            "--aki-issuer",  "--alg",    "--entries"};
constexpr std::string_view kCrlFlags[] = {"--der"};

constexpr Command kCommands[] = {
    {"crl",
     "--issuer /C=../O=../CN=.. --key KEYFILE [--this-update T] [--next-update T] [--number HEX] "
     "[--aki-serial HEX [--aki-issuer NAME]] [--alg md2|md5|sha1] [--entries FILE] [--der] OUT "
     "[SERIAL,DATE[,REASON[,INVALIDITY]]...]",
     "sign a revocation list (PEM unless --der) of the given entries; times are YYYYMMDDHHMMSS",
     kCrlOptions, kCrlFlags, 1, 1000000, run_crl},
};

const Command& crl_command() { return kCommands[0]; }

}  // namespace

std::span<const Command> crl_commands() { return kCommands; }

}  // namespace cli
