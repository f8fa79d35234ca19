// Values given on the command line: names, serial numbers, times, counts,
// digest names and lists of bit names, each checked with one rule for every
// command that takes it.
#include <cctype>
#include <charconv>
#include <ctime>
#include <string>

#include "cli.h"
#include "pkinova.h"

namespace cli {

namespace {

// The most content octets parse_serial accepts, counted after the sign octet is added. For
// example, a 20-octet magnitude whose top bit is set becomes 21 octets and is refused.
constexpr std::size_t kLargestSerial = 20;  // octets of a certificate serial number
// One octet below PKINOVA_NAME_TEXT_SIZE. parse_name refuses any attribute value longer than this.
constexpr std::size_t kLongestNameText = PKINOVA_NAME_TEXT_SIZE - 1;

// Searches kNameKeys in a straight line and matches either spelling of a key. The index it returns
// is the attribute's slot in NameTexts. Because both spellings of a key give the same slot,
// repeating an attribute under its other spelling is still caught as a duplicate.
std::optional<std::size_t> attribute_index(std::string_view key) {
    for (std::size_t i = 0; i < std::size(kNameKeys); ++i) {
        if (key == kNameKeys[i].shortName || key == kNameKeys[i].longName) return i;
    }
    return std::nullopt;
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 and 2023 are not.
bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Reads count decimal digits starting at position at. The result of from_chars is not checked, so
// a failed parse gives 0. parse_time calls this only after is_time_digits has accepted the text.
int number_at(std::string_view digits, std::size_t at, std::size_t count) {
    int value = 0;
    std::from_chars(digits.data() + at, digits.data() + at + count, value);
    return value;
}

}  // namespace

// Walks the text as slash-separated KEY=VALUE pairs and stops at the first error, with problem
// set. A backslash takes the next character literally. The first unescaped '=' splits key from
// value, and any later '=' belongs to the value. For example, /C=CN/O=A\/B gives C "CN" and O
// "A/B".
std::optional<NameTexts> parse_name(std::string_view text, std::string& problem) {
    NameTexts name;
    if (text.empty() || text[0] != '/') {
        problem = "a name is written /C=CN/O=Org/CN=Name, not '" + std::string(text) + "'";
        return std::nullopt;
    }
    // Starts past the leading slash that was checked above.
    std::size_t at = 1;
    bool any = false;
    while (at < text.size()) {
        std::string key, value;
        bool inValue = false;
        for (; at < text.size() && text[at] != '/'; ++at) {
            char c = text[at];
            // A backslash that is the last character has nothing to escape, so it is kept as an
            // ordinary character.
            if (c == '\\' && at + 1 < text.size()) {
                c = text[++at];
            } else if (c == '=' && !inValue) {
                inValue = true;
                continue;
            }
            (inValue ? value : key) += c;
        }
        // When the pair ended at the end of the text, this steps one past size and ends the loop.
        // So a trailing slash, as in /CN=a/, is accepted.
        ++at;  // past the slash
        const auto index = attribute_index(key);
        // A pair with no '=' is reported as unknown even when its key is known, so /CN fails as
        // unknown 'CN'. An empty pair, as in //, fails as unknown ''.
        if (!inValue || !index) {
            problem = "unknown name attribute '" + key + "'";
            return std::nullopt;
        }
        if (value.empty()) {
            problem = "the name attribute " + key + " is empty";
            return std::nullopt;
        }
        // A non-empty slot means the attribute was already given. This test holds only because
        // empty values are refused just above.
        if (!name[*index].empty()) {
            problem =
                "the name attribute " + key + " is given twice; a name holds each attribute once";
            return std::nullopt;
        }
        if (value.size() > kLongestNameText) {
            problem = "the name attribute " + key + " has more than 255 characters";
            return std::nullopt;
        }
        name[*index] = std::move(value);
        any = true;
    }
    if (!any) {
        problem = "the name is empty; give at least one attribute, e.g. /CN=Name";
        return std::nullopt;
    }
    // Slot 0 is checked as the country. When given, it must be exactly two letters: CN passes,
    // while C1 and CHN are refused.
    const std::string& country = name[0];
    if (!country.empty() &&
        (country.size() != 2 || !std::isalpha(static_cast<unsigned char>(country[0])) ||
         !std::isalpha(static_cast<unsigned char>(country[1])))) {
        problem = "C= takes a two-letter country code such as CN, not '" + country + "'";
        return std::nullopt;
    }
    return name;
}

// Accepts two forms and turns each into big-endian magnitude octets, then into DER content. In the
// hexadecimal form, colons are skipped anywhere and an odd digit count gets a leading 0: 0xabc
// becomes 0a bc. In the decimal form the conversion goes through Crypt_Char2Int. Both 0x80 and 128
// end up as 00 80.
std::optional<Bytes> parse_serial(std::string_view text, std::string& problem) {
    const std::string rule =
        " (decimal, or 0x and hexadecimal digits; positive, at most 20 octets)";
    Bytes magnitude;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        std::string digits;
        for (const char c : text.substr(2)) {
            if (c == ':') continue;
            if (!std::isxdigit(static_cast<unsigned char>(c))) {
                problem = "the serial '" + std::string(text) + "' is not a number" + rule;
                return std::nullopt;
            }
            digits += c;
        }
        // The digit limit leaves room for leading zero digits beyond 40. The real size rule is
        // applied after the zeros are stripped below. 0x with no digits (or only colons) is
        // refused here.
        if (digits.empty() || digits.size() > 2 * kLargestSerial + 8) {
            problem = "the serial '" + std::string(text) + "' is not a number" + rule;
            return std::nullopt;
        }
        if (digits.size() % 2) digits.insert(digits.begin(), '0');
        for (std::size_t i = 0; i < digits.size(); i += 2) {
            std::uint8_t octet = 0;
            std::from_chars(digits.data() + i, digits.data() + i + 2, octet, 16);
            magnitude.push_back(octet);
        }
    } else {
        if (text.starts_with("-")) {
            problem = "the serial " + std::string(text) + " is negative" + rule;
            return std::nullopt;
        }
        // Signs other than a leading '-' are refused as non-digits: +5 fails here.
        if (text.empty() || text.size() > 60 ||
            text.find_first_not_of("0123456789") != std::string_view::npos) {
            problem = "the serial '" + std::string(text) + "' is not a number" + rule;
            return std::nullopt;
        }
        // The code keeps the first length octets that Crypt_Char2Int reports as its result.
        Bytes octets(64);
        std::uint32_t length = 0;
        const std::string decimal(text);
        if (Crypt_Char2Int(decimal.c_str(), octets.data(), &length) != 0) {
            problem = "the serial '" + decimal + "' is not a number" + rule;
            return std::nullopt;
        }
        magnitude.assign(octets.begin(), octets.begin() + length);
    }
    // DER: the shortest two's complement form of a positive number.
    std::size_t zeros = 0;
    while (zeros < magnitude.size() && magnitude[zeros] == 0) ++zeros;
    // Leading zeros are stripped first, so 0x0001 and 1 give the same content.
    magnitude.erase(magnitude.begin(), magnitude.begin() + static_cast<long>(zeros));
    // Inputs such as 0, 0x00 or 0x0:0 end up here.
    if (magnitude.empty()) {
        problem = "the serial is zero" + rule;
        return std::nullopt;
    }
    // A top bit set would read as negative in two's complement, so a 0x00 octet is put in front.
    if (magnitude[0] & 0x80) magnitude.insert(magnitude.begin(), 0x00);
    // The check comes after the sign octet, so the limit counts the octets actually encoded.
    if (magnitude.size() > kLargestSerial) {
        problem = "the serial '" + std::string(text) + "' needs more than 20 octets" + rule;
        return std::nullopt;
    }
    return magnitude;
}

// Drops leading zero octets but keeps at least one octet. Only a zero high nibble of the first
// remaining octet is left out of the hexadecimal form, so 00 0a bc prints as 0xabc. With a decimal
// form, the result reads 2748 (0xabc). When there are more than 128 octets, or Crypt_Int2Char
// fails, only the hexadecimal form is returned.
std::string serial_text(std::span<const std::uint8_t> content) {
    std::span<const std::uint8_t> magnitude = content;
    while (magnitude.size() > 1 && magnitude[0] == 0) magnitude = magnitude.subspan(1);
    // Hexadecimal without leading zeros, as openssl prints a short serial.
    std::string hex = "0x";
    static constexpr char kDigits[] = "0123456789abcdef";
    for (const std::uint8_t octet : magnitude) {
        // hex.size() > 2 means a digit is already written. A lone 00 octet therefore prints as
        // 0x0.
        if (hex.size() > 2 || octet >> 4) hex += kDigits[octet >> 4];
        hex += kDigits[octet & 15];
    }
    // 128 octets hold values below 2^1024, which have at most 309 decimal digits. That fits these
    // 330 characters with the terminator.
    char decimal[330] = "";
    if (magnitude.size() > 128 ||
        Crypt_Int2Char(magnitude.data(), static_cast<std::int32_t>(magnitude.size()), decimal) != 0)
        return hex;
    // An empty decimal result is shown as 0.
    return std::string(decimal[0] ? decimal : "0") + " (" + hex + ")";
}

// Removes one trailing Z, lets is_time_digits judge the rest, then reads YYYY MM DD HH MM SS at
// offsets 0, 4, 6, 8, 10 and 12. The digits are returned without the Z. For example,
// 20240229120000Z passes because 2024 is a leap year, while 20230229000000 fails: the day must be
// 01 to 28.
std::optional<std::string> parse_time(std::string_view text, std::string& problem) {
    std::string_view digits = text;
    if (digits.ends_with('Z')) digits.remove_suffix(1);
    std::string quoted(1, '\'');
    quoted.append(text).append("'");
    if (!is_time_digits(std::string(digits))) {
        problem = quoted + " is not a time: write YYYYMMDDHHMMSS in UTC, e.g. 20250101000000";
        return std::nullopt;
    }
    const int year = number_at(digits, 0, 4), month = number_at(digits, 4, 2),
              day = number_at(digits, 6, 2), hour = number_at(digits, 8, 2),
              minute = number_at(digits, 10, 2), second = number_at(digits, 12, 2);
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool monthOk = month >= 1 && month <= 12;
    // The bool from leap_year adds 1, so February gets 29 days. For a bad month, days is 0 and is
    // never used, since the month message wins.
    const int days = monthOk ? kDays[month - 1] + (month == 2 && leap_year(year)) : 0;
    if (!monthOk || day < 1 || day > days || hour > 23 || minute > 59 || second > 59) {
        // Only one fault is named, checked in order: month first, then day, then time of day.
        problem = quoted + " is no date: " +
                  (!monthOk ? "the month must be 01 to 12"
                   : day < 1 || day > days
                       ? "the day must be 01 to " + std::to_string(days) + " in that month"
                       : std::string("the time of day must be 000000 to 235959"));
        return std::nullopt;
    }
    // The year is checked after the calendar, so 19491301000000 is reported as a bad month rather
    // than an early year.
    if (year < 1950) {
        problem = quoted + " is before 1950, which certificates cannot hold";
        return std::nullopt;
    }
    return std::string(digits);
}

// Rebuilds a struct tm from YYYYMMDDHHMMSS digits and converts it as UTC with timegm. It then adds
// whole 86400-second days and formats the result with utc_digits. For example, 20240101000000 plus
// 366 days gives 20250101000000. std::stoi throws on text that is not digits, so callers pass
// digits that parse_time has returned.
std::string days_after(const std::string& digits, long days) {
    std::tm tm{};
    tm.tm_year = std::stoi(digits.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(digits.substr(4, 2)) - 1;
    tm.tm_mday = std::stoi(digits.substr(6, 2));
    tm.tm_hour = std::stoi(digits.substr(8, 2));
    tm.tm_min = std::stoi(digits.substr(10, 2));
    tm.tm_sec = std::stoi(digits.substr(12, 2));
    return utc_digits(timegm(&tm) + days * 86400L);
}

// Parses base 10 with from_chars, and the whole text must be consumed. 12x and the empty text
// fail, and so does +3, because from_chars takes no plus sign. A value too large for long gives an
// error and fails. The bounds min and max are inclusive.
std::optional<long> parse_count(std::string_view text, long min, long max) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min ||
        value > max)
        return std::nullopt;
    return value;
}

// Matches names exactly, case included, and the first match in kDigests wins.
std::optional<std::int32_t> digest_code(std::string_view name) {
    for (const Digest& digest : kDigests) {
        if (digest.name == name) return digest.code;
    }
    return std::nullopt;
}

// Joins the names with commas and puts "or" before the last one: entries a, b, c give "a, b or c",
// and a single entry gives just its name.
std::string digest_names() {
    std::string text;
    for (std::size_t i = 0; i < std::size(kDigests); ++i) {
        if (i) text += i + 1 == std::size(kDigests) ? " or " : ", ";
        text += kDigests[i].name;
    }
    return text;
}

// Takes --alg, or the fallback when it is not given. An unknown name goes to usage_error together
// with the list of known names. nullopt is returned only if usage_error returns.
std::optional<std::int32_t> digest_option(const Arguments& args, const Command& command,
                                          std::string_view fallback) {
    const std::string name = args.option("--alg").value_or(std::string(fallback));
    const auto code = digest_code(name);
    if (!code) usage_error(command, "unknown digest '" + name + "' (" + digest_names() + ")");
    return code;
}

// A digest code of 3 or below still yields its code, but only after a warning.
std::optional<std::int32_t> signing_digest_option(const Arguments& args, const Command& command) {
    const auto code = digest_option(args, command, kDefaultSigningDigest);
    if (code && *code <= 3) {
        warn(*args.option("--alg") +
             " signatures are refused by current software (OpenSSL 3, GnuTLS, browsers); "
             "sha256 is the default");
    }
    return code;
}

// Sets bit i for each item equal to names[i]. Order and repeats do not matter: with names {a, b,
// c}, the items {c, a, c} give 0b101 = 5. An empty list gives 0. The first unknown item stops the
// parse, and problem lists the allowed names.
std::optional<std::uint32_t> parse_bits(const std::vector<std::string>& items,
                                        std::span<const std::string_view> names,
                                        std::string& problem) {
    std::uint32_t bits = 0;
    for (const std::string& item : items) {
        std::size_t i = 0;
        while (i < names.size() && names[i] != item) ++i;
        if (i == names.size()) {
            problem = "unknown value '" + item + "' (allowed: " + joined(names) + ")";
            return std::nullopt;
        }
        bits |= 1u << i;
    }
    return bits;
}

// Separates names with ", ". Text that is still empty gets no separator, so a leading empty name
// leaves no comma before the next one.
std::string joined(std::span<const std::string_view> names) {
    std::string text;
    for (const std::string_view name : names) text.append(text.empty() ? "" : ", ").append(name);
    return text;
}

}  // namespace cli
