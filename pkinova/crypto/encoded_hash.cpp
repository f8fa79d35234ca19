// The two exported hash functions: a bare digest, and the digest wrapped in
// a PKCS #1 DigestInfo ready to be signed. Algorithm codes 1 to 3 and 11 to
// 14 are the signature algorithm codes (MD2, MD5, SHA-1, SHA-256, SHA-384,
// SHA-512 and SHA-224 with RSA), so a caller can pass those straight through;
// 5 to 7 select MD5, SHA-1 and MD2 under codes of their own. Neither function
// touches the error stack. A digest that the platform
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
// The SHA-2 prefixes of RFC 8017 (9.2, note 1): the NIST hash identifiers
// 2.16.840.1.101.3.4.2.1 to .4, each with NULL parameters.
constexpr std::array<u8, 19> kSha256Prefix = {0x30, 0x31, 0x30, 0x0D, 0x06, 0x09, 0x60,
                                              0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02,
                                              0x01, 0x05, 0x00, 0x04, 0x20};
constexpr std::array<u8, 19> kSha384Prefix = {0x30, 0x41, 0x30, 0x0D, 0x06, 0x09, 0x60,
                                              0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02,
                                              0x02, 0x05, 0x00, 0x04, 0x30};
constexpr std::array<u8, 19> kSha512Prefix = {0x30, 0x51, 0x30, 0x0D, 0x06, 0x09, 0x60,
                                              0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02,
                                              0x03, 0x05, 0x00, 0x04, 0x40};
constexpr std::array<u8, 19> kSha224Prefix = {0x30, 0x2D, 0x30, 0x0D, 0x06, 0x09, 0x60,
                                              0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02,
                                              0x04, 0x05, 0x00, 0x04, 0x1C};

struct DigestKind {
    DigestFn digest;
    u32 length;
    const u8* prefix;
    u32 prefix_length;
};

constexpr DigestKind kMd2{md2_digest, kMd2Length, kMd2Prefix.data(), kMd2Prefix.size()};
constexpr DigestKind kMd5{md5_digest, kMd5Length, kMd5Prefix.data(), kMd5Prefix.size()};
constexpr DigestKind kSha1{sha1_digest, kSha1Length, kSha1Prefix.data(), kSha1Prefix.size()};
constexpr DigestKind kSha256{sha256_digest, kSha256Length, kSha256Prefix.data(),
                             kSha256Prefix.size()};
constexpr DigestKind kSha384{sha384_digest, kSha384Length, kSha384Prefix.data(),
                             kSha384Prefix.size()};
constexpr DigestKind kSha512{sha512_digest, kSha512Length, kSha512Prefix.data(),
                             kSha512Prefix.size()};
constexpr DigestKind kSha224{sha224_digest, kSha224Length, kSha224Prefix.data(),
                             kSha224Prefix.size()};

static_assert(kMd2Prefix.size() + kMd2Length == 34);
static_assert(kSha1Prefix.size() + kSha1Length == 35);
static_assert(kSha512Prefix.size() + kSha512Length == kMaxEncodedHashLength);

// Code 4 is the RSA key code and selects nothing, like 8 to 10 and every code
// outside 1..14.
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
        case 11:
            return kSha256;
        case 12:
            return kSha384;
        case 13:
            return kSha512;
        case 14:
            return kSha224;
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
    std::array<u8, kMaxDigestLength> local;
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
    std::array<u8, kMaxDigestLength> digest;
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
