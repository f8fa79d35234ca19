/*
 * Decodes the DER of a public-key-and-challenge request body into an internal record and converts
 * it into the caller's fixed-size record. d2c_USER_NETSCAPE_CERT_REQ gives the outer signed
 * envelope to d2c_signed_request together with decode_body, which leads into
 * d2c_USER_NETSCAPE_CERT_REQ_INFO. That function initializes an internal body, fills it with
 * Der_Decode_NETSCAPE_CERT_REQ_INFO, copies it out with l2u_USER_NETSCAPE_CERT_REQ_INFO and frees
 * it. ini_NETSCAPE_CERT_REQ_INFO must run before decoding and free_NETSCAPE_CERT_REQ_INFO after
 * it, and BodyGuard runs the free on every return.
 */
#include "request/netscape_request.h"

#include <cstring>

#include "core/data_buffer.h"
#include "core/element_list.h"
#include "core/error_stack.h"

namespace {

// Owns the internal body for one d2c_USER_NETSCAPE_CERT_REQ_INFO call, so its destructor frees the
// body on every return, early failures included.
struct BodyGuard {
    NETSCAPE_CERT_REQ_INFO body{};
    ~BodyGuard() { free_NETSCAPE_CERT_REQ_INFO(&body); }
};

// Has the callback shape that d2c_signed_request takes; the void pointer is the caller's
// USER_NETSCAPE_CERT_REQ_INFO, passed on unchanged from d2c_USER_NETSCAPE_CERT_REQ.
u32 decode_body(const u8* der, u32 derLength, void* user) {
    return d2c_USER_NETSCAPE_CERT_REQ_INFO(der, derLength,
                                           static_cast<USER_NETSCAPE_CERT_REQ_INFO*>(user));
}

}  // namespace

// PublicKeyAndChallenge ::= SEQUENCE { spki, challenge IA5String }; elements
// after the challenge are ignored.
u32 Der_Decode_NETSCAPE_CERT_REQ_INFO(u32 length, const u8* encoding,
                                      NETSCAPE_CERT_REQ_INFO* body) {
    Clear_Err();
    SequenceList list;
    if (ASN1_Decode_Sequence(length, encoding, list.out()) != 0)
        return fail(705, 2, "ASN1_Decode_Sequence");
    // list.at(0) below needs a first element, so an empty SEQUENCE is refused here; a missing
    // second element shows up as a null from list.at(1).
    if (list.empty()) return fail(705, 16, " ");
    const DATA_BUFFER& key = list.at(0)->element;
    if (Der_Decode_X509_Public_Key(key.length, key.data, &body->subjectPublicKeyInfo) != 0)
        return fail(705, 17, "Der_Decode_X509_Public_Key");
    const ASN1_SEQUENCE* challenge = list.at(1);
    if (!challenge) {
        // The key is already decoded into body, so it is released before returning and no
        // half-filled body is left behind.
        free_X509_PUBLIC_KEY(&body->subjectPublicKeyInfo);
        return fail(705, 21, "encode error");
    }
    if (ASN1_Decode_IA5String(challenge->element.length, challenge->element.data,
                              &body->challenge) != 0) {
        free_X509_PUBLIC_KEY(&body->subjectPublicKeyInfo);
        return fail(705, 17, "ASN1_Decode_IA5String");
    }
    // Freeing the element list explicitly lets a failure to free be reported; the whole body is
    // then released so the caller gets nothing partial.
    if (free_ASN1_SEQUENCE(list.release()) != 0) {
        free_NETSCAPE_CERT_REQ_INFO(body);
        return fail(705, 23, "free_ASN1_SEQUENCE");
    }
    return 0;
}

u32 l2u_USER_NETSCAPE_CERT_REQ_INFO(const NETSCAPE_CERT_REQ_INFO* body,
                                    USER_NETSCAPE_CERT_REQ_INFO* user) {
    Clear_Err();
    ini_USER_NETSCAPE_CERT_REQ_INFO(user);
    if (l2u_subjectPublickeyInfo(&body->subjectPublicKeyInfo, &user->subjectPublicKeyInfo) != 0)
        return fail(702, 4, "l2u_subjectPublickeyInfo");
    // The challenge field holds at most kChallengeSize - 1 characters and the NUL.
    if (body->challenge.length >= kChallengeSize) return fail(702, 5, "challenge too long");
    // Example: a 33-octet challenge passes the check and l2u_challenge puts the NUL in
    // challenge[33], the last slot; a 34-octet one is refused.
    l2u_challenge(body->challenge.length, body->challenge.data, user->challenge);
    return 0;
}

void l2u_challenge(u32 length, const u8* octets, char* challenge) {
    // With length zero the copy is skipped, so octets may be empty, and the result is the empty
    // string.
    if (length != 0) std::memcpy(challenge, octets, length);
    challenge[length] = '\0';
}

u32 d2c_USER_NETSCAPE_CERT_REQ_INFO(const u8* der, u32 derLength,
                                    USER_NETSCAPE_CERT_REQ_INFO* user) {
    Clear_Err();
    BodyGuard guard;
    // Initializing first leaves the guard's free a defined body even when decoding fails at once.
    if (ini_NETSCAPE_CERT_REQ_INFO(&guard.body) != 0)
        return fail(703, 1, "ini_NETSCAPE_CERT_REQ_INFO");
    if (Der_Decode_NETSCAPE_CERT_REQ_INFO(derLength, der, &guard.body) != 0)
        return fail(703, 1, "Der_Decode_NETSCAPE_CERT_REQ_INFO");
    if (l2u_USER_NETSCAPE_CERT_REQ_INFO(&guard.body, user) != 0)
        return fail(703, 2, "l2u_USER_NETSCAPE_CERT_REQ_INFO");
    // Freed here as well so that a failure to release comes back as an error code; the guard's
    // destructor cannot report one.
    if (free_NETSCAPE_CERT_REQ_INFO(&guard.body) != 0)
        return fail(703, 2, "free_NETSCAPE_CERT_REQ_INFO");
    return 0;
}

u32 d2c_USER_NETSCAPE_CERT_REQ(const u8* der, u32 derLength, USER_NETSCAPE_CERT_REQ_INFO* user,
                               USER_X509_ALG_ID* signatureAlgorithm, u8* signature,
                               u32* signatureLength) {
    return d2c_signed_request(704, "d2c_USER_NETSCAPE_CERT_REQ_INFO", der, derLength, decode_body,
                              user, signatureAlgorithm, signature, signatureLength);
}

u32 ini_NETSCAPE_CERT_REQ_INFO(NETSCAPE_CERT_REQ_INFO* body) {
    if (ini_X509_PUBLIC_KEY(&body->subjectPublicKeyInfo) != 0)
        return fail(706, 1, "ini_X509_PUBLIC_KEY");
    if (ini_DATA_BUFFER(&body->challenge) != 0) return fail(706, 2, "ini_DATA_BUFFER");
    return 0;
}

u32 free_NETSCAPE_CERT_REQ_INFO(NETSCAPE_CERT_REQ_INFO* body) {
    if (free_X509_PUBLIC_KEY(&body->subjectPublicKeyInfo) != 0)
        return fail(707, 1, "free_X509_PUBLIC_KEY");
    if (free_DATA_BUFFER(&body->challenge) != 0) return fail(707, 2, "free_DATA_BUFFER");
    return 0;
}

// The caller-side record is filled field by field by its conversion; there
// is nothing to prepare.
void ini_USER_NETSCAPE_CERT_REQ_INFO(USER_NETSCAPE_CERT_REQ_INFO* /*user*/) {}
