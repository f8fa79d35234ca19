// DER encoders, decoders and the element-list walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/der_primitives.h"
#include "core/element_list.h"
#include "core/error_stack.h"
#include "test_support.h"

namespace {

using ByteEncoder = u32 (*)(u32, const u8*, DATA_BUFFER*);

Bytes encode_with(ByteEncoder encoder, const Bytes& value) {
    ScopedBuffer out;
    EXPECT_EQ(encoder(static_cast<u32>(value.size()), value.data(), out.get()), 0u)
        << error_stack();
    return bytes_of_buffer(*out);
}

TEST(DerEncode, IntegerKeepsItsBytesAndPadsAHighBit) {
    EXPECT_EQ(encode_with(ASN1_Encode_Integer, hex("80")), hex("02 02 00 80"));
    EXPECT_EQ(encode_with(ASN1_Encode_Integer, hex("00 7F")), hex("02 02 00 7F"));
    EXPECT_EQ(encode_with(ASN1_Encode_Integer, hex("01 00 01")), hex("02 03 01 00 01"));
}

TEST(DerEncode, LengthFieldsTakeTheShortestForm) {
    struct Case {
        u32 content;
        Bytes header;
    };
    const Case cases[] = {
        {127, hex("04 7F")},
        {128, hex("04 81 80")},
        {200, hex("04 81 C8")},
        {255, hex("04 81 FF")},
        {256, hex("04 82 01 00")},
        {65535, hex("04 82 FF FF")},
        {65536, hex("04 83 01 00 00")},
        {16777216, hex("04 84 01 00 00 00")},
    };
    for (const Case& c : cases) {
        const Bytes encoded = encode_with(ASN1_Encode_Octet_String, Bytes(c.content, 0x41));
        ASSERT_EQ(encoded.size(), c.header.size() + c.content);
        EXPECT_EQ(Bytes(encoded.begin(), encoded.begin() + c.header.size()), c.header) << c.content;
        EXPECT_EQ(ASN1_Length_Octets(c.content), c.header.size() - 1);
    }
}

TEST(DerEncode, StringsAndObjectsCarryTheirTags) {
    const Bytes text = {'a', 'b'};
    EXPECT_EQ(encode_with(ASN1_Encode_PrintableString, text), hex("13 02 61 62"));
    EXPECT_EQ(encode_with(ASN1_Encode_IA5String, text), hex("16 02 61 62"));
    EXPECT_EQ(encode_with(ASN1_Encode_UTCTime, text), hex("17 02 61 62"));
    EXPECT_EQ(encode_with(ASN1_Encode_GeneralizedTime, text), hex("18 02 61 62"));

    // The object's content octets go out as they are; its registry number
    // plays no part.
    Bytes commonName = hex("55 04 03");
    const ASN1_OBJECT_ID oid{77, {3, commonName.data()}};
    ScopedBuffer object;
    ASSERT_EQ(ASN1_Encode_Object(&oid, object.get()), 0u) << error_stack();
    EXPECT_EQ(bytes_of_buffer(*object), hex("06 03 55 04 03"));
}

TEST(DerEncode, EmptyValuesAreRefused) {
    struct Case {
        ByteEncoder encoder;
        int func_no;
    };
    const Case cases[] = {{ASN1_Encode_Integer, 111},   {ASN1_Encode_PrintableString, 115},
                          {ASN1_Encode_IA5String, 117}, {ASN1_Encode_Octet_String, 119},
                          {ASN1_Encode_UTCTime, 121},   {ASN1_Encode_GeneralizedTime, 123}};
    for (const Case& c : cases) {
        DATA_BUFFER out{0, nullptr};
        EXPECT_EQ(c.encoder(0, nullptr, &out), 1u);
        EXPECT_EQ(error_stack(), entry(c.func_no, 1, "data length equal zero") + "\n");
        EXPECT_EQ(out.data, nullptr);
    }
    BIT_DATA_BUFFER noBits{0, 0, nullptr};
    DATA_BUFFER out{0, nullptr};
    EXPECT_EQ(ASN1_Encode_Bit_String(&noBits, &out), 1u);
    EXPECT_EQ(first_error(), entry(105, 1, "data length equal zero"));
}

TEST(DerEncode, BitStringWritesItsUnusedBits) {
    u8 bytes[] = {0xAB, 0xC8};
    BIT_DATA_BUFFER bits{2, 3, bytes};
    ScopedBuffer out;
    ASSERT_EQ(ASN1_Encode_Bit_String(&bits, out.get()), 0u);
    EXPECT_EQ(bytes_of_buffer(*out), hex("03 03 03 AB C8"));

    bits.unusedBits = 9;
    DATA_BUFFER refused{0, nullptr};
    EXPECT_EQ(ASN1_Encode_Bit_String(&bits, &refused), 1u);
    EXPECT_EQ(first_error(), entry(105, 3, "unusedBits"));
}

TEST(DerEncode, BooleanListsAndExplicitTags) {
    ScopedBuffer t, f, empty, tagged;
    ASSERT_EQ(ASN1_Encode_Boolean(7, t.get()), 0u);
    ASSERT_EQ(ASN1_Encode_Boolean(0, f.get()), 0u);
    EXPECT_EQ(bytes_of_buffer(*t), hex("01 01 FF"));
    EXPECT_EQ(bytes_of_buffer(*f), hex("01 01 00"));

    ASSERT_EQ(ASN1_Encode_Sequence(nullptr, empty.get()), 0u);
    EXPECT_EQ(bytes_of_buffer(*empty), hex("30 00"));

    SetList set;
    for (u8 v : {2, 1}) {
        ASN1_SET* node = set.append_node();
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(ASN1_Encode_Integer(1, &v, &node->element), 0u);
    }
    ScopedBuffer encodedSet;
    ASSERT_EQ(ASN1_Encode_Set(set.head(), encodedSet.get()), 0u);
    EXPECT_EQ(bytes_of_buffer(*encodedSet), hex("31 06 02 01 02 02 01 01"))
        << "list order, not sorted";

    ASSERT_EQ(ASN1_Encode_Explicit_Tag_P(t.get(), 3, tagged.get()), 0u);
    EXPECT_EQ(bytes_of_buffer(*tagged), hex("A3 03 01 01 FF"));
    const Bytes integer = hex("02 01 05");
    ScopedBuffer taggedBytes;
    ASSERT_EQ(ASN1_Encode_Explicit_Tag(3, integer.data(), 1, taggedBytes.get()), 0u);
    EXPECT_EQ(bytes_of_buffer(*taggedBytes), hex("A1 03 02 01 05"));
}

// Runs a DATA_BUFFER decoder and yields its value, or the first error line.
using ByteDecoder = u32 (*)(u32, const u8*, DATA_BUFFER*);
std::string decode_result(ByteDecoder decoder, const Bytes& input, Bytes* value = nullptr) {
    DATA_BUFFER out{0, nullptr};
    if (decoder(static_cast<u32>(input.size()), input.data(), &out) != 0) return first_error();
    if (value) *value = bytes_of_buffer(out);
    free_DATA_BUFFER(&out);
    return "ok";
}

TEST(DerDecode, IntegerDropsOneSignOctet) {
    struct Case {
        const char* input;
        const char* value;
    };
    const Case cases[] = {
        {"02 02 00 80", "80"}, {"02 03 00 00 01", "00 01"}, {"02 01 00", "00"}, {"02 01 7F", "7F"}};
    for (const Case& c : cases) {
        Bytes value;
        EXPECT_EQ(decode_result(ASN1_Decode_Integer, hex(c.input), &value), "ok") << c.input;
        EXPECT_EQ(value, hex(c.value)) << c.input;
    }
}

TEST(DerDecode, LengthFormsAndTheirFailures) {
    struct Case {
        const char* input;
        std::string result;
    };
    const Case cases[] = {
        {"04 82 00 03 41 42 43", "ok"},  // a long form need not be minimal
        {"04 80", "ok"},                 // 0x80 with no length octets means an empty content
        {"04 85 00 00 00 00 01 41", entry(120, 3, "data length")},
        {"04 81 03 41 42", entry(120, 4, "data length")},
        {"04 84 FF FF FF FF", entry(120, 4, "data length")},
        {"04 83 00", entry(120, 4, "data length")},  // length octets missing
        {"04 02 41", entry(120, 5, "data length")},
        {"04 01 41 42", entry(120, 5, "data length")},
        {"04", entry(120, 1, "data length less than 2")},
        {"13 01 41", entry(120, 2, "tag type")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode_result(ASN1_Decode_Octet_String, hex(c.input)), c.result) << c.input;

    Bytes value;
    ASSERT_EQ(decode_result(ASN1_Decode_Octet_String, hex("04 82 00 03 41 42 43"), &value), "ok");
    EXPECT_EQ(value, hex("41 42 43"));
}

TEST(DerDecode, ObjectReportsItsOwnTexts) {
    ASN1_OBJECT_ID oid{77, {0, nullptr}};
    const Bytes good = hex("06 03 55 04 03");
    ASSERT_EQ(ASN1_Decode_Object(static_cast<u32>(good.size()), good.data(), &oid), 0u);
    EXPECT_EQ(oid.id, 77u) << "the registry number is left alone";
    EXPECT_EQ(bytes_of_buffer(oid.value), hex("55 04 03"));
    free_ASN1_OBJECT_ID(&oid);

    const Bytes wrongTag = hex("04 01 00"), tooLong = hex("06 85 00 00 00 00 00");
    EXPECT_EQ(ASN1_Decode_Object(3, wrongTag.data(), &oid), 1u);
    EXPECT_EQ(first_error(), entry(104, 2, "tag type error"));
    EXPECT_EQ(ASN1_Decode_Object(7, tooLong.data(), &oid), 1u);
    EXPECT_EQ(first_error(), entry(104, 3, "data too length"));
}

TEST(DerDecode, BooleanStringsAndBits) {
    u8 flag = 9;
    const Bytes five = hex("01 01 05"), zero = hex("01 01 00"), shortInput = hex("01 00");
    ASSERT_EQ(ASN1_Decode_Boolean(3, five.data(), &flag), 0u);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(ASN1_Decode_Boolean(3, zero.data(), &flag), 0u);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(ASN1_Decode_Boolean(2, shortInput.data(), &flag), 1u);
    EXPECT_EQ(first_error(), entry(114, 1, "data length less than 2"));
    const Bytes emptyLongForm = hex("01 81 00");
    EXPECT_EQ(ASN1_Decode_Boolean(3, emptyLongForm.data(), &flag), 1u);
    EXPECT_EQ(first_error(), entry(114, 4, "data length"));

    DATA_BUFFER text{5, reinterpret_cast<u8*>(1)};
    const Bytes emptyText = hex("13 00");
    ASSERT_EQ(ASN1_Decode_PrintableString(2, emptyText.data(), &text), 0u);
    EXPECT_EQ(text.length, 0u);
    EXPECT_EQ(text.data, nullptr);
    EXPECT_EQ(decode_result(ASN1_Decode_T61String, hex("14 02 E9 41")), "ok");

    // Each text decoder takes its own tag and refuses the next one's.
    struct TextCase {
        ByteDecoder decoder;
        const char* good;
        const char* otherTag;
        std::string refusal;
    };
    const TextCase textCases[] = {
        {ASN1_Decode_IA5String, "16 02 61 40", "17 02 61 40", entry(118, 2, "tag type")},
        {ASN1_Decode_UTCTime, "17 0D 39 39 31 32 33 31 32 33 35 39 35 39 5A",
         "18 0D 39 39 31 32 33 31 32 33 35 39 35 39 5A", entry(122, 2, "tag type")},
        {ASN1_Decode_GeneralizedTime, "18 0F 32 30 35 30 30 31 30 31 30 30 30 30 30 30 5A",
         "16 0F 32 30 35 30 30 31 30 31 30 30 30 30 30 30 5A", entry(124, 2, "tag type")},
    };
    for (const TextCase& c : textCases) {
        Bytes value;
        ASSERT_EQ(decode_result(c.decoder, hex(c.good), &value), "ok") << c.good;
        const Bytes good = hex(c.good);
        EXPECT_EQ(value, Bytes(good.begin() + 2, good.end())) << c.good;
        EXPECT_EQ(decode_result(c.decoder, hex(c.otherTag)), c.refusal) << c.otherTag;
    }

    struct Case {
        const char* input;
        std::string result;
    };
    const Case bitCases[] = {{"03 03 03 AB C8", "ok"},
                             {"03 02 08 FF", entry(106, 6, "unusedBits")},
                             {"03 00", entry(106, 6, "unusedBits")},
                             {"04 02 00 FF", entry(106, 2, "tag type")}};
    for (const Case& c : bitCases) {
        const Bytes input = hex(c.input);
        BIT_DATA_BUFFER bits{0, 0, nullptr};
        const u32 rc = ASN1_Decode_Bit_String(static_cast<u32>(input.size()), input.data(), &bits);
        EXPECT_EQ(rc == 0 ? "ok" : first_error(), c.result) << c.input;
        if (rc == 0) {
            EXPECT_EQ(bits.unusedBits, 3u);
            EXPECT_EQ(Bytes(bits.data, bits.data + bits.length), hex("AB C8"));
        }
        free_BIT_DATA_BUFFER(&bits);
    }
}

// Decodes a SEQUENCE and yields its elements, or the first error line.
std::string walk(const Bytes& input, std::vector<Bytes>* elements = nullptr) {
    SequenceList list;
    if (ASN1_Decode_Sequence(static_cast<u32>(input.size()), input.data(), list.out()) != 0) {
        EXPECT_TRUE(list.empty()) << "a failed walk returns no list";
        return first_error();
    }
    for (const ASN1_SEQUENCE* node = list.head(); node; node = node->next) {
        if (elements) elements->push_back(bytes_of_buffer(node->element));
    }
    return "ok";
}

TEST(DerDecode, SequenceWalk) {
    std::vector<Bytes> elements;
    ASSERT_EQ(walk(hex("30 06 02 01 01 02 01 02"), &elements), "ok");
    EXPECT_EQ(elements, (std::vector<Bytes>{hex("02 01 01"), hex("02 01 02")}));

    struct Case {
        const char* input;
        std::string result;
    };
    const Case cases[] = {
        {"30 00", "ok"},
        {"30 00 FF", "ok"},  // octets after the empty list are not looked at
        {"30 81 00", "ok"},
        {"30 05 02 01 01 02 05", entry(108, 9, "data length")},
        {"30 06 02 01 01 02 03 01", entry(108, 11, "data length")},
        {"30 03 02 01 01 05", entry(108, 4, "data length")},
        {"30 81 03 02 01", entry(108, 3, "data length")},
        {"30 85 00 00 00 00 00", entry(108, 3, "data length")},
        {"30 08 02 85 00 00 00 00 00 00", entry(108, 8, "data length")},
        {"30 04 02 01 01 02", entry(108, 11, "data length")},     // one octet left over
        {"30 05 04 84 00 00 00", entry(108, 11, "data length")},  // length octets cut off
        {"31 00", entry(108, 2, "tag type error")},
        {"30", entry(108, 1, "data length less than 2")},
    };
    for (const Case& c : cases) EXPECT_EQ(walk(hex(c.input)), c.result) << c.input;
}

TEST(DerDecode, SetWalkHasItsOwnNumbers) {
    const Bytes mismatch = hex("31 81 05 02 01 01"), shortForm = hex("31 04 02 01 01"),
                good = hex("31 03 01 01 FF");
    SetList list;
    EXPECT_EQ(ASN1_Decode_Set(static_cast<u32>(mismatch.size()), mismatch.data(), list.out()), 1u);
    EXPECT_EQ(first_error(), entry(110, 4, "data length"));
    EXPECT_EQ(ASN1_Decode_Set(static_cast<u32>(shortForm.size()), shortForm.data(), list.out()),
              1u);
    EXPECT_EQ(first_error(), entry(110, 5, "data length"));
    ASSERT_EQ(ASN1_Decode_Set(static_cast<u32>(good.size()), good.data(), list.out()), 0u);
    EXPECT_EQ(list.size(), 1u);
}

TEST(DerDecode, ExplicitTags) {
    struct Case {
        const char* input;
        std::string result;
    };
    const Case cases[] = {
        {"A3 03 02 01 05", "ok"},
        {"83 01 00", entry(126, 3, "tag type")},
        {"30 00", entry(126, 2, "tag type")},
        {"A0 85 00 00 00 00 00", entry(126, 4, "data length")},
        {"A0 81 05 00", entry(126, 5, "data length")},
        {"A0 05 00", entry(126, 6, "data length")},
    };
    for (const Case& c : cases) {
        const Bytes input = hex(c.input);
        DATA_BUFFER inner{0, nullptr};
        u8 tag = 0xFF;
        const u32 rc =
            ASN1_Decode_Explicit_Tag(static_cast<u32>(input.size()), input.data(), &inner, &tag);
        EXPECT_EQ(rc == 0 ? "ok" : first_error(), c.result) << c.input;
        if (rc == 0) {
            EXPECT_EQ(tag, 3);
            EXPECT_EQ(bytes_of_buffer(inner), hex("02 01 05"));
        }
        free_DATA_BUFFER(&inner);
    }
    DATA_BUFFER wrapped{3, nullptr};
    const Bytes bad = hex("83 01 00");
    wrapped.data = const_cast<u8*>(bad.data());
    DATA_BUFFER inner{0, nullptr};
    u8 tag = 0;
    EXPECT_EQ(ASN1_Decode_Explicit_Tag_P(&wrapped, &inner, &tag), 1u);
    EXPECT_EQ(first_error(), entry(223, 3, "tag type"));
}

TEST(DerDecode, FailureInsideALargerDecodeStacksInnermostFirst) {
    // An enclosing decoder reports after the sequence decoder has pushed its entry.
    const Bytes notASequence = hex("31 00");
    SequenceList list;
    ASSERT_NE(ASN1_Decode_Sequence(2, notASequence.data(), list.out()), 0u);
    Push_Err(219, 1, "ASN1_Decode_Sequence");
    EXPECT_EQ(error_stack(), entry(108, 2, "tag type error") + "\n" +
                                 entry(219, 1, "ASN1_Decode_Sequence") + "\n");
}

TEST(DerSetSlots, EncodesStoredEncodingsInSlotOrder) {
    auto table = std::make_unique<ASN1_SET_SLOTS>();
    *table = {};
    const Bytes first = hex("02 01 07"), second = hex("04 01 41");
    std::copy(first.begin(), first.end(), table->slots[0]);
    std::copy(second.begin(), second.end(), table->slots[1]);
    table->lengths[0] = 3;
    table->lengths[1] = 3;
    table->lengths[3] = 3;  // after the first empty slot: not taken
    u8 out[64];
    u32 length = 0;
    ASSERT_EQ(ASN1_Encode_Set_Slots(table.get(), out, &length), 0u);
    EXPECT_EQ(Bytes(out, out + length), hex("31 06 02 01 07 04 01 41"));

    table->lengths[0] = 0;
    ASSERT_EQ(ASN1_Encode_Set_Slots(table.get(), out, &length), 0u);
    EXPECT_EQ(Bytes(out, out + length), hex("31 00"));

    table->lengths[0] = kSetSlotSize + 1;
    EXPECT_EQ(ASN1_Encode_Set_Slots(table.get(), out, &length), 1u);
    EXPECT_EQ(first_error(), entry(321, 1, "data length"));
}

}  // namespace
