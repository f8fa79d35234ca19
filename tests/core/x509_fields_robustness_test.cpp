// Every decoder of the common fields over cut-short and altered encodings: each
// must return a result without reading outside its input (the input sits in a
// block of exactly its size, so the sanitizer catches any read past it), and a
// failure must leave the output empty.
#include <gtest/gtest.h>

#include "core/x509_fields.h"
#include "core/x509_owned.h"
#include "test_support.h"

namespace {

// Every decoder reads the same bytes. A nonzero result only requires the output to be left empty,
// and success is accepted as it is. The unique-ID decoders take a non-const pointer, so each gets
// its own copy. The time and validity decoders are run for bounds only, with no check on their
// output.
void decode_with_every_field_decoder(const Bytes& input) {
    const u32 n = size32(input);
    const u8* in = input.data();
    using ByteDecoder = u32 (*)(u32, const u8*, DATA_BUFFER*);
    for (ByteDecoder decoder : {Der_Decode_Version, Der_Decode_serialNumber}) {
        ScopedBuffer out;
        if (decoder(n, in, out.get()) != 0) {
            EXPECT_EQ(out.data(), nullptr);
        }
    }
    {
        Owned<X509_ALG_ID, free_X509_ALG_ID> alg;
        if (Der_Decode_X509_Alg_Id(n, in, alg.get()) != 0) {
            EXPECT_EQ(alg->algorithm.value.data, nullptr);
        }
    }
    {
        // Der_Decode_X509_TIME takes a DATA_BUFFER rather than a length and pointer, so the input
        // is wrapped in place without copying.
        const DATA_BUFFER buffer{n, const_cast<u8*>(in)};
        X509_TIME time{};
        Der_Decode_X509_TIME(&buffer, &time);
        X509_VALIDITY validity{};
        Der_Decode_Validity(n, in, &validity);
    }
    {
        Owned<X509_PUBLIC_KEY, free_X509_PUBLIC_KEY> key;
        if (Der_Decode_X509_Public_Key(n, in, key.get()) != 0) {
            EXPECT_EQ(key->subjectPublicKey.data, nullptr);
        }
    }
    using IdDecoder = u32 (*)(u32, u8*, BIT_DATA_BUFFER*);
    for (IdDecoder decoder : {Der_Decode_X509_issuerUniqueID, Der_Decode_X509_subjectUniqueID}) {
        Bytes copy = input;
        Owned<BIT_DATA_BUFFER, free_BIT_DATA_BUFFER> bits;
        if (decoder(n, copy.data(), bits.get()) != 0) {
            EXPECT_EQ(bits->data, nullptr);
        }
    }
    {
        Owned<COMMON_SIGNED_PACKET, free_COMMON_SIGNED_PACKET> packet;
        if (Der_Decode_COMMON_SIGNED_PACKET(n, in, packet.get()) != 0) {
            EXPECT_EQ(packet->tbs.data, nullptr);
            EXPECT_EQ(packet->signature.data, nullptr);
        }
    }
}

// The samples are a signed envelope, a public key, a validity pair, a version and a unique ID.
// Each is tried at every prefix length from 0 up, and with each octet replaced by values around
// the DER length forms. For example, 80, 81, 84 and 85 ask for no, one, four and five length
// octets.
TEST(X509FieldsRobustness, CutShortAndAlteredEncodingsStayInBounds) {
    const Bytes samples[] = {
        hex("30 19 30 03 02 01 07 30 0D 06 09 2A 86 48 86 F7 0D 01 01 05 05 00 03 03 00 AB CD"),
        hex("30 13 30 0D 06 09 2A 86 48 86 F7 0D 01 01 01 05 00 03 02 04 F0"),
        hex("30 1E 17 0D 30 31 30 34 30 32 31 32 30 30 30 30 5A"
            "18 0D 32 30 35 30 30 31 30 31 30 30 30 30 5A"),
        hex("A0 03 02 01 02"),
        hex("81 02 00 FF"),
    };
    for (const Bytes& sample : samples) {
        for (size_t length = 0; length <= sample.size(); ++length)
            decode_with_every_field_decoder(Bytes(sample.begin(), sample.begin() + length));
        for (size_t at = 0; at < sample.size(); ++at) {
            for (u8 value : {0x00, 0x01, 0x7F, 0x80, 0x81, 0x84, 0x85, 0xFF}) {
                Bytes altered = sample;
                altered[at] = value;
                decode_with_every_field_decoder(altered);
            }
        }
    }
}

}  // namespace
