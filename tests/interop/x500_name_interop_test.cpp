// Names against OpenSSL's X509_NAME: what the library writes OpenSSL reads
// with the same attributes, order and string types, and names OpenSSL builds
// decode to the expected caller fields, BMPString values included.
#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/error_stack.h"
#include "core/x500_name.h"
#include "pkinova.h"
#include "support/bytes.h"

namespace {

// Deleter for the OpenSSL-side name, so each parsed or built X509_NAME is released however the
// test leaves.
struct NameFree {
    void operator()(X509_NAME* name) const { X509_NAME_free(name); }
};
using OpensslName = std::unique_ptr<X509_NAME, NameFree>;

// Owns the library's internal name that the codec calls fill through first, and releases it with
// free_X500_NAME when the helper returns.
struct Name {
    X500_NAME* first = nullptr;
    ~Name() { free_X500_NAME(first); }
};

// One attribute as OpenSSL sees it.
struct Attribute {
    // OpenSSL NID of the attribute type, compared against the NID_ constants.
    int nid;
    // The ASN.1 string tag OpenSSL recorded, such as V_ASN1_PRINTABLESTRING or V_ASN1_IA5STRING.
    int type;
    // The raw content octets, taken by length, so a BMPString keeps its two-octet units and any
    // zero octets.
    std::string text;
    // Defaulted equality lets whole vectors of attributes be compared with EXPECT_EQ.
    bool operator==(const Attribute&) const = default;
};

// Lets gtest print a mismatching attribute by short name, type and text instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Attribute& a) {
    return out << OBJ_nid2sn(a.nid) << " type " << a.type << " \"" << a.text << "\"";
}

// Walks the entries in the order OpenSSL stores them, so comparing the result checks attribute
// order as well as content.
std::vector<Attribute> attributes_of(const X509_NAME* name) {
    std::vector<Attribute> out;
    for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
        const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
        const ASN1_STRING* data = X509_NAME_ENTRY_get_data(entry);
        out.push_back({OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry)), ASN1_STRING_type(data),
                       std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(data)),
                                   static_cast<size_t>(ASN1_STRING_length(data)))});
    }
    return out;
}

// EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function that returns a
// value; a failed step is still reported and the test goes on.
Bytes encode(const USER_X500_NAME& user) {
    Name name;
    EXPECT_EQ(u2l_X500_NAME(&user, &name.first), 0u);
    // der is freed with free_DATA_BUFFER only after its bytes are copied into the returned vector.
    DATA_BUFFER der{0, nullptr};
    EXPECT_EQ(Der_Encode_X500_Name(name.first, &der), 0u);
    Bytes out(der.data, der.data + der.length);
    free_DATA_BUFFER(&der);
    return out;
}

// Besides a non-null result, the pointer must have moved to the very end: OpenSSL consumed the
// whole encoding with no trailing octets.
OpensslName parse(const Bytes& der) {
    const unsigned char* p = der.data();
    OpensslName name(d2i_X509_NAME(nullptr, &p, static_cast<long>(der.size())));
    EXPECT_NE(name, nullptr);
    EXPECT_EQ(p, der.data() + der.size());
    return name;
}

Bytes der_of(X509_NAME* name) {
    unsigned char* der = nullptr;
    const int length = i2d_X509_NAME(name, &der);
    EXPECT_GT(length, 0);
    Bytes out(der, der + length);
    OPENSSL_free(der);
    return out;
}

// The result is zero-initialised first, so fields the decoded name does not carry stay empty
// strings.
USER_X500_NAME decode(const Bytes& der) {
    Name name;
    EXPECT_EQ(Der_Decode_X500_Name(size32(der), der.data(), &name.first), 0u);
    USER_X500_NAME user{};
    l2u_X500_NAME(name.first, &user);
    return user;
}

// Sets all sixteen caller fields, so every mapping from field to attribute type is checked in one
// encoding.
TEST(X500NameInterop, OpensslReadsEveryFieldInOrderWithItsStringType) {
    // The fields in the caller record's order, each with its OpenSSL NID.
    const std::pair<int, const char*> fields[kNameFieldCount] = {
        {NID_countryName, "CN"},
        {NID_organizationName, "Quorvane"},
        {NID_organizationalUnitName, "CRM"},
        {NID_stateOrProvinceName, "Zhejiang"},
        {NID_commonName, "Alice Example"},
        {NID_localityName, "Hangzhou"},
        {NID_title, "Engineer"},
        {NID_surname, "Example"},
        {NID_givenName, "Alice"},
        {NID_initials, "AE"},
        {NID_pkcs9_emailAddress, "alice@example.com"},
        {NID_postalAddress, "1 Road"},
        {NID_postalCode, "310000"},
        {NID_postOfficeBox, "PO 7"},
        {NID_telephoneNumber, "+86 571 0000"},
        {NID_telexNumber, "12345"},
    };
    USER_X500_NAME user{};
    for (u32 i = 0; i < kNameFieldCount; ++i) std::strcpy(user.fields[i], fields[i].second);

    const OpensslName name = parse(encode(user));
    ASSERT_NE(name, nullptr);
    // telephoneNumber and telexNumber come before postOfficeBox.
    std::vector<Attribute> expected;
    // Indices into fields in the order the encoded name must hold them: 12 (postalCode) is
    // followed by 14, 15 and then 13.
    for (const u32 field : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 13}) {
        // Every attribute is expected as PrintableString except the email address, which must be
        // IA5String.
        const int type = fields[field].first == NID_pkcs9_emailAddress ? V_ASN1_IA5STRING
                                                                       : V_ASN1_PRINTABLESTRING;
        expected.push_back({fields[field].first, type, fields[field].second});
    }
    EXPECT_EQ(attributes_of(name.get()), expected);
}

TEST(X500NameInterop, OpensslPrintsTheKnownName) {
    USER_X500_NAME user{};
    // Fields are set out of order on purpose: the output still starts with the country because
    // encoding follows the field positions, not assignment order.
    std::strcpy(user.fields[4], "Alice");
    std::strcpy(user.fields[0], "CN");
    const OpensslName name = parse(encode(user));
    ASSERT_NE(name, nullptr);
    char text[256];
    X509_NAME_oneline(name.get(), text, sizeof text);
    EXPECT_STREQ(text, "/C=CN/CN=Alice");

    // An all-empty caller record must encode to a valid name with zero attributes, not fail.
    const OpensslName empty = parse(encode(USER_X500_NAME{}));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(X509_NAME_entry_count(empty.get()), 0);
}

TEST(X500NameInterop, NameBuiltByOpensslDecodesToTheCallerFields) {
    OpensslName name(X509_NAME_new());
    // With loc -1 each entry is appended; set 0 starts a new RDN, while set -1 adds the entry to
    // the RDN before it.
    const auto add = [&](int nid, int type, const char* text, int set) {
        ASSERT_EQ(
            X509_NAME_add_entry_by_NID(name.get(), nid, type,
                                       reinterpret_cast<const unsigned char*>(text), -1, -1, set),
            1);
    };
    add(NID_commonName, V_ASN1_PRINTABLESTRING, "First CN", 0);
    add(NID_organizationName, V_ASN1_PRINTABLESTRING, "Org", 0);
    add(NID_organizationalUnitName, V_ASN1_PRINTABLESTRING, "Unit", 0);
    // The locality joins the organizational unit's RDN; the expected fields leave locality empty,
    // so a second attribute in one RDN is not taken.
    add(NID_localityName, V_ASN1_PRINTABLESTRING, "Second in its RDN", -1);
    // streetAddress has no caller field, so it must be skipped without failing the decode.
    add(NID_streetAddress, V_ASN1_PRINTABLESTRING, "1 Street", 0);
    add(NID_pkcs9_emailAddress, V_ASN1_IA5STRING, "a@example.com", 0);
    add(NID_countryName, V_ASN1_PRINTABLESTRING, "CN", 0);
    // A second common name: the expected field 4 is "Last CN", so a later attribute of the same
    // type overwrites an earlier one.
    add(NID_commonName, V_ASN1_PRINTABLESTRING, "Last CN", 0);

    const USER_X500_NAME user = decode(der_of(name.get()));
    std::vector<std::string> fields(user.fields, user.fields + kNameFieldCount);
    // Sixteen entries in caller field order: country, organization, unit, state, common name,
    // locality and so on, with the email address at index 10.
    const std::vector<std::string> expected = {
        "CN", "Org", "Unit", "", "Last CN", "", "", "", "", "", "a@example.com", "", "", "", "", "",
    };
    EXPECT_EQ(fields, expected);
}

TEST(X500NameInterop, BmpStringFromOpensslDecodesThroughTheTable) {
    // OpenSSL converts "A" U+4E2D "B" from UTF-8 to a BMPString.
    ASN1_STRING* bmp = nullptr;
    const char utf8[] =
        "A\xE4\xB8\xAD"
        "B";
    // A negative length makes OpenSSL take the input up to its terminating zero.
    ASSERT_GT(ASN1_mbstring_copy(&bmp, reinterpret_cast<const unsigned char*>(utf8), -1,
                                 MBSTRING_UTF8, B_ASN1_BMPSTRING),
              0);
    OpensslName name(X509_NAME_new());
    ASSERT_EQ(X509_NAME_add_entry_by_NID(name.get(), NID_countryName, V_ASN1_PRINTABLESTRING,
                                         reinterpret_cast<const unsigned char*>("CN"), -1, -1, 0),
              1);
    // The BMPString octets are passed with their explicit length, since they contain zero octets
    // and cannot be measured as a C string.
    ASSERT_EQ(
        X509_NAME_add_entry_by_NID(name.get(), NID_commonName, V_ASN1_BMPSTRING,
                                   ASN1_STRING_get0_data(bmp), ASN1_STRING_length(bmp), -1, 0),
        1);
    // The name holds its own copy of the entry data, so the converted string can be freed before
    // the name is encoded.
    ASN1_STRING_free(bmp);
    const Bytes der = der_of(name.get());
    // The hex comparison confirms that OpenSSL kept the value as a BMPString with big-endian
    // 16-bit units, not as a converted narrow string.
    EXPECT_NE(to_hex(der).find(to_hex(hex("1E 06 00 41 4E 2D 00 42"))), std::string::npos);

    // The GB2312 code of U+4E2D is D6 D0; the table holds it with the high
    // bits clear.
    std::vector<u8> table(2 * 65536, 0);
    // The table is indexed by code unit, two octets per entry, so U+4E2D sits at offset 2 *
    // 0x4E2D.
    table[2 * 0x4E2D] = 0x56;
    table[2 * 0x4E2D + 1] = 0x50;
    // The table is installed only around the decode and removed afterwards, so other tests do not
    // see it.
    Crypt_GetBMPTable(table.data());
    const USER_X500_NAME user = decode(der);
    Crypt_GetBMPTable(nullptr);
    // The PrintableString country passes through unchanged while the BMPString common name goes
    // through the table.
    EXPECT_EQ(std::string(user.fields[0]), "CN");
    EXPECT_EQ(std::string(user.fields[4]),
              "A\xD6\xD0"
              "B");
}

}  // namespace
