// MD5 and SHA-1 through OpenSSL's EVP interface. Each call digests the whole
// message in one pass and keeps no context beyond the call.
#include <openssl/evp.h>

#include "crypto/digests.h"

namespace {

// EVP_Digest fails only when the library cannot allocate its context; the
// digest functions have no failure result, so that case leaves zeros behind
// rather than stale bytes.
void evp_digest(const EVP_MD* md, const u8* data, u32 length, u8* out, u32 out_length) {
    static const u8 empty = 0;
    if (EVP_Digest(length != 0 ? data : &empty, length, out, nullptr, md, nullptr) != 1) {
        for (u32 i = 0; i < out_length; ++i) out[i] = 0;
    }
}

}  // namespace

void md5_digest(const u8* data, u32 length, u8 out[kMd5Length]) {
    evp_digest(EVP_md5(), data, length, out, kMd5Length);
}

void sha1_digest(const u8* data, u32 length, u8 out[kSha1Length]) {
    evp_digest(EVP_sha1(), data, length, out, kSha1Length);
}
