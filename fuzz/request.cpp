// The two request decoders on arbitrary bytes, each output a heap block of
// exactly the documented width.
#include <cstddef>
#include <cstdint>

#include "exact_room.h"
#include "pkinova.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs over 64 KiB are skipped, so the cast to uint32_t below never truncates.
    if (size > 1 << 16) return 0;
    const auto length = static_cast<uint32_t>(size);
    ExactRoom room;
    char* name[16];
    // Each of the sixteen name outputs is its own block of PKINOVA_NAME_TEXT_SIZE bytes, so a
    // write even one byte past any one of them is reported.
    for (auto& text : name) text = room.text(PKINOVA_NAME_TEXT_SIZE);
    uint32_t version = 0, keyLength = 0;
    Crypt_Decode_Pkcs10(data, length, &version, name[0], name[1], name[2], name[3], name[4],
                        name[5], name[6], name[7], name[8], name[9], name[10], name[11], name[12],
                        name[13], name[14], name[15], room.bytes(PKINOVA_REQUEST_KEY_SIZE),
                        &keyLength);
    // keyLength is reused, but this decoder gets its own fresh key and challenge blocks.
    Crypt_Decode_NetscapeCertReq(data, length, room.bytes(PKINOVA_REQUEST_KEY_SIZE), &keyLength,
                                 room.text(PKINOVA_CHALLENGE_SIZE));
    return 0;
}
