// The signed revocation list: CertificateList ::= SEQUENCE { tbsCertList,
// signatureAlgorithm, signatureValue BIT STRING }, built and taken apart
// through the common signed envelope.
#include <cstring>

#include "core/error_stack.h"
#include "crl/crl_model.h"
#include "crypto/key_signing.h"
#include "pkinova.h"

// Encodes the body to DER once, signs exactly those bytes, then wraps the same bytes, the
// algorithm identifier and the signature in the common signed envelope. Failures report under 936
// with the step number. No capacity for output is passed in, so the caller must size it for the
// whole envelope.
u32 Gen_Signed_Crl(const USER_crlTbsCertList_INFO* body, u32 algorithm,
                   const USER_KEY_REFERENCE* key, u8* output, u32* outputLength) {
    Clear_Err();
    ScopedBuffer tbs;
    if (c2d_USER_crlTbsCertList(body, tbs.get()) != 0)
        return fail(936, 1, "c2d_USER_crlTbsCertList");

    // The outer AlgorithmIdentifier repeats the body's, parameters included,
    // as readers compare the two.
    USER_X509_ALG_ID userAlgorithm = body->signature;
    // Only the algorithm code comes from the caller's argument; the rest of the identifier is
    // taken from body->signature.
    userAlgorithm.algorithm = static_cast<u16>(algorithm);
    X509_ALG_ID signatureAlgorithm;
    // Initialised before conversion so that the frees on the signing-failure path and after
    // encoding act on a valid record.
    ini_X509_ALG_ID(&signatureAlgorithm);
    if (u2l_signature(&userAlgorithm, &signatureAlgorithm) != 0)
        return fail(936, 2, "u2l_signature");

    u8 signature[kSignatureSize];
    u32 signatureLength = 0;
    if (Sign_With_Key_File(static_cast<i32>(algorithm), key->keyReference, tbs.data(), tbs.length(),
                           signature, sizeof signature, &signatureLength) != 0) {
        free_X509_ALG_ID(&signatureAlgorithm);
        return fail(936, 3, "Crypt_Gen_Signature");
    }
    ScopedBuffer envelope;
    const u32 result = Der_Encode_COMMON_SIGNED_PACKET(
        *tbs, signatureAlgorithm, DATA_BUFFER{signatureLength, signature}, envelope.get());
    free_X509_ALG_ID(&signatureAlgorithm);
    if (result != 0) return fail(936, 5, "Der_Encode_COMMON_SIGNED_PACKET");
    std::memcpy(output, envelope.data(), envelope.length());
    *outputLength = envelope.length();
    return 0;
}

// Fills body, algorithm and signature in that order; signature must have room for kSignatureSize
// bytes.
u32 Decode_Signed_Crl(u32 length, const u8* encoding, USER_crlTbsCertList_INFO* body,
                      USER_X509_ALG_ID* algorithm, u8* signature, u32* signatureLength) {
    Clear_Err();
    COMMON_SIGNED_PACKET packet;
    std::memset(&packet, 0, sizeof packet);
    ini_X509_ALG_ID(&packet.signatureAlgorithm);
    if (Der_Decode_COMMON_SIGNED_PACKET(length, encoding, &packet) != 0)
        return fail(937, 1, "Der_Decode_COMMON_SIGNED_PACKET");
    // err_no holds the first failing step (2 body, 3 algorithm, 5 signature length), so that every
    // path past the envelope decode frees the packet exactly once.
    u32 err_no = 0;
    const char* step = nullptr;
    if (d2c_USER_crlTbsCertList(packet.tbs.length, packet.tbs.data, body) != 0) {
        err_no = 2, step = "d2c_USER_crlTbsCertList";
    } else if (l2u_signature(&packet.signatureAlgorithm, algorithm) != 0) {
        err_no = 3, step = "l2u_signature";
    } else if (packet.signature.length > kSignatureSize) {
        err_no = 5, step = "signature too long";
    } else {
        // An empty signature copies nothing and reports length 0.
        if (packet.signature.length != 0)
            std::memcpy(signature, packet.signature.data, packet.signature.length);
        *signatureLength = packet.signature.length;
    }
    free_COMMON_SIGNED_PACKET(&packet);
    if (err_no == 0) return 0;
    // A body decode failure (2) leaves body as it is. A later failure frees the
    // revoked-certificate list that the successful body decode produced and nulls the pointer, so
    // the caller keeps no list.
    if (err_no != 2) {
        free_USER_revokedCert_INFO(body->revokedCertificates);
        body->revokedCertificates = nullptr;
    }
    return fail(937, err_no, step);
}
