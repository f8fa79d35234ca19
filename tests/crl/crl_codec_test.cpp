// The revocation-list codec below the staged functions: extension values,
// entry and list extensions, the body with its element scan, and the signed
// envelope's limits.
#include <gtest/gtest.h>

#include <cstring>

#include "crl/crl_model.h"
#include "crl/der_build.h"
#include "crl/staged_crl.h"

namespace {

// A node whose extnValue holds the given bytes.
struct Node {
    // Owned by this wrapper: it is created in the constructor and released in the destructor.
    X509_EXTN* node = nullptr;
    explicit Node(const Bytes& value = {}) {
        new_X509_EXTN(&node);
        // Copies the given bytes into the extension value. The default is an empty value, which
        // suits encoding tests that fill the node themselves.
        copy_DATA_BUFFER(&node->extnValue, size32(value), value.data());
    }
    ~Node() { free_X509_EXTN(node); }
    // Copies the current extension value out, so it can be compared after the node has been
    // written.
    Bytes value() const {
        return Bytes(node->extnValue.data, node->extnValue.data + node->extnValue.length);
    }
};

struct ReasonCase {
    uint32_t mask;
    const char* value;
};

// The mask is written as a BIT STRING of length 3: an unused-bits octet of 00, then two octets.
// Mask 0x01 lands on 0x80 of the first octet, 0x02 on 0x40 and 0x40 on 0x02. Mask 0x80 moves to
// the top bit of the second octet. Mask bits above 0xFF, such as 0x100 in 0x102, are dropped.
TEST(CrlReason, MaskIsWrittenAsTwoOctetBitString) {
    const ReasonCase cases[] = {
        {0x02, "03 03 00 40 00"},         // keyCompromise
        {0x80, "03 03 00 00 80"},         // aACompromise: second octet
        {0x01 | 0x40, "03 03 00 82 00"},  // first and last bit of the first octet
        {0x102, "03 03 00 40 00"},        // bits above the mask are ignored
    };
    for (const ReasonCase& c : cases) {
        Node n;
        ASSERT_EQ(Encode_XEXT_CRLReason(n.node, c.mask, 0), 0u) << error_stack();
        EXPECT_EQ(to_hex(n.value()), to_hex(hex(c.value))) << "mask " << c.mask;
        // The encoder also sets the extension's identifier, both as a number and as its DER bytes.
        EXPECT_EQ(n.node->extnID.id, 91u);
        EXPECT_EQ(to_hex(bytes_of_buffer(n.node->extnID.value)), "551d15");
    }
}

// The decoder accepts either a BIT STRING or an ENUMERATED (tag 0A). In a BIT STRING, the first
// octet's 0x01 bit has no mask bit and is dropped, so 0x41 reads as 0x02. A one-octet string with
// seven unused bits and value 0x80 reads as 0x01. ENUMERATED codes 0, 1, 6 and 10 map to 0x01,
// 0x02, 0x40 and 0x80, while codes 8 and 9 give no bits at all.
TEST(CrlReason, ReadsBitStringAndEnumeratedCodes) {
    const ReasonCase cases[] = {
        {0x02, "03 03 00 41 00"},  // bit 01 of the first octet has no mask bit
        {0x80, "03 03 00 00 80"}, {0x01, "03 02 07 80"},  // one octet only
        {0x01, "0A 01 00"},                               // unspecified
        {0x02, "0A 01 01"},                               // keyCompromise
        {0x40, "0A 01 06"},                               // certificateHold
        {0x80, "0A 01 0A"},                               // aACompromise
        {0x00, "0A 01 08"},                               // removeFromCRL has no bit
        {0x00, "0A 01 09"},                               // privilegeWithdrawn has no bit
    };
    for (const ReasonCase& c : cases) {
        Node n(hex(c.value));
        // Starting from 0xFFFF proves that the decoder replaces the mask rather than OR-ing bits
        // into it.
        uint32_t mask = 0xFFFF;
        ASSERT_EQ(Decode_XEXT_CRLReason(n.node, &mask), 0u) << c.value << error_stack();
        EXPECT_EQ(mask, c.mask) << c.value;
    }
    // An INTEGER (tag 02) is neither accepted form, so decoding fails.
    Node wrongType(hex("02 01 01"));
    uint32_t mask = 0;
    EXPECT_EQ(Decode_XEXT_CRLReason(wrongType.node, &mask), 1u);
}

// Marks the reason, the invalidity date and the entry extensions as present. strcpy needs the date
// text to fit the invalidityDate field.
USER_revokedCert_INFO entry_with(uint32_t reason, bool reasonCritical, const char* invalidity,
                                 bool invalidityCritical) {
    USER_revokedCert_INFO e{};
    e.reason = reason;
    e.reasonCritical = reasonCritical;
    e.reasonPresent = 1;
    std::strcpy(e.invalidityDate, invalidity);
    e.invalidityCritical = invalidityCritical;
    e.invalidityPresent = 1;
    e.entryExtensionsPresent = 1;
    return e;
}

// The encoder adds a Z to the caller's fourteen digits. The decoder hands back all fifteen
// characters, Z included, not the original fourteen.
TEST(CrlEntryExtensions, WrittenAsPlainSequenceAndReadBack) {
    const USER_revokedCert_INFO user = entry_with(0x02, true, "20240301120000", false);
    DATA_BUFFER der{};
    ASSERT_EQ(u2l_CRL_ENTRY_EXTENSIONS(&user, &der), 0u) << error_stack();
    // The critical reason carries the BOOLEAN, the other extension none; the
    // invalidity date is the caller's digits with a Z.
    const Bytes expected =
        seq({extension(kDerCrlReason, hex("03 03 00 40 00"), true),
             extension(kDerInvalidityDate, tlv(0x18, text_bytes("20240301120000Z")))});
    EXPECT_EQ(to_hex(bytes_of_buffer(der)), to_hex(expected));

    USER_revokedCert_INFO back{};
    ASSERT_EQ(l2u_CRL_ENTRY_EXTENSIONS(&der, &back), 0u) << error_stack();
    free_DATA_BUFFER(&der);
    EXPECT_EQ(back.reasonPresent, 1);
    EXPECT_EQ(back.reason, 0x02u);
    EXPECT_EQ(back.reasonCritical, 1u);
    EXPECT_EQ(back.invalidityPresent, 1);
    EXPECT_STREQ(back.invalidityDate, "20240301120000Z");
    EXPECT_EQ(back.invalidityCritical, 0u);
}

// Each extension here carries an explicit BOOLEAN FALSE (01 01 00). The decoder must then write 0
// over the preset 7 in both critical flags.
TEST(CrlEntryExtensions, ExplicitFalseIsNotCritical) {
    const Bytes isFalse = hex("01 01 00");
    const Bytes der = seq(
        {seq({kDerCrlReason, isFalse, tlv(0x04, hex("03 03 00 40 00"))}),
         seq({kDerInvalidityDate, isFalse, tlv(0x04, tlv(0x18, text_bytes("20240301120000Z")))})});
    USER_revokedCert_INFO back{};
    back.reasonCritical = back.invalidityCritical = 7;
    DATA_BUFFER buffer = view(der);
    ASSERT_EQ(l2u_CRL_ENTRY_EXTENSIONS(&buffer, &back), 0u) << error_stack();
    EXPECT_EQ(back.reasonPresent, 1);
    EXPECT_EQ(back.reason, 0x02u);
    EXPECT_EQ(back.reasonCritical, 0u);
    EXPECT_EQ(back.invalidityPresent, 1);
    EXPECT_EQ(back.invalidityCritical, 0u);
}

// Thirty-one characters are too many for the date once the Z is added, so the encoder refuses with
// function 913, error 3.
TEST(CrlEntryExtensions, OverlongInvalidityDateIsRefused) {
    const USER_revokedCert_INFO user = entry_with(0, false, std::string(31, '1').c_str(), false);
    DATA_BUFFER der{};
    EXPECT_EQ(u2l_CRL_ENTRY_EXTENSIONS(&user, &der), 1u);
    EXPECT_TRUE(has_error(913, 3, "invalidity date too long")) << error_stack();
}

struct DecodeCase {
    const char* name;
    Bytes der;
    int func_no, err_no;
    const char* text;
};

// A critical extension whose identifier the lookup does not know fails in ASN1_Find_Oid_Value. An
// empty list gives 5. An extension that ends right after its BOOLEAN, with no value, gives 13. A
// 64-character date fails in function 914.
TEST(CrlEntryExtensions, DecodingFailures) {
    const Bytes unregistered = hex("06 03 2A 03 04");
    const DecodeCase cases[] = {
        {"critical unregistered type", seq({extension(unregistered, hex("05 00"), true)}), 552, 10,
         "ASN1_Find_Oid_Value"},
        {"empty list", hex("30 00"), 552, 5, "no extension"},
        {"ends after critical", seq({seq({kDerCrlReason, kTrue})}), 552, 13,
         "certificate encode error"},
        {"invalidity date of 64 characters",
         seq({extension(kDerInvalidityDate, tlv(0x18, Bytes(64, '2')))}), 914, 2,
         "invalidity date too long"},
    };
    for (const DecodeCase& c : cases) {
        DATA_BUFFER der{size32(c.der), const_cast<u8*>(c.der.data())};
        USER_revokedCert_INFO back{};
        EXPECT_EQ(l2u_CRL_ENTRY_EXTENSIONS(&der, &back), 1u) << c.name;
        EXPECT_TRUE(has_error(c.func_no, c.err_no, c.text)) << c.name << "\n" << error_stack();
    }
}

// Registered but unsupported, and unregistered non-critical extensions.
TEST(CrlEntryExtensions, UnsupportedExtensionsAreIgnored) {
    // The hold-code extension is registered but not read, and the unregistered one is not
    // critical, so both are passed over. The ENUMERATED reason 1 still decodes to mask 0x02.
    const Bytes der = seq({extension(hex("06 03 55 1D 17"), hex("06 03 2A 03 04")),  // hold code
                           extension(hex("06 03 2A 03 04"), hex("05 00")),           // unregistered
                           extension(kDerCrlReason, hex("0A 01 01"))});
    DATA_BUFFER buffer{size32(der), const_cast<u8*>(der.data())};
    USER_revokedCert_INFO back{};
    ASSERT_EQ(l2u_CRL_ENTRY_EXTENSIONS(&buffer, &back), 0u) << error_stack();
    EXPECT_EQ(back.reasonPresent, 1);
    EXPECT_EQ(back.reason, 0x02u);
    // No invalidity date was present, so its flag stays 0.
    EXPECT_EQ(back.invalidityPresent, 0);
}

// ---- List extensions ---------------------------------------------------------------

USER_crlTbsCertList_INFO body_with_number(const Bytes& number, bool critical) {
    // The number bytes are copied as given, with no sign octet. That is left to the encoder.
    USER_crlTbsCertList_INFO body;
    ini_USER_crlTbsCertList_INFO(&body);
    std::memcpy(body.crlNumber, number.data(), number.size());
    body.crlNumberLength = size32(number);
    body.crlNumberCritical = critical;
    body.crlNumberPresent = 1;
    body.extensionsPresent = 1;
    return body;
}

// An INTEGER whose top bit is set would read as negative, so the encoder puts a 00 in front: 80
// becomes 02 02 00 80. The list sits inside a [0] (A0) wrapper. Decoding strips the 00 again,
// which brings the length back to 1.
TEST(CrlListExtensions, CrlNumberWithHighBitGetsSignOctetAndReadsBack) {
    const USER_crlTbsCertList_INFO body = body_with_number(hex("80"), false);
    DATA_BUFFER der{};
    ASSERT_EQ(u2l_CRL_EXTENSIONS(&body, &der), 0u) << error_stack();
    EXPECT_EQ(to_hex(bytes_of_buffer(der)),
              to_hex(tlv(0xA0, seq({extension(kDerCrlNumber, hex("02 02 00 80"))}))));
    USER_crlTbsCertList_INFO back;
    ini_USER_crlTbsCertList_INFO(&back);
    ASSERT_EQ(l2u_CRL_EXTENSIONS(&der, &back), 0u) << error_stack();
    free_DATA_BUFFER(&der);
    EXPECT_EQ(back.crlNumberPresent, 1u);
    EXPECT_EQ(back.crlNumberLength, 1u);
    EXPECT_EQ(back.crlNumber[0], 0x80);
    EXPECT_EQ(back.authorityKeyIdentifierPresent, 0u);
}

// The issuer name goes into [1] as a directoryName [4], the serial number into [2] as 82 02 01 02,
// and the extension is marked critical.
TEST(CrlListExtensions, AuthorityKeyIdentifierIsWrittenAndReadBack) {
    USER_crlTbsCertList_INFO body;
    ini_USER_crlTbsCertList_INFO(&body);
    USER_XEXT_AuthorityKeyIdentifier& aki = body.authorityKeyIdentifier;
    aki.issuerAndSerialPresent = 1;
    aki.authorityCertIssuer.count = 1;
    aki.authorityCertIssuer.names[0].directoryNamePresent = 1;
    std::strcpy(aki.authorityCertIssuer.names[0].directoryName.fields[0], "CN");
    std::strcpy(aki.authorityCertIssuer.names[0].directoryName.fields[4], "Alice");
    aki.authorityCertSerialNumber.serial[0] = 0x01;
    aki.authorityCertSerialNumber.serial[1] = 0x02;
    aki.authorityCertSerialNumber.serialLength = 2;
    aki.critical = 1;
    body.authorityKeyIdentifierPresent = 1;
    body.extensionsPresent = 1;

    DATA_BUFFER der{};
    ASSERT_EQ(u2l_CRL_EXTENSIONS(&body, &der), 0u) << error_stack();
    // [1] GeneralNames holding the directoryName [4] of the issuer, [2] the serial.
    const Bytes value = seq({tlv(0xA1, tlv(0xA4, kAliceName)), hex("82 02 01 02")});
    EXPECT_EQ(to_hex(bytes_of_buffer(der)),
              to_hex(tlv(0xA0, seq({extension(kDerAuthorityKeyIdentifier, value, true)}))));

    USER_crlTbsCertList_INFO back;
    ini_USER_crlTbsCertList_INFO(&back);
    ASSERT_EQ(l2u_CRL_EXTENSIONS(&der, &back), 0u) << error_stack();
    free_DATA_BUFFER(&der);
    ASSERT_EQ(back.authorityKeyIdentifierPresent, 1u);
    const USER_XEXT_AuthorityKeyIdentifier& read = back.authorityKeyIdentifier;
    EXPECT_EQ(read.critical, 1);
    ASSERT_EQ(read.authorityCertIssuer.count, 1u);
    EXPECT_STREQ(read.authorityCertIssuer.names[0].directoryName.fields[4], "Alice");
    EXPECT_EQ(read.authorityCertSerialNumber.serialLength, 2);
    EXPECT_EQ(read.authorityCertSerialNumber.serial[1], 0x02);
    EXPECT_EQ(back.crlNumberPresent, 0u);
}

// extensionsPresent with no extension chosen fails with 551/1 instead of writing an empty list.
TEST(CrlListExtensions, EmptySelectionFailsWithNoExtension) {
    USER_crlTbsCertList_INFO body;
    ini_USER_crlTbsCertList_INFO(&body);
    body.extensionsPresent = 1;
    DATA_BUFFER der{};
    EXPECT_EQ(u2l_CRL_EXTENSIONS(&body, &der), 1u);
    EXPECT_TRUE(has_error(551, 1, "no extension")) << error_stack();
}

// A deltaCRLIndicator decodes without error. A critical unknown extension fails. A non-critical
// unknown one is skipped, whether its BOOLEAN is absent or an explicit FALSE, and any later
// extension is still read. A CRL number of 01 followed by 127 zeros (128 bytes) fits, while 01
// followed by 128 zeros (129 bytes) gives 919/2.
TEST(CrlListExtensions, DecodingCases) {
    struct Case {
        const char* name;
        Bytes der;
        int func_no, err_no;  // 0 for success
        const char* text;
    };
    const Case cases[] = {
        {"deltaCRLIndicator is ignored",
         tlv(0xA0, seq({extension(kDerDeltaCrlIndicator, hex("02 01 05"))})), 0, 0, ""},
        {"critical unregistered extension fails",
         tlv(0xA0, seq({extension(hex("06 03 2A 03 04"), hex("02 01 05"), true)})), 552, 10,
         "ASN1_Find_Oid_Value"},
        {"non-critical unregistered extension is passed over",
         tlv(0xA0, seq({extension(hex("06 03 2A 03 04"), hex("02 01 05")),
                        extension(kDerCrlNumber, hex("02 01 07"))})),
         0, 0, ""},
        {"unregistered extension with an explicit FALSE is passed over",
         tlv(0xA0, seq({seq({hex("06 03 2A 03 04"), hex("01 01 00"), tlv(0x04, hex("05 00"))})})),
         0, 0, ""},
        {"CRL number of 129 bytes fails",
         tlv(0xA0, seq({extension(kDerCrlNumber, tlv(0x02, cat({hex("01"), Bytes(128, 0)})))})),
         919, 2, "crl number too long"},
        {"CRL number of 128 bytes fits",
         tlv(0xA0, seq({extension(kDerCrlNumber, tlv(0x02, cat({hex("01"), Bytes(127, 0)})))})), 0,
         0, ""},
    };
    for (const Case& c : cases) {
        DATA_BUFFER der{size32(c.der), const_cast<u8*>(c.der.data())};
        USER_crlTbsCertList_INFO back;
        ini_USER_crlTbsCertList_INFO(&back);
        // A case with func_no 0 expects success (0). Any other value expects 1 together with the
        // matching error entry.
        EXPECT_EQ(l2u_CRL_EXTENSIONS(&der, &back), c.func_no == 0 ? 0u : 1u) << c.name << "\n"
                                                                             << error_stack();
        if (c.func_no != 0) {
            EXPECT_TRUE(has_error(c.func_no, c.err_no, c.text)) << c.name << "\n" << error_stack();
        }
    }
}

// ---- Body ------------------------------------------------------------------------------

USER_crlTbsCertList_INFO alice_body(uint8_t version) {
    // Builds a body with only the required parts and a version. The thisUpdate year 2001 becomes a
    // UTCTime under the 2050 rule, matching kUtc2001.
    USER_crlTbsCertList_INFO body;
    ini_USER_crlTbsCertList_INFO(&body);
    body.version = version;
    body.versionPresent = 1;
    body.signature.algorithm = 2;
    body.signature.parameters[0] = 0x05;
    body.signature.parametersLength = 2;
    std::strcpy(body.issuer.fields[0], "CN");
    std::strcpy(body.issuer.fields[4], "Alice");
    std::strcpy(body.thisUpdate, "20010402120000");
    return body;
}

// The version INTEGER 1 comes first, followed by algorithm, issuer and thisUpdate. No nextUpdate,
// entries or extensions are written because none is flagged present.
TEST(CrlBody, MinimalBodyHoldsVersionAlgorithmIssuerAndThisUpdate) {
    const USER_crlTbsCertList_INFO body = alice_body(1);
    DATA_BUFFER der{};
    ASSERT_EQ(c2d_USER_crlTbsCertList(&body, &der), 0u) << error_stack();
    EXPECT_EQ(to_hex(bytes_of_buffer(der)),
              to_hex(seq({hex("02 01 01"), kMd5WithRsa, kAliceName, kUtc2001})));
    free_DATA_BUFFER(&der);
}

// Version 2 is refused with 924/1, while 0 and 1 encode in the other tests here.
TEST(CrlBody, VersionTwoIsRefused) {
    const USER_crlTbsCertList_INFO body = alice_body(2);
    DATA_BUFFER der{};
    EXPECT_EQ(c2d_USER_crlTbsCertList(&body, &der), 1u);
    EXPECT_TRUE(has_error(924, 1, "version error")) << error_stack();
}

// Here v is the version, s the algorithm, n the issuer, t a time, o an OCTET STRING that fits no
// slot, and e the [0] extensions. An even err_no means the body ended too early: 2 for empty, 4
// after v, 6 after s, 8 after n. An odd one means an element out of place: 1 first, 3 after v, 5
// after s, 7 after n, 9 after thisUpdate. Out-of-place elements after nextUpdate or after the
// revoked SEQUENCE give 10 or 11.
TEST(CrlBody, ScanRejectsElementsOutOfPlace) {
    const Bytes v = hex("02 01 01"), s = kMd5WithRsa, n = kAliceName, t = kUtc2001,
                o = hex("04 00"), e = tlv(0xA0, hex("30 00"));
    struct Case {
        Bytes body;
        int err_no;
    };
    const Case cases[] = {
        {seq({}), 2},
        {seq({o}), 1},
        {seq({v}), 4},
        {seq({v, o}), 3},
        {seq({s}), 6},
        {seq({s, o}), 5},
        {seq({s, n}), 8},
        {seq({s, n, o}), 7},
        {seq({s, n, t, o}), 9},
        {seq({s, n, t, t, o}), 10},
        {seq({s, n, t, hex("30 00"), o}), 10},
        {seq({s, n, t, t, hex("30 00"), o}), 11},
        {seq({s, n, t, t, hex("30 00"), hex("30 00")}), 11},
    };
    for (const Case& c : cases) {
        CRL_TBS_CERT_LIST body;
        EXPECT_EQ(Der_Decode_CRL_TBS_CERT_LIST(size32(c.body), c.body.data(), &body), 1u)
            << to_hex(c.body);
        EXPECT_TRUE(has_error(906, c.err_no, "encode error")) << to_hex(c.body) << "\n"
                                                              << error_stack();
    }
    // Every optional part in its place scans and decodes.
    const Bytes full = seq({v, s, n, t, t, hex("30 00"), e});
    CRL_TBS_CERT_LIST body;
    ASSERT_EQ(Der_Decode_CRL_TBS_CERT_LIST(size32(full), full.data(), &body), 0u) << error_stack();
    EXPECT_EQ(
        body.versionPresent + body.nextUpdatePresent + body.revokedPresent + body.extensionsPresent,
        4);
    free_CRL_TBS_CERT_LIST(&body);
}

// nextUpdate in 2050 is written as a GeneralizedTime. The first entry has reason 0x10 and a
// critical invalidity date, and the second has no extensions. Serial 0x80 gets a sign octet when
// encoded but comes back with length 1.
TEST(CrlBody, RoundTripsEntriesAndExtensions) {
    USER_crlTbsCertList_INFO body = alice_body(0);
    std::strcpy(body.nextUpdate, "20500101000000");  // a GeneralizedTime
    body.nextUpdatePresent = 1;
    USER_revokedCert_INFO second{};
    second.serial[0] = 0x80;
    second.serialLength = 1;
    std::strcpy(second.revocationDate, "20240101000000");
    USER_revokedCert_INFO first = entry_with(0x10, false, "20231231235959", true);
    first.serial[0] = 0x01;
    first.serial[1] = 0x00;
    first.serialLength = 2;
    std::strcpy(first.revocationDate, "19990101000000");
    // The entries are chained through next, and the encoder writes them in chain order.
    first.next = &second;
    body.revokedCertificates = &first;
    body.revokedPresent = 1;
    body.crlNumber[0] = 0x07;
    body.crlNumberLength = 1;
    body.crlNumberPresent = 1;
    body.extensionsPresent = 1;

    DATA_BUFFER der{};
    ASSERT_EQ(c2d_USER_crlTbsCertList(&body, &der), 0u) << error_stack();
    USER_crlTbsCertList_INFO back;
    // d2c fills back with a newly built entry chain. That chain is released through its head at
    // the end of the test.
    ASSERT_EQ(d2c_USER_crlTbsCertList(der.length, der.data, &back), 0u) << error_stack();
    free_DATA_BUFFER(&der);
    EXPECT_EQ(back.version, 0);
    EXPECT_STREQ(back.thisUpdate, "20010402120000");
    EXPECT_STREQ(back.nextUpdate, "20500101000000");
    EXPECT_EQ(back.signature.algorithm, 2);
    EXPECT_STREQ(back.issuer.fields[4], "Alice");
    ASSERT_NE(back.revokedCertificates, nullptr);
    const USER_revokedCert_INFO& a = *back.revokedCertificates;
    EXPECT_EQ(a.serialLength, 2);
    EXPECT_STREQ(a.revocationDate, "19990101000000");
    EXPECT_EQ(a.reason, 0x10u);
    // The invalidity date comes back with the Z that the encoder appended.
    EXPECT_STREQ(a.invalidityDate, "20231231235959Z");
    EXPECT_EQ(a.invalidityCritical, 1u);
    ASSERT_NE(a.next, nullptr);
    EXPECT_EQ(a.next->serial[0], 0x80);
    EXPECT_EQ(a.next->serialLength, 1);
    EXPECT_EQ(a.next->entryExtensionsPresent, 0);
    EXPECT_EQ(a.next->next, nullptr);
    EXPECT_EQ(back.crlNumberLength, 1u);
    EXPECT_EQ(back.crlNumber[0], 0x07);
    free_USER_revokedCert_INFO(back.revokedCertificates);
}

// The element decoders enforce field limits. A 32-character thisUpdate or revocation date fails in
// the time decoder (225/8). A serial of 01 followed by 128 zeros (129 bytes) fails with 302/1.
TEST(CrlBody, DecodedValuesBeyondTheFieldsAreRefused) {
    const Bytes s = kMd5WithRsa, n = kAliceName, t = kUtc2001;
    const Bytes longSerial = tlv(0x02, cat({hex("01"), Bytes(128, 0)}));
    struct Case {
        const char* name;
        Bytes body;
        int func_no, err_no;
        const char* text;
    };
    const Case cases[] = {
        {"thisUpdate of 32 characters", seq({s, n, tlv(0x18, Bytes(32, '1'))}), 225, 8,
         "time too length"},
        {"revocation date of 32 characters",
         seq({s, n, t, seq({seq({hex("02 01 01"), tlv(0x18, Bytes(32, '1'))})})}), 225, 8,
         "time too length"},
        {"serial of 129 bytes", seq({s, n, t, seq({seq({longSerial, t})})}), 302, 1,
         "serial number error"},
    };
    for (const Case& c : cases) {
        USER_crlTbsCertList_INFO back;
        EXPECT_EQ(d2c_USER_crlTbsCertList(size32(c.body), c.body.data(), &back), 1u) << c.name;
        EXPECT_TRUE(has_error(c.func_no, c.err_no, c.text)) << c.name << "\n" << error_stack();
    }
}

// The signature BIT STRING holds a 00 unused-bits octet and then the signature bytes. With 512
// bytes the call succeeds and reports an outLength of 512, so the unused-bits octet is not
// counted; 513 bytes give 937/5.
TEST(CrlSigned, SignatureOver512BytesIsRefused) {
    const Bytes tbs = seq({kMd5WithRsa, kAliceName, kUtc2001});
    for (const size_t length : {512u, 513u}) {
        const Bytes signature = tlv(0x03, cat({hex("00"), Bytes(length, 0x5A)}));
        const Bytes list = seq({tbs, kMd5WithRsa, signature});
        USER_crlTbsCertList_INFO body;
        USER_X509_ALG_ID algorithm;
        u8 out[kSignatureSize];
        uint32_t outLength = 0;
        const uint32_t result =
            Decode_Signed_Crl(size32(list), list.data(), &body, &algorithm, out, &outLength);
        if (length == 512) {
            EXPECT_EQ(result, 0u) << error_stack();
            EXPECT_EQ(outLength, 512u);
            // The TBS part here has no version INTEGER, so the decoded body shows the version as
            // absent.
            EXPECT_EQ(body.versionPresent, 0);
        } else {
            EXPECT_EQ(result, 1u);
            EXPECT_TRUE(has_error(937, 5, "signature too long")) << error_stack();
        }
    }
}

}  // namespace
