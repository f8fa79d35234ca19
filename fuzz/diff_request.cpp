// PKCS #10 requests read by OpenSSL (d2i_X509_REQ) and by
// Crypt_Decode_Pkcs10. Where OpenSSL reads a DER request within the
// library's features (version 0, an RSA key, an algorithm with a code), the
// library must read it too, with the same subject and public key.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "diff_common.h"
#include "exact_room.h"
#include "pkinova.h"

namespace {

constexpr const char* kTarget = "diff_request";

struct Freer {
    void operator()(X509_REQ* x) const { X509_REQ_free(x); }
};

bool is_der(X509_REQ* request, const uint8_t* data, size_t size) {
    unsigned char* body = nullptr;
    if (i2d_re_X509_REQ_tbs(request, &body) <= 0) return false;
    OPENSSL_free(body);
    return diff::encodes_to_input(request, i2d_X509_REQ, data, size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    ExactRoom room;
    char* subject[16];
    for (auto& text : subject) text = room.text(PKINOVA_NAME_TEXT_SIZE);
    uint8_t* key = room.bytes(PKINOVA_REQUEST_KEY_SIZE);
    uint32_t version = 0, keyLength = 0;
    const bool libraryAccepts =
        Crypt_Decode_Pkcs10(data, static_cast<uint32_t>(size), &version, subject[0], subject[1],
                            subject[2], subject[3], subject[4], subject[5], subject[6], subject[7],
                            subject[8], subject[9], subject[10], subject[11], subject[12],
                            subject[13], subject[14], subject[15], key, &keyLength) == 0;

    ERR_clear_error();
    const unsigned char* cursor = data;
    std::unique_ptr<X509_REQ, Freer> request(
        d2i_X509_REQ(nullptr, &cursor, static_cast<long>(size)));
    const bool opensslReads = request && cursor == data + size;
    diff::count(kTarget, libraryAccepts, opensslReads);
    if (!opensslReads) {
        if (libraryAccepts)
            diff::library_only(
                kTarget, request ? "bytes after the request" : diff::openssl_refusal("no error"));
        ERR_clear_error();
        return 0;
    }
    ERR_clear_error();
    X509_REQ* x = request.get();

    if (!is_der(x, data, size) || X509_REQ_get_version(x) != 0) return 0;
    const ASN1_BIT_STRING* signature = nullptr;
    const X509_ALGOR* algorithm = nullptr;
    X509_REQ_get0_signature(x, &signature, &algorithm);
    diff::Bytes parameters, keyParameters;
    if (diff::algorithm_code(algorithm->algorithm) == 0 ||
        !diff::parameters_der(algorithm, parameters))
        return 0;
    diff::NameFields expected;
    if (!diff::name_fields(X509_REQ_get_subject_name(x), expected)) return 0;
    ASN1_OBJECT* keyObject = nullptr;
    const unsigned char* keyBytes = nullptr;
    int keyBytesLength = 0;
    X509_ALGOR* keyAlgorithm = nullptr;
    X509_PUBKEY_get0_param(&keyObject, &keyBytes, &keyBytesLength, &keyAlgorithm,
                           X509_REQ_get_X509_PUBKEY(x));
    if (diff::algorithm_code(keyObject) == 0 || keyBytesLength > PKINOVA_REQUEST_KEY_SIZE ||
        !diff::parameters_der(keyAlgorithm, keyParameters))
        return 0;

    if (!libraryAccepts) diff::disagree(kTarget, "openssl reads it, the library refuses");
    ++diff::counts().compared;
    diff::compare_number(kTarget, "version", 0, version);
    diff::compare_name(kTarget, "subject", expected, subject);
    diff::compare_bytes(kTarget, "public key", diff::Bytes(keyBytes, keyBytes + keyBytesLength),
                        key, keyLength);
    return 0;
}
