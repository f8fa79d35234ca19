// The last certificate each thread decoded, kept with its results so that
// the exports reading one item at a time decode a certificate once.
#include "cert/decoded_certificate.h"

#include <cstring>

#include "core/error_stack.h"

namespace {

// Certificates up to this size are kept; a larger one is decoded each time.
constexpr u32 kKeptCertificateSize = 8192;

struct LastCertificate {
    u32 length;  // 0: nothing kept
    u8 der[kKeptCertificateSize];
    DecodedCertificate decoded;
};

// Per thread, so that no lock is taken and one thread's certificate is never
// read by another. Plain data, zero at first use and without a destructor,
// as thread-local storage in a DLL loaded at run time needs.
thread_local LastCertificate g_last;

bool is_kept(const u8* certificate, u32 length) {
    return g_last.length != 0 && g_last.length == length &&
           std::memcmp(g_last.der, certificate, length) == 0;
}

}  // namespace

const DecodedCertificate* decoded_certificate(const u8* certificate, u32 length) {
    DecodedCertificate& d = g_last.decoded;
    if (certificate && is_kept(certificate, length)) {
        Clear_Err();
        return &d;
    }
    g_last.length = 0;
    if (decode(certificate, length, d, d.publicKey, &d.publicKeyLength) != 0) return nullptr;
    // Kept only when the decoder left nothing on the error stack, so that a
    // hit, which clears it, leaves what a decoding would.
    if (certificate && length != 0 && length <= kKeptCertificateSize && Err_Count() == 0) {
        std::memcpy(g_last.der, certificate, length);
        g_last.length = length;
    }
    return &d;
}
