// The two exported hash functions: a bare digest, and the digest wrapped in
// a PKCS #1 DigestInfo ready to be signed. Algorithm codes 1 to 3 are the
// signature algorithm codes (MD2, MD5, SHA-1 with RSA), so a caller can pass
// those straight through; 5 to 7 select the same digests under codes of their
// own. Neither function touches the error stack. A digest that the platform
// cannot compute fails the call like an unknown code, with outputs untouched.
#include <array>
#include <cstring>
#include <optional>

#include "crypto/digests.h"
#include "crypto/encoded_hash.h"
#include "crypto/secure_wipe.h"
#include "pkinova.h"

namespace {

using DigestFn = bool (*)(const u8*, u32, u8*);

// DER of DigestInfo up to the digest's own bytes: SEQUENCE { SEQUENCE { OID,
// NULL }, OCTET STRING header }. These are the encodings PKCS #1 gives.
constexpr std::array<u8, 18> kMd2Prefix = {0x30, 0x20, 0x30, 0x0C, 0x06, 0x08, 0x2A, 0x86, 0x48,
                                           0x86, 0xF7, 0x0D, 0x02, 0x02, 0x05, 0x00, 0x04, 0x10};
constexpr std::array<u8, 18> kMd5Prefix = {0x30, 0x20, 0x30, 0x0C, 0x06, 0x08, 0x2A, 0x86, 0x48,
                                           0x86, 0xF7, 0x0D, 0x02, 0x05, 0x05, 0x00, 0x04, 0x10};
constexpr std::array<u8, 15> kSha1Prefix = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                            0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};

struct DigestKind {
    DigestFn digest;
    u32 length;
    const u8* prefix;
    u32 prefix_length;
};

constexpr DigestKind kMd2{md2_digest, kMd2Length, kMd2Prefix.data(), kMd2Prefix.size()};
constexpr DigestKind kMd5{md5_digest, kMd5Length, kMd5Prefix.data(), kMd5Prefix.size()};
constexpr DigestKind kSha1{sha1_digest, kSha1Length, kSha1Prefix.data(), kSha1Prefix.size()};

static_assert(kMd2Prefix.size() + kMd2Length == 34);
static_assert(kSha1Prefix.size() + kSha1Length == kMaxEncodedHashLength);

// Code 4 is the RSA key code and selects nothing, like every code outside 1..7.
constexpr std::optional<DigestKind> digest_for(i32 code) {
    switch (code) {
        case 1:
        case 7:
            return kMd2;
        case 2:
        case 5:
            return kMd5;
        case 3:
        case 6:
            return kSha1;
        default:
            return std::nullopt;
    }
}

bool arguments_usable(const u8* data, u32 length, const u8* out, const u32* out_length) {
    return out != nullptr && out_length != nullptr && (data != nullptr || length == 0);
}

}  // namespace

bool digest_code_supported(i32 algorithm) { return digest_for(algorithm).has_value(); }

extern "C" PKINOVA_API uint32_t Crypt_Gen_Hash(int32_t algorithm, const uint8_t* data,
                                               uint32_t length, uint8_t* digest,
                                               uint32_t* digest_length) {
    const auto kind = digest_for(algorithm);
    if (!kind || !arguments_usable(data, length, digest, digest_length)) return 1;
    // Digested locally first, so that a failing digest leaves the caller's
    // buffer as it was.
    std::array<u8, kSha1Length> local;
    const bool digested = kind->digest(data, length, local.data());
    if (digested) {
        std::memcpy(digest, local.data(), kind->length);
        *digest_length = kind->length;
    }
    secure_wipe(local.data(), local.size());
    return digested ? 0 : 1;
}

extern "C" PKINOVA_API uint32_t Crypt_Gen_Encoded_Hash(int32_t algorithm, const uint8_t* data,
                                                       uint32_t length, uint8_t* encoded,
                                                       uint32_t* encoded_length) {
    const auto kind = digest_for(algorithm);
    if (!kind || !arguments_usable(data, length, encoded, encoded_length)) return 1;
    std::array<u8, kSha1Length> digest;
    if (!kind->digest(data, length, digest.data())) {
        secure_wipe(digest.data(), digest.size());
        return 1;
    }
    std::memcpy(encoded, kind->prefix, kind->prefix_length);
    std::memcpy(encoded + kind->prefix_length, digest.data(), kind->length);
    *encoded_length = kind->prefix_length + kind->length;
    secure_wipe(digest.data(), digest.size());
    return 0;
}
