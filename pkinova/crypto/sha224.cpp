// SHA-224 (FIPS 180-4, 6.3): the SHA-256 compression function from SHA-224's
// own initial value, the digest being the first seven words of the final
// state. The Windows build uses it because CNG has no SHA-224; the Linux
// build takes SHA-224 from OpenSSL and compiles this only to test it.
#include <array>
#include <cstdint>
#include <cstring>

#include "crypto/digests.h"
#include "crypto/secure_wipe.h"

namespace {

constexpr u32 kBlock = 64;

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes (FIPS 180-4, 4.2.2).
constexpr std::array<u32, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// SHA-224's initial hash value (FIPS 180-4, 5.3.2).
constexpr std::array<u32, 8> kInitial = {0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939,
                                         0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4};

constexpr u32 rotr(u32 x, u32 n) { return (x >> n) | (x << (32 - n)); }

struct State {
    std::array<u32, 8> h = kInitial;
    std::array<u32, 64> w{};
    ~State() { secure_wipe(this, sizeof *this); }
};

void compress(State& s, const u8* block) {
    for (u32 t = 0; t < 16; ++t) {
        s.w[t] = static_cast<u32>(block[4 * t]) << 24 | static_cast<u32>(block[4 * t + 1]) << 16 |
                 static_cast<u32>(block[4 * t + 2]) << 8 | block[4 * t + 3];
    }
    for (u32 t = 16; t < 64; ++t) {
        const u32 s0 = rotr(s.w[t - 15], 7) ^ rotr(s.w[t - 15], 18) ^ (s.w[t - 15] >> 3);
        const u32 s1 = rotr(s.w[t - 2], 17) ^ rotr(s.w[t - 2], 19) ^ (s.w[t - 2] >> 10);
        s.w[t] = s.w[t - 16] + s0 + s.w[t - 7] + s1;
    }
    u32 a = s.h[0], b = s.h[1], c = s.h[2], d = s.h[3];
    u32 e = s.h[4], f = s.h[5], g = s.h[6], h = s.h[7];
    for (u32 t = 0; t < 64; ++t) {
        const u32 t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                       kRound[t] + s.w[t];
        const u32 t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    s.h[0] += a;
    s.h[1] += b;
    s.h[2] += c;
    s.h[3] += d;
    s.h[4] += e;
    s.h[5] += f;
    s.h[6] += g;
    s.h[7] += h;
}

}  // namespace

void sha224_own_digest(const u8* data, u32 length, u8 out[kSha224Length]) {
    State state;
    u32 done = 0;
    for (; length - done >= kBlock; done += kBlock) compress(state, data + done);
    // The last block or two: the rest of the message, the bit 1, zeros and
    // the message length in bits as a 64-bit big-endian number.
    u8 tail[2 * kBlock] = {};
    const u32 rest = length - done;
    if (rest != 0) std::memcpy(tail, data + done, rest);
    tail[rest] = 0x80;
    const u32 tailLength = rest + 1 + 8 <= kBlock ? kBlock : 2 * kBlock;
    const std::uint64_t bits = static_cast<std::uint64_t>(length) * 8;
    for (u32 i = 0; i < 8; ++i) tail[tailLength - 1 - i] = static_cast<u8>(bits >> (8 * i));
    for (u32 offset = 0; offset < tailLength; offset += kBlock) compress(state, tail + offset);
    for (u32 i = 0; i < kSha224Length / 4; ++i) {
        for (u32 j = 0; j < 4; ++j) out[4 * i + j] = static_cast<u8>(state.h[i] >> (24 - 8 * j));
    }
    secure_wipe(tail, sizeof tail);
}
