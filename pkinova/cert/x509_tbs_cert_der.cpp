// The certificate body as DER (the TBSCertificate of RFC 5280 4.1):
//
//   SEQUENCE { [0] EXPLICIT version OPTIONAL, serialNumber, signature, issuer,
//              validity, subject, subjectPublicKeyInfo,
//              [1] issuerUniqueID OPTIONAL, [2] subjectUniqueID OPTIONAL,
//              [3] extensions OPTIONAL }
//
// and the body codecs that go between DER and the caller's record.
#include <cstring>

#include "cert/x509_tbs_cert.h"
#include "core/data_buffer.h"
#include "core/element_list.h"
#include "core/error_stack.h"

namespace {

// First octets that mark the optional elements of a body.
constexpr u8 kVersionTag = 0xA0;
// As first octets, [1] and [2] are primitive because the unique IDs are implicitly tagged BIT
// STRINGs, while [0] and [3] are constructed because they wrap an explicit INTEGER and the
// extensions SEQUENCE.
constexpr u8 kIssuerUniqueIdTag = 0x81;
constexpr u8 kSubjectUniqueIdTag = 0x82;
constexpr u8 kExtensionsTag = 0xA3;

// One element of the body: the err_no of its list cell and of its encoder,
// and the encoder's name for the error entry.
struct EncodeStep {
    u32 cellErr;
    u32 stepErr;
    const char* text;
};

// Appends a cell and fills it through encode(); reports under 219.
template <class Encode>
u32 append_element(SequenceList& list, const EncodeStep& step, Encode encode) {
    // The cell joins the list before its element is encoded, so the list order is exactly the
    // order of the append_element calls.
    ASN1_SEQUENCE* cell = list.append_node();
    if (!cell) return fail(219, step.cellErr, "new_ASN1_SEQUENCE");
    if (encode(&cell->element) != 0) return fail(219, step.stepErr, step.text);
    return 0;
}

// The calls run in the DER order of the fields and each || chain stops at the first failing
// element; optional fields are appended only when their presence flag is set, so a body with
// versionPresent 0 encodes no [0] element at all.
u32 encode_elements(const X509_TBS_CERT* body, SequenceList& list) {
    if (body->versionPresent &&
        append_element(list, {2, 4, "Der_Encode_Version"}, [&](DATA_BUFFER* out) {
            return Der_Encode_Version(1, &body->version, out);
        }) != 0) {
        return 1;
    }
    if (append_element(list, {5, 6, "Der_Encode_serialNumber"},
                       [&](DATA_BUFFER* out) {
                           return Der_Encode_serialNumber(body->serialNumber.length,
                                                          body->serialNumber.data, out);
                       }) != 0 ||
        append_element(
            list, {7, 8, "Der_Encode_X509_Alg_Id"},
            [&](DATA_BUFFER* out) { return Der_Encode_X509_Alg_Id(body->signature, out); }) != 0 ||
        append_element(list, {9, 10, "Der_Encode_X500_Name"},
                       [&](DATA_BUFFER* out) { return Der_Encode_X500_Name(body->issuer, out); }) !=
            0 ||
        append_element(
            list, {11, 12, "Der_Encode_Validity"},
            [&](DATA_BUFFER* out) { return Der_Encode_Validity(body->validity, out); }) != 0 ||
        append_element(
            list, {13, 14, "Der_Encode_X500_Name"},
            [&](DATA_BUFFER* out) { return Der_Encode_X500_Name(body->subject, out); }) != 0 ||
        append_element(list, {15, 16, "Der_Encode_X509_Public_Key"}, [&](DATA_BUFFER* out) {
            return Der_Encode_X509_Public_Key(body->subjectPublicKeyInfo, out);
        }) != 0) {
        return 1;
    }
    if (body->issuerUniqueIDPresent &&
        append_element(list, {17, 18, "Der_Encode_X509_issuerUniqueID"}, [&](DATA_BUFFER* out) {
            return Der_Encode_X509_issuerUniqueID(body->issuerUniqueID, out);
        }) != 0) {
        return 1;
    }
    if (body->subjectUniqueIDPresent &&
        append_element(list, {19, 20, "Der_Encode_X509_subjectUniqueID"}, [&](DATA_BUFFER* out) {
            return Der_Encode_X509_subjectUniqueID(body->subjectUniqueID, out);
        }) != 0) {
        return 1;
    }
    // The extensions buffer already holds the complete [3] field.
    if (body->extensionsPresent &&
        append_element(list, {21, 22, "copy_DATA_BUFFER"}, [&](DATA_BUFFER* out) {
            return copy_DATA_BUFFER(out, body->extensions.length, body->extensions.data);
        }) != 0) {
        return 1;
    }
    return 0;
}

}  // namespace

u32 Der_Encode_X509_Tbs_Cert(const X509_TBS_CERT* body, DATA_BUFFER* out) {
    Clear_Err();
    // out starts empty; an element failure returns 1 with its entry already pushed under 219, and
    // only entry 23 belongs to the sequence step itself.
    if (ini_DATA_BUFFER(out) != 0) return fail(219, 1, "ini_DATA_BUFFER");
    SequenceList list;
    if (encode_elements(body, list) != 0) return 1;
    if (ASN1_Encode_Sequence(list.head(), out) != 0) return fail(219, 23, "ASN1_Encode_Sequence");
    return 0;
}

u32 Scan_X509_Tbs_Cert(const ASN1_SEQUENCE* elements, X509_TBS_CERT* body) {
    Clear_Err();
    // The four flags are cleared before the null check, so they are defined even when the split
    // body is empty and the call fails.
    body->versionPresent = 0;
    body->issuerUniqueIDPresent = 0;
    body->subjectUniqueIDPresent = 0;
    body->extensionsPresent = 0;
    if (!elements) return fail(220, 1, "p==NULL");
    // Tags are matched wherever an element stands, not by position: in a well-formed body the
    // serialNumber INTEGER starts with 0x02 and the other required fields with 0x30, so none of
    // them sets a flag, and a repeated tag only sets its flag again.
    for (const ASN1_SEQUENCE* cell = elements; cell; cell = cell->next) {
        // An empty element has no first octet to read, so it is skipped.
        if (cell->element.length == 0) continue;
        switch (cell->element.data[0]) {
            case kVersionTag:
                body->versionPresent = 1;
                break;
            case kIssuerUniqueIdTag:
                body->issuerUniqueIDPresent = 1;
                break;
            case kSubjectUniqueIdTag:
                body->subjectUniqueIDPresent = 1;
                break;
            case kExtensionsTag:
                body->extensionsPresent = 1;
                break;
            default:
                break;
        }
    }
    return 0;
}

namespace {

// Walks the split body in order; each required element that is missing is
// reported with its own err_no and the text " ".
class ElementCursor {
public:
    explicit ElementCursor(ASN1_SEQUENCE* first) : cell_(first) {}

    // The next element, or null (with the entry pushed) when there is none.
    DATA_BUFFER* next(u32 missingErr) {
        // Running out of elements pushes the caller's entry under 221 and returns null, which each
        // caller turns into a plain return of 1.
        if (!cell_) {
            fail(221, missingErr, " ");
            return nullptr;
        }
        DATA_BUFFER* element = &cell_->element;
        cell_ = cell_->next;
        return element;
    }

private:
    ASN1_SEQUENCE* cell_;
};

// The version is the first content octet of the INTEGER inside [0]; an
// INTEGER without content octets names no version.
u32 decode_version(const DATA_BUFFER& element, u8* version) {
    ScopedBuffer integer;
    if (Der_Decode_Version(element.length, element.data, integer.get()) != 0)
        return fail(221, 4, "Der_Decode_Version");
    // Only the first content octet is kept: version 3 arrives as A0 03 02 01 02 and yields 2; the
    // range is checked later by l2u_version, not here.
    if (integer.length() == 0) return fail(221, 5, "Der_Decode_Version");
    *version = integer.data()[0];
    return 0;
}

u32 decode_elements(ASN1_SEQUENCE* first, X509_TBS_CERT* body) {
    ElementCursor cursor(first);
    // Version starts at 0, so a body without [0], an X.509 version 1 body, reads as version 0.
    body->version = 0;
    if (body->versionPresent) {
        const DATA_BUFFER* element = cursor.next(3);
        if (!element || decode_version(*element, &body->version) != 0) return 1;
    }
    // The required elements are taken strictly in sequence; each missing one has its own entry 6,
    // 8, 10, 12, 14 or 16, and each decode failure the next odd number.
    DATA_BUFFER* e = cursor.next(6);
    if (!e) return 1;
    if (Der_Decode_serialNumber(e->length, e->data, &body->serialNumber) != 0)
        return fail(221, 7, "Der_Decode_serialNumber");
    if (!(e = cursor.next(8))) return 1;
    if (Der_Decode_X509_Alg_Id(e->length, e->data, &body->signature) != 0)
        return fail(221, 9, "Der_Decode_X509_Alg_Id");
    if (!(e = cursor.next(10))) return 1;
    if (Der_Decode_X500_Name(e->length, e->data, &body->issuer) != 0)
        return fail(221, 11, "Der_Decode_X500_Name");
    if (!(e = cursor.next(12))) return 1;
    if (Der_Decode_Validity(e->length, e->data, &body->validity) != 0)
        return fail(221, 13, "Der_Decode_Validity");
    if (!(e = cursor.next(14))) return 1;
    if (Der_Decode_X500_Name(e->length, e->data, &body->subject) != 0)
        return fail(221, 15, "Der_Decode_X500_Name");
    if (!(e = cursor.next(16))) return 1;
    if (Der_Decode_X509_Public_Key(e->length, e->data, &body->subjectPublicKeyInfo) != 0)
        return fail(221, 17, "Der_Decode_X509_Public_Key");
    // The optional elements follow in their order, each where the scan found
    // its tag; their tags are not compared again here.
    if (body->issuerUniqueIDPresent) {
        if (!(e = cursor.next(3))) return 1;
        if (Der_Decode_X509_issuerUniqueID(e->length, e->data, &body->issuerUniqueID) != 0)
            return fail(221, 18, "Der_Decode_X509_issuerUniqueID");
    }
    if (body->subjectUniqueIDPresent) {
        if (!(e = cursor.next(19))) return 1;
        if (Der_Decode_X509_subjectUniqueID(e->length, e->data, &body->subjectUniqueID) != 0)
            return fail(221, 20, "Der_Decode_X509_subjectUniqueID");
    }
    if (body->extensionsPresent) {
        if (!(e = cursor.next(21))) return 1;
        // The [3] field is kept whole, tag and length included, and is not parsed here;
        // l2u_extensions reads it when the record is filled, and the encoder writes it back
        // unchanged.
        if (copy_DATA_BUFFER(&body->extensions, e->length, e->data) != 0)
            return fail(221, 22, "Der_Decode_X509_Extn");
    }
    return 0;
}

}  // namespace

// The body must already be initialized, as d2c_USER_X509_TBS_CERT does, because a failure in
// decode_elements frees it.
u32 Der_Decode_X509_Tbs_Cert(u32 length, const u8* encoding, X509_TBS_CERT* body) {
    Clear_Err();
    SequenceList elements;
    if (ASN1_Decode_Sequence(length, encoding, elements.out()) != 0)
        return fail(221, 2, "ASN1_Decode_Sequence");
    // Scan fails only when the split body is empty; nothing has been decoded then, so it returns
    // without freeing.
    if (Scan_X509_Tbs_Cert(elements.head(), body) != 0) return fail(221, 3, "Scan_X509_Tbs_Cert");
    if (decode_elements(elements.head(), body) == 0) return 0;
    // A decoder leaves nothing behind when it fails.
    free_X509_TBS_CERT(body);
    return 1;
}

u32 c2d_USER_X509_TBS_CERT(const USER_X509_TBS_CERT* user, u8* out, u32* outLength) {
    Clear_Err();
    // Left uninitialized because u2l_USER_X509_TBS_CERT initializes it and frees it itself on
    // failure.
    X509_TBS_CERT body;
    if (u2l_USER_X509_TBS_CERT(user, &body) != 0) return fail(315, 2, "u2l_USER_X509_TBS_CERT");
    ScopedBuffer der;
    const u32 encoded = Der_Encode_X509_Tbs_Cert(&body, der.get());
    // The body is freed before the encode result is checked, so both the success and the failure
    // path release it.
    free_X509_TBS_CERT(&body);
    if (encoded != 0) return fail(315, 3, "Der_Encode_X509_Tbs_Cert");
    // out has kCertWorkBufferSize octets, so the length is checked before the copy; a body of
    // exactly 8192 octets is still accepted.
    if (der.length() > kCertWorkBufferSize) return fail(315, 4, "body too long");
    std::memcpy(out, der.data(), der.length());
    *outLength = der.length();
    return 0;
}

u32 d2c_USER_X509_TBS_CERT(const u8* der, u32 derLength, USER_X509_TBS_CERT* user) {
    Clear_Err();
    X509_TBS_CERT body;
    // Initialized here because the decoder frees the body on failure, which needs valid empty
    // buffers rather than uninitialized stack memory.
    ini_X509_TBS_CERT(&body);
    if (Der_Decode_X509_Tbs_Cert(derLength, der, &body) != 0)
        return fail(316, 1, "Der_Decode_X509_Tbs_Cert");
    const u32 converted = l2u_USER_X509_TBS_CERT(&body, user);
    // Freed whatever the conversion returned, since l2u_USER_X509_TBS_CERT only reads the body.
    free_X509_TBS_CERT(&body);
    if (converted != 0) return fail(316, 2, "l2u_USER_X509_TBS_CERT");
    return 0;
}
