// Every decoder, fed random, truncated and length-lying inputs, returns a
// result without reading outside its input (the sanitizer build checks the
// reads); successful decodes hand back only what the input held.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "core/base64_pem.h"
#include "support/every_der_decoder.h"
#include "test_support.h"

namespace {

// Each input is given to the decoders in a block of exactly its own size.
void decode_all(const Bytes& input) {
    const u32 n = static_cast<u32>(input.size());
    auto block = std::make_unique<u8[]>(n ? n : 1);
    std::copy(input.begin(), input.end(), block.get());
    const u8* in = block.get();

    EXPECT_LE(run_every_der_decoder({in, n}), n);

    Bytes der(n / 4 * 3 + 3);
    u32 derLength = 0;
    PEM2DER_data_format(reinterpret_cast<const char*>(in), n, der.data(), &derLength);
    if (derLength) {
        EXPECT_LE(derLength, der.size());
    }
}

TEST(DecoderRobustness, RandomTruncatedAndLyingInputs) {
    std::mt19937 random(20261216);
    auto byte = [&] { return static_cast<u8>(random()); };
    const u8 tags[] = {0x01, 0x02, 0x03, 0x04, 0x06, 0x13, 0x14, 0x16,
                       0x17, 0x18, 0x30, 0x31, 0xA0, 0xA3, 0x2D};

    for (int round = 0; round < 3000; ++round) {
        // A plausible encoding: a known tag, a length field of any form, content.
        Bytes input{tags[random() % std::size(tags)]};
        const u32 content = random() % 40;
        switch (random() % 4) {
            case 0:
                input.push_back(static_cast<u8>(content));
                break;
            case 1:
                input.insert(input.end(), {0x81, static_cast<u8>(content)});
                break;
            case 2:
                input.insert(input.end(), {static_cast<u8>(0x80 | (random() % 8)), byte(), byte()});
                break;
            default:
                input.push_back(byte());
                break;
        }
        for (u32 i = 0; i < content; ++i)
            input.push_back(random() % 3 == 0 ? tags[random() % std::size(tags)] : byte());

        decode_all(input);
        for (std::size_t cut = 0; cut < input.size(); ++cut)
            decode_all(Bytes(input.begin(), input.begin() + cut));
        Bytes lying = input;
        if (lying.size() > 1) lying[1] = byte();
        decode_all(lying);
    }
}

TEST(DecoderRobustness, NestedSequencesWithLyingInnerLengths) {
    // 30 L { 30 L' {...} } where the inner lengths claim more than is there.
    for (u32 claim = 0; claim < 256; ++claim) {
        decode_all({0x30, 0x04, 0x30, static_cast<u8>(claim), 0x02, 0x00});
        decode_all({0x30, 0x05, 0x30, 0x81, static_cast<u8>(claim), 0x02, 0x00});
        decode_all({0x30, 0x06, 0x04, 0x84, static_cast<u8>(claim), 0xFF, 0xFF, 0xFF});
    }
}

}  // namespace
