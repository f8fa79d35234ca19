// MD5, SHA-1 and the SHA-2 digests through OpenSSL's EVP interface. Each call digests the whole
// message in one pass and keeps no context beyond the call.
#include <openssl/evp.h>

#include "crypto/digests.h"

namespace {

bool fail_for_testing = false;

// EVP_Digest fails when the library cannot allocate or initialise its
// context; out is written only on success.
bool evp_digest(const EVP_MD* md, const u8* data, u32 length, u8* out) {
    static const u8 empty = 0;
    if (fail_for_testing) md = nullptr;
    return EVP_Digest(length != 0 ? data : &empty, length, out, nullptr, md, nullptr) == 1;
}

}  // namespace

void digests_fail_for_testing(bool fail) { fail_for_testing = fail; }

bool md5_digest(const u8* data, u32 length, u8 out[kMd5Length]) {
    return evp_digest(EVP_md5(), data, length, out);
}

bool sha1_digest(const u8* data, u32 length, u8 out[kSha1Length]) {
    return evp_digest(EVP_sha1(), data, length, out);
}

bool sha224_digest(const u8* data, u32 length, u8 out[kSha224Length]) {
    return evp_digest(EVP_sha224(), data, length, out);
}

bool sha256_digest(const u8* data, u32 length, u8 out[kSha256Length]) {
    return evp_digest(EVP_sha256(), data, length, out);
}

bool sha384_digest(const u8* data, u32 length, u8 out[kSha384Length]) {
    return evp_digest(EVP_sha384(), data, length, out);
}

bool sha512_digest(const u8* data, u32 length, u8 out[kSha512Length]) {
    return evp_digest(EVP_sha512(), data, length, out);
}
