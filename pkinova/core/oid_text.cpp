// Dotted decimal text of object identifiers, and the short names of the
// naming attributes. The first subidentifier holds the first two arcs as
// 40 * a + b, with a at most 2 (X.690 8.19.4).
#include "core/oid_text.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Writes the decimal digits of value at text; returns their number.
u32 put_decimal(std::uint64_t value, char* text) {
    char digits[20];
    u32 n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    std::reverse_copy(digits, digits + n, text);
    return n;
}

// Content octets of an attribute type and its short name.
struct ShortName {
    std::array<u8, 10> content;
    u8 length;
    std::string_view name;
};

// Types of 2.5.4 (X.520) by their last arc.
constexpr ShortName x520(u8 arc, std::string_view name) {
    return ShortName{{0x55, 0x04, arc}, 3, name};
}

constexpr ShortName kShortNames[] = {
    x520(3, "CN"),
    x520(4, "SN"),
    x520(5, "serialNumber"),
    x520(6, "C"),
    x520(7, "L"),
    x520(8, "ST"),
    x520(9, "street"),
    x520(10, "O"),
    x520(11, "OU"),
    x520(12, "title"),
    x520(13, "description"),
    x520(15, "businessCategory"),
    x520(16, "postalAddress"),
    x520(17, "postalCode"),
    x520(18, "postOfficeBox"),
    x520(19, "physicalDeliveryOfficeName"),
    x520(20, "telephoneNumber"),
    x520(21, "telexNumber"),
    x520(23, "facsimileTelephoneNumber"),
    x520(24, "x121Address"),
    x520(25, "internationaliSDNNumber"),
    x520(26, "registeredAddress"),
    x520(27, "destinationIndicator"),
    x520(28, "preferredDeliveryMethod"),
    x520(41, "name"),
    x520(42, "GN"),
    x520(43, "initials"),
    x520(44, "generationQualifier"),
    x520(45, "x500UniqueIdentifier"),
    x520(46, "dnQualifier"),
    x520(51, "houseIdentifier"),
    x520(54, "dmdName"),
    x520(65, "pseudonym"),
    x520(72, "role"),
    x520(97, "organizationIdentifier"),
    // 1.2.840.113549.1.9.1, .2 and .8 (PKCS #9)
    {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x01}, 9, "emailAddress"},
    {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x02}, 9, "unstructuredName"},
    {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x09, 0x08}, 9, "unstructuredAddress"},
    // 0.9.2342.19200300.100.1.1, .3 and .25 (RFC 4519)
    {{0x09, 0x92, 0x26, 0x89, 0x93, 0xF2, 0x2C, 0x64, 0x01, 0x01}, 10, "UID"},
    {{0x09, 0x92, 0x26, 0x89, 0x93, 0xF2, 0x2C, 0x64, 0x01, 0x03}, 10, "mail"},
    {{0x09, 0x92, 0x26, 0x89, 0x93, 0xF2, 0x2C, 0x64, 0x01, 0x19}, 10, "DC"},
};

// The jurisdiction types of EV certificates, 1.3.6.1.4.1.311.60.2.1.1 to .3,
// are eleven octets long; they are matched apart.
constexpr u8 kJurisdictionPrefix[] = {0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x3C, 0x02, 0x01};
constexpr std::string_view kJurisdictionNames[] = {"jurisdictionL", "jurisdictionST",
                                                   "jurisdictionC"};

}  // namespace

bool Oid_Dotted_Text(std::span<const u8> content, char* text, u32* length) {
    if (content.empty() || (content.back() & 0x80) != 0) return false;
    u32 written = 0;
    bool first = true;
    std::size_t i = 0;
    while (i < content.size()) {
        if (content[i] == 0x80) return false;
        std::uint64_t arc = 0;
        do {
            if (arc > (UINT64_MAX >> 8)) return false;
            arc = arc << 7 | (content[i] & 0x7F);
        } while ((content[i++] & 0x80) != 0);
        if (first) {
            const std::uint64_t top = arc < 40 ? 0 : arc < 80 ? 1 : 2;
            written += put_decimal(top, text + written);
            text[written++] = '.';
            written += put_decimal(arc - 40 * top, text + written);
            first = false;
        } else {
            text[written++] = '.';
            written += put_decimal(arc, text + written);
        }
    }
    *length = written;
    return true;
}

std::string_view Attribute_Short_Name(std::span<const u8> content) {
    if (content.size() == sizeof kJurisdictionPrefix + 1 &&
        std::equal(std::begin(kJurisdictionPrefix), std::end(kJurisdictionPrefix),
                   content.begin())) {
        const u8 last = content.back();
        return last >= 1 && last <= 3 ? kJurisdictionNames[last - 1] : std::string_view{};
    }
    for (const ShortName& entry : kShortNames) {
        if (entry.length == content.size() &&
            std::equal(content.begin(), content.end(), entry.content.begin())) {
            return entry.name;
        }
    }
    return {};
}
