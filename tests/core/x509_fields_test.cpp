// Version, serial number, AlgorithmIdentifier, SubjectPublicKeyInfo, the
// unique identifiers and the signed envelope.
#include <gtest/gtest.h>

#include <cstring>

#include "core/error_stack.h"
#include "core/x509_fields.h"
#include "core/x509_owned.h"
#include "test_support.h"

namespace {

// rsaEncryption, 1.2.840.113549.1.1.1, registry number 8.
const Bytes kRsaOid = hex("2A 86 48 86 F7 0D 01 01 01");

using AlgId = Owned<X509_ALG_ID, free_X509_ALG_ID>;
using BitBuffer = Owned<BIT_DATA_BUFFER, free_BIT_DATA_BUFFER>;

// An algorithm identifier with the registry's object identifier for number.
void fill_alg(X509_ALG_ID* alg, u32 number, const Bytes& parameters) {
    // The registry number is set first, because ASN1_Find_Object_ID fills in the identifier's
    // octets from it. ASSERT in this void helper returns early on failure, leaving alg partly
    // filled. Parameters are copied raw, and empty ones are copied with length 0.
    alg->algorithm.id = number;
    ASSERT_EQ(ASN1_Find_Object_ID(&alg->algorithm), 0u) << error_stack();
    ASSERT_EQ(copy_DATA_BUFFER(&alg->parameters, size32(parameters), parameters.data()), 0u);
}

// The version byte 2 is written as INTEGER 02 01 02 inside an explicit [0] tag, A0. Decoding gives
// only the INTEGER's content octet.
TEST(X509Version, EncodesAsExplicitZeroAndReadsBack) {
    const u8 version = 2;
    ScopedBuffer encoded;
    ASSERT_EQ(Der_Encode_Version(1, &version, encoded.get()), 0u) << error_stack();
    EXPECT_EQ(bytes_of_buffer(*encoded), hex("A0 03 02 01 02"));

    ScopedBuffer decoded;
    ASSERT_EQ(Der_Decode_Version(encoded.length(), encoded.data(), decoded.get()), 0u);
    EXPECT_EQ(bytes_of_buffer(*decoded), hex("02"));
}

// A zero-length value is refused with err_no 1, under func 201 for the version and 203 for the
// serial, and no output buffer is made.
TEST(X509Version, EmptyValuesAreNotEncoded) {
    ScopedBuffer out;
    EXPECT_EQ(Der_Encode_Version(0, nullptr, out.get()), 1u);
    EXPECT_EQ(last_error(), entry(201, 1, "ASN1_Encode_Integer"));
    EXPECT_EQ(Der_Encode_serialNumber(0, nullptr, out.get()), 1u);
    EXPECT_EQ(last_error(), entry(203, 1, "ASN1_Encode_Integer"));
    EXPECT_EQ(out.data(), nullptr);
}

// Func 202 reports err_no 2 when the outer tag is not A0 (a bare INTEGER included), and err_no 3
// when A0 holds something other than an INTEGER.
TEST(X509Version, RefusesOtherTagsAndContents) {
    struct Case {
        const char* der;
        int err_no;
        const char* text;
    };
    const Case cases[] = {
        {"A1 03 02 01 02", 2, "ASN1_Decode_Explicit_Tag"},  // [1] instead of [0]
        {"02 01 02", 2, "ASN1_Decode_Explicit_Tag"},        // no explicit tag at all
        {"A0 03 04 01 02", 3, "ASN1_Decode_Integer"},       // OCTET STRING inside
    };
    for (const Case& c : cases) {
        const Bytes der = hex(c.der);
        ScopedBuffer out;
        EXPECT_EQ(Der_Decode_Version(size32(der), der.data(), out.get()), 1u) << c.der;
        EXPECT_EQ(last_error(), entry(202, c.err_no, c.text)) << c.der;
        EXPECT_EQ(out.data(), nullptr);
    }
}

// 80 has its top bit set, so the encoder adds a 00 octet to keep the INTEGER positive: 02 02 00
// 80. The decoder strips that octet again. An OCTET STRING, tag 04, fails with 204/1.
TEST(X509Serial, HighBitGetsASignOctetThatReadingDrops) {
    const Bytes serial = hex("80");
    ScopedBuffer encoded;
    ASSERT_EQ(Der_Encode_serialNumber(1, serial.data(), encoded.get()), 0u);
    EXPECT_EQ(bytes_of_buffer(*encoded), hex("02 02 00 80"));
    ScopedBuffer decoded;
    ASSERT_EQ(Der_Decode_serialNumber(encoded.length(), encoded.data(), decoded.get()), 0u);
    EXPECT_EQ(bytes_of_buffer(*decoded), serial);

    const Bytes notInteger = hex("04 01 80");
    EXPECT_EQ(Der_Decode_serialNumber(3, notInteger.data(), decoded.get()), 1u);
    EXPECT_EQ(last_error(), entry(204, 1, "ASN1_Decode_Integer"));
}

// Both directions accept 1 to 128 bytes and refuse 0 and 129. The caller-side serial is pre-filled
// with 5A, so the output shows that exactly serialLength bytes are taken.
TEST(X509Serial, CallerFormHoldsOneTo128Bytes) {
    struct Case {
        u32 length;
        bool accepted;
    };
    const Case cases[] = {{0, false}, {1, true}, {128, true}, {129, false}};
    for (const Case& c : cases) {
        // Internal to caller-side.
        Bytes bytes(c.length);
        for (u32 i = 0; i < c.length; ++i) bytes[i] = static_cast<u8>(i + 1);
        DATA_BUFFER internal = view(bytes);
        USER_SERIAL_NUMBER user{};
        EXPECT_EQ(l2u_serialNumber(&internal, &user), c.accepted ? 0u : 1u) << c.length;
        if (c.accepted) {
            EXPECT_EQ(user.serialLength, c.length);
            EXPECT_EQ(Bytes(user.serial, user.serial + user.serialLength), bytes);
        } else {
            EXPECT_EQ(error_stack(), entry(302, 1, "serial number error") + "\n");
        }

        // Caller-side to internal, with the length the caller states.
        USER_SERIAL_NUMBER given{};
        std::memset(given.serial, 0x5A, sizeof given.serial);
        given.serialLength = static_cast<u16>(c.length);
        ScopedBuffer out;
        EXPECT_EQ(u2l_serialNumber(&given, out.get()), c.accepted ? 0u : 1u) << c.length;
        if (c.accepted) {
            EXPECT_EQ(bytes_of_buffer(*out), Bytes(c.length, 0x5A));
        } else {
            // The stack holds only this call's entry, not the l2u_serialNumber failure just before
            // it, so each failing call starts a new stack.
            EXPECT_EQ(error_stack(), entry(301, 2, "serial number error") + "\n");
            EXPECT_EQ(out.data(), nullptr);
        }
    }
}

// The parameters follow the identifier verbatim. With none given, nothing is added after the
// identifier: no NULL is inserted.
TEST(X509AlgId, ParametersAreCopiedOrLeftOut) {
    struct Case {
        const char* parameters;
        const char* der;
    };
    const Case cases[] = {
        {"05 00", "30 0D 06 09 2A 86 48 86 F7 0D 01 01 01 05 00"},
        {"", "30 0B 06 09 2A 86 48 86 F7 0D 01 01 01"},
        {"04 02 AB CD", "30 0F 06 09 2A 86 48 86 F7 0D 01 01 01 04 02 AB CD"},
    };
    for (const Case& c : cases) {
        AlgId alg;
        fill_alg(alg.get(), kOidRsaEncryption, hex(c.parameters));
        ScopedBuffer out;
        ASSERT_EQ(Der_Encode_X509_Alg_Id(*alg, out.get()), 0u) << error_stack();
        EXPECT_EQ(bytes_of_buffer(*out), hex(c.der)) << c.parameters;
    }
}

// The identifier is resolved to registry number 8, and its octets are kept. parameters receives
// the single element after the identifier, so the third case's second 05 00 is dropped.
TEST(X509AlgId, DecodesRegisteredIdentifierAndAnyParameters) {
    struct Case {
        const char* der;
        const char* parameters;
    };
    const Case cases[] = {
        {"30 0D 06 09 2A 86 48 86 F7 0D 01 01 01 05 00", "05 00"},
        {"30 0F 06 09 2A 86 48 86 F7 0D 01 01 01 04 02 AB CD", "04 02 AB CD"},
        // A third element is ignored.
        {"30 0F 06 09 2A 86 48 86 F7 0D 01 01 01 05 00 05 00", "05 00"},
    };
    for (const Case& c : cases) {
        const Bytes der = hex(c.der);
        AlgId alg;
        ASSERT_EQ(Der_Decode_X509_Alg_Id(size32(der), der.data(), alg.get()), 0u) << c.der;
        EXPECT_EQ(alg->algorithm.id, kOidRsaEncryption);
        EXPECT_EQ(bytes_of_buffer(alg->algorithm.value), kRsaOid);
        EXPECT_EQ(bytes_of_buffer(alg->parameters), hex(c.parameters));
    }
}

// Identifiers of current algorithms usually carry no parameters at all.
TEST(X509AlgId, CurrentAlgorithmsDecodeWithoutParameters) {
    const char* const cases[] = {
        "30 0A 06 08 2A 86 48 CE 3D 04 03 02",     // ecdsa-with-SHA256
        "30 05 06 03 2B 65 70",                    // Ed25519
        "30 0B 06 09 2A 86 48 86 F7 0D 01 01 0B",  // sha256WithRSAEncryption
        "30 0B 06 09 60 86 48 01 65 03 04 02 01",  // sha256
    };
    for (const char* c : cases) {
        const Bytes der = hex(c);
        AlgId alg;
        ASSERT_EQ(Der_Decode_X509_Alg_Id(size32(der), der.data(), alg.get()), 0u) << c;
        // Skipping four octets passes the SEQUENCE header and the identifier's tag and length, all
        // short form here, which leaves the identifier's content octets.
        EXPECT_EQ(bytes_of_buffer(alg->algorithm.value), Bytes(der.begin() + 4, der.end())) << c;
        EXPECT_EQ(alg->parameters.length, 0u) << c;
    }
}

// Func 206 err_no values: 1 for a SET outer tag, 2 for an empty SEQUENCE, 3 when the first element
// is not an identifier, 4 for the unregistered 1.2.3. err_no 5 is reported for rsaEncryption with
// nothing after its identifier.
TEST(X509AlgId, DecodeFailures) {
    struct Case {
        const char* der;
        int err_no;
        const char* text;
    };
    const Case cases[] = {
        {"31 02 05 00", 1, "ASN1_Decode_Sequence"},
        {"30 00", 2, ""},
        {"30 06 04 02 2A 03 05 00", 3, "ASN1_Decode_Object"},
        {"30 06 06 02 2A 03 05 00", 4, "ASN1_Find_Oid_Value"},  // 1.2.3 is not registered
        {"30 0B 06 09 2A 86 48 86 F7 0D 01 01 01", 5, ""},
    };
    for (const Case& c : cases) {
        const Bytes der = hex(c.der);
        X509_ALG_ID alg{};
        EXPECT_EQ(Der_Decode_X509_Alg_Id(size32(der), der.data(), &alg), 1u) << c.der;
        EXPECT_EQ(last_error(), entry(206, c.err_no, c.text)) << c.der;
        EXPECT_EQ(alg.algorithm.value.data, nullptr);
        EXPECT_EQ(alg.parameters.data, nullptr);
    }
}

// ini_X509_PUBLIC_KEY prepares the struct so the free after encoding acts on set fields. The key
// bytes go into a BIT STRING with a leading 00 unused-bits octet: 03 09 00 followed by the eight
// key bytes. Decoding gives the key bytes back without that octet.
TEST(X509PublicKey, WritesKeyBytesWithNoUnusedBitsAndReadsThemBack) {
    X509_PUBLIC_KEY key;
    ini_X509_PUBLIC_KEY(&key);
    fill_alg(&key.algorithm, kOidRsaEncryption, hex("05 00"));
    const Bytes keyBytes = hex("30 06 02 01 0B 02 01 03");
    ASSERT_EQ(copy_DATA_BUFFER(&key.subjectPublicKey, size32(keyBytes), keyBytes.data()), 0u);

    ScopedBuffer der;
    ASSERT_EQ(Der_Encode_X509_Public_Key(key, der.get()), 0u) << error_stack();
    free_X509_PUBLIC_KEY(&key);
    EXPECT_EQ(bytes_of_buffer(*der), hex("30 1A 30 0D 06 09 2A 86 48 86 F7 0D 01 01 01 05 00"
                                         "03 09 00 30 06 02 01 0B 02 01 03"));

    Owned<X509_PUBLIC_KEY, free_X509_PUBLIC_KEY> decoded;
    ASSERT_EQ(Der_Decode_X509_Public_Key(der.length(), der.data(), decoded.get()), 0u);
    EXPECT_EQ(decoded->algorithm.algorithm.id, kOidRsaEncryption);
    EXPECT_EQ(bytes_of_buffer(decoded->algorithm.parameters), hex("05 00"));
    EXPECT_EQ(bytes_of_buffer(decoded->subjectPublicKey), keyBytes);
}

// In 03 02 04 F0, the unused-bits count 4 is dropped and F0 is kept unchanged. Func 212 failures:
// 2 for a SET, 3 for an empty SEQUENCE, 4 when the inner identifier's length 0B covers only the
// identifier, 5 when no BIT STRING follows, and 6 for eight unused bits.
TEST(X509PublicKey, DecodeDropsUnusedBitsAndReportsFailures) {
    const Bytes withBits = hex("30 13 30 0D 06 09 2A 86 48 86 F7 0D 01 01 01 05 00 03 02 04 F0");
    Owned<X509_PUBLIC_KEY, free_X509_PUBLIC_KEY> key;
    ASSERT_EQ(Der_Decode_X509_Public_Key(size32(withBits), withBits.data(), key.get()), 0u);
    EXPECT_EQ(bytes_of_buffer(key->subjectPublicKey), hex("F0"));

    struct Case {
        Bytes der;
        int err_no;
        const char* text;
    };
    const Case cases[] = {
        {hex("31 00"), 2, "ASN1_Decode_Sequence"},
        {hex("30 00"), 3, ""},
        {hex("30 0F 30 0B 06 09 2A 86 48 86 F7 0D 01 01 01 05 00"), 4, "Der_Decode_X509_Alg_Id"},
        {hex("30 0F 30 0D 06 09 2A 86 48 86 F7 0D 01 01 01 05 00"), 5, ""},
        {hex("30 13 30 0D 06 09 2A 86 48 86 F7 0D 01 01 01 05 00 03 02 08 F0"), 6,
         "ASN1_Decode_Bit_String"},
    };
    for (const Case& c : cases) {
        X509_PUBLIC_KEY out;
        ini_X509_PUBLIC_KEY(&out);
        EXPECT_EQ(Der_Decode_X509_Public_Key(size32(c.der), c.der.data(), &out), 1u)
            << to_hex(c.der);
        EXPECT_EQ(last_error(), entry(212, c.err_no, c.text)) << to_hex(c.der);
        EXPECT_EQ(out.algorithm.algorithm.value.data, nullptr);
        EXPECT_EQ(out.subjectPublicKey.data, nullptr);
    }
}

// The encoders write context tag 81 for the issuer and 82 for the subject, each followed by the
// unused-bits octet 00 and the data. Either decoder accepts 81, 82 or a universal BIT STRING, 03.
// It stores the third octet as unusedBits and the fourth as data, so F8 comes back unchanged with
// 3 unused bits.
TEST(X509UniqueId, WritesContextTagsAndReadsAnyTag) {
    u8 ff = 0xFF;
    const BIT_DATA_BUFFER id{1, 0, &ff};
    ScopedBuffer issuer;
    ASSERT_EQ(Der_Encode_X509_issuerUniqueID(id, issuer.get()), 0u);
    EXPECT_EQ(bytes_of_buffer(*issuer), hex("81 02 00 FF"));
    ScopedBuffer subject;
    ASSERT_EQ(Der_Encode_X509_subjectUniqueID(id, subject.get()), 0u);
    EXPECT_EQ(bytes_of_buffer(*subject), hex("82 02 00 FF"));

    using Decoder = u32 (*)(u32, u8*, BIT_DATA_BUFFER*);
    for (Decoder decode : {Der_Decode_X509_issuerUniqueID, Der_Decode_X509_subjectUniqueID}) {
        for (const char* der : {"81 02 00 FF", "82 02 00 FF", "03 02 00 FF", "03 02 03 F8"}) {
            Bytes input = hex(der);
            const Bytes original = input;
            BitBuffer bits;
            ASSERT_EQ(decode(size32(input), input.data(), bits.get()), 0u) << der;
            EXPECT_EQ(bits->unusedBits, input[2]);
            EXPECT_EQ(Bytes(bits->data, bits->data + bits->length), Bytes{input[3]});
            EXPECT_EQ(input, original) << "the caller's input is left as it was";
        }
    }
}

// The subject encoder's failure names the issuer encoder, and the same holds for the decoders: 218
// reports Der_Decode_X509_issuerUniqueID. Each side has its own func number: 215 and 217 for
// encoding, 216 and 218 for decoding.
TEST(X509UniqueId, Failures) {
    const BIT_DATA_BUFFER empty{0, 0, nullptr};
    ScopedBuffer out;
    EXPECT_EQ(Der_Encode_X509_issuerUniqueID(empty, out.get()), 1u);
    EXPECT_EQ(last_error(), entry(215, 1, "ASN1_Encode_Bit_String"));
    EXPECT_EQ(Der_Encode_X509_subjectUniqueID(empty, out.get()), 1u);
    EXPECT_EQ(last_error(), entry(217, 1, "Der_Encode_X509_issuerUniqueID"));

    // Eight unused bits, a length past the input, and nothing at all.
    for (const char* der : {"81 02 08 FF", "81 03 00 FF", ""}) {
        Bytes input = hex(der);
        BitBuffer bits;
        EXPECT_EQ(Der_Decode_X509_issuerUniqueID(size32(input), input.data(), bits.get()), 1u);
        EXPECT_EQ(last_error(), entry(216, 1, "ASN1_Decode_Bit_String")) << der;
        EXPECT_EQ(Der_Decode_X509_subjectUniqueID(size32(input), input.data(), bits.get()), 1u);
        EXPECT_EQ(last_error(), entry(218, 1, "Der_Decode_X509_issuerUniqueID")) << der;
        EXPECT_EQ(bits->data, nullptr);
    }
}

// A body, sha1WithRSAEncryption (1.2.840.113549.1.1.5, registry number 48
// with parameters 05 00) and a two-byte signature.
const Bytes kTbs = hex("30 03 02 01 07");
// An outer SEQUENCE holding the body's whole TLV, the algorithm identifier, and a BIT STRING with
// unused-bits octet 00 before AB CD. The spaces only group the three parts.
const Bytes kSignedDer =
    hex("30 19  30 03 02 01 07  30 0D 06 09 2A 86 48 86 F7 0D 01 01 05 05 00  03 03 00 AB CD");

// Here the identifier's octets are copied directly rather than looked up by number. The body is
// written verbatim as the first element.
TEST(SignedPacket, WrapsBodyAlgorithmAndSignature) {
    AlgId alg;
    alg->algorithm.id = 48;
    const Bytes oid = hex("2A 86 48 86 F7 0D 01 01 05");
    ASSERT_EQ(copy_DATA_BUFFER(&alg->algorithm.value, size32(oid), oid.data()), 0u);
    const Bytes null = hex("05 00");
    ASSERT_EQ(copy_DATA_BUFFER(&alg->parameters, 2, null.data()), 0u);
    const Bytes signature = hex("AB CD");

    ScopedBuffer out;
    ASSERT_EQ(Der_Encode_COMMON_SIGNED_PACKET(view(kTbs), *alg, view(signature), out.get()), 0u)
        << error_stack();
    EXPECT_EQ(bytes_of_buffer(*out), kSignedDer);
}

// tbs keeps the body with its own tag and length, so it can be checked or signed as it was
// encoded. An element after the signature is ignored. The signature's unused-bits count is
// dropped, and the bytes stay as stored: AB C0.
TEST(SignedPacket, DecodeKeepsTheBodyWholeAndIgnoresFurtherElements) {
    struct Case {
        const char* name;
        Bytes der;
        Bytes signature;
    };
    const Case cases[] = {
        {"three elements", kSignedDer, hex("AB CD")},
        {"a fourth element",
         hex("30 1B 30 03 02 01 07 30 0D 06 09 2A 86 48 86 F7 0D 01 01 05 05 00 03 03 00 AB CD"
             "05 00"),
         hex("AB CD")},
        {"unused bits in the signature",
         hex("30 19 30 03 02 01 07 30 0D 06 09 2A 86 48 86 F7 0D 01 01 05 05 00 03 03 04 AB C0"),
         hex("AB C0")},
    };
    for (const Case& c : cases) {
        Owned<COMMON_SIGNED_PACKET, free_COMMON_SIGNED_PACKET> packet;
        ASSERT_EQ(Der_Decode_COMMON_SIGNED_PACKET(size32(c.der), c.der.data(), packet.get()), 0u)
            << c.name << error_stack();
        EXPECT_EQ(bytes_of_buffer(packet->tbs), kTbs) << c.name;
        EXPECT_EQ(packet->signatureAlgorithm.algorithm.id, 48u) << c.name;
        EXPECT_EQ(bytes_of_buffer(packet->signatureAlgorithm.parameters), hex("05 00"));
        EXPECT_EQ(bytes_of_buffer(packet->signature), c.signature) << c.name;
    }
}

// Func 411 err_no values: 1 for a SET, 2 for an empty SEQUENCE, 4 when only the body is present,
// and 5 when the identifier's inner length covers only the identifier. 6 means nothing follows the
// identifier, and 7 means the signature is not a BIT STRING. Some steps report a single space as
// their text.
TEST(SignedPacket, DecodeFailures) {
    const char* kAlg = "30 0D 06 09 2A 86 48 86 F7 0D 01 01 05 05 00";
    struct Case {
        std::string der;
        int err_no;
        const char* text;
    };
    const Case cases[] = {
        {"31 00", 1, "ASN1_Decode_Sequence"},
        {"30 00", 2, " "},
        {"30 05 30 03 02 01 07", 4, " "},
        {"30 15 30 03 02 01 07 30 0B 06 09 2A 86 48 86 F7 0D 01 01 05 03 01 00", 5,
         "Der_Decode_X509_Alg_Id"},
        {std::string("30 14 30 03 02 01 07 ") + kAlg, 6, " "},
        {std::string("30 17 30 03 02 01 07 ") + kAlg + " 04 01 00", 7, "ASN1_Decode_Bit_String"},
    };
    for (const Case& c : cases) {
        const Bytes der = hex(c.der);
        // Zero-initialising the packet makes the null checks show that nothing was left allocated
        // on failure.
        COMMON_SIGNED_PACKET packet{};
        EXPECT_EQ(Der_Decode_COMMON_SIGNED_PACKET(size32(der), der.data(), &packet), 1u) << c.der;
        EXPECT_EQ(last_error(), entry(411, c.err_no, c.text)) << c.der;
        EXPECT_EQ(packet.tbs.data, nullptr);
        EXPECT_EQ(packet.signatureAlgorithm.algorithm.value.data, nullptr);
    }
}

}  // namespace
