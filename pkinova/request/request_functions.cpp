// The exported request functions: Crypt_Encode_Pkcs10 builds and signs a
// PKCS #10 request from flat arguments, Crypt_Decode_Pkcs10 and
// Crypt_Decode_NetscapeCertReq hand out the subject, key and challenge of a
// request. Outputs are written only on success.
#include <cstring>
#include <memory>

#include "cert/name_parameters.h"
#include "core/error_stack.h"
#include "core/x500_name.h"
#include "pkinova.h"
#include "request/netscape_request.h"
#include "request/pkcs10_request.h"

namespace {

// The two parameter octets of the algorithms written: NULL.
constexpr u8 kNullParameters[] = {0x05, 0x00};

void set_algorithm(USER_X509_ALG_ID* alg, u32 code) {
    alg->algorithm = static_cast<u16>(code);
    std::memcpy(alg->parameters, kNullParameters, sizeof kNullParameters);
    alg->parametersLength = sizeof kNullParameters;
}

// Copies a NUL-terminated text with its NUL into a zero-filled field of
// `size` bytes; false, with nothing copied, when it does not fit. A null
// pointer stands for the empty text.
bool copy_text(char* field, u32 size, const char* text) {
    if (!text) return true;
    const std::size_t length = strnlen(text, size);
    if (length >= size) return false;
    std::memcpy(field, text, length + 1);
    return true;
}

// Copies the text of a field of `size` bytes, at most size - 1 characters,
// and puts a NUL behind it.
void copy_field(char* out, const char* field, u32 size) {
    const std::size_t length = strnlen(field, size - 1);
    std::memcpy(out, field, length);
    out[length] = '\0';
}

// Refusals of arguments that do not fit the request's fields. They stand
// where the signed encoder would have failed, so the stack is cleared first.
u32 refuse(u32 err_no, const char* text) {
    Clear_Err();
    return fail(613, err_no, text);
}

// The flag of Crypt_Encode_Pkcs10_Ex that asks for UTF8String names.
constexpr u32 kUtf8NamesFlag = 0x1000;

// Builds and signs a request into out, which holds kRequestWorkSize octets.
u32 encode_request(u32 algorithm, bool utf8Names, u8 version, const char* const* names,
                   const uint8_t* publicKey, uint32_t publicKeyLength, const char* keyName,
                   const char* secondText, u8* out, u32* outLength) {
    const auto body = std::make_unique<USER_PKCS10_CERT_REQ_INFO>();
    ini_USER_PKCS10_CERT_REQ_INFO(body.get());
    body->version = version;
    for (u32 i = 0; i < kNameFieldCount; ++i) {
        if (!copy_text(body->subject.fields[i], kNameFieldSize, names[i]))
            return refuse(8, "subject name too long");
    }
    if (publicKeyLength > kPublicKeySize) return refuse(9, "public key too long");
    if (publicKeyLength != 0) {
        std::memcpy(body->subjectPublicKeyInfo.publicKey, publicKey, publicKeyLength);
    }
    body->subjectPublicKeyInfo.publicKeyLength = static_cast<u16>(publicKeyLength);
    set_algorithm(&body->subjectPublicKeyInfo.algorithm, kAlgRsaKey);

    USER_X509_ALG_ID signatureAlgorithm{};
    set_algorithm(&signatureAlgorithm, algorithm);

    USER_KEY_REFERENCE key{};
    if (!copy_text(key.keyReference, kKeyReferenceSize, keyName))
        return refuse(10, "key name too long");
    if (!copy_text(key.secondText, kKeyReferenceSize, secondText))
        return refuse(11, "second key text too long");

    const ScopedUtf8Names utf8(utf8Names);
    return c2d_USER_PKCS10_CERT_REQ(body.get(), &signatureAlgorithm, &key, out, outLength) == 0 ? 0
                                                                                                : 1;
}

// The signature algorithms a request may be signed with: MD2, MD5 and SHA-1
// (codes 1 to 3) and SHA-256, -384, -512 and -224 (codes 11 to 14), each with RSA.
bool request_signing_code(int32_t algorithm) {
    return (algorithm >= 1 && algorithm <= 3) || (algorithm >= 11 && algorithm <= 14);
}

}  // namespace

extern "C" PKINOVA_API uint32_t Crypt_Encode_Pkcs10(
    uint8_t version, const char* countryName, const char* organizationName,
    const char* organizationalUnitName, const char* stateOrProvinceName, const char* commonName,
    const char* localityName, const char* title, const char* surname, const char* givenName,
    const char* initials, const char* emailAddress, const char* postalAddress,
    const char* postalCode, const char* postOfficeBox, const char* telephoneNumber,
    const char* telexNumber, const uint8_t* publicKey, uint32_t publicKeyLength,
    const char* keyName, const char* secondText, uint8_t* request, uint32_t* requestLength) {
    const char* const names[kNameFieldCount] = {NAME_PARAMETERS};
    return encode_request(kAlgMd5WithRsa, false, version, names, publicKey, publicKeyLength,
                          keyName, secondText, request, requestLength);
}

extern "C" PKINOVA_API uint32_t Crypt_Encode_Pkcs10_Ex(
    int32_t algorithm, uint32_t flags, uint8_t version, const char* countryName,
    const char* organizationName, const char* organizationalUnitName,
    const char* stateOrProvinceName, const char* commonName, const char* localityName,
    const char* title, const char* surname, const char* givenName, const char* initials,
    const char* emailAddress, const char* postalAddress, const char* postalCode,
    const char* postOfficeBox, const char* telephoneNumber, const char* telexNumber,
    const uint8_t* publicKey, uint32_t publicKeyLength, const char* keyName, const char* unused,
    uint8_t* request, uint32_t capacity, uint32_t* requestLength) {
    if (!request_signing_code(algorithm)) return refuse(12, "signature algorithm");
    if ((flags & ~kUtf8NamesFlag) != 0) return refuse(13, "flags");
    const char* const names[kNameFieldCount] = {NAME_PARAMETERS};
    const auto work = std::make_unique<u8[]>(kRequestWorkSize);
    u32 length = 0;
    if (encode_request(static_cast<u32>(algorithm), (flags & kUtf8NamesFlag) != 0, version, names,
                       publicKey, publicKeyLength, keyName, unused, work.get(), &length) != 0) {
        return 1;
    }
    if (length > capacity) {
        *requestLength = length;
        return refuse(14, "request capacity too small");
    }
    std::memcpy(request, work.get(), length);
    *requestLength = length;
    return 0;
}

extern "C" PKINOVA_API uint32_t Crypt_Decode_Pkcs10(
    const uint8_t* request, uint32_t requestLength, uint32_t* version, char* countryName,
    char* organizationName, char* organizationalUnitName, char* stateOrProvinceName,
    char* commonName, char* localityName, char* title, char* surname, char* givenName,
    char* initials, char* emailAddress, char* postalAddress, char* postalCode, char* postOfficeBox,
    char* telephoneNumber, char* telexNumber, uint8_t* publicKey, uint32_t* publicKeyLength) {
    char* const names[kNameFieldCount] = {NAME_PARAMETERS};

    const auto body = std::make_unique<USER_PKCS10_CERT_REQ_INFO>();
    USER_X509_ALG_ID signatureAlgorithm{};
    u8 signature[kRequestSignatureSize];
    u32 signatureLength = 0;
    if (d2c_USER_PKCS10_CERT_REQ(request, requestLength, body.get(), &signatureAlgorithm, signature,
                                 &signatureLength) != 0) {
        return 1;
    }
    *version = body->version;
    for (u32 i = 0; i < kNameFieldCount; ++i)
        copy_field(names[i], body->subject.fields[i], kNameFieldSize);
    const USER_X509_PUBLIC_KEY& key = body->subjectPublicKeyInfo;
    if (key.publicKeyLength != 0) std::memcpy(publicKey, key.publicKey, key.publicKeyLength);
    *publicKeyLength = key.publicKeyLength;
    return 0;
}

extern "C" PKINOVA_API uint32_t Crypt_Decode_NetscapeCertReq(const uint8_t* request,
                                                             uint32_t requestLength,
                                                             uint8_t* publicKey,
                                                             uint32_t* publicKeyLength,
                                                             char* challenge) {
    const auto body = std::make_unique<USER_NETSCAPE_CERT_REQ_INFO>();
    USER_X509_ALG_ID signatureAlgorithm{};
    u8 signature[kRequestSignatureSize];
    u32 signatureLength = 0;
    if (d2c_USER_NETSCAPE_CERT_REQ(request, requestLength, body.get(), &signatureAlgorithm,
                                   signature, &signatureLength) != 0) {
        return 1;
    }
    const USER_X509_PUBLIC_KEY& key = body->subjectPublicKeyInfo;
    *publicKeyLength = key.publicKeyLength;
    if (key.publicKeyLength != 0) std::memcpy(publicKey, key.publicKey, key.publicKeyLength);
    copy_field(challenge, body->challenge, kChallengeSize);
    return 0;
}
