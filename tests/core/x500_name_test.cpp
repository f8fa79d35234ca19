// Distinguished names: caller fields to the attribute list and back, the DER
// codec of the Name, and BMPString values read through a conversion table.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/error_stack.h"
#include "core/x500_name.h"
#include "test_support.h"

namespace {

// Caller field indexes, in the record's order.
enum Field {
    // The values index USER_X500_NAME::fields directly, so they must keep the record's layout. The
    // library visits the fields in another order: kPostOfficeBox comes after kTelex there, as the
    // RDN order test shows.
    kC = 0,
    kO = 1,
    kOU = 2,
    kST = 3,
    kCN = 4,
    kL = 5,
    kTitle = 6,
    kSurname = 7,
    kGivenName = 8,
    kInitials = 9,
    kEmail = 10,
    kPostalAddress = 11,
    kPostalCode = 12,
    kPostOfficeBox = 13,
    kTelephone = 14,
    kTelex = 15,
};

// Builds a record with only the listed fields set and every other field all zero, which the
// library treats as unset and writes no RDN for. strcpy is unbounded, so each text plus its NUL
// must fit in kNameFieldSize.
USER_X500_NAME user_name(std::initializer_list<std::pair<Field, const char*>> fields) {
    USER_X500_NAME name{};
    for (const auto& [field, text] : fields) std::strcpy(name.fields[field], text);
    return name;
}

// Owns a name for the length of a test.
struct Name {
    // Head of the singly linked node list. The destructor passes it to free_X500_NAME even when a
    // failed call left it null.
    X500_NAME* first = nullptr;
    ~Name() { free_X500_NAME(first); }
};

// Record to node list, then node list to DER. EXPECT is used instead of ASSERT because gtest's
// ASSERT cannot return from a function that has a value. A failure is therefore reported and the
// call still returns whatever was produced. The DER is copied into Bytes before its buffer is
// freed.
Bytes encode_user(const USER_X500_NAME& user) {
    Name name;
    EXPECT_EQ(u2l_X500_NAME(&user, &name.first), 0u) << error_stack();
    DATA_BUFFER der{};
    EXPECT_EQ(Der_Encode_X500_Name(name.first, &der), 0u) << error_stack();
    const Bytes out = bytes_of_buffer(der);
    free_DATA_BUFFER(&der);
    return out;
}

// Each entry is followed by a line feed, which is the text error_stack() returns: the innermost
// step comes first and the outermost call last.
std::string stack_of(std::initializer_list<std::string> entries) {
    std::string text;
    for (const std::string& e : entries) text += e + "\n";
    return text;
}

// what labels the case in failure output, user is the record to encode, and der is the expected
// encoding as spaced hex.
struct EncodeCase {
    const char* what;
    USER_X500_NAME user;
    const char* der;
};

// The cases show several rules. RDNs follow the library's visiting order, not the order the fields
// were listed (C before CN). A record with nothing set encodes as an empty SEQUENCE, 30 00.
// emailAddress goes out as IA5String (tag 16) where the others use PrintableString (tag 13). Bytes
// that are not printable characters are still written unchanged under tag 13.
TEST(X500NameEncode, CallerFieldsGiveTheExpectedDer) {
    const EncodeCase cases[] = {
        {"country before common name", user_name({{kCN, "Alice"}, {kC, "CN"}}),
         "30 1D 31 0B 30 09 06 03 55 04 06 13 02 43 4E"
         "     31 0E 30 0C 06 03 55 04 03 13 05 41 6C 69 63 65"},
        {"no field set", USER_X500_NAME{}, "30 00"},
        {"telephoneNumber before postOfficeBox",
         user_name({{kPostOfficeBox, "PO1"}, {kTelephone, "123"}}),
         "30 1C 31 0C 30 0A 06 03 55 04 14 13 03 31 32 33"
         "     31 0C 30 0A 06 03 55 04 12 13 03 50 4F 31"},
        {"emailAddress as IA5String", user_name({{kEmail, "a@b"}}),
         "30 14 31 12 30 10 06 09 2A 86 48 86 F7 0D 01 09 01 16 03 61 40 62"},
        {"bytes written unchanged, as PrintableString", user_name({{kCN, "\xC4\xE3*"}}),
         "30 0E 31 0C 30 0A 06 03 55 04 03 13 03 C4 E3 2A"},
    };
    // Comparing hex text makes a mismatch print as readable octets.
    for (const EncodeCase& c : cases)
        EXPECT_EQ(to_hex(encode_user(c.user)), to_hex(hex(c.der))) << c.what;
}

// Setting every field to "x" makes each field produce exactly one node, so the list's type ids
// show the full visiting order.
TEST(X500NameEncode, RdnsFollowTheVisitingOrderWithPostOfficeBoxLast) {
    USER_X500_NAME user{};
    for (auto& field : user.fields) std::strcpy(field, "x");
    Name name;
    ASSERT_EQ(u2l_X500_NAME(&user, &name.first), 0u);
    std::vector<u32> types;
    for (const X500_NAME* node = name.first; node; node = node->next)
        types.push_back(node->type.id);
    // C O OU ST CN L title surname givenName initials emailAddress
    // postalAddress postalCode telephoneNumber telexNumber postOfficeBox
    const std::vector<u32> expected = {56, 59, 60, 57, 61, 58, 64, 62,
                                       70, 71, 25, 65, 66, 67, 68, 72};
    // The ids are registry numbers, listed in the order of the names in the comment above.
    EXPECT_EQ(types, expected);
}

// A node built by hand, for the values no caller field can produce.
struct NodeCase {
    // typeId is the registry number that picks the string encoder (61 gives PrintableString, 25
    // gives IA5String in the cases). typeOctets are the identifier's content octets, copied as
    // they are. stack is the full expected error text.
    const char* what;
    u32 typeId;
    Bytes typeOctets;
    Bytes value;
    std::string stack;
};

// Each case builds one node by hand with new_X500_NAME and copy_DATA_BUFFER, which bypasses
// u2l_X500_NAME. Der_Encode_X500_Name must return 1 and leave der.data null. The stack must hold
// the inner encoder's entry, then a func 207 entry whose err_no and text name the step that
// failed.
TEST(X500NameEncode, UnencodableNodeFailsWithItsStep) {
    const NodeCase cases[] = {
        {"empty PrintableString value",
         61,
         hex("55 04 03"),
         {},
         stack_of({entry(115, 1, "data length equal zero"),
                   entry(207, 10, "ASN1_Encode_PrintableString")})},
        {"empty IA5String value",
         25,
         hex("2A 86 48 86 F7 0D 01 09 01"),
         {},
         stack_of(
             {entry(117, 1, "data length equal zero"), entry(207, 9, "ASN1_Encode_IA5String")})},
        {"type without content octets",
         61,
         {},
         hex("41"),
         stack_of({entry(103, 1, "data length equal zero"), entry(207, 7, "ASN1_Encode_Object")})},
    };
    for (const NodeCase& c : cases) {
        Name name;
        ASSERT_EQ(new_X500_NAME(&name.first), 0u);
        name.first->type.id = c.typeId;
        copy_DATA_BUFFER(&name.first->type.value, size32(c.typeOctets), c.typeOctets.data());
        copy_DATA_BUFFER(&name.first->value, size32(c.value), c.value.data());
        // Starting from a null pointer makes the later null check show that no output buffer was
        // handed back.
        DATA_BUFFER der{0, nullptr};
        EXPECT_EQ(Der_Encode_X500_Name(name.first, &der), 1u) << c.what;
        EXPECT_EQ(der.data, nullptr) << c.what;
        EXPECT_EQ(error_stack(), c.stack) << c.what;
    }
}

// Filling all kNameFieldSize bytes with 'A' leaves no NUL. The reported err_no is 4 times the
// field's place in the visiting order, plus 1. C is at place 0, giving 1. telephoneNumber is at
// place 13, giving 53. postOfficeBox is last at place 15, giving 61.
TEST(X500NameCallerSide, FieldWithoutNulIsRefusedAtItsPlace) {
    struct Case {
        Field field;
        u32 errNo;  // 4 * place in the visiting order + 1
    } cases[] = {{kC, 1}, {kTelephone, 53}, {kPostOfficeBox, 61}};
    for (const Case& c : cases) {
        USER_X500_NAME user = user_name({{kC, "CN"}, {kO, "Org"}});
        // C and O were set first, so for the later fields the refusal comes after earlier fields
        // have already given nodes. The output pointer must still stay null.
        std::memset(user.fields[c.field], 'A', kNameFieldSize);
        X500_NAME* out = nullptr;
        EXPECT_EQ(u2l_X500_NAME(&user, &out), 1u);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(error_stack(), stack_of({entry(305, c.errNo, "field too length")}));
    }
    // 255 bytes and the NUL fill a field exactly.
    USER_X500_NAME user{};
    // The record is zero-initialised, so the byte after the 255 'A's is already the NUL. That
    // exactly fills the field, and the value length is 255.
    std::memset(user.fields[kCN], 'A', kNameFieldSize - 1);
    Name name;
    ASSERT_EQ(u2l_X500_NAME(&user, &name.first), 0u);
    EXPECT_EQ(name.first->value.length, kNameFieldSize - 1);
}

// l2u_X500_NAME first clears every field: no "stale" text survives. A later node of a type
// overwrites an earlier one, so CN is "two". Type 63 has no field and is dropped. 256-byte values
// are passed over. The 255-byte O is therefore kept, and C, which only had a 256-byte value, stays
// empty.
TEST(X500NameCallerSide, ListBackToFieldsLastWinsAndOverlongIgnored) {
    USER_X500_NAME user{};
    for (auto& field : user.fields) std::strcpy(field, "stale");
    // CN "one", streetAddress "st", CN "two", O of 256 bytes, O of 255 bytes,
    // C of 256 bytes.
    const std::string long255(255, 'o');
    const std::string long256(256, 'c');
    const std::pair<u32, std::string> nodes[] = {{61, "one"},         {63, "st"},    {61, "two"},
                                                 {59, long255 + "o"}, {59, long255}, {56, long256}};
    Name name;
    // link always points at the pointer to fill next, the head and then each node's next, so new
    // nodes are appended at the tail in the array's order.
    X500_NAME** link = &name.first;
    for (const auto& [type, value] : nodes) {
        ASSERT_EQ(new_X500_NAME(link), 0u);
        (*link)->type.id = type;
        copy_DATA_BUFFER(&(*link)->value, static_cast<u32>(value.size()),
                         reinterpret_cast<const u8*>(value.data()));
        link = &(*link)->next;
    }
    EXPECT_EQ(l2u_X500_NAME(name.first, &user), 0u);
    for (u32 i = 0; i < kNameFieldCount; ++i) {
        const std::string expected = i == kCN ? "two" : i == kO ? long255 : "";
        EXPECT_EQ(std::string(user.fields[i]), expected) << "field " << i;
    }
}

// Each field gets a distinct one-letter value, so a value landing in the wrong field shows up. The
// 255-byte email value needs a long-form DER length, which the round trip exercises.
TEST(X500NameCallerSide, EveryFieldSurvivesTheRoundTrip) {
    USER_X500_NAME user{};
    for (u32 i = 0; i < kNameFieldCount; ++i) user.fields[i][0] = static_cast<char>('a' + i);
    std::memset(user.fields[kEmail], 'e', kNameFieldSize - 1);
    const Bytes der = encode_user(user);
    Name name;
    ASSERT_EQ(Der_Decode_X500_Name(size32(der), der.data(), &name.first), 0u) << error_stack();
    USER_X500_NAME back{};
    ASSERT_EQ(l2u_X500_NAME(name.first, &back), 0u);
    for (u32 i = 0; i < kNameFieldCount; ++i)
        EXPECT_EQ(std::string(back.fields[i]), std::string(user.fields[i])) << "field " << i;
}

// A non-empty stack means the decode must fail with exactly that text. Otherwise fields lists
// every non-empty field expected after l2u_X500_NAME.
struct DecodeCase {
    const char* what;
    const char* der;
    std::vector<std::pair<Field, std::string>> fields;  // when decoding succeeds
    std::string stack;                                  // when it fails
};

// Only the first attribute of a multi-valued RDN is kept. Across RDNs the last one of a type wins.
// Types with no field are skipped without error. T61String, IA5String and UTF8String bytes are
// copied unchanged, and UniversalString is converted to UTF-8. Malformed UTF-8, and string types
// such as NumericString, fail the whole name. Structural faults report func 208 with an err_no for
// the step, after the inner decoder's entry if there is one.
TEST(X500NameDecode, ReadsTheFirstAttributeOfEachRdn) {
    const DecodeCase cases[] = {
        {"two common names: the second wins",
         "30 1A 31 0B 30 09 06 03 55 04 03 13 02 41 31"
         "     31 0B 30 09 06 03 55 04 03 13 02 41 32",
         {{kCN, "A2"}},
         ""},
        {"multi-valued RDN: first attribute kept",
         "30 18 31 16 30 09 06 03 55 04 03 13 02 41 6C 30 09 06 03 55 04 0A 13 02 42 6F",
         {{kCN, "Al"}},
         ""},
        {"streetAddress leaves no trace",
         "30 1A 31 0B 30 09 06 03 55 04 09 13 02 53 74"
         "     31 0B 30 09 06 03 55 04 03 13 02 41 6C",
         {{kCN, "Al"}},
         ""},
        {"T61String and IA5String values taken as they are",
         "30 1A 31 0B 30 09 06 03 55 04 0A 14 02 C4 E3"
         "     31 0B 30 09 06 03 55 04 07 16 02 4C 4C",
         {{kO, "\xC4\xE3"}, {kL, "LL"}},
         ""},
        {"attribute types without a field, registered or not, are passed over",
         "30 3C 31 0B 30 09 06 03 55 04 03 13 02 41 6C"  // CN
         "     31 0B 30 09 06 03 55 04 05 13 02 31 32"   // serialNumber
         "     31 0B 30 09 06 03 55 04 61 0C 02 4F 49"   // organizationIdentifier
         "     31 13 30 11 06 0A 09 92 26 89 93 F2 2C 64 01 19 16 03 63 6F 6D",  // DC
         {{kCN, "Al"}},
         ""},
        {"UTF8String value taken as UTF-8",
         "30 1B 31 0B 30 09 06 03 55 04 03 13 02 41 6C"
         "     31 0C 30 0A 06 03 55 04 0A 0C 03 42 C3 B6",
         {{kCN, "Al"}, {kO, "B\xC3\xB6"}},
         ""},
        {"UniversalString value converted to UTF-8",
         "30 17 31 15 30 13 06 03 55 04 03 1C 0C 00 00 00 41 00 00 00 E9 00 01 F6 00",
         {{kCN, "A\xC3\xA9\xF0\x9F\x98\x80"}},
         ""},
        {"malformed UTF-8 fails as a type the name cannot carry",
         "30 1E 31 0B 30 09 06 03 55 04 03 0C 02 C0 81"
         "     31 0F 30 0D 06 03 55 04 0A 1C 06 00 00 00 41 00 00",
         {},
         stack_of({entry(157, 7, "invalid UTF-8"), entry(208, 12, "type error")})},
        {"other string types still fail (NumericString)",
         "30 0D 31 0B 30 09 06 03 55 04 03 12 02 31 32",
         {},
         stack_of({entry(208, 12, "type error")})},
        {"shorter than two octets",
         "30",
         {},
         stack_of({entry(208, 1, "der_x500_name length error, encode error")})},
        {"outer SET instead of SEQUENCE",
         "31 00",
         {},
         stack_of({entry(108, 2, "tag type error"), entry(208, 2, "ASN1_Decode_Sequence")})},
        {"RDN that is not a SET",
         "30 02 30 00",
         {},
         stack_of({entry(110, 2, "tag type error"), entry(208, 5, "ASN1_Decode_Set")})},
        {"empty RDN", "30 02 31 00", {}, stack_of({entry(208, 7, "")})},
        {"attribute that is not a SEQUENCE",
         "30 04 31 02 31 00",
         {},
         stack_of({entry(108, 2, "tag type error"), entry(208, 6, "ASN1_Decode_Sequence")})},
        {"empty attribute", "30 04 31 02 30 00", {}, stack_of({entry(208, 7, "")})},
        {"type that is not an OBJECT IDENTIFIER",
         "30 08 31 06 30 04 02 00 13 00",
         {},
         stack_of({entry(104, 2, "tag type error"), entry(208, 8, "ASN1_Decode_Object")})},
        {"attribute without a value",
         "30 09 31 07 30 05 06 03 55 04 03",
         {},
         stack_of({entry(208, 10, "")})},
    };
    // On the failure path, the result, the null output and the exact stack are all checked. On the
    // success path, every field is compared, so an unexpected extra field also fails.
    for (const DecodeCase& c : cases) {
        const Bytes der = hex(c.der);
        Name name;
        const u32 result = Der_Decode_X500_Name(size32(der), der.data(), &name.first);
        if (!c.stack.empty()) {
            EXPECT_EQ(result, 1u) << c.what;
            EXPECT_EQ(name.first, nullptr) << c.what;
            EXPECT_EQ(error_stack(), c.stack) << c.what;
            continue;
        }
        ASSERT_EQ(result, 0u) << c.what << ": " << error_stack();
        USER_X500_NAME user{};
        // The return value is ignored here; the per-field comparison below catches a wrong
        // conversion.
        l2u_X500_NAME(name.first, &user);
        USER_X500_NAME expected{};
        for (const auto& [field, text] : c.fields)
            std::strcpy(expected.fields[field], text.c_str());
        for (u32 i = 0; i < kNameFieldCount; ++i)
            EXPECT_EQ(std::string(user.fields[i]), std::string(expected.fields[i]))
                << c.what << ", field " << i;
    }
}

// An empty SEQUENCE decodes with result 0 and gives no node at all, so the output pointer keeps
// its null value.
TEST(X500NameDecode, EmptyNameLeavesTheOutputAlone) {
    const Bytes der = hex("30 00");
    X500_NAME* out = nullptr;
    EXPECT_EQ(Der_Decode_X500_Name(size32(der), der.data(), &out), 0u);
    EXPECT_EQ(out, nullptr);
}

// A table that maps code unit 4E2D to the GB2312 code of that character,
// 56 50 with the high bits clear, and every other unit to 00 00.
class BmpTable : public ::testing::Test {
protected:
    // The table holds 65536 two-byte entries indexed by twice the code unit. Only 4E2D is filled,
    // so any other unit that is looked up gives 00 00.
    BmpTable() : table_(2 * 65536, 0) {
        table_[2 * 0x4E2D] = 0x56;
        table_[2 * 0x4E2D + 1] = 0x50;
    }
    // Handing nullptr back on teardown leaves no table loaded for the next test. The no-table test
    // depends on that, whichever test ran before it.
    ~BmpTable() override { Crypt_GetBMPTable(nullptr); }
    // Crypt_GetBMPTable hands back the address it was given. The library keeps reading table_
    // after this call, so table_ must live until the destructor unloads it.
    void load() {
        EXPECT_EQ(Crypt_GetBMPTable(table_.data()), reinterpret_cast<uintptr_t>(table_.data()));
    }
    std::vector<u8> table_;
};

// "00 41" becomes the single byte 41. "4E 2D" is looked up: 56 50 with each high bit set gives D6
// D0. Units 0080 to 00FF come out as single bytes without a look-up, otherwise they would be 80
// 80. Each failure is a single func 156 entry: err_no 7 for an odd length, 1 for input under two
// octets, 2 for another tag, 5 for a length past the input.
TEST_F(BmpTable, ValueConvertsThroughTheTable) {
    struct Case {
        const char* what;
        const char* der;
        const char* value;  // null when decoding fails
        std::string stack;
    } cases[] = {
        {"single and double byte", "1E 04 00 41 4E 2D", "41 D6 D0", ""},
        // The table maps these units to 00 00: a look-up would give 80 80.
        {"units 0080 to 00FF stay single bytes", "1E 04 00 80 00 FF", "80 FF", ""},
        {"empty content", "1E 00", "", ""},
        {"odd content length", "1E 03 00 41 42", nullptr,
         stack_of({entry(156, 7, "data length odd")})},
        {"shorter than two octets", "1E", nullptr,
         stack_of({entry(156, 1, "data length less than 2")})},
        {"another tag", "13 02 00 41", nullptr, stack_of({entry(156, 2, "tag type")})},
        {"short length past the input", "1E 04 00 41", nullptr,
         stack_of({entry(156, 5, "data length")})},
    };
    load();
    for (const Case& c : cases) {
        const Bytes der = hex(c.der);
        // value starts null so the failure check is meaningful. It is freed on both paths in each
        // pass.
        DATA_BUFFER value{0, nullptr};
        const u32 result = ASN1_Decode_BMPString(size32(der), der.data(), &value);
        if (c.value) {
            EXPECT_EQ(result, 0u) << c.what << ": " << error_stack();
            EXPECT_EQ(to_hex(bytes_of_buffer(value)), to_hex(hex(c.value))) << c.what;
        } else {
            EXPECT_EQ(result, 1u) << c.what;
            EXPECT_EQ(value.data, nullptr) << c.what;
            EXPECT_EQ(error_stack(), c.stack) << c.what;
        }
        free_DATA_BUFFER(&value);
    }
}

// Without a table, ASN1_Decode_BMPString fails with 156/10. Der_Decode_X500_Name still succeeds on
// a name with a BMPString CN: it leaves that entry on the stack, and CN reads back empty while O
// is unaffected. After load(), the same DER gives CN "A".
TEST_F(BmpTable, WithoutATableTheNameStillDecodesWithAnEmptyValue) {
    // O "Bo", then CN as BMPString "A"
    const Bytes der =
        hex("30 1A 31 0B 30 09 06 03 55 04 0A 13 02 42 6F"
            "     31 0B 30 09 06 03 55 04 03 1E 02 00 41");
    const Bytes bmp = hex("1E 02 00 41");
    DATA_BUFFER value{0, nullptr};
    EXPECT_EQ(ASN1_Decode_BMPString(size32(bmp), bmp.data(), &value), 1u);
    EXPECT_EQ(error_stack(), stack_of({entry(156, 10, "BMP table not loaded.")}));

    Name name;
    ASSERT_EQ(Der_Decode_X500_Name(size32(der), der.data(), &name.first), 0u);
    // The name decode returned 0, yet the stack still holds the BMP entry, so a caller that checks
    // only the result never sees the empty value's cause.
    EXPECT_EQ(error_stack(), stack_of({entry(156, 10, "BMP table not loaded.")}));
    USER_X500_NAME user{};
    l2u_X500_NAME(name.first, &user);
    EXPECT_EQ(std::string(user.fields[kO]), "Bo");
    EXPECT_EQ(std::string(user.fields[kCN]), "");

    load();
    Name converted;
    ASSERT_EQ(Der_Decode_X500_Name(size32(der), der.data(), &converted.first), 0u);
    // user can be reused because l2u_X500_NAME clears every field before filling it.
    l2u_X500_NAME(converted.first, &user);
    EXPECT_EQ(std::string(user.fields[kCN]), "A");
}

}  // namespace
