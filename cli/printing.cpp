// Printing in openssl's -text layout: hex blocks, object identifiers, names,
// times and RSA keys, shared by every `show`.
#include <cstdio>
#include <array>
#include <ctime>
#include <string>

#include "cli.h"
#include "pkinova.h"

namespace cli {

void print_hex_block(std::span<const std::uint8_t> bytes, int indent, int perLine) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % static_cast<std::size_t>(perLine) == 0) std::printf("%*s", indent, "");
        std::printf("%02x%s", bytes[i], i + 1 < bytes.size() ? ":" : "");
        if ((i + 1) % static_cast<std::size_t>(perLine) == 0 || i + 1 == bytes.size())
            std::printf("\n");
    }
}

std::string hex_upper(std::span<const std::uint8_t> bytes, const char* separator) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i && separator) out += separator;
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

// X.690 8.19: the first octet holds 40 * first + second arc; every arc is
// base 128, high bit set on all but its last octet.
std::string dotted_oid(std::span<const std::uint8_t> content) {
    std::string text;
    unsigned long long arc = 0;
    bool first = true;
    for (const std::uint8_t octet : content) {
        arc = (arc << 7) | (octet & 0x7F);
        if (octet & 0x80) continue;
        if (first) {
            const unsigned long long top = arc < 80 ? arc / 40 : 2;
            text = std::to_string(top);
            text.append(".").append(std::to_string(arc - top * 40));
            first = false;
        } else {
            text.append(".").append(std::to_string(arc));
        }
        arc = 0;
    }
    return text;
}

void print_rsa_key(std::span<const std::uint8_t> key, int indent) {
    const auto numbers = rsa_public_numbers(key);
    if (!numbers) {
        std::printf("%*sUnable to load Public Key\n", indent, "");
        return;
    }
    std::printf("%*sPublic-Key: (%u bit)\n%*sModulus:\n", indent, "", numbers->bits, indent, "");
    Bytes m = numbers->modulus;
    if (m[0] & 0x80) m.insert(m.begin(), 0);
    print_hex_block(m, indent + 4, 15);
    const unsigned long long e = numbers->exponent;
    std::printf("%*sExponent: %llu (0x%llx)\n", indent, "", e, e);
}

std::string printed_name(const NameTexts& fields, bool slashes) {
    char copy[16][256] = {};
    for (std::size_t f = 0; f < 16; ++f) fields[f].copy(copy[f], 255);
    return printed_name(copy, slashes);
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
