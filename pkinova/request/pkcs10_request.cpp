/*
 * Converts PKCS #10 request bodies between the caller's flat record, an internal record and DER,
 * and builds and reads the signed request around them. Encoding runs
 * u2l_USER_PKCS10_CERT_REQ_INFO, then Der_Encode_PKCS10_CERT_REQ_INFO into a buffer capped at
 * kRequestWorkSize. c2d_USER_PKCS10_CERT_REQ signs that DER and wraps it in a
 * COMMON_SIGNED_PACKET. Decoding goes the other way: d2c_signed_request calls back into
 * d2c_USER_PKCS10_CERT_REQ_INFO through decode_body. Each internal body is set up by
 * ini_PKCS10_CERT_REQ_INFO and freed by free_PKCS10_CERT_REQ_INFO, with BodyGuard making sure of
 * the free on every return. Only version 0 passes either way, and the attribute set is always
 * written empty.
 */
#include "request/pkcs10_request.h"

#include <cstring>
#include <memory>

#include "core/data_buffer.h"
#include "core/element_list.h"
#include "core/error_stack.h"
#include "crypto/key_signing.h"
#include "pkinova.h"

namespace {

// The attribute set a request is written with: [0] IMPLICIT SET OF with no
// attribute.
constexpr u8 kEmptyAttributes[] = {0xA0, 0x00};

// Owns an internal request body for one operation.
struct BodyGuard {
    PKCS10_CERT_REQ_INFO body{};
    ~BodyGuard() { free_PKCS10_CERT_REQ_INFO(&body); }
};

// Adapter with the callback shape of d2c_signed_request; the void pointer is the caller's
// USER_PKCS10_CERT_REQ_INFO passed on from d2c_USER_PKCS10_CERT_REQ.
u32 decode_body(const u8* der, u32 derLength, void* user) {
    return d2c_USER_PKCS10_CERT_REQ_INFO(der, derLength,
                                         static_cast<USER_PKCS10_CERT_REQ_INFO*>(user));
}

}  // namespace

u32 Der_Encode_PKCS10_Version(u32 length, const u8* version, DATA_BUFFER* out) {
    Clear_Err();
    // The version arrives as a one-octet magnitude, since the only caller passes length 1 and a
    // pointer to a u8.
    if (ASN1_Encode_Integer(length, version, out) != 0) return fail(601, 1, "ASN1_Encode_Integer");
    return 0;
}

u32 Der_Decode_PKCS10_Version(u32 length, const u8* encoding, DATA_BUFFER* out) {
    Clear_Err();
    if (ASN1_Decode_Integer(length, encoding, out) != 0) return fail(602, 1, "ASN1_Decode_Integer");
    return 0;
}

// CertificationRequestInfo ::= SEQUENCE { version, subject, subjectPKInfo,
// attributes }; the attributes arrive as a complete encoding.
u32 Der_Encode_PKCS10_CERT_REQ_INFO(u8 version, const X500_NAME* subject, X509_PUBLIC_KEY key,
                                    DATA_BUFFER attributes, DATA_BUFFER* out) {
    Clear_Err();
    // out is initialized first so the release on the final failure path acts on a defined buffer.
    if (ini_DATA_BUFFER(out) != 0) return fail(603, 1, "ini_DATA_BUFFER");
    SequenceList list;
    // Nodes are appended in SEQUENCE order: version, subject, key, attributes. Each append is
    // checked because a null node would leave nowhere to encode the field.
    ASN1_SEQUENCE* node = list.append_node();
    if (!node) return fail(603, 2, "new_ASN1_SEQUENCE");
    if (Der_Encode_PKCS10_Version(1, &version, &node->element) != 0)
        return fail(603, 4, "Der_Encode_PKCS10_Version");
    if (!(node = list.append_node())) return fail(603, 9, "new_ASN1_SEQUENCE");
    if (Der_Encode_X500_Name(subject, &node->element) != 0)
        return fail(603, 10, "Der_Encode_X500_Name");
    if (!(node = list.append_node())) return fail(603, 15, "new_ASN1_SEQUENCE");
    if (Der_Encode_X509_Public_Key(key, &node->element) != 0)
        return fail(603, 16, "Der_Encode_X509_Public_Key");
    if (!(node = list.append_node())) return fail(603, 21, "new_ASN1_SEQUENCE");
    // attributes already holds a complete [0] encoding, for example the two octets of
    // kEmptyAttributes, so it is copied in as an element and not encoded again.
    if (copy_DATA_BUFFER(&node->element, attributes.length, attributes.data) != 0)
        return fail(603, 22, "copy_DATA_BUFFER");
    if (ASN1_Encode_Sequence(list.head(), out) != 0) return fail(603, 23, "ASN1_Encode_Sequence");
    if (free_ASN1_SEQUENCE(list.release()) != 0) {
        free_DATA_BUFFER(out);
        return fail(603, 24, "free_ASN1_SEQUENCE");
    }
    return 0;
}

// Takes version, subject and key in order; the attributes element is
// optional and kept as it is, and anything after it is ignored. On failure
// whatever was filled in is released.
u32 Der_Decode_PKCS10_CERT_REQ_INFO(u32 length, const u8* encoding, PKCS10_CERT_REQ_INFO* body) {
    Clear_Err();
    SequenceList list;
    if (ASN1_Decode_Sequence(length, encoding, list.out()) != 0)
        return fail(604, 2, "ASN1_Decode_Sequence");
    if (list.empty()) return fail(604, 3, "encode error");

    DATA_BUFFER version{0, nullptr};
    const DATA_BUFFER& versionElement = list.at(0)->element;
    if (Der_Decode_PKCS10_Version(versionElement.length, versionElement.data, &version) != 0)
        return fail(604, 4, "Der_Decode_Version");
    // An INTEGER without content octets has no version to read.
    const bool hasVersion = version.length != 0;
    // Only the first content octet is kept. INTEGER 0 has content octets 00, which gives version
    // 0; any other value is taken here and refused later by l2u_pkcs10_version.
    body->version = hasVersion ? version.data[0] : 0;
    if (free_DATA_BUFFER(&version) != 0) return fail(604, 5, "free_DATA_BUFFER");
    // The temporary buffer is freed before this check so that an empty INTEGER does not leak it.
    if (!hasVersion) return fail(604, 4, "Der_Decode_Version");

    const ASN1_SEQUENCE* subject = list.at(1);
    // Nothing but the version is in body yet, and it needs no release, so this path returns
    // without freeing.
    if (!subject) return fail(604, 10, " ");
    if (Der_Decode_X500_Name(subject->element.length, subject->element.data, &body->subject) != 0)
        return fail(604, 11, "Der_Decode_X500_Name");

    const ASN1_SEQUENCE* key = list.at(2);
    if (!key) {
        // From here on body holds a decoded subject, so every failure frees the whole body.
        free_PKCS10_CERT_REQ_INFO(body);
        return fail(604, 16, " ");
    }
    if (Der_Decode_X509_Public_Key(key->element.length, key->element.data,
                                   &body->subjectPublicKeyInfo) != 0) {
        free_PKCS10_CERT_REQ_INFO(body);
        return fail(604, 17, "Der_Decode_X509_Public_Key");
    }

    // The attributes element is optional; when it is absent, body->attributes stays as
    // ini_PKCS10_CERT_REQ_INFO left it.
    if (const ASN1_SEQUENCE* attributes = list.at(3)) {
        if (copy_DATA_BUFFER(&body->attributes, attributes->element.length,
                             attributes->element.data) != 0) {
            free_PKCS10_CERT_REQ_INFO(body);
            return fail(604, 21, "copy_DATA_BUFFER");
        }
    }
    if (free_ASN1_SEQUENCE(list.release()) != 0) {
        free_PKCS10_CERT_REQ_INFO(body);
        return fail(604, 23, "free_ASN1_SEQUENCE");
    }
    return 0;
}

u32 u2l_pkcs10_version(u8 version, PKCS10_CERT_REQ_INFO* body) {
    Clear_Err();
    // Only version 0 is accepted, so a caller record with version 1 fails with step 1 and
    // u2l_USER_PKCS10_CERT_REQ_INFO fails with step 2.
    if (version != 0) return fail(605, 1, "version error");
    body->version = 0;
    return 0;
}

u32 l2u_pkcs10_version(u8 version, u8* userVersion) {
    Clear_Err();
    if (version != 0) return fail(606, 1, "version error");
    *userVersion = 0;
    return 0;
}

// The caller's value is ignored; every request gets the two-octet empty [0] set from
// kEmptyAttributes.
u32 u2l_attributes(u32 /*attributes*/, DATA_BUFFER* out) {
    Clear_Err();
    if (copy_DATA_BUFFER(out, sizeof kEmptyAttributes, kEmptyAttributes) != 0)
        return fail(607, 1, "malloc");
    return 0;
}

// Does nothing, so user->attributes keeps the 0 written by ini_USER_PKCS10_CERT_REQ_INFO.
u32 l2u_attributes(const DATA_BUFFER* /*attributes*/, u32* /*userAttributes*/) { return 0; }

u32 u2l_USER_PKCS10_CERT_REQ_INFO(const USER_PKCS10_CERT_REQ_INFO* user,
                                  PKCS10_CERT_REQ_INFO* body) {
    Clear_Err();
    // Initializing first lets the single cleanup path below free body whichever step failed.
    if (ini_PKCS10_CERT_REQ_INFO(body) != 0) return fail(609, 1, "ini_PKCS10_CERT_REQ_INFO");
    u32 err_no = 0;
    const char* text = nullptr;
    // The else-if chain stops at the first failing step and records its number and text. Only
    // complete success returns early, with body left owned by the caller.
    if (u2l_pkcs10_version(user->version, body) != 0) {
        err_no = 2, text = "u2l_pkcs10_version";
    } else if (u2l_X500_NAME(&user->subject, &body->subject) != 0) {
        err_no = 3, text = "u2l_X500_NAME";
    } else if (u2l_subjectPublicKeyInfo(&user->subjectPublicKeyInfo, &body->subjectPublicKeyInfo) !=
               0) {
        err_no = 4, text = "u2l_subjectPublicKeyInfo";
    } else if (u2l_attributes(user->attributes, &body->attributes) != 0) {
        err_no = 5, text = "u2l_attributes";
    } else {
        return 0;
    }
    free_PKCS10_CERT_REQ_INFO(body);
    return fail(609, err_no, text);
}

u32 l2u_USER_PKCS10_CERT_REQ_INFO(const PKCS10_CERT_REQ_INFO* body,
                                  USER_PKCS10_CERT_REQ_INFO* user) {
    Clear_Err();
    // Zeroing the record first means fields this conversion does not set, such as attributes, read
    // as 0.
    ini_USER_PKCS10_CERT_REQ_INFO(user);
    // A decoded version other than 0 is refused here even though Der_Decode_PKCS10_CERT_REQ_INFO
    // accepted it.
    if (l2u_pkcs10_version(body->version, &user->version) != 0)
        return fail(610, 2, "l2u_pkcs10_version");
    if (l2u_X500_NAME(body->subject, &user->subject) != 0) return fail(610, 3, "l2u_X500_NAME");
    if (l2u_subjectPublickeyInfo(&body->subjectPublicKeyInfo, &user->subjectPublicKeyInfo) != 0)
        return fail(610, 4, "l2u_subjectPublickeyInfo");
    l2u_attributes(&body->attributes, &user->attributes);
    return 0;
}

u32 c2d_USER_PKCS10_CERT_REQ_INFO(const USER_PKCS10_CERT_REQ_INFO* user, u8* out, u32* outLength) {
    Clear_Err();
    // The guard frees the internal body on every return, including after the copy out succeeds.
    BodyGuard guard;
    if (u2l_USER_PKCS10_CERT_REQ_INFO(user, &guard.body) != 0)
        return fail(611, 2, "u2l_USER_PKCS10_CERT_REQ_INFO");
    ScopedBuffer der;
    const PKCS10_CERT_REQ_INFO& body = guard.body;
    if (Der_Encode_PKCS10_CERT_REQ_INFO(body.version, body.subject, body.subjectPublicKeyInfo,
                                        body.attributes, der.get()) != 0) {
        return fail(611, 3, "Der_Encode_PKCS10_CERT_REQ_INFO");
    }
    // out is taken to hold kRequestWorkSize octets. An 8192-octet body is copied and an 8193-octet
    // one is refused before memcpy can write past it.
    if (der.length() > kRequestWorkSize) return fail(611, 4, "request body too long");
    std::memcpy(out, der.data(), der.length());
    *outLength = der.length();
    return 0;
}

u32 d2c_USER_PKCS10_CERT_REQ_INFO(const u8* der, u32 derLength, USER_PKCS10_CERT_REQ_INFO* user) {
    Clear_Err();
    BodyGuard guard;
    // Initializing first leaves the guard's free a defined body even if decoding fails at once.
    if (ini_PKCS10_CERT_REQ_INFO(&guard.body) != 0) return fail(612, 1, "ini_PKCS10_CERT_REQ_INFO");
    if (Der_Decode_PKCS10_CERT_REQ_INFO(derLength, der, &guard.body) != 0)
        return fail(612, 1, "Der_Decode_PKCS10_CERT_REQ_INFO");
    if (l2u_USER_PKCS10_CERT_REQ_INFO(&guard.body, user) != 0)
        return fail(612, 2, "l2u_USER_PKCS10_CERT_REQ_INFO");
    // Freed explicitly so that a failure to release is returned as an error code, which the
    // guard's destructor could not do.
    if (free_PKCS10_CERT_REQ_INFO(&guard.body) != 0) return fail(612, 2, "free_X509_TBS_CERT");
    return 0;
}

// Encodes the body, signs its DER with the named key and wraps body,
// algorithm and signature in the signed envelope.
u32 c2d_USER_PKCS10_CERT_REQ(const USER_PKCS10_CERT_REQ_INFO* user,
                             const USER_X509_ALG_ID* signatureAlgorithm,
                             const USER_KEY_REFERENCE* key, u8* out, u32* outLength) {
    Clear_Err();
    // One heap buffer of kRequestWorkSize octets holds the encoded body first and the signature
    // afterwards.
    const auto work = std::make_unique<u8[]>(kRequestWorkSize);
    u32 workLength = 0;
    if (c2d_USER_PKCS10_CERT_REQ_INFO(user, work.get(), &workLength) != 0)
        return fail(613, 1, "c2d_USER_PKCS10_CERT_REQ_INFO");

    // Frees the packet's tbs, algorithm and signature on every return once any of them has been
    // filled.
    struct PacketGuard {
        COMMON_SIGNED_PACKET packet{};
        ~PacketGuard() { free_COMMON_SIGNED_PACKET(&packet); }
    } guard;
    COMMON_SIGNED_PACKET& packet = guard.packet;
    if (copy_DATA_BUFFER(&packet.tbs, workLength, work.get()) != 0) return fail(613, 2, "malloc");
    if (u2l_signature(signatureAlgorithm, &packet.signatureAlgorithm) != 0)
        return fail(613, 2, "u2l_signature");
    // The body's DER is in packet.tbs now, so the work buffer takes the signature.
    u32 signatureLength = 0;
    // The signature is computed over the copy in packet.tbs, and the algorithm given to the signer
    // is the caller's own signatureAlgorithm->algorithm. The signer may write up to
    // kRequestWorkSize octets back into the work buffer.
    if (Sign_With_Key_File(signatureAlgorithm->algorithm, key->keyReference, packet.tbs.data,
                           packet.tbs.length, work.get(), kRequestWorkSize,
                           &signatureLength) != 0) {
        return fail(613, 3, "Crypt_Gen_Signature");
    }
    if (copy_DATA_BUFFER(&packet.signature, signatureLength, work.get()) != 0)
        return fail(613, 3, "malloc");

    ScopedBuffer request;
    if (Der_Encode_COMMON_SIGNED_PACKET(packet.tbs, packet.signatureAlgorithm, packet.signature,
                                        request.get()) != 0) {
        return fail(613, 4, "Der_Encode_COMMON_SIGNED_PACKET");
    }
    // The envelope has the same cap as the body. An encoded request above 8192 octets is refused
    // before it is copied into out.
    if (request.length() > kRequestWorkSize) return fail(613, 7, "request too long");
    std::memcpy(out, request.data(), request.length());
    *outLength = request.length();
    // Freed explicitly so that a failure to release is reported as an error code.
    if (free_COMMON_SIGNED_PACKET(&packet) != 0) return fail(613, 5, "free_COMMON_SIGNED_PACKET");
    return 0;
}

u32 d2c_USER_PKCS10_CERT_REQ(const u8* der, u32 derLength, USER_PKCS10_CERT_REQ_INFO* user,
                             USER_X509_ALG_ID* signatureAlgorithm, u8* signature,
                             u32* signatureLength) {
    // 614 is the error code given to d2c_signed_request for this request type, and decode_body
    // turns the envelope's body into the caller record.
    return d2c_signed_request(614, "d2c_USER_PKCS10_CERT_REQ", der, derLength, decode_body, user,
                              signatureAlgorithm, signature, signatureLength);
}

u32 ini_PKCS10_CERT_REQ_INFO(PKCS10_CERT_REQ_INFO* body) {
    // The null subject and zeroed fields let free_PKCS10_CERT_REQ_INFO run right after this call.
    body->version = 0;
    body->subject = nullptr;
    if (ini_X509_PUBLIC_KEY(&body->subjectPublicKeyInfo) != 0)
        return fail(615, 1, "ini_X509_PUBLIC_KEY");
    if (ini_DATA_BUFFER(&body->attributes) != 0) return fail(615, 2, "ini_DATA_BUFFER");
    return 0;
}

u32 free_PKCS10_CERT_REQ_INFO(PKCS10_CERT_REQ_INFO* body) {
    const u32 name = free_X500_NAME(body->subject);
    // The pointer is cleared before the result is checked. A later free, such as the one in a
    // guard's destructor, then never passes the same name again, even when this free failed.
    body->subject = nullptr;
    if (name != 0) return fail(616, 1, "free_X500_NAME");
    if (free_X509_PUBLIC_KEY(&body->subjectPublicKeyInfo) != 0)
        return fail(616, 2, "free_X509_PUBLIC_KEY");
    if (free_DATA_BUFFER(&body->attributes) != 0) return fail(616, 3, "free_DATA_BUFFER");
    return 0;
}

void ini_USER_PKCS10_CERT_REQ_INFO(USER_PKCS10_CERT_REQ_INFO* user) {
    // Every field becomes zero, attributes included, before a conversion fills the record.
    std::memset(user, 0, sizeof *user);
}
