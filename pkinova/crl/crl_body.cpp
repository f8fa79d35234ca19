// The TBSCertList: caller-side and internal body, the conversions between
// them, and its DER.
//
// TBSCertList ::= SEQUENCE { version INTEGER OPTIONAL, signature
//   AlgorithmIdentifier, issuer Name, thisUpdate Time, nextUpdate Time
//   OPTIONAL, revokedCertificates SEQUENCE OF entry OPTIONAL,
//   crlExtensions [0] EXPLICIT Extensions OPTIONAL }
#include <cstring>

#include "core/element_list.h"
#include "core/error_stack.h"
#include "crl/crl_model.h"

namespace {

// The crlExtensions element is [0] EXPLICIT, so its tag octet alone tells it apart from the
// revokedCertificates SEQUENCE during the scan.
constexpr u8 kTagExtensions = kTagExplicit;  // [0] EXPLICIT, constructed

// thisUpdate and nextUpdate may each be either UTCTime or GeneralizedTime.
bool is_time(u8 tag) { return tag == kTagUTCTime || tag == kTagGeneralizedTime; }

// Every scan failure is reported under function 906, and err_no tells which position failed.
u32 scan_error(u32 err_no) { return fail(906, err_no, "encode error"); }

// Appends one encoder's output to the element list.
template <class Encode>
u32 append(SequenceList& items, u32 err_no, const char* step, Encode encode) {
    // Any failure to get a node is reported as 905/8, whichever element was being added; otherwise
    // the step's own err_no is used.
    ASN1_SEQUENCE* cell = items.append_node();
    if (!cell) return fail(905, 8, "new_ASN1_SEQUENCE");
    if (encode(&cell->element) != 0) return fail(905, err_no, step);
    return 0;
}

// The revoked list and the extensions are kept as complete encodings, tag included, and are copied
// unchanged in both directions.
u32 copy_into(const DATA_BUFFER& from, DATA_BUFFER* to) {
    return copy_DATA_BUFFER(to, from.length, from.data);
}

}  // namespace

u32 ini_USER_crlTbsCertList_INFO(USER_crlTbsCertList_INFO* body) {
    std::memset(body, 0, sizeof *body);
    return 0;
}

// The signature is initialised after the zeroing, so free_CRL_TBS_CERT_LIST can be run on a body
// that was only half filled.
u32 ini_CRL_TBS_CERT_LIST(CRL_TBS_CERT_LIST* body) {
    std::memset(body, 0, sizeof *body);
    ini_X509_ALG_ID(&body->signature);
    return 0;
}

// Ends by re-initialising, so the body is left empty and ready for reuse.
u32 free_CRL_TBS_CERT_LIST(CRL_TBS_CERT_LIST* body) {
    free_X509_ALG_ID(&body->signature);
    free_X500_NAME(body->issuer);
    free_DATA_BUFFER(&body->revokedCertificates);
    free_DATA_BUFFER(&body->crlExtensions);
    return ini_CRL_TBS_CERT_LIST(body);
}

// ---- Version: 0 or 1, written as a plain INTEGER ---------------------------------

u32 u2l_crl_version(u8 user, u8* internal) {
    // Only 0 and 1 pass; for example 2 is refused with 924/1.
    Clear_Err();
    if (user > 1) return fail(924, 1, "version error");
    *internal = user;
    return 0;
}

u32 l2u_crl_version(u8 internal, u8* user) {
    Clear_Err();
    if (internal > 1) return fail(925, 1, "version error");
    *user = internal;
    return 0;
}

// The version is encoded from one content byte, so it is always a one-byte INTEGER value.
u32 Der_Encode_CRL_Version(u8 version, DATA_BUFFER* out) {
    Clear_Err();
    if (ASN1_Encode_Integer(1, &version, out) != 0) return fail(901, 1, "ASN1_Encode_Integer");
    return 0;
}

// Only the first content byte is kept; for example content 01 gives 1. The range 0 to 1 is not
// checked here but later, in l2u_crl_version.
u32 Der_Decode_CRL_Version(u32 length, const u8* encoding, u8* version) {
    Clear_Err();
    ScopedBuffer content;
    if (ASN1_Decode_Integer(length, encoding, content.get()) != 0)
        return fail(902, 1, "ASN1_Decode_Integer");
    if (content.length() == 0) return fail(902, 2, "encode error");
    *version = content.data()[0];
    return 0;
}

// ---- Caller-side body to internal body to DER ------------------------------------

u32 u2l_CRL_TBS_CERT_LIST(const USER_crlTbsCertList_INFO* user, CRL_TBS_CERT_LIST* body) {
    // The body is initialised first so that the failure path can free it. The presence flags are
    // copied before any conversion is made.
    Clear_Err();
    ini_CRL_TBS_CERT_LIST(body);
    body->versionPresent = user->versionPresent;
    body->nextUpdatePresent = user->nextUpdatePresent;
    body->revokedPresent = user->revokedPresent;
    body->extensionsPresent = user->extensionsPresent;
    u32 err_no = 0;
    const char* step = nullptr;
    // The conversions run in TBSCertList order and stop at the first one that fails; that step's
    // err_no and name are reported under 932. A version that is absent stays 0.
    if (user->versionPresent && u2l_crl_version(user->version, &body->version) != 0) {
        err_no = 2, step = "u2l_crl_version";
    } else if (u2l_signature(&user->signature, &body->signature) != 0) {
        err_no = 3, step = "u2l_signature";
    } else if (u2l_X500_NAME(&user->issuer, &body->issuer) != 0) {
        err_no = 4, step = "u2l_X500_NAME";
    } else if (u2l_X509_TIME(user->thisUpdate, &body->thisUpdate) != 0) {
        err_no = 5, step = "u2l_X509_TIME";
    } else if (user->nextUpdatePresent && u2l_X509_TIME(user->nextUpdate, &body->nextUpdate) != 0) {
        err_no = 6, step = "u2l_X509_TIME";
    } else if (user->revokedPresent &&
               u2l_REVOKED_CERT_LIST(user->revokedCertificates, &body->revokedCertificates) != 0) {
        err_no = 7, step = "u2l_REVOKED_CERT";
    } else if (user->extensionsPresent && u2l_CRL_EXTENSIONS(user, &body->crlExtensions) != 0) {
        err_no = 8, step = "u2l_CRL_EXTENSIONS";
    }
    // After a failure the body is freed, so the caller gets an empty body and not a partial one.
    if (err_no == 0) return 0;
    free_CRL_TBS_CERT_LIST(body);
    return fail(932, err_no, step);
}

// Elements are appended in TBSCertList order, and each optional one only when its flag is set. A
// failing append has already called fail, so the code only returns 1.
u32 Der_Encode_CRL_TBS_CERT_LIST(const CRL_TBS_CERT_LIST* body, DATA_BUFFER* out) {
    Clear_Err();
    SequenceList items;
    if (body->versionPresent && append(items, 1, "Der_Encode_CRL_Version", [&](DATA_BUFFER* at) {
            return Der_Encode_CRL_Version(body->version, at);
        }))
        return 1;
    // The || stops at the first mandatory element that fails, so later elements are never
    // appended.
    if (append(items, 2, "Der_Encode_X509_Alg_Id",
               [&](DATA_BUFFER* at) { return Der_Encode_X509_Alg_Id(body->signature, at); }) ||
        append(items, 3, "Der_Encode_X500_Name",
               [&](DATA_BUFFER* at) { return Der_Encode_X500_Name(body->issuer, at); }) ||
        append(items, 4, "Der_Encode_X509_TIME",
               [&](DATA_BUFFER* at) { return Der_Encode_X509_TIME(&body->thisUpdate, at); }))
        return 1;
    if (body->nextUpdatePresent && append(items, 5, "Der_Encode_X509_TIME", [&](DATA_BUFFER* at) {
            return Der_Encode_X509_TIME(&body->nextUpdate, at);
        }))
        return 1;
    // These buffers must already hold their whole element, SEQUENCE or [0], because they are
    // inserted as they stand.
    if (body->revokedPresent && append(items, 6, "copy_DATA_BUFFER", [&](DATA_BUFFER* at) {
            return copy_into(body->revokedCertificates, at);
        }))
        return 1;
    if (body->extensionsPresent && append(items, 7, "copy_DATA_BUFFER", [&](DATA_BUFFER* at) {
            return copy_into(body->crlExtensions, at);
        }))
        return 1;
    if (ASN1_Encode_Sequence(items.head(), out) != 0) return fail(905, 9, "ASN1_Encode_Sequence");
    return 0;
}

// The body is initialised by u2l_CRL_TBS_CERT_LIST, and on failure it has already been freed
// there, so only the encode path frees it. That happens whether the encoding succeeded or not.
u32 c2d_USER_crlTbsCertList(const USER_crlTbsCertList_INFO* user, DATA_BUFFER* out) {
    Clear_Err();
    CRL_TBS_CERT_LIST body;
    if (u2l_CRL_TBS_CERT_LIST(user, &body) != 0) return fail(934, 1, "u2l_CRL_TBS_CERT_LIST");
    const u32 result = Der_Encode_CRL_TBS_CERT_LIST(&body, out);
    free_CRL_TBS_CERT_LIST(&body);
    return result != 0 ? fail(934, 2, "Der_Encode_CRL_TBS_CERT_LIST") : 0;
}

// ---- DER to internal body to caller-side body -------------------------------------

// Sets the presence flags from the tags of the body's elements, in the order
// the elements may stand.
u32 Scan_Options_CRL_TBS_CERT_LIST(const ASN1_SEQUENCE* first, CRL_TBS_CERT_LIST* body) {
    // Only tag octets are read here and nothing is decoded. For example, INTEGER, SEQUENCE,
    // SEQUENCE, UTCTime, UTCTime, [0] flags the version, nextUpdate and the extensions, but not
    // the revoked list.
    Clear_Err();
    const ASN1_SEQUENCE* at = first;
    if (!at) return scan_error(2);
    const auto tag = [](const ASN1_SEQUENCE* node) { return node->element.data[0]; };
    // A leading INTEGER means the version is present. Otherwise the first element must already be
    // the algorithm SEQUENCE.
    if (tag(at) == kTagInteger) {
        body->versionPresent = 1;
        at = at->next;
    } else if (tag(at) != kTagSequence) {
        return scan_error(1);
    }
    if (!at) return scan_error(4);
    if (tag(at) != kTagSequence) return scan_error(3);
    at = at->next;
    if (!at) return scan_error(6);
    if (tag(at) != kTagSequence) return scan_error(5);
    at = at->next;
    if (!at) return scan_error(8);
    if (!is_time(tag(at))) return scan_error(7);
    at = at->next;
    // A body may end right after thisUpdate, and then every optional flag stays 0.
    if (!at) return 0;
    // In the fifth place, a time means nextUpdate, a SEQUENCE means the revoked list, and [0]
    // means the extensions.
    if (is_time(tag(at))) {
        body->nextUpdatePresent = 1;
    } else if (tag(at) == kTagSequence) {
        body->revokedPresent = 1;
    } else if (tag(at) == kTagExtensions) {
        body->extensionsPresent = 1;
    } else {
        return scan_error(9);
    }
    at = at->next;
    if (!at) return 0;
    // A SEQUENCE that follows [0] also sets revokedPresent. In that case the decode loop then
    // finds [0] where it wants the SEQUENCE and refuses the body with 907/10.
    if (tag(at) == kTagSequence) {
        body->revokedPresent = 1;
    } else if (tag(at) == kTagExtensions) {
        body->extensionsPresent = 1;
    } else {
        return scan_error(10);
    }
    at = at->next;
    if (!at) return 0;
    // Only the extensions may stand in the seventh place. Any element after it is never looked at.
    if (tag(at) != kTagExtensions) return scan_error(11);
    body->extensionsPresent = 1;
    return 0;
}

namespace {

// One element of the body in its fixed place: whether the scan flagged it
// (null: always there), the tag it must have (0: either time type), and how
// it is decoded.
struct DecodeStep {
    // This is the presence flag in the body, or null for the algorithm, issuer and thisUpdate,
    // which are always there.
    u8 CRL_TBS_CERT_LIST::*flag;
    // This is the tag the element must have; 0 accepts either time type.
    u8 tag;
    // This is reported under function 907 when the decode step fails.
    u32 err_no;
    const char* name;
    u32 (*decode)(const DATA_BUFFER& element, CRL_TBS_CERT_LIST* body);
};

// The order matches TBSCertList, so walking the list once pairs each flagged step with the next
// element.
constexpr DecodeStep kDecodeSteps[] = {
    {&CRL_TBS_CERT_LIST::versionPresent, kTagInteger, 3, "Der_Decode_CRL_Version",
     [](const DATA_BUFFER& e, CRL_TBS_CERT_LIST* b) {
         return Der_Decode_CRL_Version(e.length, e.data, &b->version);
     }},
    {nullptr, kTagSequence, 4, "Der_Decode_X509_Alg_Id",
     [](const DATA_BUFFER& e, CRL_TBS_CERT_LIST* b) {
         return Der_Decode_X509_Alg_Id(e.length, e.data, &b->signature);
     }},
    {nullptr, kTagSequence, 5, "Der_Decode_X500_Name",
     [](const DATA_BUFFER& e, CRL_TBS_CERT_LIST* b) {
         return Der_Decode_X500_Name(e.length, e.data, &b->issuer);
     }},
    {nullptr, 0, 6, "Der_Decode_X509_TIME",
     [](const DATA_BUFFER& e, CRL_TBS_CERT_LIST* b) {
         return Der_Decode_X509_TIME(&e, &b->thisUpdate);
     }},
    {&CRL_TBS_CERT_LIST::nextUpdatePresent, 0, 7, "Der_Decode_X509_TIME",
     [](const DATA_BUFFER& e, CRL_TBS_CERT_LIST* b) {
         return Der_Decode_X509_TIME(&e, &b->nextUpdate);
     }},
    {&CRL_TBS_CERT_LIST::revokedPresent, kTagSequence, 8, "copy_DATA_BUFFER",
     [](const DATA_BUFFER& e, CRL_TBS_CERT_LIST* b) {
         return copy_into(e, &b->revokedCertificates);
     }},
    {&CRL_TBS_CERT_LIST::extensionsPresent, kTagExtensions, 9, "copy_DATA_BUFFER",
     [](const DATA_BUFFER& e, CRL_TBS_CERT_LIST* b) { return copy_into(e, &b->crlExtensions); }},
};

// For example, tag_fits(0, kTagGeneralizedTime) is true and tag_fits(kTagSequence, kTagExtensions)
// is false.
bool tag_fits(u8 wanted, u8 tag) { return wanted == 0 ? is_time(tag) : tag == wanted; }

}  // namespace

u32 Der_Decode_CRL_TBS_CERT_LIST(u32 length, const u8* encoding, CRL_TBS_CERT_LIST* body) {
    Clear_Err();
    // The body is initialised first so that every failure path can free it.
    ini_CRL_TBS_CERT_LIST(body);
    SequenceList elements;
    if (ASN1_Decode_Sequence(length, encoding, elements.out()) != 0)
        return fail(907, 1, "ASN1_Decode_Sequence");
    // A failed scan has only set flags and allocated nothing, so no free is needed here.
    if (Scan_Options_CRL_TBS_CERT_LIST(elements.head(), body) != 0)
        return fail(907, 2, "Scan_Options_CRL_TBS_CERT_LIST");
    // The elements in their fixed order; each flagged one must stand in its
    // place with the tag the scan saw for it.
    const ASN1_SEQUENCE* at = elements.head();
    for (const DecodeStep& step : kDecodeSteps) {
        // A step that is not flagged uses up no element.
        if (step.flag && !(body->*step.flag)) continue;
        // The tag is checked a second time because the scan can flag elements that stand out of
        // order.
        if (!at || !tag_fits(step.tag, at->element.data[0])) {
            free_CRL_TBS_CERT_LIST(body);
            return fail(907, 10, "encode error");
        }
        // A step that fails may leave earlier fields filled in, so the whole body is freed.
        if (step.decode(at->element, body) != 0) {
            free_CRL_TBS_CERT_LIST(body);
            return fail(907, step.err_no, step.name);
        }
        at = at->next;
    }
    // Elements after the last flagged one are ignored.
    return 0;
}

// The caller's record is zeroed first, and the flags are copied before the conversions. The steps
// then run in order and stop at the first failure, which is reported under 933.
u32 l2u_CRL_TBS_CERT_LIST(const CRL_TBS_CERT_LIST* body, USER_crlTbsCertList_INFO* user) {
    Clear_Err();
    ini_USER_crlTbsCertList_INFO(user);
    user->versionPresent = body->versionPresent;
    user->nextUpdatePresent = body->nextUpdatePresent;
    user->revokedPresent = body->revokedPresent;
    user->extensionsPresent = body->extensionsPresent;
    u32 err_no = 0;
    const char* step = nullptr;
    if (body->versionPresent && l2u_crl_version(body->version, &user->version) != 0) {
        err_no = 1, step = "l2u_crl_version";
    } else if (l2u_signature(&body->signature, &user->signature) != 0) {
        err_no = 2, step = "l2u_signature";
    } else if (l2u_X500_NAME(body->issuer, &user->issuer) != 0) {
        err_no = 3, step = "l2u_X500_NAME";
    } else if (l2u_X509_TIME(&body->thisUpdate, user->thisUpdate) != 0) {
        err_no = 4, step = "l2u_X509_TIME";
    } else if (body->nextUpdatePresent && l2u_X509_TIME(&body->nextUpdate, user->nextUpdate) != 0) {
        err_no = 5, step = "l2u_X509_TIME";
    } else if (body->revokedPresent &&
               l2u_REVOKED_CERT_LIST(&body->revokedCertificates, &user->revokedCertificates) != 0) {
        err_no = 6, step = "l2u_REVOKED_CERT_LIST";
    } else if (body->extensionsPresent && l2u_CRL_EXTENSIONS(&body->crlExtensions, user) != 0) {
        err_no = 7, step = "l2u_CRL_EXTENSIONS";
    }
    if (err_no == 0) return 0;
    // The revoked list is the only caller-side allocation made here. It is freed and its pointer
    // cleared, so the caller is never left holding freed memory.
    free_USER_revokedCert_INFO(user->revokedCertificates);
    user->revokedCertificates = nullptr;
    return fail(933, err_no, step);
}

// The decoder initialises the body and frees it on its own failure. After the conversion the body
// is freed whatever the result.
u32 d2c_USER_crlTbsCertList(u32 length, const u8* encoding, USER_crlTbsCertList_INFO* user) {
    Clear_Err();
    CRL_TBS_CERT_LIST body;
    if (Der_Decode_CRL_TBS_CERT_LIST(length, encoding, &body) != 0)
        return fail(935, 1, "Der_Decode_CRL_TBS_CERT_LIST");
    const u32 result = l2u_CRL_TBS_CERT_LIST(&body, user);
    free_CRL_TBS_CERT_LIST(&body);
    return result != 0 ? fail(935, 2, "l2u_CRL_TBS_CERT_LIST") : 0;
}
