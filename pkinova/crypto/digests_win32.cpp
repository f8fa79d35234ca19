// MD5, SHA-1 and SHA-256/384/512 through the platform's CNG primitives in
// the Windows build; SHA-224, which CNG lacks, is the library's own code.
// Each call opens the provider, digests the whole message and closes it
// again, so no state outlives the call.
#include <windows.h>
#include <bcrypt.h>

#include <cstring>

#include "crypto/digests.h"
#include "crypto/secure_wipe.h"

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

bool fail_for_testing = false;

// Digests into a local buffer and copies it to out only when every provider
// call succeeded, so a failure leaves out untouched.
bool cng_digest(LPCWSTR algorithm_id, const u8* data, u32 length, u8* out, u32 out_length) {
    CngHash cng;
    // The test seam names an algorithm no provider offers.
    if (fail_for_testing) algorithm_id = L"PKINOVA-NO-SUCH-HASH";
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&cng.algorithm, algorithm_id, nullptr, 0)))
        return false;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(cng.algorithm, &cng.hash, nullptr, 0, nullptr, 0, 0)))
        return false;
    if (length != 0 &&
        !BCRYPT_SUCCESS(BCryptHashData(cng.hash, const_cast<PUCHAR>(data), length, 0))) {
        return false;
    }
    u8 digest[kMaxDigestLength];
    const bool finished = BCRYPT_SUCCESS(BCryptFinishHash(cng.hash, digest, out_length, 0));
    if (finished) std::memcpy(out, digest, out_length);
    secure_wipe(digest, sizeof digest);
    return finished;
}

}  // namespace

void digests_fail_for_testing(bool fail) { fail_for_testing = fail; }

bool md5_digest(const u8* data, u32 length, u8 out[kMd5Length]) {
    return cng_digest(BCRYPT_MD5_ALGORITHM, data, length, out, kMd5Length);
}

bool sha1_digest(const u8* data, u32 length, u8 out[kSha1Length]) {
    return cng_digest(BCRYPT_SHA1_ALGORITHM, data, length, out, kSha1Length);
}

bool sha224_digest(const u8* data, u32 length, u8 out[kSha224Length]) {
    if (fail_for_testing) return false;
    sha224_own_digest(data, length, out);
    return true;
}

bool sha256_digest(const u8* data, u32 length, u8 out[kSha256Length]) {
    return cng_digest(BCRYPT_SHA256_ALGORITHM, data, length, out, kSha256Length);
}

bool sha384_digest(const u8* data, u32 length, u8 out[kSha384Length]) {
    return cng_digest(BCRYPT_SHA384_ALGORITHM, data, length, out, kSha384Length);
}

bool sha512_digest(const u8* data, u32 length, u8 out[kSha512Length]) {
    return cng_digest(BCRYPT_SHA512_ALGORITHM, data, length, out, kSha512Length);
}
