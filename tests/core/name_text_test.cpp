// A bare Name as RFC 4514 text (Crypt_Get_Name_Text), and the Unicode string
// values every name reader refuses: UTF8String that is not well-formed UTF-8
// and UniversalString that is not a whole number of characters.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/error_stack.h"
#include "core/x500_name.h"
#include "support/name_der.h"
#include "test_support.h"

namespace {

constexpr uint32_t kUntouched = 0xA5A5A5A5;
constexpr char kGuard = '\x7F';

const char* const kCN = "55 04 03";
const char* const kO = "55 04 0A";
const char* const kDC = "09 92 26 89 93 F2 2C 64 01 19";

struct Text {
    uint32_t result;
    uint32_t length = kUntouched;
    std::string text;  // what was written, up to the NUL
    bool untouched;    // nothing written before the capacity
    bool guardIntact;  // nothing written past the capacity
};

Text name_text(const Bytes& der, uint32_t capacity = 256) {
    std::vector<char> room(capacity + 8, kGuard);
    Text t{};
    t.length = kUntouched;
    t.result = Crypt_Get_Name_Text(der.data(), size32(der), room.data(), capacity, &t.length);
    t.untouched = std::string(room.data(), capacity) == std::string(capacity, kGuard);
    t.guardIntact = std::string(room.data() + capacity, 8) == std::string(8, kGuard);
    if (t.result == 0) t.text = room.data();
    return t;
}

// The commonName the sixteen-field conversion reads, or nothing when the
// name does not decode.
std::optional<std::string> common_name(const Bytes& der) {
    X500_NAME* first = nullptr;
    if (Der_Decode_X500_Name(size32(der), der.data(), &first) != 0) return std::nullopt;
    USER_X500_NAME user{};
    l2u_X500_NAME(first, &user);
    free_X500_NAME(first);
    return std::string(user.fields[4]);
}

TEST(NameTextOfAName, WholeNameInRfc4514Order) {
    const Bytes der = name({rdn({attribute(kDC, 0x16, text_bytes("com"))}),
                            rdn({attribute(kO, 0x0C, hex("42 C3 B6"))}),
                            rdn({attribute(kCN, 0x13, text_bytes("a,b"))})});
    const Text t = name_text(der);
    ASSERT_EQ(t.result, 0u) << error_stack();
    EXPECT_EQ(t.text, "CN=a\\,b,O=B\xC3\xB6,DC=com");
    EXPECT_EQ(t.length, t.text.size());
    EXPECT_EQ(name_text(name({})).text, "");
}

TEST(NameTextOfAName, CapacityCountsTheNul) {
    const Bytes der = name({rdn({attribute(kCN, 0x13, text_bytes("Root"))})});
    // "CN=Root": seven characters, eight bytes with the NUL.
    Text t = name_text(der, 8);
    EXPECT_EQ(t.result, 0u);
    EXPECT_EQ(t.text, "CN=Root");
    EXPECT_TRUE(t.guardIntact);
    for (const uint32_t capacity : {7u, 0u}) {
        SCOPED_TRACE(capacity);
        t = name_text(der, capacity);
        EXPECT_EQ(t.result, 2u);
        EXPECT_EQ(t.length, 7u);
        EXPECT_TRUE(t.untouched);
        EXPECT_TRUE(t.guardIntact);
    }
}

TEST(NameTextOfAName, RefusedAsTheNameDecoderRefuses) {
    const struct {
        const char* what;
        Bytes der;
        std::string stack;  // "" where the decoder accepts and only the text fails
    } cases[] = {
        {"shorter than two octets", hex("30"),
         entry(208, 1, "der_x500_name length error, encode error") + "\n"},
        {"a SET, not a SEQUENCE", hex("31 00"),
         entry(108, 2, "tag type error") + "\n" + entry(208, 2, "ASN1_Decode_Sequence") + "\n"},
        {"a type the name cannot carry (NumericString)",
         name({rdn({attribute(kCN, 0x12, text_bytes("12"))})}),
         entry(208, 12, "type error") + "\n"},
        {"malformed UTF-8 in the second attribute of an RDN, which the decoder passes over",
         name({rdn({attribute(kCN, 0x0C, text_bytes("a")), attribute(kO, 0x0C, hex("C0 81"))})}),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Text t = name_text(c.der);
        EXPECT_EQ(t.result, 1u);
        EXPECT_EQ(t.length, kUntouched);
        EXPECT_TRUE(t.untouched);
        EXPECT_EQ(error_stack(), c.stack);
    }
}

// Each value as the only commonName of a name: the sixteen-field conversion
// and the name text both take it, or both refuse it, the conversion with the
// failure of a value type the name cannot carry.
TEST(UnicodeNameValues, MalformedValuesFailTheName) {
    const struct {
        const char* what;
        u8 tag;
        const char* content;
        const char* utf8;  // the value as UTF-8; null when refused
    } cases[] = {
        {"UTF-8: smallest two-octet form", 0x0C, "C2 80", "\xC2\x80"},
        {"UTF-8: smallest three-octet form", 0x0C, "E0 A0 80", "\xE0\xA0\x80"},
        {"UTF-8: U+D7FF below the surrogates", 0x0C, "ED 9F BF", "\xED\x9F\xBF"},
        {"UTF-8: U+E000 above the surrogates", 0x0C, "EE 80 80", "\xEE\x80\x80"},
        {"UTF-8: smallest four-octet form", 0x0C, "F0 90 80 80", "\xF0\x90\x80\x80"},
        {"UTF-8: U+10FFFF", 0x0C, "F4 8F BF BF", "\xF4\x8F\xBF\xBF"},
        {"UTF-8: empty", 0x0C, "", ""},
        {"UTF-8: over-long '/' in two octets", 0x0C, "C0 AF", nullptr},
        {"UTF-8: over-long U+007F in two octets", 0x0C, "C1 BF", nullptr},
        {"UTF-8: over-long U+07FF in three octets", 0x0C, "E0 9F BF", nullptr},
        {"UTF-8: over-long U+FFFF in four octets", 0x0C, "F0 8F BF BF", nullptr},
        {"UTF-8: lone continuation octet", 0x0C, "41 80 41", nullptr},
        {"UTF-8: two-octet form cut short", 0x0C, "41 C3", nullptr},
        {"UTF-8: three-octet form cut short", 0x0C, "E4 B8", nullptr},
        {"UTF-8: four-octet form cut short", 0x0C, "F0 9F 98", nullptr},
        {"UTF-8: continuation replaced by ASCII", 0x0C, "C3 41", nullptr},
        {"UTF-8: surrogate U+D800", 0x0C, "ED A0 80", nullptr},
        {"UTF-8: surrogate U+DFFF", 0x0C, "ED BF BF", nullptr},
        {"UTF-8: U+110000", 0x0C, "F4 90 80 80", nullptr},
        {"UTF-8: five-octet form", 0x0C, "F8 88 80 80 80", nullptr},
        {"UTF-8: octet FF", 0x0C, "FF", nullptr},
        {"UCS-4: U+0041 and U+1F600", 0x1C, "00 00 00 41 00 01 F6 00", "A\xF0\x9F\x98\x80"},
        {"UCS-4: U+10FFFF", 0x1C, "00 10 FF FF", "\xF4\x8F\xBF\xBF"},
        {"UCS-4: three octets", 0x1C, "00 00 41", nullptr},
        {"UCS-4: five octets", 0x1C, "00 00 00 41 00", nullptr},
        {"UCS-4: surrogate U+D800", 0x1C, "00 00 D8 00", nullptr},
        {"UCS-4: surrogate U+DFFF", 0x1C, "00 00 DF FF", nullptr},
        {"UCS-4: U+110000", 0x1C, "00 11 00 00", nullptr},
        {"UCS-4: FFFFFFFF", 0x1C, "FF FF FF FF", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes der = name({rdn({attribute(kCN, c.tag, hex(c.content))})});
        const auto field = common_name(der);
        const std::string stack = error_stack();
        const Text t = name_text(der);
        if (c.utf8) {
            ASSERT_TRUE(field) << stack;
            EXPECT_EQ(*field, c.utf8);
            EXPECT_EQ(t.result, 0u);
            EXPECT_EQ(t.text, std::string("CN=") + c.utf8);
            continue;
        }
        EXPECT_FALSE(field);
        const std::string inner =
            c.tag == 0x0C ? entry(157, 7, "invalid UTF-8") : entry(158, 7, "invalid UCS-4");
        EXPECT_EQ(stack, inner + "\n" + entry(208, 12, "type error") + "\n");
        EXPECT_EQ(t.result, 1u);
        EXPECT_TRUE(t.untouched);
    }
}

}  // namespace
