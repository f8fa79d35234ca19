// The certificate body's two forms and the conversions between them: the
// caller's flat record (fixed arrays with lengths) and the internal body
// (owned buffers, algorithm identifiers and name lists) that the DER codec
// works on.
#include <cstddef>
#include <cstring>

#include "cert/x509_tbs_cert.h"
#include "core/data_buffer.h"
#include "core/error_stack.h"

namespace {

// X.509 knows versions 1, 2 and 3, numbered 0, 1 and 2 in the encoding.
constexpr u8 kHighestVersion = 2;

// Accepts only 0, 1 and 2; any larger version is refused under 319 and out is left unwritten.
u32 u2l_version(u8 version, u8* out) {
    if (version > kHighestVersion) return fail(319, 1, "version error");
    *out = version;
    return 0;
}

// The same range check on the way back, so a decoded [0] whose first content octet is above 2
// fails here under 320 and never reaches the caller's record.
u32 l2u_version(u8 version, u8* out) {
    if (version > kHighestVersion) return fail(320, 1, "version error");
    *out = version;
    return 0;
}

}  // namespace

// Zeroes the whole body first, so issuer and subject start as null pointers and every presence
// flag as 0, then gives each owned buffer its empty state.
u32 ini_X509_TBS_CERT(X509_TBS_CERT* body) {
    std::memset(body, 0, sizeof *body);
    ini_DATA_BUFFER(&body->serialNumber);
    ini_X509_ALG_ID(&body->signature);
    ini_X509_PUBLIC_KEY(&body->subjectPublicKeyInfo);
    ini_BIT_DATA_BUFFER(&body->issuerUniqueID);
    ini_BIT_DATA_BUFFER(&body->subjectUniqueID);
    ini_DATA_BUFFER(&body->extensions);
    return 0;
}

// Releases each owned part, then re-initializes, so a freed body is empty again and may be
// refilled or freed a second time.
u32 free_X509_TBS_CERT(X509_TBS_CERT* body) {
    free_DATA_BUFFER(&body->serialNumber);
    free_X509_ALG_ID(&body->signature);
    free_X500_NAME(body->issuer);
    free_X500_NAME(body->subject);
    free_X509_PUBLIC_KEY(&body->subjectPublicKeyInfo);
    free_BIT_DATA_BUFFER(&body->issuerUniqueID);
    free_BIT_DATA_BUFFER(&body->subjectUniqueID);
    free_DATA_BUFFER(&body->extensions);
    return ini_X509_TBS_CERT(body);
}

// Clears the whole record, presence flags and extension record included.
u32 ini_USER_X509_TBS_CERT(USER_X509_TBS_CERT* body) {
    std::memset(body, 0, sizeof *body);
    return 0;
}

// The caller's fourteen digits become UTCTime up to 2049 and GeneralizedTime
// from 2050 on, as certificates must carry them.
u32 u2l_X509_VALIDITY(const char* notBefore, const char* notAfter, X509_VALIDITY* out) {
    // A notBefore failure returns 1 at once without an entry of its own; the notAfter result is
    // passed through unchanged.
    if (u2l_X509_TIME(notBefore, &out->notBefore) != 0) return 1;
    return u2l_X509_TIME(notAfter, &out->notAfter);
}

u32 l2u_X509_VALIDITY(const X509_VALIDITY* validity, char* notBefore, char* notAfter) {
    Clear_Err();
    if (l2u_X509_TIME(&validity->notBefore, notBefore) != 0) return fail(308, 1, "l2u_X509_TIME");
    if (l2u_X509_TIME(&validity->notAfter, notAfter) != 0) return fail(308, 2, "l2u_X509_TIME");
    return 0;
}

u32 u2l_subjectPublicKeyInfo(const USER_X509_PUBLIC_KEY* user, X509_PUBLIC_KEY* key) {
    Clear_Err();
    // The length describes the key field; it cannot reach past it.
    if (user->publicKeyLength > kPublicKeySize) return fail(309, 1, "subject public key too long");
    // Any failure of the copy is reported as the allocation entry 63.
    if (copy_DATA_BUFFER(&key->subjectPublicKey, user->publicKeyLength, user->publicKey) != 0)
        return fail(309, 63, "malloc");
    if (u2l_signature(&user->algorithm, &key->algorithm) != 0) return fail(309, 2, "u2l_signature");
    return 0;
}

u32 l2u_subjectPublickeyInfo(const X509_PUBLIC_KEY* key, USER_X509_PUBLIC_KEY* user) {
    Clear_Err();
    // Lengths of kPublicKeySize or more are refused, so at most 1023 octets reach the fixed array
    // and the length always fits the u16 field.
    if (key->subjectPublicKey.length >= kPublicKeySize)
        return fail(310, 1, "subject public key too long");
    // An empty key skips the copy, so a null data pointer is never read.
    if (key->subjectPublicKey.length != 0)
        std::memcpy(user->publicKey, key->subjectPublicKey.data, key->subjectPublicKey.length);
    user->publicKeyLength = static_cast<u16>(key->subjectPublicKey.length);
    if (l2u_signature(&key->algorithm, &user->algorithm) != 0) return fail(310, 2, "l2u_signature");
    return 0;
}

u32 u2l_certUniqueID(const USER_UNIQUE_ID* user, BIT_DATA_BUFFER* id) {
    Clear_Err();
    if (user->length > kUniqueIdSize) return fail(311, 2, "UniqueID too long");
    // Views the caller's octets as a DATA_BUFFER for copy_NoneBIT_To_BIT to fill id from; the cast
    // only meets the buffer's non-const pointer type.
    const DATA_BUFFER octets{user->length, const_cast<u8*>(user->octets)};
    if (copy_NoneBIT_To_BIT(id, octets) != 0) return fail(311, 1, "malloc");
    return 0;
}

u32 l2u_certUniqueID(const BIT_DATA_BUFFER* id, USER_UNIQUE_ID* user) {
    Clear_Err();
    // A length of kUniqueIdSize (128) or more is refused, so the u16 cast below cannot truncate.
    if (id->length >= kUniqueIdSize) return fail(312, 1, "UniqueID too long");
    if (id->length != 0) std::memcpy(user->octets, id->data, id->length);
    user->length = static_cast<u16>(id->length);
    return 0;
}

namespace {

// Converts the fields in their encoding order and stops at the first failure, with entries 2 to 11
// under 313; the body may then hold some owned buffers, which the caller releases.
u32 u2l_body_steps(const USER_X509_TBS_CERT* user, X509_TBS_CERT* body) {
    if (u2l_version(user->version, &body->version) != 0) return fail(313, 2, "u2l_version");
    // versionPresent is copied as given, while the unique-ID and extension flags below are reduced
    // to 0 or 1.
    body->versionPresent = user->versionPresent;
    if (u2l_serialNumber(&user->serialNumber, &body->serialNumber) != 0)
        return fail(313, 3, "u2l_serialNumber");
    if (u2l_signature(&user->signature, &body->signature) != 0)
        return fail(313, 4, "u2l_signature");
    if (u2l_X500_NAME(&user->issuer, &body->issuer) != 0) return fail(313, 5, "u2l_X500_NAME");
    if (u2l_X509_VALIDITY(user->notBefore, user->notAfter, &body->validity) != 0)
        return fail(313, 6, "u2l_X509_VALIDITY");
    if (u2l_X500_NAME(&user->subject, &body->subject) != 0) return fail(313, 7, "u2l_X500_NAME");
    if (u2l_subjectPublicKeyInfo(&user->subjectPublicKeyInfo, &body->subjectPublicKeyInfo) != 0)
        return fail(313, 8, "u2l_subjectPublicKeyInfo");
    body->issuerUniqueIDPresent = user->issuerUniqueIDPresent != 0;
    if (body->issuerUniqueIDPresent &&
        u2l_certUniqueID(&user->issuerUniqueID, &body->issuerUniqueID) != 0) {
        return fail(313, 9, "u2l_certUniqueID");
    }
    body->subjectUniqueIDPresent = user->subjectUniqueIDPresent != 0;
    if (body->subjectUniqueIDPresent &&
        u2l_certUniqueID(&user->subjectUniqueID, &body->subjectUniqueID) != 0) {
        return fail(313, 10, "u2l_certUniqueID");
    }
    body->extensionsPresent = user->extensionsPresent != 0;
    // The whole extension record becomes the DER of the [3] field in body->extensions, which the
    // body encoder later copies in verbatim.
    if (body->extensionsPresent && u2l_CERT_EXTN_INFO(&user->extensions, &body->extensions) != 0)
        return fail(313, 11, "u2l_CERT_EXTN_INFO");
    return 0;
}

// Entries run 5 to 14 under 314; each presence flag of the record is set only after its part
// converted, so after an earlier failure it keeps the 0 written before the steps ran.
u32 l2u_body_steps(const X509_TBS_CERT* body, USER_X509_TBS_CERT* user) {
    if (l2u_version(body->version, &user->version) != 0) return fail(314, 5, "l2u_version");
    if (l2u_serialNumber(&body->serialNumber, &user->serialNumber) != 0)
        return fail(314, 6, "l2u_serialNumber");
    if (l2u_signature(&body->signature, &user->signature) != 0)
        return fail(314, 7, "l2u_signature");
    if (l2u_X500_NAME(body->issuer, &user->issuer) != 0) return fail(314, 8, "l2u_X500_NAME");
    if (l2u_X509_VALIDITY(&body->validity, user->notBefore, user->notAfter) != 0)
        return fail(314, 9, "l2u_X509_VALIDITY");
    if (l2u_X500_NAME(body->subject, &user->subject) != 0) return fail(314, 10, "l2u_X500_NAME");
    if (l2u_subjectPublickeyInfo(&body->subjectPublicKeyInfo, &user->subjectPublicKeyInfo) != 0)
        return fail(314, 11, "l2u_subjectPublickeyInfo");
    if (body->issuerUniqueIDPresent) {
        if (l2u_certUniqueID(&body->issuerUniqueID, &user->issuerUniqueID) != 0)
            return fail(314, 12, "l2u_certUniqueID");
        user->issuerUniqueIDPresent = body->issuerUniqueIDPresent;
    }
    if (body->subjectUniqueIDPresent) {
        if (l2u_certUniqueID(&body->subjectUniqueID, &user->subjectUniqueID) != 0)
            return fail(314, 13, "l2u_certUniqueID");
        user->subjectUniqueIDPresent = body->subjectUniqueIDPresent;
    }
    if (body->extensionsPresent) {
        if (l2u_extensions(body->extensions.length, body->extensions.data, &user->extensions) !=
            0) {
            return fail(314, 14, "l2u_extensions");
        }
        user->extensionsPresent = body->extensionsPresent;
    }
    return 0;
}

}  // namespace

u32 u2l_USER_X509_TBS_CERT(const USER_X509_TBS_CERT* user, X509_TBS_CERT* body) {
    Clear_Err();
    // The body is initialized, not freed, first: anything it owned before the call is not released
    // here, so pass an empty or freed body.
    ini_X509_TBS_CERT(body);
    if (u2l_body_steps(user, body) == 0) return 0;
    // A failed conversion frees what the steps built, so the caller gets an empty body on failure
    // and needs no cleanup.
    free_X509_TBS_CERT(body);
    return 1;
}

// The caller's versionPresent stays 0: a decoded body reports its version
// whether or not the encoding wrote it. The extension record, most of the
// body, is cleared once: here when the body has no extensions, otherwise by
// l2u_extensions as it fills it. After a failure the record holds no
// defined results.
u32 l2u_USER_X509_TBS_CERT(const X509_TBS_CERT* body, USER_X509_TBS_CERT* user) {
    Clear_Err();
    if (!body->extensionsPresent) {
        ini_USER_X509_TBS_CERT(user);
    } else {
        // kFrom to kTo is the extension record's byte range; the two memsets clear every byte
        // before it and everything after it, which holds the four presence flags, leaving the
        // record itself for l2u_extensions.
        constexpr std::size_t kFrom = offsetof(USER_X509_TBS_CERT, extensions);
        constexpr std::size_t kTo = kFrom + sizeof(CERT_EXTN_INFO);
        auto* octets = reinterpret_cast<u8*>(user);
        std::memset(octets, 0, kFrom);
        std::memset(octets + kTo, 0, sizeof *user - kTo);
    }
    return l2u_body_steps(body, user);
}
