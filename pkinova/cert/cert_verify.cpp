// Signature checks with the public key found in a certificate: a
// certificate's own signature under its root's key, and a caller's signature
// under a certificate's key. Only the signature is checked, never names,
// validity or extensions.
#include "cert/cert_record.h"
#include "cert/scoped_packet.h"
#include "core/data_buffer.h"
#include "core/x509_fields.h"
#include "pkinova.h"

extern "C" PKINOVA_API uint32_t Crypt_Ver_Cert_ByRootCert(const uint8_t* certificate,
                                                          uint32_t certificateLength,
                                                          const uint8_t* rootCertificate,
                                                          uint32_t rootCertificateLength) {
    // The root key is the DER of an RSA public key in the room the
    // certificate decoder gives it: up to 4096 bits with a short exponent.
    u8 rootKey[kPublicKeySize];
    u32 rootKeyLength = 0;
    if (Crypt_Get_PubKey_FromCert(rootCertificate, rootCertificateLength, rootKey,
                                  &rootKeyLength) != 0) {
        return 1;
    }
    // The signature covers the body's octets exactly as the certificate
    // carries them, so they are taken from the envelope, not re-encoded.
    ScopedPacket split;
    if (Der_Decode_COMMON_SIGNED_PACKET(certificateLength, certificate, &split.packet) != 0)
        return 1;
    // The leaf is decoded whole, so that what the certificate decoder
    // refuses is refused here too.
    USER_X509_ALG_ID outer{};
    u8 signature[kCertSignatureSize];
    u32 signatureLength = 0;
    if (d2c_USER_X509_CERT(certificate, certificateLength, &cert_record::thread_tbs_record(),
                           &outer, signature, &signatureLength) != 0) {
        return 1;
    }
    const DATA_BUFFER& tbs = split.packet.tbs;
    return Crypt_Ver_Signature(outer.algorithm, rootKey, rootKeyLength, tbs.data, tbs.length,
                               signature, signatureLength) == 0
               ? 0
               : 1;
}

extern "C" PKINOVA_API uint32_t Crypt_Ver_Signature_ByCert(
    int32_t algorithm, const uint8_t* certificate, uint32_t certificateLength, const uint8_t* data,
    uint32_t dataLength, const uint8_t* signature, uint32_t signatureLength) {
    u8 key[kPublicKeySize];
    u32 keyLength = 0;
    if (Crypt_Get_PubKey_FromCert(certificate, certificateLength, key, &keyLength) != 0) return 3;
    return Crypt_Ver_Signature(algorithm, key, keyLength, data, dataLength, signature,
                               signatureLength);
}
