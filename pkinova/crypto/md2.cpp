// MD2 (RFC 1319), carried by the library because the system's libcrypto is
// built without it. The checksum step is the corrected one: every checksum
// byte is exclusive-ored with the substitution value, not replaced by it.
#include <array>
#include <cstring>

#include "crypto/digests.h"
#include "crypto/secure_wipe.h"

namespace {

// Permutation of 0..255 built from the digits of pi (RFC 1319, section 3.2).
constexpr std::array<u8, 256> kPiSubst = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,  98,  167, 5,
    243, 192, 199, 115, 140, 152, 147, 43,  217, 188, 76,  130, 202, 30,  155, 87,  60,  253, 212,
    224, 22,  103, 66,  111, 24,  138, 23,  229, 18,  190, 78,  196, 214, 218, 158, 222, 73,  160,
    251, 245, 142, 187, 47,  238, 122, 169, 104, 121, 145, 21,  178, 7,   63,  148, 194, 16,  137,
    11,  34,  95,  33,  128, 127, 93,  154, 90,  144, 50,  39,  53,  62,  204, 231, 191, 247, 151,
    3,   255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,  170, 198, 79,  184,
    56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241, 69,  157, 112, 89,  100,
    113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,   27,  96,  37,  173, 174, 176, 185, 246,
    28,  70,  97,  105, 52,  64,  126, 15,  85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249,
    206, 186, 197, 234, 38,  44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129,
    77,  82,  106, 220, 55,  200, 108, 193, 171, 250, 36,  225, 123, 8,   12,  189, 177, 74,  120,
    136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254, 59,  0,   29,  57,  242, 239, 183, 14,
    102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,  49,  68,  80,  180, 143, 237, 31,
    26,  219, 153, 141, 51,  159, 17,  131, 20,
};

constexpr u32 kBlock = 16;

// Running state: the 48-byte compression buffer (its first 16 bytes are the
// digest so far) and the checksum with the last checksum byte.
struct Md2State {
    std::array<u8, 48> x{};
    std::array<u8, kBlock> checksum{};
    u8 last = 0;

    ~Md2State() {
        secure_wipe(x.data(), x.size());
        secure_wipe(checksum.data(), checksum.size());
    }

    // Folds one block into the checksum and into the digest state.
    void absorb(const u8* block, bool update_checksum) {
        if (update_checksum) {
            for (u32 j = 0; j < kBlock; ++j) {
                checksum[j] ^= kPiSubst[block[j] ^ last];
                last = checksum[j];
            }
        }
        for (u32 j = 0; j < kBlock; ++j) {
            x[16 + j] = block[j];
            x[32 + j] = static_cast<u8>(x[16 + j] ^ x[j]);
        }
        u8 t = 0;
        for (u32 round = 0; round < 18; ++round) {
            for (u8& byte : x) {
                byte ^= kPiSubst[t];
                t = byte;
            }
            t = static_cast<u8>(t + round);
        }
    }
};

}  // namespace

bool md2_digest(const u8* data, u32 length, u8 out[kMd2Length]) {
    Md2State state;
    const u32 whole = length - length % kBlock;
    for (u32 offset = 0; offset < whole; offset += kBlock) state.absorb(data + offset, true);

    // The tail is padded with i bytes of value i up to the next block border
    // (a full block of 16s when the message ends on a border).
    std::array<u8, kBlock> last_block;
    const u32 rest = length - whole;
    if (rest != 0) std::memcpy(last_block.data(), data + whole, rest);
    std::memset(last_block.data() + rest, static_cast<int>(kBlock - rest), kBlock - rest);
    state.absorb(last_block.data(), true);
    secure_wipe(last_block.data(), last_block.size());

    // The checksum block goes in last; absorbing it leaves the checksum itself alone.
    state.absorb(state.checksum.data(), false);
    std::memcpy(out, state.x.data(), kMd2Length);
    return true;
}
