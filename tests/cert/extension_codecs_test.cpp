// The value of each supported extension as written from the caller's record
// and read back into it. Expected encodings are written from X.690 and the
// extensions' ASN.1 definitions.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "extension_test_support.h"

namespace {

// The Extensions field a record writes, holding the one extension.
Bytes written_field(const CERT_EXTN_INFO& info) {
    // EXPECT is used rather than ASSERT, so a failed write still returns its der and the caller's
    // comparisons go on to report the mismatch. The error stack is printed with the failure.
    const Written written = write_extensions(info);
    EXPECT_EQ(written.result, 0u) << error_stack();
    return written.der;
}

// ---- named bits: keyUsage, netscapeCertType, setCertType -------------------------

enum class BitsKind { kKeyUsage, kNetscape, kSet };

// One named-bit case: the mask, the extension it sits on, and the hex of the BIT STRING value. In
// the write test the value is the expected output. In the read-only test it is the input, and bits
// is the expected result.
struct BitsCase {
    const char* name;
    BitsKind kind;
    u32 bits;
    const char* value;  // the BIT STRING written
};

// Returns the record's flag field for the kind and also marks that extension present, so assigning
// the returned field is enough to make a write include it. Any kind other than the first two falls
// to the SET branch.
USER_XEXT_BitFlags& flags_of(CERT_EXTN_INFO& info, BitsKind kind) {
    switch (kind) {
        case BitsKind::kKeyUsage:
            info.present[kExtKeyUsage] = 1;
            return info.keyUsage;
        case BitsKind::kNetscape:
            info.present[kExtNetscapeCertType] = 1;
            return info.netscapeCertType;
        default:
            info.present[kExtSetCertType] = 1;
            return info.setCertType;
    }
}

// Gives the identifier content for each kind, matching the three branches of flags_of.
const std::string& oid_of(BitsKind kind) {
    return kind == BitsKind::kKeyUsage   ? oid::kKeyUsage
           : kind == BitsKind::kNetscape ? oid::kNetscapeCertType
                                         : oid::kSetCertType;
}

// Each case writes one critical extension, compares the whole Extensions field with the expected
// one, then reads the DER into a fresh record. It checks that the mask and the critical flag come
// back unchanged. In these cases keyUsage needs a second value octet only once bit 0x100 is set,
// while every SET case writes two value octets, even with no bits set.
TEST(NamedBitExtensions, WriteAndReadBack) {
    const BitsCase cases[] = {
        {"digitalSignature", BitsKind::kKeyUsage, 0x001, "03020780"},
        {"keyCertSign and cRLSign", BitsKind::kKeyUsage, 0x060, "03020106"},
        {"with decipherOnly", BitsKind::kKeyUsage, 0x160, "0303070680"},
        {"decipherOnly alone", BitsKind::kKeyUsage, 0x100, "0303070080"},
        {"all nine", BitsKind::kKeyUsage, 0x1FF, "030307ff80"},
        {"sslClient", BitsKind::kNetscape, 0x001, "03020780"},
        {"the three CA types", BitsKind::kNetscape, 0x0E0, "03020007"},
        {"SET none", BitsKind::kSet, 0x000, "0303000000"},
        {"SET all ten", BitsKind::kSet, 0x3FF, "030300ffc0"},
        {"SET acq", BitsKind::kSet, 0x200, "0303000040"},
        {"SET card", BitsKind::kSet, 0x001, "0303008000"},
    };
    for (const BitsCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = empty_info();
        // The braces fill the mask and the critical flag. Critical 1 is why the expected field
        // carries the ff BOOLEAN passed as the third element below.
        flags_of(*info, c.kind) = {c.bits, 1};
        const Bytes der = written_field(*info);
        EXPECT_EQ(to_hex(der), to_hex(extensions_field({{oid_of(c.kind), c.value, "ff"}})));

        // A fresh record, so nothing left over from the write can satisfy the read checks.
        auto back = empty_info();
        ASSERT_EQ(read_extensions(der, back.get()), 0u) << error_stack();
        EXPECT_EQ(flags_of(*back, c.kind).bits, c.bits);
        EXPECT_EQ(flags_of(*back, c.kind).critical, 1u);
    }
}

// Hand-made values the writer would not produce. They pin down that the mask comes from the value
// octets alone. For Netscape, octets past the first are dropped. For SET, a single octet is
// accepted.
TEST(NamedBitExtensions, ReadingLooksAtTheOctetsOnly) {
    const BitsCase cases[] = {
        // The unused-bit count is not consulted.
        {"keyUsage, unused count ignored", BitsKind::kKeyUsage, 0x0FF, "030207ff"},
        {"keyUsage, empty BIT STRING", BitsKind::kKeyUsage, 0x000, "030100"},
        {"netscape, first octet only", BitsKind::kNetscape, 0x0E0, "03030007ff"},
        {"SET, one octet", BitsKind::kSet, 0x001, "03020080"},
    };
    for (const BitsCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = empty_info();
        ASSERT_EQ(read_extensions(extensions_field({{oid_of(c.kind), c.value}}), info.get()), 0u)
            << error_stack();
        EXPECT_EQ(flags_of(*info, c.kind).bits, c.bits);
    }
}

// A present keyUsage with an all-zero mask, and a Netscape mask holding only a bit Netscape has no
// name for, each fail the whole write with result 1. The stacks list entries innermost first, from
// the bit string encoder out to the record writer.
TEST(NamedBitExtensions, NoBitSetIsRefusedForKeyUsageAndNetscape) {
    auto info = empty_info();
    info->present[kExtKeyUsage] = 1;
    EXPECT_EQ(write_extensions(*info).result, 1u);
    EXPECT_EQ(error_stack(),
              stack_of({entry(105, 3, "unusedBits"), entry(510, 3, "ASN1_Encode_Bit_String"),
                        entry(512, 2, "Encode_XEXT_KeyUsage"), entry(313, 2, "u2l_XEXT_KeyUsage"),
                        entry(313, 11, "u2l_CERT_EXTN_INFO")}));

    // Reassigning drops the first record, so the Netscape check starts from an empty one.
    info = empty_info();
    info->present[kExtNetscapeCertType] = 1;
    info->netscapeCertType.bits = 0x100;  // no such Netscape bit
    EXPECT_EQ(write_extensions(*info).result, 1u);
    EXPECT_EQ(
        error_stack(),
        stack_of({entry(105, 1, "data length equal zero"), entry(514, 3, "ASN1_Encode_Bit_String"),
                  entry(516, 2, "Encode_NE_EXT_CertType"), entry(313, 2, "u2l_NE_EXT_CertType"),
                  entry(313, 11, "u2l_CERT_EXTN_INFO")}));
}

// ---- basicConstraints ----------------------------------------------------------------

TEST(BasicConstraints, WriteAndReadBack) {
    // given is what the record holds before writing, and read is what the decoder must leave.
    // Going by the case names, the first three braces are cA, path length and its presence flag.
    const struct {
        const char* name;
        USER_XEXT_BasicConstraints given;
        const char* value;
        USER_XEXT_BasicConstraints read;
    } cases[] = {
        {"CA, path length 200", {1, 200, 1, 0}, "3007 0101ff 020200c8", {1, 200, 1, 0}},
        {"CA, path length 300 keeps its low octet",
         {1, 300, 1, 0},
         "3006 0101ff 02012c",
         {1, 44, 1, 0}},
        {"CA, path length 0", {1, 0, 1, 0}, "3006 0101ff 020100", {1, 0, 1, 0}},
        {"CA without path length", {1, 7, 0, 0}, "3003 0101ff", {1, 0, 0, 0}},
        {"end entity drops the path length", {0, 5, 1, 0}, "3000", {0, 0, 0, 0}},
    };
    // Worked example for the second case: 300 is 0x12C, only the low octet 0x2C is written, so 44
    // is read back. The path length is written only when both cA and its flag are set. When it is
    // not written, a read yields 0 with the flag cleared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = empty_info();
        info->present[kExtBasicConstraints] = 1;
        info->basicConstraints = c.given;
        const Bytes der = written_field(*info);
        EXPECT_EQ(to_hex(der), to_hex(extensions_field({{oid::kBasicConstraints, c.value}})));

        auto back = empty_info();
        ASSERT_EQ(read_extensions(der, back.get()), 0u) << error_stack();
        EXPECT_EQ(back->present[kExtBasicConstraints], 1u);
        EXPECT_EQ(back->basicConstraints.cA, c.read.cA);
        EXPECT_EQ(back->basicConstraints.pathLenConstraint, c.read.pathLenConstraint);
        EXPECT_EQ(back->basicConstraints.pathLenPresent, c.read.pathLenPresent);
    }
}

// Encodings another writer might produce. cA may come as an explicit FALSE. A two-octet path
// length is read in full as 300, unlike the writer's single octet. A NULL after cA is passed over
// rather than refused.
TEST(BasicConstraints, ReadsForeignEncodings) {
    const struct {
        const char* name;
        const char* value;
        u8 cA;
        u32 pathLen;
        u8 pathLenPresent;
    } cases[] = {
        {"explicit FALSE", "3003 010100", 0, 0, 0},
        {"two-octet path length", "3007 0101ff 0202012c", 1, 300, 1},
        {"item after cA that is not an INTEGER", "3005 0101ff 0500", 1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = empty_info();
        ASSERT_EQ(
            read_extensions(extensions_field({{oid::kBasicConstraints, c.value}}), info.get()), 0u)
            << error_stack();
        EXPECT_EQ(info->basicConstraints.cA, c.cA);
        EXPECT_EQ(info->basicConstraints.pathLenConstraint, c.pathLen);
        EXPECT_EQ(info->basicConstraints.pathLenPresent, c.pathLenPresent);
    }

    // A path length without the cA item is refused.
    auto info = empty_info();
    // A SEQUENCE holding only the INTEGER has no BOOLEAN first. The decoder fails with result 1
    // instead of taking the INTEGER as the path length.
    EXPECT_EQ(
        read_extensions(extensions_field({{oid::kBasicConstraints, "3003 020105"}}), info.get()),
        1u);
    EXPECT_EQ(error_stack(), stack_of({entry(508, 2, "certificate encode error"),
                                       entry(509, 1, "Decode_XEXT_BasicConstraints"),
                                       entry(523, 2, "l2u_XEXT_BasicConstraints")}));
}

// ---- extKeyUsage -----------------------------------------------------------------------

TEST(ExtKeyUsage, WritesPurposesInFlagOrderAndReadsThemBack) {
    // Three purpose flags are set. The writer emits one OBJECT IDENTIFIER per set flag in index
    // order, giving the three identifiers expected below.
    auto info = empty_info();
    info->present[kExtExtKeyUsage] = 1;
    info->extKeyUsage.purposes[0] = 1;  // serverAuth
    info->extKeyUsage.purposes[3] = 1;  // emailProtection
    info->extKeyUsage.purposes[7] = 1;  // timeStamping
    const Bytes der = written_field(*info);
    EXPECT_EQ(to_hex(der),
              to_hex(extensions_field({{oid::kExtKeyUsage,
                                        "301e 06082b06010505070301 06082b06010505070304 "
                                        "06082b06010505070308"}})));
    auto back = empty_info();
    ASSERT_EQ(read_extensions(der, back.get()), 0u) << error_stack();
    // The whole purpose array is compared, so a flag set on read that was never written also
    // fails.
    const u32 expected[kExtKeyPurposeCount] = {1, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(back->extKeyUsage.purposes, expected, sizeof expected), 0);

    // Clearing every flag while present stays set still writes the extension, as an empty
    // SEQUENCE.
    info->extKeyUsage = {};
    EXPECT_EQ(to_hex(written_field(*info)),
              to_hex(extensions_field({{oid::kExtKeyUsage, "3000"}})));
}

// Purposes the record has no flag for are passed over; the others are kept.
TEST(ExtKeyUsage, PurposesWithoutAFlagArePassedOver) {
    // Each case gives the value and the expected serverAuth and clientAuth flags. The loop also
    // checks that every later flag stays 0. So an identifier without a flag neither sets one nor
    // fails the read.
    const struct {
        const char* name;
        const char* value;
        u32 serverAuth, clientAuth;
    } cases[] = {
        // OCSPSigning (1.3.6.1.5.5.7.3.9) is not registered.
        {"unregistered purpose", "300a 06082b06010505070309", 0, 0},
        // id-qt-cps is registered, but is no key purpose.
        {"registered identifier that is no purpose",
         "3014 06082b06010505070301 06082b06010505070201", 1, 0},
        {"private purpose between two known ones",
         "301c 06082b06010505070301 06062a0304050607 06082b06010505070302", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = empty_info();
        ASSERT_EQ(read_extensions(extensions_field({{oid::kExtKeyUsage, c.value}}), info.get()), 0u)
            << error_stack();
        EXPECT_EQ(info->extKeyUsage.purposes[0], c.serverAuth);
        EXPECT_EQ(info->extKeyUsage.purposes[1], c.clientAuth);
        for (u32 i = 2; i < kExtKeyPurposeCount; ++i) EXPECT_EQ(info->extKeyUsage.purposes[i], 0u);
    }
}

// ---- certificatePolicies -------------------------------------------------------------------

const std::string kPolicyA = "2b0601040183a21f0201";  // 1.3.6.1.4.1.53535.2.1
// A second policy identifier, for tests that need two rows.
const std::string kPolicyB = "2b0601040183a21f0202";
const std::string kCpsId = "2b06010505070201";     // id-qt-cps
const std::string kNoticeId = "2b06010505070202";  // id-qt-unotice

// Fills one policy row: copies the identifier content octets into the row, records their count and
// stores the CPS text. The caller sets how many rows are in use.
void set_policy(USER_XEXT_CertificatePolicies& policies, u32 row, const std::string& oidHex,
                const std::string& cps) {
    const Bytes oid = hex(oidHex);
    std::memcpy(policies.policyOid[row], oid.data(), oid.size());
    policies.policyOidLength[row] = size32(oid);
    set_text(policies.qualifier[row], cps);
}

// Row 0 has a CPS text and row 1 an empty one. Row 0 gets a qualifier SEQUENCE with id-qt-cps and
// the text as an IA5String (tag 0x16). Row 1 gets its identifier alone, with no qualifier list.
TEST(CertificatePolicies, WritesOneCpsQualifierPerNonEmptyText) {
    auto info = empty_info();
    info->present[kExtCertificatePolicies] = 1;
    set_policy(info->certificatePolicies, 0, kPolicyA, "http://a.example/cps");
    set_policy(info->certificatePolicies, 1, kPolicyB, "");
    info->certificatePolicies.count = 2;
    const Bytes cps =
        tlv(0x30, cat({tlv(0x06, hex(kCpsId)),
                       tlv(0x16, Bytes{'h', 't', 't', 'p', ':', '/', '/', 'a', '.', 'e',
                                       'x', 'a', 'm', 'p', 'l', 'e', '/', 'c', 'p', 's'})}));
    const Bytes value = tlv(0x30, cat({tlv(0x30, cat({tlv(0x06, hex(kPolicyA)), tlv(0x30, cps)})),
                                       tlv(0x30, tlv(0x06, hex(kPolicyB)))}));
    const Bytes der = written_field(*info);
    EXPECT_EQ(to_hex(der), to_hex(extensions_field({{oid::kPolicies, to_hex(value)}})));

    auto back = empty_info();
    ASSERT_EQ(read_extensions(der, back.get()), 0u) << error_stack();
    // Reading keeps both rows in order and returns row 1's identifier. The row written without
    // qualifiers reads back with an empty text.
    const USER_XEXT_CertificatePolicies& read = back->certificatePolicies;
    EXPECT_EQ(read.count, 2u);
    EXPECT_EQ(to_hex({read.policyOid[1], read.policyOidLength[1]}), kPolicyB);
    EXPECT_STREQ(read.qualifier[0], "http://a.example/cps");
    EXPECT_STREQ(read.qualifier[1], "");

    // With no rows in use the extension is still written, as an empty SEQUENCE.
    info->certificatePolicies.count = 0;
    EXPECT_EQ(to_hex(written_field(*info)), to_hex(extensions_field({{oid::kPolicies, "3000"}})));
}

TEST(CertificatePolicies, QualifierRules) {
    // The lambda wraps each qualifier list as the only policy, under kPolicyA.
    const Bytes policyOid = tlv(0x06, hex(kPolicyA));
    const auto policies = [&](const Bytes& qualifiers) {
        return extensions_field(
            {{oid::kPolicies, to_hex(tlv(0x30, tlv(0x30, cat({policyOid, qualifiers}))))}});
    };
    // The first qualifier's text is read whatever its identifier.
    auto info = empty_info();
    // The first qualifier sits under id-qt-unotice but carries a bare IA5String. The second is a
    // CPS URI holding x, which is not what gets reported.
    const Bytes textUnderNotice =
        tlv(0x30, cat({tlv(0x30, cat({tlv(0x06, hex(kNoticeId)), tlv(0x16, Bytes{'h', 'i'})})),
                       tlv(0x30, cat({tlv(0x06, hex(kCpsId)), tlv(0x16, Bytes{'x'})}))}));
    ASSERT_EQ(read_extensions(policies(textUnderNotice), info.get()), 0u) << error_stack();
    EXPECT_STREQ(info->certificatePolicies.qualifier[0], "hi");

    // With a UserNotice among the qualifiers, the first CPS URI is reported,
    // else the UserNotice's explicitText, as UTF-8 whatever its string type.
    const Bytes notice = tlv(0x06, hex(kNoticeId));
    const Bytes cps = tlv(0x30, cat({tlv(0x06, hex(kCpsId)), tlv(0x16, Bytes{'u'})}));
    const Bytes noticeRef =
        tlv(0x30, cat({tlv(0x0C, Bytes{'O'}), tlv(0x30, hex("020101"))}));  // organization, {1}
    // Each case is the qualifiers SEQUENCE and the UTF-8 text expected in row 0. Tags 0x1A, 0x1E
    // and 0x0C are VisibleString, BMPString and UTF8String. Worked example: IA5 octets 41 e9
    // become A then C3 A9, the UTF-8 of U+00E9. BMP 00e9 4e2d gives U+00E9 and U+4E2D, five UTF-8
    // octets.
    const struct {
        const char* name;
        Bytes qualifiers;
        const char* text;
    } cases[] = {
        {"explicitText as VisibleString",
         tlv(0x30, tlv(0x30, cat({notice, tlv(0x30, tlv(0x1A, Bytes{'n'}))}))), "n"},
        {"as IA5String, octets read as ISO 8859-1",
         tlv(0x30, tlv(0x30, cat({notice, tlv(0x30, tlv(0x16, hex("41e9")))}))), "A\xC3\xA9"},
        {"after a noticeRef, as BMPString",
         tlv(0x30,
             tlv(0x30, cat({notice, tlv(0x30, cat({noticeRef, tlv(0x1E, hex("00e9 4e2d"))}))}))),
         "\xC3\xA9\xE4\xB8\xAD"},
        {"as UTF8String", tlv(0x30, tlv(0x30, cat({notice, tlv(0x30, tlv(0x0C, hex("c3b6")))}))),
         "\xC3\xB6"},
        {"noticeRef alone", tlv(0x30, tlv(0x30, cat({notice, tlv(0x30, noticeRef)}))), ""},
        {"a CPS URI after the notice wins",
         tlv(0x30, cat({tlv(0x30, cat({notice, tlv(0x30, tlv(0x16, Bytes{'n'}))})), cps})), "u"},
    };
    // Each read must also produce exactly one policy row. A noticeRef without explicitText yields
    // an empty text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = empty_info();
        ASSERT_EQ(read_extensions(policies(c.qualifiers), read.get()), 0u) << error_stack();
        EXPECT_EQ(read->certificatePolicies.count, 1u);
        EXPECT_STREQ(read->certificatePolicies.qualifier[0], c.text);
    }

    // A qualifier of another shape still makes the extension unreadable.
    const Bytes integerUnderCps =
        tlv(0x30, tlv(0x30, cat({tlv(0x06, hex(kCpsId)), hex("020101")})));
    // An INTEGER where the CPS URI belongs fails the IA5String decoder on its tag. That failure
    // fails the whole read with result 1.
    EXPECT_EQ(read_extensions(policies(integerUnderCps), info.get()), 1u);
    EXPECT_EQ(error_stack(),
              stack_of({entry(118, 2, "tag type"), entry(543, 5, "ASN1_Decode_IA5String"),
                        entry(545, 6, "Decode_PolicyQualifiers"),
                        entry(547, 1, "Decode_XEXT_CertificatePolicies"),
                        entry(523, 2, "l2u_XEXT_CertificatePolicies")}));
    // So does an explicitText of a type DisplayText does not allow, or
    // malformed UTF-8.
    for (const Bytes& text : {tlv(0x13, Bytes{'p'}), tlv(0x0C, hex("c0af"))}) {
        // Tag 0x13 is PrintableString, and c0 af is an overlong UTF-8 form. Both must fail, and
        // only the entry number also seen on the IA5String decoder above is looked for, not the
        // whole stack.
        const Bytes bad = tlv(0x30, tlv(0x30, cat({notice, tlv(0x30, text)})));
        EXPECT_EQ(read_extensions(policies(bad), info.get()), 1u);
        EXPECT_TRUE(error_stack().find("543") != std::string::npos) << error_stack();
    }
}

// ---- privateKeyUsagePeriod -------------------------------------------------------------------

TEST(PrivateKeyUsagePeriod, WritesUtcGeneralizedTimesUnderImplicitTags) {
    // These octets are the ASCII of the text passed to set_text below. The writer is expected to
    // put that text under each tag with a Z appended.
    const Bytes before = hex("3230323630313031303030303030") /* 20260101000000 */;
    const Bytes after = hex("3230333031323331323335393539") /* 20301231235959 */;
    const Bytes z{'Z'};
    // The presence flags decide which of the implicit [0] (tag 0x80) and [1] (tag 0x81) times
    // appear. With neither, the value is an empty SEQUENCE.
    const struct {
        const char* name;
        u32 beforePresent, afterPresent;
        Bytes value;
    } cases[] = {
        {"both", 1, 1, tlv(0x30, cat({tlv(0x80, cat({before, z})), tlv(0x81, cat({after, z}))}))},
        {"notAfter alone", 0, 1, tlv(0x30, tlv(0x81, cat({after, z})))},
        {"neither", 0, 0, hex("3000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto info = empty_info();
        info->present[kExtPrivateKeyUsagePeriod] = 1;
        USER_XEXT_PrivateKeyUsagePeriod& period = info->privateKeyUsagePeriod;
        period.notBeforePresent = c.beforePresent;
        period.notAfterPresent = c.afterPresent;
        // Both texts are set in every case, so only the presence flags keep an absent time out of
        // the DER.
        set_text(period.notBefore, "20260101000000");
        set_text(period.notAfter, "20301231235959");
        const Bytes der = written_field(*info);
        EXPECT_EQ(to_hex(der), to_hex(extensions_field({{oid::kKeyUsagePeriod, to_hex(c.value)}})));

        auto back = empty_info();
        ASSERT_EQ(read_extensions(der, back.get()), 0u) << error_stack();
        EXPECT_EQ(back->privateKeyUsagePeriod.notBeforePresent, c.beforePresent);
        EXPECT_EQ(back->privateKeyUsagePeriod.notAfterPresent, c.afterPresent);
        // The read text keeps the trailing Z, so it is 15 characters rather than the 14 that were
        // set.
        if (c.beforePresent) {
            EXPECT_STREQ(back->privateKeyUsagePeriod.notBefore, "20260101000000Z");
        }
        if (c.afterPresent) {
            EXPECT_STREQ(back->privateKeyUsagePeriod.notAfter, "20301231235959Z");
        }
    }

    auto info = empty_info();
    // A [2] item (tag 0x82), neither of the two allowed tags, makes the read fail with result 1.
    EXPECT_EQ(
        read_extensions(extensions_field({{oid::kKeyUsagePeriod, "3003 820100"}}), info.get()), 1u);
    EXPECT_EQ(error_stack(), stack_of({entry(540, 3, "encode error"),
                                       entry(541, 1, "Decode_XEXT_PrivateKeyUsagePeriod"),
                                       entry(523, 2, "l2u_XEXT_PrivateKeyUsagePeriod")}));
}

// ---- key identifiers and the SET hashed root key ---------------------------------------------

TEST(SubjectKeyIdentifier, WritesAnOctetStringAndRefusesAnEmptyOne) {
    // A 20-octet identifier goes out as an OCTET STRING (tag 0x04) and reads back octet for octet.
    auto info = empty_info();
    info->present[kExtSubjectKeyIdentifier] = 1;
    const Bytes id = hex("00112233445566778899aabbccddeeff01234567");
    std::memcpy(info->subjectKeyIdentifier.keyIdentifier, id.data(), id.size());
    info->subjectKeyIdentifier.length = size32(id);
    const Bytes der = written_field(*info);
    EXPECT_EQ(to_hex(der), to_hex(extensions_field({{oid::kSubjectKeyId, to_hex(tlv(0x04, id))}})));
    auto back = empty_info();
    ASSERT_EQ(read_extensions(der, back.get()), 0u) << error_stack();
    EXPECT_EQ(to_hex({back->subjectKeyIdentifier.keyIdentifier, back->subjectKeyIdentifier.length}),
              to_hex(id));

    // With length 0 the octet string encoder refuses, so the whole write fails with result 1 while
    // present stays set.
    info->subjectKeyIdentifier.length = 0;
    EXPECT_EQ(write_extensions(*info).result, 1u);
    EXPECT_EQ(error_stack(), stack_of({entry(119, 1, "data length equal zero"),
                                       entry(532, 3, "ASN1_Encode_Octet_String"),
                                       entry(534, 3, "Encode_XEXT_SubjectKeyIdentifier"),
                                       entry(313, 2, "u2l_XEXT_SubjectKeyIdentifier"),
                                       entry(313, 11, "u2l_CERT_EXTN_INFO")}));
}

// The value is the fixed prefix followed by the digest octets. hex accepts the spaces in the
// prefix, as it does in the other expected values.
TEST(SetHashedRootKey, FixedPrefixThenDigest) {
    const std::string prefix =
        "30 2F 30 2D 02 01 00 30 09 06 05 2B 0E 03 02 1A 05 00 30 07 06 05 67 2A 03 00 00 04 14";
    const Bytes digest = hex("0102030405060708090a0b0c0d0e0f1011121314");
    auto info = empty_info();
    info->present[kExtSetHashedRootKey] = 1;
    std::memcpy(info->setHashedRootKey.digest, digest.data(), digest.size());
    info->setHashedRootKey.digestLength = size32(digest);
    const Bytes der = written_field(*info);
    EXPECT_EQ(to_hex(der),
              to_hex(extensions_field({{oid::kSetHashedRootKey, prefix + to_hex(digest)}})));

    // Reading strips the prefix and returns the same 20 digest octets with their length.
    auto back = empty_info();
    ASSERT_EQ(read_extensions(der, back.get()), 0u) << error_stack();
    EXPECT_EQ(to_hex({back->setHashedRootKey.digest, back->setHashedRootKey.digestLength}),
              to_hex(digest));

    // A value of the 29 prefix octets alone holds a digest of no octets.
    auto prefixOnly = empty_info();
    // The read succeeds rather than failing, and still marks the extension present.
    ASSERT_EQ(
        read_extensions(extensions_field({{oid::kSetHashedRootKey, prefix}}), prefixOnly.get()), 0u)
        << error_stack();
    EXPECT_EQ(prefixOnly->present[kExtSetHashedRootKey], 1u);
    EXPECT_EQ(prefixOnly->setHashedRootKey.digestLength, 0u);
}

}  // namespace
