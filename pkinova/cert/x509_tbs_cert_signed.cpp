// The signed certificate: the body's DER, signed with a stored RSA key and
// wrapped with the signature algorithm and the signature in the signed
// envelope; and the way back, which takes a certificate apart without
// checking its signature.
#include <array>
#include <cstring>

#include "cert/x509_tbs_cert.h"
#include "cert/scoped_packet.h"
#include "core/data_buffer.h"
#include "core/error_stack.h"
#include "crypto/key_signing.h"
#include "pkinova.h"

namespace {

// The key texts are handed on as C strings; each must end inside its field.
bool terminated(const char* text, u32 width) { return std::memchr(text, '\0', width) != nullptr; }

// Owns the internal signature algorithm for the length of one call.
struct ScopedAlgId {
    X509_ALG_ID alg;
    ScopedAlgId() { ini_X509_ALG_ID(&alg); }
    ~ScopedAlgId() { free_X509_ALG_ID(&alg); }
};

}  // namespace

u32 c2d_USER_X509_CERT(const USER_X509_TBS_CERT* user, const USER_X509_ALG_ID* signatureAlgorithm,
                       const USER_KEY_REFERENCE* key, u8* out, u32* outLength) {
    Clear_Err();
    if (!terminated(key->keyReference, kKeyReferenceSize) ||
        !terminated(key->secondText, kKeyReferenceSize)) {
        return fail(317, 8, "key reference too long");
    }
    std::array<u8, kCertWorkBufferSize> work;
    u32 workLength = 0;
    if (c2d_USER_X509_TBS_CERT(user, work.data(), &workLength) != 0)
        return fail(317, 1, "c2d_USER_X509_TBS_CERT");
    ScopedBuffer body;
    if (copy_DATA_BUFFER(body.get(), workLength, work.data()) != 0) return fail(317, 2, "malloc");

    ScopedAlgId alg;
    if (u2l_signature(signatureAlgorithm, &alg.alg) != 0) return fail(317, 2, "u2l_signature");

    // The signature is as long as the signing key's modulus, at most 512
    // octets; the work buffer holds any.
    if (Sign_With_Key_File(signatureAlgorithm->algorithm, key->keyReference, body.data(),
                           body.length(), work.data(), kCertWorkBufferSize, &workLength) != 0) {
        return fail(317, 3, "Crypt_Gen_Signature");
    }
    ScopedBuffer signature;
    if (copy_DATA_BUFFER(signature.get(), workLength, work.data()) != 0)
        return fail(317, 3, "malloc");

    ScopedBuffer certificate;
    if (Der_Encode_COMMON_SIGNED_PACKET(*body, alg.alg, *signature, certificate.get()) != 0)
        return fail(317, 4, "Der_Encode_COMMON_SIGNED_PACKET");
    if (certificate.length() > kCertWorkBufferSize) return fail(317, 7, "certificate too long");
    std::memcpy(out, certificate.data(), certificate.length());
    *outLength = certificate.length();
    return 0;
}

u32 d2c_USER_X509_CERT(const u8* der, u32 derLength, USER_X509_TBS_CERT* user,
                       USER_X509_ALG_ID* signatureAlgorithm, u8* signature, u32* signatureLength) {
    Clear_Err();
    ScopedPacket split;
    if (Der_Decode_COMMON_SIGNED_PACKET(derLength, der, &split.packet) != 0)
        return fail(318, 2, "Der_Decode_COMMON_SIGNED_PACKET");
    const COMMON_SIGNED_PACKET& packet = split.packet;
    if (packet.signature.length > kCertSignatureSize) return fail(318, 3, "signature too long");
    if (d2c_USER_X509_TBS_CERT(packet.tbs.data, packet.tbs.length, user) != 0)
        return fail(318, 4, "d2c_USER_X509_TBS_CERT");
    USER_X509_ALG_ID outer{};
    if (l2u_signature(&packet.signatureAlgorithm, &outer) != 0)
        return fail(318, 5, "l2u_signature");
    *signatureAlgorithm = outer;
    if (packet.signature.length != 0)
        std::memcpy(signature, packet.signature.data, packet.signature.length);
    *signatureLength = packet.signature.length;
    return 0;
}
