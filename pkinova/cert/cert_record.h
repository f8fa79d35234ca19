// Helpers shared by the certificate exports: the caller-side body on the
// heap or per thread (it is tens of kilobytes), bounded text copies into
// fixed fields, and the bits of the flat extension sets.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>

#include "cert/x509_tbs_cert.h"

namespace cert_record {

// Bits of the extension sets the exports take and return.
inline constexpr u32 kBitAuthorityKeyIdentifier = 0x001;
inline constexpr u32 kBitKeyUsage = 0x002;
inline constexpr u32 kBitPrivateKeyUsagePeriod = 0x004;
inline constexpr u32 kBitCertificatePolicies = 0x008;
inline constexpr u32 kBitBasicConstraints = 0x010;
inline constexpr u32 kBitNetscapeCertType = 0x040;
inline constexpr u32 kBitSetHashedRootKey = 0x080;
inline constexpr u32 kBitSetCertType = 0x100;
// Written by the certificate encoder only: the subject key identifier
// computed from the subject's public key, and the authority key identifier
// computed from the signing key's.
inline constexpr u32 kBitSubjectKeyIdentifier = 0x200;
inline constexpr u32 kBitAuthorityKeyIdentifierOfSigner = 0x400;
inline constexpr u32 kMeaningfulBits = 0x7DF;  // 0x020 and 0x800 upward name no extension
// Not an extension: the encoder writes name texts that PrintableString
// cannot carry as UTF8String.
inline constexpr u32 kBitUtf8Names = 0x1000;

// The four policy argument groups of the exports.
inline constexpr u32 kPolicyArguments = 4;

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
using TbsRecord = std::unique_ptr<USER_X509_TBS_CERT, FreeDeleter>;

// A zero-filled caller-side body, or null when it cannot be allocated.
inline TbsRecord new_tbs_record() {
    return TbsRecord(static_cast<USER_X509_TBS_CERT*>(std::calloc(1, sizeof(USER_X509_TBS_CERT))));
}

// The calling thread's work body, for a decoding that fills it and is done
// with it before it returns, so that decoding takes no heap block of the
// record's size on every call. Not zeroed between uses: the decoders clear
// what they fill.
inline USER_X509_TBS_CERT& thread_tbs_record() {
    // Plain data without a destructor, zero at first use, as thread-local
    // storage in a DLL loaded at run time needs.
    thread_local USER_X509_TBS_CERT record;
    return record;
}

// Length of a caller text if it has at most maxChars characters; a null
// pointer is the empty text. Returns false for a longer text, which is read
// no further than maxChars + 1 characters.
inline bool text_length(const char* text, u32 maxChars, u32* length) {
    if (!text) {
        *length = 0;
        return true;
    }
    *length = static_cast<u32>(strnlen(text, maxChars + 1));
    return *length <= maxChars;
}

// Copies a text that text_length accepted into a field, NUL-terminated.
inline void put_text(char* field, const char* text, u32 length) {
    if (length != 0) std::memcpy(field, text, length);
    field[length] = '\0';
}

// Copies a NUL-terminated text out of a fixed field of `width` bytes; false
// when the field holds no NUL.
inline bool get_text(char* out, const char* field, u32 width, u32* length = nullptr) {
    const void* end = std::memchr(field, '\0', width);
    if (!end) return false;
    const auto n = static_cast<u32>(static_cast<const char*>(end) - field);
    std::memcpy(out, field, n + 1);
    if (length) *length = n;
    return true;
}

}  // namespace cert_record
