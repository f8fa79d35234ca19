// The six staged functions: building a list entry by entry, reading it back
// through handles, the selectors, the failures of Final, and the handle table.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crl/der_build.h"
#include "crl/staged_crl.h"
#include "support/key_pair.h"

namespace {

class CrlFunctions : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp rewrites the six trailing X characters in place, so the pattern has to be a
        // writable array rather than a string literal; on success the array holds the name of the
        // folder it created, which the whole suite then shares.
        char pattern[] = "/tmp/pkinova-crl-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        keyFile_ = folder_ + "/ca.key";
        // The key pair is written to keyFile_, and every Final in the suite signs with that one
        // file; ASSERT_NO_FATAL_FAILURE stops the setup if generating the pair asserted.
        KeyPair pair;
        ASSERT_NO_FATAL_FAILURE(generate_key_pair(pair, keyFile_));
    }
    // Removes the folder, key file included, after the last test of the suite.
    static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

    // A function-local static builds the issuer once on first use, so init() and the tests that
    // compare decoded issuers against it see the same fields.
    static const CrlName& issuer() {
        static const CrlName name = crl_name("CN", "Quorvane", "Quorvane CA");
        return name;
    }

    // Opens a list from issuer() with the given nextUpdate.
    static void init(const std::string& nextUpdate = "20240201000000", uint8_t version = 1) {
        // Passes version, algorithm number 2 with NULL parameters, the shared issuer, a fixed
        // thisUpdate and the given nextUpdate; an empty nextUpdate leaves that element out of the
        // list, as the four-element test shows.
        ASSERT_EQ(
            crl_encode_init(version, 2, kNullParameters, issuer(), "20240101000000", nextUpdate),
            0u);
    }

    // The entries count only sizes the output buffer that crl_encode_final reserves, so the
    // default of 8 covers every test here. EXPECT is used instead of ASSERT because ASSERT cannot
    // appear in a function that returns a value; on failure der comes back empty, and the decode
    // that follows fails too.
    static Bytes finish(const CrlFinal& final = {}, size_t entries = 8) {
        Bytes der;
        EXPECT_EQ(crl_encode_final(final, keyFile_, entries, &der), 0u) << error_stack();
        return der;
    }

    // Set once in SetUpTestSuite and read by every test; the static state matches the staged
    // functions, which keep the list being built between calls rather than in any object.
    static std::string folder_, keyFile_;
};

std::string CrlFunctions::folder_;
std::string CrlFunctions::keyFile_;

// The TBSCertList's elements, read from the outside in.
std::vector<Bytes> body_elements(const Bytes& der) {
    // Reads the DER header at offset at. A length byte below 0x80 is the length itself; otherwise
    // its low seven bits count the big-endian length octets that follow. Example: 30 82 01 F4
    // gives octets 2, n = 0x01F4 = 500 and a header of 4 bytes. No bounds are checked, so the
    // input must be well-formed DER.
    auto skip_header = [&](size_t at, size_t* content) {
        size_t n = der[at + 1];
        size_t header = 2;
        if (n >= 0x80) {
            const size_t octets = n & 0x7F;
            n = 0;
            for (size_t i = 0; i < octets; ++i) n = n << 8 | der[at + 2 + i];
            header += octets;
        }
        *content = n;
        return at + header;
    };
    size_t length = 0;
    // The first skip lands on the content of the outer SEQUENCE, which starts with the
    // TBSCertList; the second moves past the TBSCertList header onto its first element.
    const size_t tbs = skip_header(0, &length);
    size_t tbsLength = 0;
    size_t at = skip_header(tbs, &tbsLength);
    // Elements are collected only up to end, so the signature algorithm and signature value that
    // follow the TBSCertList are left out.
    const size_t end = at + tbsLength;
    std::vector<Bytes> elements;
    while (at < end) {
        size_t n = 0;
        // Each element is copied whole, header included, so element[0] is always its tag and the
        // hex of an element shows its full encoding.
        const size_t next = skip_header(at, &n) + n;
        elements.emplace_back(der.begin() + static_cast<long>(at),
                              der.begin() + static_cast<long>(next));
        at = next;
    }
    return elements;
}

// The tags of the TBSCertList's elements.
std::vector<u8> body_tags(const Bytes& der) {
    std::vector<u8> tags;
    // In DER, 0x02 is INTEGER, 0x30 is SEQUENCE and 0x17 is UTCTime, which is what the tag lists
    // in the tests compare against.
    for (const Bytes& element : body_elements(der)) tags.push_back(element[0]);
    return tags;
}

// With an empty nextUpdate, no entries and no list extensions, only the version, signature
// algorithm, issuer and thisUpdate are written. On the reading side, Update returns 1 because
// there is no entry, and Final reports no extension bits.
TEST_F(CrlFunctions, ListWithoutEntriesOrExtensionsHasFourElements) {
    init("");
    const Bytes der = finish();
    EXPECT_EQ(body_tags(der), (std::vector<u8>{0x02, 0x30, 0x30, 0x17}));

    DecodedCrl crl;
    ASSERT_EQ(crl_decode_init(der, &crl), 0u) << error_stack();
    EXPECT_EQ(crl.version, 1u);
    EXPECT_EQ(crl.algorithm, 2u);
    EXPECT_EQ(crl.parameters, kNullParameters);
    EXPECT_EQ(crl.issuer.fields, issuer().fields);
    EXPECT_EQ(crl.thisUpdate, "20240101000000");
    EXPECT_EQ(crl.nextUpdate, "");
    DecodedEntry entry;
    EXPECT_EQ(crl_decode_update(crl.handle, &entry), 1u);
    DecodedExtensions extensions;
    ASSERT_EQ(crl_decode_final(crl.handle, &extensions), 0u);
    EXPECT_EQ(extensions.extensions, 0u);
}

// Version 0 is still written as INTEGER 0 (02 01 00), not omitted. crl.version is preset to 7, so
// reading 0 proves that the decoder overwrote the field.
TEST_F(CrlFunctions, VersionZeroIsWrittenAsAnInteger) {
    init("", 0);
    const Bytes der = finish();
    EXPECT_EQ(to_hex(body_elements(der)[0]), "020100");
    DecodedCrl crl;
    crl.version = 7;
    ASSERT_EQ(crl_decode_init(der, &crl), 0u) << error_stack();
    EXPECT_EQ(crl.version, 0u);
    DecodedExtensions extensions;
    EXPECT_EQ(crl_decode_final(crl.handle, &extensions), 0u);
}

// A successful Final leaves the encoder empty, signature algorithm included:
// an Update and a Final without a fresh Init have nothing to sign with.
TEST_F(CrlFunctions, FinalLeavesTheEncoderEmpty) {
    // After a good Final, the next Update is still accepted, but Final then fails at the algorithm
    // lookup with error 303/1, because the algorithm set by the earlier Init is gone.
    init();
    ASSERT_EQ(crl_encode_update(revoked(hex("01"), "20240101000000")), 0u);
    finish();
    ASSERT_EQ(crl_encode_update(revoked(hex("02"), "20240101000000")), 0u);
    Bytes der;
    EXPECT_EQ(crl_encode_final({}, keyFile_, 2, &der), 1u);
    EXPECT_TRUE(has_error(303, 1, "Algorithm_Uid2Oid")) << error_stack();
}

// The first entry sets bit 0x0400 with reason 2. The second sets 0x0C00 (bits 0x0400 and 0x0800)
// with 0x0800 critical, and carries a reason and an invalidity date. The third carries no
// extensions. The serials 80 00 and 7F FF FF must come back byte for byte.
TEST_F(CrlFunctions, EntriesComeBackInCallOrderWithTheirExtensions) {
    init();
    const std::vector<CrlEntry> entries = {
        {hex("01"), "20240102030405", 0x0400, 0x0400, 2, ""},
        {hex("80 00"), "20240103000000", 0x0C00, 0x0800, 0x80, "20231224000000"},
        {hex("7F FF FF"), "20240104000000", 0, 0, 0, ""},
    };
    for (const CrlEntry& e : entries) ASSERT_EQ(crl_encode_update(e), 0u);
    const Bytes der = finish();
    // Version, algorithm, issuer, thisUpdate, nextUpdate and the revokedCertificates SEQUENCE;
    // there are no list extensions, because finish() passes an empty CrlFinal.
    EXPECT_EQ(body_tags(der), (std::vector<u8>{0x02, 0x30, 0x30, 0x17, 0x17, 0x30}));

    DecodedCrl crl;
    ASSERT_EQ(crl_decode_init(der, &crl), 0u) << error_stack();
    EXPECT_EQ(crl.nextUpdate, "20240201000000");
    for (const CrlEntry& e : entries) {
        DecodedEntry read;
        ASSERT_EQ(crl_decode_update(crl.handle, &read), 0u);
        EXPECT_EQ(to_hex(read.serial), to_hex(e.serial));
        EXPECT_EQ(read.revocationDate, e.revocationDate);
        EXPECT_EQ(read.extensions, static_cast<uint32_t>(e.extensions));
        EXPECT_EQ(read.critical, static_cast<uint32_t>(e.critical));
        // The reason and the invalidity date are compared only when their selector bit is set. The
        // invalidity date comes back as the fourteen digits that were given, with a Z appended.
        if (e.extensions & 0x0400) {
            EXPECT_EQ(read.reason, e.reason);
        }
        if (e.extensions & 0x0800) {
            EXPECT_EQ(read.invalidityDate, e.invalidityDate + "Z");
        }
    }
    DecodedEntry none;
    // Once the last entry has been read, Update returns 1.
    EXPECT_EQ(crl_decode_update(crl.handle, &none), 1u);
    DecodedExtensions extensions;
    EXPECT_EQ(crl_decode_final(crl.handle, &extensions), 0u);
}

// Selector 0x1001 joins 0x0001, which carries the authority issuer and serial, with 0x1000, the
// CRL number; only 0x0001 is marked critical, and both masks must come back unchanged.
TEST_F(CrlFunctions, ListExtensionsComeBackFromFinal) {
    init();
    CrlFinal final;
    final.extensions = 0x1001;
    final.critical = 0x0001;
    final.authorityIssuer = crl_name("CN", "Quorvane", "Quorvane Root");
    final.authoritySerial = hex("0A 0B");
    final.crlNumber = hex("01");
    const Bytes der = finish(final);
    // The CRL number 01 is the INTEGER 02 01 01 inside the list extensions.
    const Bytes number = extension(kDerCrlNumber, hex("02 01 01"));
    // The hex substring search only shows that this encoded extension appears somewhere in the
    // signed list; it does not check where.
    EXPECT_NE(to_hex(der).find(to_hex(number)), std::string::npos);

    DecodedCrl crl;
    ASSERT_EQ(crl_decode_init(der, &crl), 0u) << error_stack();
    DecodedExtensions read;
    ASSERT_EQ(crl_decode_final(crl.handle, &read), 0u);
    EXPECT_EQ(read.extensions, 0x1001u);
    EXPECT_EQ(read.critical, 0x0001u);
    EXPECT_EQ(read.authorityIssuer.fields, final.authorityIssuer.fields);
    EXPECT_EQ(read.authoritySerial, final.authoritySerial);
    EXPECT_EQ(read.crlNumber, hex("01"));
}

// Each case opens a fresh list holding one entry, and its Final must return 1 and push the given
// error. The cases are a selector with no known bit, version 2 (accepted by Init but refused at
// Final), and a CRL number or authority serial of 129 bytes.
TEST_F(CrlFunctions, FinalFailuresKeepTheList) {
    struct Case {
        const char* name;
        uint8_t version;
        CrlFinal final;
        int func_no, err_no;
        const char* text;
    };
    CrlFinal unknownBit;
    unknownBit.extensions = 0x0002;
    CrlFinal longNumber;
    longNumber.extensions = 0x1000;
    longNumber.crlNumber = Bytes(129, 1);
    CrlFinal longAuthoritySerial;
    longAuthoritySerial.extensions = 0x0001;
    longAuthoritySerial.authoritySerial = Bytes(129, 1);
    const Case cases[] = {
        {"selector without a known bit", 1, unknownBit, 551, 1, "no extension"},
        {"version 2", 2, {}, 924, 1, "version error"},
        {"CRL number of 129 bytes", 1, longNumber, 942, 10, "crl number too long"},
        {"authority serial of 129 bytes", 1, longAuthoritySerial, 942, 9, "serial number too long"},
    };
    for (const Case& c : cases) {
        init("", c.version);
        ASSERT_EQ(crl_encode_update(revoked(hex("05"), "20240105000000")), 0u);
        Bytes der;
        EXPECT_EQ(crl_encode_final(c.final, keyFile_, 1, &der), 1u) << c.name;
        EXPECT_TRUE(has_error(c.func_no, c.err_no, c.text)) << c.name << "\n" << error_stack();
    }
    // The list survives a failed Final: a good Final still signs it with its entry.
    init();
    ASSERT_EQ(crl_encode_update(revoked(hex("05"), "20240105000000")), 0u);
    Bytes der;
    ASSERT_EQ(crl_encode_final(unknownBit, keyFile_, 1, &der), 1u);
    CrlFinal number;
    number.extensions = 0x1000;
    number.crlNumber = hex("02");
    der = finish(number);
    DecodedCrl crl;
    ASSERT_EQ(crl_decode_init(der, &crl), 0u);
    DecodedEntry entry;
    EXPECT_EQ(crl_decode_update(crl.handle, &entry), 0u);
    EXPECT_EQ(entry.serial, hex("05"));
    DecodedExtensions extensions;
    EXPECT_EQ(crl_decode_final(crl.handle, &extensions), 0u);
}

// Each over-long Update argument is refused with function 942 and its own err_no: a serial of 129
// bytes, a revocation date of 64 characters, or an invalidity date of 31 characters.
TEST_F(CrlFunctions, ArgumentsBeyondTheirLimitsAreRefused) {
    init();
    const std::string longText(256, 'A');
    struct Case {
        const char* name;
        CrlEntry entry;
        int err_no;
        const char* text;
    };
    const Case updates[] = {
        {"serial of 129 bytes", revoked(Bytes(129, 1), "20240101000000"), 5,
         "serial number too long"},
        {"revocation date of 64 characters", revoked(hex("01"), std::string(64, '2')), 6,
         "time text too long"},
        {"invalidity date of 31 characters",
         {hex("01"), "20240101000000", 0x0800, 0, 0, std::string(31, '2')},
         7,
         "invalidity date too long"},
    };
    for (const Case& c : updates) {
        EXPECT_EQ(crl_encode_update(c.entry), 1u) << c.name;
        EXPECT_TRUE(has_error(942, c.err_no, c.text)) << c.name << "\n" << error_stack();
    }
    // An invalidity date of exactly 30 characters is taken.
    EXPECT_EQ(crl_encode_update({hex("01"), "20240101000000", 0x0800, 0, 0, std::string(30, '2')}),
              0u);

    // Init takes everything and reports an over-long issuer text at Final.
    CrlName longName = issuer();
    longName.fields[4] = longText;
    ASSERT_EQ(crl_encode_init(1, 2, kNullParameters, longName, "20240101000000", ""), 0u);
    Bytes der;
    // An entries count of 0 sizes the buffer for the fixed part only; the call fails on the issuer
    // text anyway.
    EXPECT_EQ(crl_encode_final({}, keyFile_, 0, &der), 1u);
    EXPECT_TRUE(has_error(942, 2, "issuer text too long")) << error_stack();
    longName.fields[4] = std::string(255, 'A');
    ASSERT_EQ(crl_encode_init(1, 2, kNullParameters, longName, "20240101000000", ""), 0u);
    DecodedCrl crl;
    ASSERT_EQ(crl_decode_init(finish(), &crl), 0u) << error_stack();
    EXPECT_EQ(crl.issuer.fields[4], longName.fields[4]);
    DecodedExtensions extensions;
    EXPECT_EQ(crl_decode_final(crl.handle, &extensions), 0u);
}

// The second Init drops the two entries added before it, so the signed list holds serial 03 alone,
// and a second Update on the decoder returns 1.
TEST_F(CrlFunctions, InitStartsAfreshWhileAListIsHalfBuilt) {
    init();
    ASSERT_EQ(crl_encode_update(revoked(hex("01"), "20240101000000")), 0u);
    ASSERT_EQ(crl_encode_update(revoked(hex("02"), "20240101000000")), 0u);
    init();
    ASSERT_EQ(crl_encode_update(revoked(hex("03"), "20240101000000")), 0u);
    DecodedCrl crl;
    ASSERT_EQ(crl_decode_init(finish(), &crl), 0u);
    DecodedEntry entry;
    ASSERT_EQ(crl_decode_update(crl.handle, &entry), 0u);
    EXPECT_EQ(entry.serial, hex("03"));
    EXPECT_EQ(crl_decode_update(crl.handle, &entry), 1u);
    DecodedExtensions extensions;
    EXPECT_EQ(crl_decode_final(crl.handle, &extensions), 0u);
}

// Two lists decoded at once get distinct handles and separate read positions: reading b first does
// not move a, and closing a leaves b open.
TEST_F(CrlFunctions, HandlesStayApartAndDieWithFinal) {
    init();
    ASSERT_EQ(crl_encode_update(revoked(hex("0A"), "20240101000000")), 0u);
    const Bytes first = finish();
    init();
    ASSERT_EQ(crl_encode_update(revoked(hex("0B"), "20240101000000")), 0u);
    ASSERT_EQ(crl_encode_update(revoked(hex("0C"), "20240101000000")), 0u);
    const Bytes second = finish();

    DecodedCrl a, b;
    ASSERT_EQ(crl_decode_init(first, &a), 0u);
    ASSERT_EQ(crl_decode_init(second, &b), 0u);
    ASSERT_NE(a.handle, b.handle);
    DecodedEntry entry;
    ASSERT_EQ(crl_decode_update(b.handle, &entry), 0u);
    EXPECT_EQ(entry.serial, hex("0B"));
    ASSERT_EQ(crl_decode_update(a.handle, &entry), 0u);
    EXPECT_EQ(entry.serial, hex("0A"));
    DecodedExtensions extensions;
    ASSERT_EQ(crl_decode_final(a.handle, &extensions), 0u);

    // A closed, zero or made-up handle is refused and nothing is written;
    // the other list goes on.
    DecodedCrl c;
    // c may reuse the table place that a freed, but it gets a handle of its own, so a's stale
    // handle cannot reach c's list.
    ASSERT_EQ(crl_decode_init(first, &c), 0u);  // takes the place a left
    EXPECT_NE(c.handle, a.handle);
    // A closed handle, zero, all ones and an unused value are tried in turn.
    // Crypt_Decode_Crl_Update is called directly, so the test can preset every output and check
    // that none of the outputs changes when the call returns 1.
    for (const uint32_t stale : {a.handle, 0u, 0xFFFFFFFFu, b.handle + 1000}) {
        uint8_t serial[128] = {0x77};
        uint32_t serialLength = 99, selector = 99, critical = 99, reason = 99;
        char date[15] = "x", invalidity[64] = "y";
        EXPECT_EQ(Crypt_Decode_Crl_Update(stale, serial, &serialLength, date, &selector, &critical,
                                          &reason, invalidity),
                  1u);
        EXPECT_EQ(serial[0], 0x77);
        EXPECT_EQ(serialLength, 99u);
        EXPECT_EQ(selector, 99u);
        EXPECT_STREQ(date, "x");
        DecodedExtensions unused;
        unused.extensions = 99;
        EXPECT_EQ(crl_decode_final(stale, &unused), 1u);
        EXPECT_EQ(unused.extensions, 99u);
    }
    // b still yields its second entry. Its first Final succeeds, and a second Final on the same
    // handle returns 1 because the handle is closed; c is closed normally after that.
    ASSERT_EQ(crl_decode_update(b.handle, &entry), 0u);
    EXPECT_EQ(entry.serial, hex("0C"));
    EXPECT_EQ(crl_decode_final(b.handle, &extensions), 0u);
    EXPECT_EQ(crl_decode_final(b.handle, &extensions), 1u);
    EXPECT_EQ(crl_decode_final(c.handle, &extensions), 0u);
}

// More lists open at once than a small fixed table would hold: each hands
// out its own entry and its own CRL number, whatever order they are read and
// closed in.
TEST_F(CrlFunctions, SeventeenListsOpenAtOnce) {
    // Each list i carries serial i + 1 and CRL number i + 1, so a mix-up between handles would
    // show as a wrong byte.
    constexpr u8 kLists = 17;
    std::vector<DecodedCrl> open(kLists);
    for (u8 i = 0; i < kLists; ++i) {
        init();
        ASSERT_EQ(crl_encode_update(revoked({static_cast<u8>(i + 1)}, "20240101000000")), 0u);
        CrlFinal number;
        number.extensions = 0x1000;
        number.crlNumber = {static_cast<u8>(i + 1)};
        ASSERT_EQ(crl_decode_init(finish(number), &open[i]), 0u) << int{i} << "\n" << error_stack();
    }
    // Counts 16 down to 0. The post-decrement test checks i before decreasing it, so the unsigned
    // counter stops after 0 without wrapping.
    for (u8 i = kLists; i-- > 0;) {
        DecodedEntry entry;
        ASSERT_EQ(crl_decode_update(open[i].handle, &entry), 0u) << int{i};
        EXPECT_EQ(entry.serial, Bytes{static_cast<u8>(i + 1)});
    }
    // Every second list first, then the others.
    for (const size_t first : {0, 1}) {
        for (size_t i = first; i < kLists; i += 2) {
            DecodedExtensions extensions;
            ASSERT_EQ(crl_decode_final(open[i].handle, &extensions), 0u) << i;
            EXPECT_EQ(extensions.crlNumber, Bytes{static_cast<u8>(i + 1)});
        }
    }
}

// A list as current CAs issue it: signed with ECDSA (no parameters), an
// issuer in UTF8String with a domainComponent, and a freshestCRL extension
// (2.5.29.46, which the registry does not know) beside the CRL number.
TEST_F(CrlFunctions, CurrentListDecodes) {
    // The list is built by hand instead of by the encoder. The signature value is three bytes, and
    // Init still opens the list, so decoding here reads the list without checking its signature.
    const Bytes ecdsaSha256 = hex("30 0A 06 08 2A 86 48 CE 3D 04 03 02");
    const Bytes issuer =
        seq({tlv(0x31, seq({hex("06 0A 09 92 26 89 93 F2 2C 64 01 19"), hex("16 03 63 6F 6D")})),
             tlv(0x31, seq({hex("06 03 55 04 03"), hex("0C 04 C3 A9 6D 65")}))});
    const Bytes freshest = hex("30 0F 30 0D A0 0B A0 09 86 07 68 74 74 70 3A 2F 2F");
    const Bytes extensions = tlv(0xA0, seq({extension(hex("06 03 55 1D 2E"), freshest),
                                            extension(hex("06 03 55 1D 14"), hex("02 01 07"))}));
    const Bytes tbs = seq({hex("02 01 01"), ecdsaSha256, issuer, kUtc2001, extensions});
    DecodedCrl crl;
    ASSERT_EQ(crl_decode_init(seq({tbs, ecdsaSha256, tlv(0x03, hex("00 01 02"))}), &crl), 0u)
        << error_stack();
    // An algorithm written without parameters decodes to an empty parameters vector. Of the
    // sixteen name fields, only field 4 receives the UTF8String text; the domainComponent lands in
    // none of them.
    EXPECT_EQ(crl.algorithm, 21u);
    EXPECT_TRUE(crl.parameters.empty());
    for (size_t i = 0; i < 16; ++i) EXPECT_EQ(crl.issuer.fields[i], i == 4 ? "\xC3\xA9me" : "");
    DecodedExtensions list;
    ASSERT_EQ(crl_decode_final(crl.handle, &list), 0u);
    // Only the CRL number bit is reported. The non-critical freshestCRL extension is passed over,
    // and the decode still succeeds.
    EXPECT_EQ(list.extensions, static_cast<uint32_t>(PKINOVA_CRL_NUMBER));
    EXPECT_EQ(list.crlNumber, hex("07"));
}

TEST_F(CrlFunctions, ListsOfOtherIssuersThatDoNotDecodeAreRefused) {
    // A list with no version element reads as version 0; one whose list
    // extensions hold a critical unregistered type does not open.
    const Bytes tbs = seq({kMd5WithRsa, kAliceName, kUtc2001});
    const Bytes signature = tlv(0x03, hex("00 01 02"));
    DecodedCrl crl;
    crl.version = 7;
    // The TBSCertList begins with the algorithm, with no version INTEGER, and decodes as version 0
    // (the preset 7 shows the field was written). The two-digit UTCTime year 01 comes back as 2001
    // in the fourteen-digit thisUpdate.
    ASSERT_EQ(crl_decode_init(seq({tbs, kMd5WithRsa, signature}), &crl), 0u) << error_stack();
    EXPECT_EQ(crl.version, 0u);
    EXPECT_EQ(crl.thisUpdate, "20010402120000");
    DecodedExtensions extensions;
    EXPECT_EQ(crl_decode_final(crl.handle, &extensions), 0u);

    // The third argument true marks this extension critical; its OID is one the decoder does not
    // know, so Init returns 1.
    const Bytes unregistered =
        tlv(0xA0, seq({extension(hex("06 03 2A 03 04"), hex("05 00"), true)}));
    const Bytes withExtension = seq({kMd5WithRsa, kAliceName, kUtc2001, unregistered});
    DecodedCrl refused;
    EXPECT_EQ(crl_decode_init(seq({withExtension, kMd5WithRsa, signature}), &refused), 1u);
    // An empty SEQUENCE has no TBSCertList to read and is refused as well.
    EXPECT_EQ(crl_decode_init(hex("30 00"), &refused), 1u);
}

}  // namespace
