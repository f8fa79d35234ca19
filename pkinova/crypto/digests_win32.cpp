// MD5 and SHA-1 through the platform's CNG primitives in the Windows build.
// Each call opens the provider, digests the whole message and closes it
// again, so no state outlives the call.
#include <windows.h>
#include <bcrypt.h>

#include "crypto/digests.h"

namespace {

// Closes the provider and the hash object on every path out of the digest.
struct CngHash {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    ~CngHash() {
        if (hash != nullptr) BCryptDestroyHash(hash);
        if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
    }
};

bool cng_run(LPCWSTR algorithm_id, const u8* data, u32 length, u8* out, u32 out_length) {
    CngHash cng;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&cng.algorithm, algorithm_id, nullptr, 0)))
        return false;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(cng.algorithm, &cng.hash, nullptr, 0, nullptr, 0, 0)))
        return false;
    if (length != 0 &&
        !BCRYPT_SUCCESS(BCryptHashData(cng.hash, const_cast<PUCHAR>(data), length, 0))) {
        return false;
    }
    return BCRYPT_SUCCESS(BCryptFinishHash(cng.hash, out, out_length, 0));
}

// The digest functions have no failure result; a provider that cannot be
// used leaves zeros behind rather than stale bytes.
void cng_digest(LPCWSTR algorithm_id, const u8* data, u32 length, u8* out, u32 out_length) {
    if (!cng_run(algorithm_id, data, length, out, out_length)) {
        for (u32 i = 0; i < out_length; ++i) out[i] = 0;
    }
}

}  // namespace

void md5_digest(const u8* data, u32 length, u8 out[kMd5Length]) {
    cng_digest(BCRYPT_MD5_ALGORITHM, data, length, out, kMd5Length);
}

void sha1_digest(const u8* data, u32 length, u8 out[kSha1Length]) {
    cng_digest(BCRYPT_SHA1_ALGORITHM, data, length, out, kSha1Length);
}
