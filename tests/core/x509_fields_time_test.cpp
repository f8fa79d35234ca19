// UTCTime and GeneralizedTime, the validity period and the caller's
// fourteen-character time text with its 2050 rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "core/error_stack.h"
#include "core/x509_fields.h"
#include "test_support.h"

namespace {

// Zero-initialising the whole struct and copying at most one less than the field size means the
// time text always ends in a NUL, even when the source is longer and is cut short.
X509_TIME make_time(u8 type, const char* text) {
    X509_TIME time{};
    time.timeType = type;
    std::strncpy(time.time, text, sizeof time.time - 1);
    return time;
}

// Builds one primitive element: the tag, a single-byte short-form length, then the raw characters.
// The length must stay below 128 for this form. For example, tag 0x17 with "010402120000Z" (13
// characters) gives 17 0D followed by those 13 characters.
Bytes der_of_text(u8 tag, const std::string& text) {
    Bytes der(2 + text.size());
    der[0] = tag;
    der[1] = static_cast<u8>(text.size());
    std::copy(text.begin(), text.end(), der.begin() + 2);
    return der;
}

// The caller's text is fourteen digits, year first. Years 1950 to 2049 become a UTCTime with a
// two-digit year and a Z, so "20491231235959" turns into "491231235959Z". From 2050 on, all four
// year digits are kept, giving "20500101000000Z" as a GeneralizedTime.
TEST(CallerTime, YearsBefore2050AreUtcTimeLaterOnesGeneralized) {
    struct Case {
        const char* caller;
        u8 type;
        const char* time;
    };
    const Case cases[] = {
        {"20010402120000", kTimeUtc, "010402120000Z"},
        {"20491231235959", kTimeUtc, "491231235959Z"},
        {"19500101000000", kTimeUtc, "500101000000Z"},
        {"20500101000000", kTimeGeneralized, "20500101000000Z"},
        {"21000101000000", kTimeGeneralized, "21000101000000Z"},
        {"20010402120000Z and more", kTimeUtc, "010402120000Z"},  // past the 14th: ignored
    };
    for (const Case& c : cases) {
        X509_TIME time;
        // Filling the output with 0x7E first means a type or terminator that the conversion fails
        // to write would show up as a mismatch.
        std::memset(&time, 0x7E, sizeof time);
        ASSERT_EQ(u2l_X509_TIME(c.caller, &time), 0u) << c.caller;
        EXPECT_EQ(time.timeType, c.type) << c.caller;
        EXPECT_STREQ(time.time, c.time);
        // A successful conversion must not push any entry onto the error stack.
        EXPECT_EQ(Err_Count(), 0u);
    }
}

TEST(CallerTime, TextShorterThanFourteenCharactersIsRefused) {
    // The empty text, four digits and thirteen digits all fall short of fourteen. The conversion
    // must notice the NUL before it reads further.
    for (const char* text : {"", "2001", "2001040212000"}) {
        // The text fills a heap block exactly, so that a read past its NUL is caught.
        const std::size_t n = std::strlen(text) + 1;
        const std::unique_ptr<char[]> block(new char[n]);
        std::memcpy(block.get(), text, n);
        // The refused call must leave the previous time text as it was.
        X509_TIME time = make_time(kTimeUtc, "untouched");
        EXPECT_EQ(u2l_X509_TIME(block.get(), &time), 1u) << text;
        // The whole stack holds exactly this one entry, followed by a newline.
        EXPECT_EQ(error_stack(), entry(926, 1, "time length error") + "\n");
        EXPECT_STREQ(time.time, "untouched");
    }
}

// Going back, a two-digit UTCTime year of 50 to 99 gets the prefix 19 and 00 to 49 gets 20, so
// "500101000000Z" gives "19500101000000". A GeneralizedTime keeps its first fourteen characters,
// which drops ".5Z" from the last case.
TEST(CallerTime, BackToCallerTextWithTheCenturyRule) {
    struct Case {
        u8 type;
        const char* time;
        const char* caller;
    };
    const Case cases[] = {
        {kTimeUtc, "010402120000Z", "20010402120000"},
        {kTimeUtc, "491231235959Z", "20491231235959"},
        {kTimeUtc, "500101000000Z", "19500101000000"},
        {kTimeUtc, "991231235959Z", "19991231235959"},
        {kTimeGeneralized, "20500101000000Z", "20500101000000"},
        {kTimeGeneralized, "19991231235959.5Z", "19991231235959"},
    };
    for (const Case& c : cases) {
        const X509_TIME time = make_time(c.type, c.time);
        char caller[kCallerTimeTextSize];
        // Pre-filling with 'x' proves that the conversion writes a terminator right after the
        // fourteenth digit.
        std::memset(caller, 'x', sizeof caller);
        ASSERT_EQ(l2u_X509_TIME(&time, caller), 0u) << c.time;
        EXPECT_STREQ(caller, c.caller);
    }

    // Type 2 is neither of the two time kinds. The call fails and also empties the caller's text
    // rather than leaving "previous" in it.
    const X509_TIME bad = make_time(2, "010402120000Z");
    char caller[kCallerTimeTextSize] = "previous";
    EXPECT_EQ(l2u_X509_TIME(&bad, caller), 1u);
    EXPECT_EQ(error_stack(), entry(927, 1, "tiem type error") + "\n");
    EXPECT_STREQ(caller, "");
}

// The encoder writes the stored text unchanged under tag 0x17 for UTCTime or 0x18 for
// GeneralizedTime. The decoder takes the type back from the tag.
TEST(X509Time, EncodesAndDecodesBothTypes) {
    struct Case {
        u8 type;
        const char* text;
        u8 tag;
    };
    const Case cases[] = {
        {kTimeUtc, "010402120000Z", 0x17},
        {kTimeGeneralized, "20500101000000Z", 0x18},
        // 31 characters, the most the field holds; the form is not checked.
        {kTimeGeneralized, "20500101000000.1234567890123456", 0x18},
    };
    for (const Case& c : cases) {
        const X509_TIME time = make_time(c.type, c.text);
        ScopedBuffer der;
        ASSERT_EQ(Der_Encode_X509_TIME(&time, der.get()), 0u) << c.text;
        EXPECT_EQ(bytes_of_buffer(*der), der_of_text(c.tag, c.text));

        X509_TIME back;
        std::memset(&back, 0x7E, sizeof back);
        ASSERT_EQ(Der_Decode_X509_TIME(der.operator->(), &back), 0u) << c.text;
        EXPECT_EQ(back.timeType, c.type);
        EXPECT_STREQ(back.time, c.text);
    }
}

// Each failure returns 1 and records an entry for function 224. The err_no tells which step
// failed: an unknown type gives 5, an empty text gives 3 or 4 depending on which encoder refused
// it, and a field with no terminator gives 6.
TEST(X509Time, EncodeFailures) {
    X509_TIME full{};
    full.timeType = kTimeUtc;
    // Without a NUL inside the field, the text length cannot be found within it, so the encoder
    // has to refuse rather than read on.
    std::memset(full.time, '1', sizeof full.time);  // no NUL inside the field
    struct Case {
        X509_TIME time;
        int err_no;
        const char* text;
    };
    const Case cases[] = {
        {make_time(2, "010402120000Z"), 5, ""},
        {make_time(kTimeUtc, ""), 3, "ASN1_Encode_UTCTime"},
        {make_time(kTimeGeneralized, ""), 4, "ASN1_Encode_GeneralizedTime"},
        {full, 6, "time too length"},
    };
    for (const Case& c : cases) {
        ScopedBuffer der;
        EXPECT_EQ(Der_Encode_X509_TIME(&c.time, der.get()), 1u) << c.err_no;
        EXPECT_EQ(last_error(), entry(224, c.err_no, c.text));
        // A failed encode leaves the output buffer with no data.
        EXPECT_EQ(der.data(), nullptr);
    }
}

// Input that is not a time tag, or is empty, gives 6. A length of 5 with only one content byte
// fails in the matching time decoder. Thirty-two characters exceed the 31 that the field holds
// next to its NUL, giving 8.
TEST(X509Time, DecodeFailures) {
    struct Case {
        Bytes der;
        int err_no;
        const char* text;
    };
    const Case cases[] = {
        {hex("04 01 30"), 6, ""},
        {hex(""), 6, ""},
        {hex("17 05 30"), 4, "ASN1_Decode_UTCTime"},
        {hex("18 05 30"), 5, "ASN1_Decode_GeneralizedTime"},
        {der_of_text(0x18, std::string(32, '2')), 8, "time too length"},
    };
    for (const Case& c : cases) {
        const DATA_BUFFER in{size32(c.der), const_cast<u8*>(c.der.data())};
        X509_TIME time = make_time(kTimeUtc, "untouched");
        EXPECT_EQ(Der_Decode_X509_TIME(&in, &time), 1u) << to_hex(c.der);
        EXPECT_EQ(last_error(), entry(225, c.err_no, c.text)) << to_hex(c.der);
        EXPECT_STREQ(time.time, "untouched");
    }
}

const std::string kUtc2001 = "010402120000Z";
const std::string kGen2050 = "20500101000000Z";

// Wraps the two times in a SEQUENCE (0x30) with a one-byte length. The inner copy returns the
// position just after the first time, which is where the second one starts.
Bytes validity_der(const Bytes& first, const Bytes& second) {
    Bytes der(2 + first.size() + second.size());
    der[0] = 0x30;
    der[1] = static_cast<u8>(first.size() + second.size());
    std::copy(second.begin(), second.end(), std::copy(first.begin(), first.end(), der.begin() + 2));
    return der;
}

TEST(X509Validity, TwoTimesInASequence) {
    const X509_VALIDITY validity{make_time(kTimeUtc, kUtc2001.c_str()),
                                 make_time(kTimeGeneralized, kGen2050.c_str())};
    ScopedBuffer der;
    ASSERT_EQ(Der_Encode_Validity(validity, der.get()), 0u) << error_stack();
    const Bytes expected = validity_der(der_of_text(0x17, kUtc2001), der_of_text(0x18, kGen2050));
    EXPECT_EQ(bytes_of_buffer(*der), expected);

    // A third element is ignored.
    Bytes longer = expected;
    longer.push_back(0x05);
    longer.push_back(0x00);
    longer[1] += 2;
    for (const Bytes& in : {expected, longer}) {
        X509_VALIDITY back{};
        ASSERT_EQ(Der_Decode_Validity(size32(in), in.data(), &back), 0u) << error_stack();
        EXPECT_EQ(back.notBefore.timeType, kTimeUtc);
        // Comparing the char array with a std::string compares the text, not the address.
        EXPECT_EQ(back.notBefore.time, kUtc2001);
        EXPECT_EQ(back.notAfter.timeType, kTimeGeneralized);
        EXPECT_EQ(back.notAfter.time, kGen2050);
    }
}

// Errors for function 209 tell which side failed. Failures in notBefore give 3, 4, 5 or 12, and
// the same failures in notAfter give 7, 8, 9 or 13. The text comes from the time encoder
// underneath.
TEST(X509Validity, EncodeFailuresNameTheTime) {
    X509_TIME unterminated{};
    std::memset(unterminated.time, '1', sizeof unterminated.time);
    const X509_TIME good = make_time(kTimeUtc, kUtc2001.c_str());
    struct Case {
        X509_VALIDITY validity;
        int err_no;
        const char* text;
    };
    const Case cases[] = {
        {{make_time(kTimeUtc, ""), good}, 3, "ASN1_Encode_UTCTime"},
        {{make_time(kTimeGeneralized, ""), good}, 4, "ASN1_Encode_GeneralizedTime"},
        {{make_time(7, "x"), good}, 5, ""},
        {{good, make_time(kTimeUtc, "")}, 7, "ASN1_Encode_UTCTime"},
        {{good, make_time(kTimeGeneralized, "")}, 8, "ASN1_Encode_GeneralizedTime"},
        {{good, make_time(7, "x")}, 9, ""},
        {{unterminated, good}, 12, "time too length"},
        {{good, unterminated}, 13, "time too length"},
    };
    for (const Case& c : cases) {
        ScopedBuffer der;
        EXPECT_EQ(Der_Encode_Validity(c.validity, der.get()), 1u) << c.err_no;
        EXPECT_EQ(last_error(), entry(209, c.err_no, c.text));
        EXPECT_EQ(der.data(), nullptr);
    }
}

// Errors for function 210 tell which step failed. A SET tag (0x31) fails in the sequence decoder.
// An empty sequence gives 3. A bad or overlong first time gives 6 or 14. A missing, bad or
// overlong second time gives 8, 11 or 15.
TEST(X509Validity, DecodeFailuresNameTheTime) {
    const Bytes utc = der_of_text(0x17, kUtc2001);
    const Bytes tooLong = der_of_text(0x18, std::string(32, '2'));
    struct Case {
        Bytes der;
        int err_no;
        const char* text;
    };
    const Case cases[] = {
        {hex("31 00"), 2, "ASN1_Decode_Sequence"},
        {hex("30 00"), 3, ""},
        {validity_der(hex("04 01 30"), utc), 6, ""},
        {validity_der(utc, {}), 8, ""},
        {validity_der(utc, hex("04 01 30")), 11, ""},
        {validity_der(tooLong, utc), 14, "time too length"},
        {validity_der(utc, tooLong), 15, "time too length"},
    };
    for (const Case& c : cases) {
        X509_VALIDITY out{};
        EXPECT_EQ(Der_Decode_Validity(size32(c.der), c.der.data(), &out), 1u) << to_hex(c.der);
        EXPECT_EQ(last_error(), entry(210, c.err_no, c.text)) << to_hex(c.der);
        // notBefore stays empty in every case, even when the first time is well formed. A failed
        // decode therefore leaves no partial result there.
        EXPECT_STREQ(out.notBefore.time, "");
    }
}

}  // namespace
