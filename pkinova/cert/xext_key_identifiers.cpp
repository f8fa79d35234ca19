// The two key identifier extensions, written and read. An authority key
// identifier is written only with a key identifier; the issuer and serial
// travel beside it when the caller gives them.
//
//   AuthorityKeyIdentifier ::= SEQUENCE {
//       keyIdentifier             [0] KeyIdentifier OPTIONAL,
//       authorityCertIssuer       [1] GeneralNames OPTIONAL,
//       authorityCertSerialNumber [2] CertificateSerialNumber OPTIONAL }
//   SubjectKeyIdentifier ::= KeyIdentifier ::= OCTET STRING
#include <cstring>

#include "cert/extension_steps.h"
#include "core/element_list.h"
#include "core/x500_name.h"
#include "core/x509_fields.h"

namespace {

// Context tags of the AuthorityKeyIdentifier items as they appear in DER:
// [0] and [2] are implicit primitives, [1] an implicit SEQUENCE OF.
constexpr u8 kTagKeyIdentifier = 0x80;
// 0xA1 is [1] with the constructed bit set, because authorityCertIssuer carries a whole
// GeneralNames SEQUENCE. 0x80 and 0x82 have that bit clear.
constexpr u8 kTagCertIssuer = 0xA1;
constexpr u8 kTagCertSerialNumber = 0x82;

// Second pass over the items: each implicitly tagged item gets its universal
// tag back and is read by the matching decoder.
u32 read_authority_items(ASN1_SEQUENCE* item, XEXT_AuthorityKeyIdentifier* out) {
    // The loop rewrites each item's first octet in place. The decoder's first pass must therefore
    // read the context tags before this runs. Items with any other tag fall through untouched.
    for (; item; item = item->next) {
        DATA_BUFFER& element = item->element;
        switch (element.data[0]) {
            case kTagKeyIdentifier:
                element.data[0] = kTagOctetString;
                // The field is freed before it is filled again. A repeated [0] item replaces the
                // earlier value instead of leaking it, so the last one wins.
                free_DATA_BUFFER(&out->keyIdentifier);
                if (ASN1_Decode_Octet_String(element.length, element.data, &out->keyIdentifier))
                    return fail(528, 1, "ASN1_Decode_Octet_String");
                break;
            case kTagCertIssuer:
                element.data[0] = kTagSequence;
                free_DATA_BUFFER(&out->authorityCertIssuer);
                // The issuer is kept as the full GeneralNames encoding with its universal SEQUENCE
                // tag restored. DER_Decode_GeneralNames takes it apart later, in the caller-facing
                // read.
                if (copy_DATA_BUFFER(&out->authorityCertIssuer, element.length, element.data))
                    return fail(528, 1, "copy_DATA_BUFFER");
                break;
            case kTagCertSerialNumber:
                element.data[0] = kTagInteger;
                free_DATA_BUFFER(&out->authorityCertSerialNumber);
                // With the tag set back to 02, the serial number is read as an ordinary INTEGER
                // into its own buffer.
                if (ASN1_Decode_Integer(element.length, element.data,
                                        &out->authorityCertSerialNumber)) {
                    return fail(528, 1, "ASN1_Decode_Integer");
                }
                break;
        }
    }
    // Success only means every recognised item decoded. Which parts exist was settled by the
    // caller's first pass.
    return 0;
}

// A complete encoding with its first octet replaced: the IMPLICIT context
// tags of AuthorityKeyIdentifier keep the content of the universal type.
u32 retag(DATA_BUFFER* encoding, u8 tag) {
    // Only the tag octet changes; the length and content stay. For example, 04 14 followed by 20
    // octets becomes 80 14 followed by the same octets. It always returns 0, so callers ignore the
    // result.
    encoding->data[0] = tag;
    return 0;
}

// GeneralNames ::= SEQUENCE OF GeneralName, each a directoryName [4], which
// is EXPLICIT because Name is a CHOICE.
u32 encode_directory_names(u32 func_no, const USER_GENERAL_NAMES& names, DATA_BUFFER* out) {
    // The count is checked before the loop indexes names.names, so it never reads past the array.
    if (names.count > kGeneralNameCount) return fail(func_no, 2, "general names count");
    SequenceList entries;
    for (u32 i = 0; i < names.count; ++i) {
        // Entries without a directory name are skipped without error. Only directoryName is ever
        // written.
        if (!names.names[i].directoryNamePresent) continue;
        X500_NAME* name = nullptr;
        if (u2l_X500_NAME(&names.names[i].directoryName, &name) != 0)
            return fail(func_no, 3, "u2l_X500_NAME");
        ScopedBuffer encoded;
        // The internal name is freed right after encoding and before the result is checked, so it
        // is released on both outcomes of the encoder.
        const u32 result = Der_Encode_X500_Name(name, encoded.get());
        free_X500_NAME(name);
        if (result != 0) return fail(func_no, 4, "Der_Encode_X500_Name");
        ASN1_SEQUENCE* cell = entries.append_node();
        if (!cell) return fail(func_no, 5, "new_ASN1_SEQUENCE");
        // The encoded Name is wrapped in an explicit [4]. With a one-octet length the result
        // starts A4 followed by the inner 30 encoding.
        if (ASN1_Encode_Explicit_Tag_P(encoded.operator->(), 4, &cell->element) != 0)
            return fail(func_no, 6, "ASN1_Encode_Explicit_Tag_P");
    }
    // GeneralNames needs at least one name. If every entry lacked a directory name, nothing is
    // written and the call fails.
    if (entries.empty()) return fail(func_no, 7, "no directory name");
    if (ASN1_Encode_Sequence(entries.head(), out) != 0)
        return fail(func_no, 8, "ASN1_Encode_Sequence");
    return 0;
}

}  // namespace

// The items present, in the order of the SEQUENCE; each universal tag gives
// way to its implicit context tag. Failures are entries of func_no, the
// number of the certificate's or the revocation list's encoder.
u32 Der_Encode_AuthorityKeyIdentifier(u32 func_no, const USER_XEXT_AuthorityKeyIdentifier& aki,
                                      DATA_BUFFER* out) {
    // At least one of the two parts must be present. An identifier with neither is refused before
    // any allocation.
    if (!aki.keyIdentifierPresent && !aki.issuerAndSerialPresent)
        return fail(func_no, 1, "parameters error");
    SequenceList items;
    if (aki.keyIdentifierPresent) {
        // The length is bounded by the caller's fixed key identifier array before it is read.
        if (aki.keyIdentifierLength > kKeyIdentifierSize)
            return fail(func_no, 9, "key identifier too long");
        ASN1_SEQUENCE* cell = items.append_node();
        if (!cell) return fail(func_no, 5, "new_ASN1_SEQUENCE");
        if (ASN1_Encode_Octet_String(aki.keyIdentifierLength, aki.keyIdentifier, &cell->element) !=
            0)
            return fail(func_no, 10, "ASN1_Encode_Octet_String");
        // The identifier is first encoded as an OCTET STRING and then given [0]. The return of
        // retag is ignored because it cannot fail.
        retag(&cell->element, kTagKeyIdentifier);
    }
    if (aki.issuerAndSerialPresent) {
        ASN1_SEQUENCE* issuer = items.append_node();
        if (!issuer) return fail(func_no, 5, "new_ASN1_SEQUENCE");
        // This returns 1 without a new entry, because encode_directory_names has already recorded
        // its own failure under func_no.
        if (encode_directory_names(func_no, aki.authorityCertIssuer, &issuer->element) != 0)
            return 1;
        // The issuer's SEQUENCE tag 30 becomes A1.
        retag(&issuer->element, kTagCertIssuer);
        const USER_SERIAL_NUMBER& serial = aki.authorityCertSerialNumber;
        // The serial length is checked against its field before Der_Encode_serialNumber reads it.
        if (serial.serialLength > kSerialSize) return fail(func_no, 11, "serial number error");
        ASN1_SEQUENCE* number = items.append_node();
        if (!number) return fail(func_no, 5, "new_ASN1_SEQUENCE");
        if (Der_Encode_serialNumber(serial.serialLength, serial.serial, &number->element) != 0)
            return fail(func_no, 12, "Der_Encode_serialNumber");
        // The INTEGER tag 02 becomes 82. Issuer and serial are always written together under the
        // single issuerAndSerialPresent flag.
        retag(&number->element, kTagCertSerialNumber);
    }
    // The items were appended as [0], [1], [2], which is the order the SEQUENCE requires.
    if (ASN1_Encode_Sequence(items.head(), out) != 0)
        return fail(func_no, 8, "ASN1_Encode_Sequence");
    return 0;
}

// Both flags are cleared and all three buffers are emptied, so free_XEXT_AuthorityKeyIdentifier
// can run on the record whether or not decoding filled it.
u32 ini_XEXT_AuthorityKeyIdentifier(XEXT_AuthorityKeyIdentifier* record) {
    record->keyIdentifierPresent = 0;
    record->issuerAndSerialPresent = 0;
    ini_DATA_BUFFER(&record->keyIdentifier);
    ini_DATA_BUFFER(&record->authorityCertIssuer);
    ini_DATA_BUFFER(&record->authorityCertSerialNumber);
    record->critical = 0;
    return 0;
}

// The record is re-initialised after its buffers are freed. A freed record is then empty again and
// can be reused.
u32 free_XEXT_AuthorityKeyIdentifier(XEXT_AuthorityKeyIdentifier* record) {
    free_DATA_BUFFER(&record->keyIdentifier);
    free_DATA_BUFFER(&record->authorityCertIssuer);
    free_DATA_BUFFER(&record->authorityCertSerialNumber);
    return ini_XEXT_AuthorityKeyIdentifier(record);
}

u32 Decode_XEXT_AuthorityKeyIdentifier(const X509_EXTN* node, XEXT_AuthorityKeyIdentifier* out) {
    Clear_Err();
    // Initialising first gives the failure path at 427 a record whose unfilled buffers are empty.
    if (ini_XEXT_AuthorityKeyIdentifier(out) != 0)
        return fail(528, 1, "ini_XEXT_AuthorityKeyIdentifier");
    out->critical = node->critical;
    SequenceList items;
    if (ASN1_Decode_Sequence(node->extnValue.length, node->extnValue.data, items.out()) != 0)
        return fail(528, 2, "ASN1_Decode_Sequence");
    // An empty SEQUENCE names no part: an identifier without fields.
    if (items.empty()) return 0;

    // First pass: which of the two parts are there, and nothing else.
    for (const ASN1_SEQUENCE* item = items.head(); item; item = item->next) {
        // Only the tag octets are read here, before read_authority_items overwrites them.
        switch (item->element.data[0]) {
            case kTagKeyIdentifier:
                out->keyIdentifierPresent = 1;
                break;
            case kTagCertIssuer:
            case kTagCertSerialNumber:
                // Either [1] or [2] alone sets the shared issuer-and-serial flag.
                out->issuerAndSerialPresent = 1;
                break;
            default:
                // Any other item makes the whole extension unreadable. Nothing has been allocated
                // into out at this point.
                return fail(528, 3, "encode error");
        }
    }
    if (!out->keyIdentifierPresent && !out->issuerAndSerialPresent)
        return fail(528, 3, "parameters error");

    // If the second pass fails, whatever buffers it already filled are freed. It returns 1 because
    // the failure was already recorded as 528.
    if (read_authority_items(items.head(), out) != 0) {
        free_XEXT_AuthorityKeyIdentifier(out);
        return 1;
    }
    return 0;
}

u32 Encode_XEXT_AuthorityKeyIdentifier(X509_EXTN* node,
                                       const USER_XEXT_AuthorityKeyIdentifier* user) {
    Clear_Err();
    if (identify_node(node, kOidAuthorityKeyIdentifier, user->critical) != 0)
        return fail(526, 2, "ASN1_Find_Object_ID");
    // All encoding failures are recorded under 526, the number passed in as func_no.
    return Der_Encode_AuthorityKeyIdentifier(526, *user, &node->extnValue);
}

u32 u2l_XEXT_AuthorityKeyIdentifier(X509_EXTN_LIST* list,
                                    const USER_XEXT_AuthorityKeyIdentifier* user) {
    Clear_Err();
    // A key identifier of 1 up to kKeyIdentifierSize octets is required here, whatever the
    // caller's keyIdentifierPresent flag says.
    if (user->keyIdentifierLength == 0 || user->keyIdentifierLength > kKeyIdentifierSize)
        return fail(527, 4, "keyIdentifier length error");
    // append_and_encode adds the extension node and records 527/3 if the encoder fails.
    return append_and_encode(
        527, 3, "Encode_XEXT_AuthorityKeyIdentifier", list,
        [&](X509_EXTN* node) { return Encode_XEXT_AuthorityKeyIdentifier(node, user); });
}

u32 l2u_XEXT_AuthorityKeyIdentifier(X509_EXTN_LIST* list, USER_XEXT_AuthorityKeyIdentifier* user,
                                    u32* present) {
    Clear_Err();
    const X509_EXTN* node = find_extension(list, kExtnNoAuthorityKeyIdentifier);
    *present = node ? 1 : 0;
    if (!node) return 0;

    XEXT_AuthorityKeyIdentifier record;
    // A failed decode leaves nothing to free, because Decode_XEXT_AuthorityKeyIdentifier releases
    // its own buffers on the paths that allocate them.
    if (Decode_XEXT_AuthorityKeyIdentifier(node, &record) != 0)
        return fail(529, 2, "Decode_XEXT_AuthorityKeyIdentifier");
    // The caller's record is zeroed first, so any part that is absent reads back as empty.
    std::memset(user, 0, sizeof *user);
    user->keyIdentifierPresent = record.keyIdentifierPresent;
    user->issuerAndSerialPresent = record.issuerAndSerialPresent;
    user->critical = record.critical;
    u32 result = 0;
    // The issuer and serial are read only when the key identifier is absent or fits its field. An
    // oversized identifier stops the read before them.
    if (record.keyIdentifierPresent &&
        !copy_to_field(record.keyIdentifier, user->keyIdentifier, kKeyIdentifierSize,
                       &user->keyIdentifierLength)) {
        result = fail(529, 3, "keyIdentifier length error");
    } else if (record.issuerAndSerialPresent) {
        // The issuer buffer holds the GeneralNames SEQUENCE with its universal tag restored during
        // decoding.
        if (DER_Decode_GeneralNames(record.authorityCertIssuer.length,
                                    record.authorityCertIssuer.data,
                                    &user->authorityCertIssuer) != 0) {
            result = fail(529, 1, "DER_Decode_GeneralNames");
        } else if (l2u_serialNumber(&record.authorityCertSerialNumber,
                                    &user->authorityCertSerialNumber) != 0) {
            result = fail(529, 6, "l2u_serialNumber");
        }
    }
    // The internal record is freed on every path once decoding succeeded, whatever the result.
    free_XEXT_AuthorityKeyIdentifier(&record);
    return result;
}

u32 ini_XEXT_SubjectKeyIdentifier(XEXT_SubjectKeyIdentifier* record) {
    record->critical = 0;
    // The result comes from ini_DATA_BUFFER, so the criticality is cleared even if that call
    // fails.
    return ini_DATA_BUFFER(&record->keyIdentifier);
}

u32 free_XEXT_SubjectKeyIdentifier(XEXT_SubjectKeyIdentifier* record) {
    free_DATA_BUFFER(&record->keyIdentifier);
    return ini_XEXT_SubjectKeyIdentifier(record);
}

u32 Encode_XEXT_SubjectKeyIdentifier(X509_EXTN* node, const XEXT_SubjectKeyIdentifier* record) {
    Clear_Err();
    // The extension's identifier and criticality are set before the value is encoded.
    if (identify_node(node, kOidSubjectKeyIdentifier, record->critical) != 0)
        return fail(532, 2, "ASN1_Find_Object_ID");
    // An empty key identifier is refused by the OCTET STRING encoder.
    if (ASN1_Encode_Octet_String(record->keyIdentifier.length, record->keyIdentifier.data,
                                 &node->extnValue) != 0) {
        return fail(532, 3, "ASN1_Encode_Octet_String");
    }
    return 0;
}

u32 Decode_XEXT_SubjectKeyIdentifier(const X509_EXTN* node, XEXT_SubjectKeyIdentifier* out) {
    Clear_Err();
    // The key identifier buffer starts empty before the OCTET STRING is decoded into it.
    ini_XEXT_SubjectKeyIdentifier(out);
    out->critical = node->critical;
    // extnValue is an OCTET STRING whose content octets are the key identifier itself.
    if (ASN1_Decode_Octet_String(node->extnValue.length, node->extnValue.data,
                                 &out->keyIdentifier) != 0) {
        return fail(533, 1, "ASN1_Decode_Octet_String");
    }
    return 0;
}

u32 u2l_XEXT_SubjectKeyIdentifier(X509_EXTN_LIST* list,
                                  const USER_XEXT_SubjectKeyIdentifier* user) {
    Clear_Err();
    // The length is checked before copy_DATA_BUFFER reads that many octets from the caller's
    // array.
    if (user->length > kKeyIdentifierSize) return fail(534, 4, "keyIdentifier length error");
    XEXT_SubjectKeyIdentifier record;
    if (ini_XEXT_SubjectKeyIdentifier(&record) != 0)
        return fail(534, 1, "ini_XEXT_SubjectKeyIdentifier");
    if (copy_DATA_BUFFER(&record.keyIdentifier, user->length, user->keyIdentifier) != 0)
        return fail(534, 2, "malloc");
    record.critical = user->critical;
    const u32 result = append_and_encode(
        534, 3, "Encode_XEXT_SubjectKeyIdentifier", list,
        [&](X509_EXTN* node) { return Encode_XEXT_SubjectKeyIdentifier(node, &record); });
    // The internal copy is freed whether or not the extension was added, so this function owns it
    // for its whole span.
    free_XEXT_SubjectKeyIdentifier(&record);
    return result;
}

u32 l2u_XEXT_SubjectKeyIdentifier(X509_EXTN_LIST* list, USER_XEXT_SubjectKeyIdentifier* user,
                                  u32* present) {
    Clear_Err();
    const X509_EXTN* node = find_extension(list, kExtnNoSubjectKeyIdentifier);
    *present = node ? 1 : 0;
    if (!node) return 0;

    XEXT_SubjectKeyIdentifier record;
    if (Decode_XEXT_SubjectKeyIdentifier(node, &record) != 0)
        return fail(535, 1, "Decode_XEXT_SubjectKeyIdentifier");
    u32 result = 0;
    // copy_to_field fails when the decoded identifier is longer than kKeyIdentifierSize. The
    // criticality is still copied after such a failure.
    if (!copy_to_field(record.keyIdentifier, user->keyIdentifier, kKeyIdentifierSize,
                       &user->length)) {
        result = fail(535, 2, "keyIdentifier length error");
    }
    user->critical = record.critical;
    // The record is freed on both outcomes after a successful decode.
    free_XEXT_SubjectKeyIdentifier(&record);
    return result;
}
