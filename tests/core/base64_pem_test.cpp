// Base64 and the two PEM conversions of the exported interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/base64_pem.h"
#include "test_support.h"

namespace {

// The buffer holds header, footer, the Base64 text, one CRLF per started 48-byte line plus one
// more, and five bytes of slack, all pre-filled with '#'. For three bytes between "-----BEGIN
// X-----" and "-----END X-----" that is 17 + 15 + 4 + 2 + 5 = 43, against 42 bytes written, which
// leaves room to check what follows the text.
std::string to_pem(const Bytes& der, const char* header, const char* footer) {
    std::string pem(
        strlen(header) + strlen(footer) + (der.size() + 2) / 3 * 4 + 2 * (der.size() / 48 + 1) + 5,
        '#');
    uint32_t length = 0;
    EXPECT_EQ(DER2PEM_data_format(der.data(), static_cast<uint32_t>(der.size()), pem.data(),
                                  &length, header, footer),
              0u);
    // The conversion must write a terminating NUL just past the reported length, inside the
    // buffer.
    EXPECT_EQ(pem[length], '\0');
    return pem.substr(0, length);
}

// Yields the DER, or the first error line prefixed with "error: ".
std::string from_pem(const std::string& pem, Bytes* der) {
    der->assign(pem.size() + 3, 0);
    // The sentinel shows whether a failed conversion wrote a length anyway.
    uint32_t length = 0xDEAD;
    if (PEM2DER_data_format(pem.data(), static_cast<uint32_t>(pem.size()), der->data(), &length) !=
        0) {
        EXPECT_EQ(length, 0xDEADu) << "no length on failure";
        return "error: " + first_error();
    }
    der->resize(length);
    return "ok";
}

TEST(Pem, WrapsDerBetweenHeaderAndFooter) {
    const std::string pem = to_pem(hex("00 01 02"), "-----BEGIN X-----", "-----END X-----");
    EXPECT_EQ(pem, "-----BEGIN X-----\r\nAAEC\r\n-----END X-----\r\n");
    // 42 = 17 + 4 + 15 characters plus three CRLF pairs, so no stray byte counts toward the
    // length.
    EXPECT_EQ(pem.size(), 42u);

    EXPECT_EQ(to_pem(hex("00 01 02"), "", ""), "AAEC\r\n");
    EXPECT_EQ(to_pem({}, "-----BEGIN X-----", "-----END X-----"),
              "-----BEGIN X-----\r\n-----END X-----\r\n");
}

// Forty-eight bytes make exactly 64 characters, so they fill one line; a 49th byte 0xFF starts a
// second line as the padded group "/w==".
TEST(Pem, CutsBase64IntoLinesOfSixtyFour) {
    const std::string full = to_pem(Bytes(48, 0xFF), "", "");
    EXPECT_EQ(full, std::string(64, '/') + "\r\n");
    const std::string longer = to_pem(Bytes(49, 0xFF), "", "");
    EXPECT_EQ(longer, std::string(64, '/') + "\r\n/w==\r\n");
}

TEST(Pem, ReadsArmouredAndBareText) {
    struct Case {
        std::string pem;
        const char* der;
    };
    // The cases cover armour, bare text, an inner space, a line break between groups, a padded
    // group in mid-text, three characters short of a group (which decode to nothing), and an END
    // line cut short.
    const Case cases[] = {
        {"-----BEGIN X-----\r\nAAEC\r\n-----END X-----\r\n", "00 01 02"},
        {"AAEC", "00 01 02"},
        {"AA EC", "00 01 02"},
        {"QUJD\r\nREVG", "41 42 43 44 45 46"},
        {"QUI=QUJD", "41 42"},  // the first padded group ends the text
        {"QUI", ""},
        {"-----BEGIN X-----\nQUJD\n-----END", "41 42 43"},
    };
    for (const Case& c : cases) {
        Bytes der;
        ASSERT_EQ(from_pem(c.pem, &der), "ok") << c.pem;
        EXPECT_EQ(der, hex(c.der)) << c.pem;
    }
}

// The first two inputs lack the closing dashes of the first armour line; the last two have a full
// header but no END line.
TEST(Pem, ReportsMissingArmourLines) {
    struct Case {
        std::string pem;
        std::string result;
    };
    const Case cases[] = {
        {"-----BEGIN X", "error: " + entry(155, 2, "not find second ----- ")},
        {"--", "error: " + entry(155, 2, "not find second ----- ")},
        {"-----BEGIN X-----\r\nAAEC\r\n", "error: " + entry(155, 3, "not find three ----- ")},
        {"-----BEGIN X-----", "error: " + entry(155, 3, "not find three ----- ")},
    };
    for (const Case& c : cases) {
        Bytes der;
        EXPECT_EQ(from_pem(c.pem, &der), c.result) << c.pem;
    }
}

// Lengths 0 to 199 cover each remainder modulo three and several 48-byte line breaks.
TEST(Pem, RoundTripsEveryLength) {
    for (u32 n = 0; n < 200; ++n) {
        Bytes der(n);
        // The pattern depends on n, so lengths differ in content as well as size.
        for (u32 i = 0; i < n; ++i) der[i] = static_cast<u8>(i * 37 + n);
        Bytes back;
        ASSERT_EQ(from_pem(to_pem(der, "-----BEGIN T-----", "-----END T-----"), &back), "ok");
        EXPECT_EQ(back, der) << n;
    }
}

// Groups are decoded only when whole: two characters give no bytes, five give three bytes, and a
// character outside the alphabet fails with an error entry.
TEST(Base64, DecodeNeedsWholeGroups) {
    u8 out[8];
    u32 length = 99;
    EXPECT_EQ(base64_decode("QU", out, &length), 0u);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(base64_decode("QUJDR", out, &length), 0u);
    EXPECT_EQ(length, 3u) << "one character left at the end is ignored";
    EXPECT_EQ(base64_decode("QUJD****", out, &length), 1u);
    EXPECT_EQ(first_error(), entry(151, 1, "base64 decode, not 4"));
}

}  // namespace
