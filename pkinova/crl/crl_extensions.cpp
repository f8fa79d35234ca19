// Extensions of revocation lists: the untagged SEQUENCE OF Extension codec
// that entries and lists share, the entry extensions CRLReason and
// InvalidityDate, the list extensions CRLNumber and AuthorityKeyIdentifier,
// and the conversions between the caller-side fields and their DER.
#include <cstring>

#include "core/element_list.h"
#include "core/error_stack.h"
#include "crl/crl_model.h"

namespace {

// Empties a list head and releases the chain it owned.
void release_list(X509_EXTN_LIST* list) {
    // Resetting the head after the free makes a second release of the same list do nothing.
    // ExtensionList's destructor depends on this after Der_Encode_X509_Extensions_End has already
    // released the list.
    free_X509_EXTN(list->first);
    *list = X509_EXTN_LIST{};
}

// Owns an extension list for the lifetime of one conversion.
class ExtensionList {
public:
    // The list starts in the state that Cert_Encode_X509_Extensions_Begin sets up, ready for
    // Create_One_New_X509_EXTN.
    ExtensionList() { Cert_Encode_X509_Extensions_Begin(&list_); }
    // Runs on every return path of a conversion, including early failures, and releases whatever
    // extensions were built or decoded.
    ~ExtensionList() { release_list(&list_); }
    ExtensionList(const ExtensionList&) = delete;
    ExtensionList& operator=(const ExtensionList&) = delete;
    X509_EXTN_LIST* get() { return &list_; }

private:
    X509_EXTN_LIST list_{};
};

// Sets a node's type from its registry number.
u32 set_type(X509_EXTN* node, u32 registryNumber) {
    // Any earlier identifier is freed before the new number is set. The registry lookup returns
    // nonzero when it does not know the number.
    free_ASN1_OBJECT_ID(&node->extnID);
    node->extnID.id = registryNumber;
    return ASN1_Find_Object_ID(&node->extnID);
}

// ReasonFlags named bit n sits at 0x80 >> (n mod 8) of content octet n / 8
// (X.690 8.6.2). Mask bits 0 to 6 are named bits 0 to 6; mask bit 7 is named
// bit 8 (aACompromise). Named bit 7 (privilegeWithdrawn) has no mask bit.
void reason_octets(u32 mask, u8 octets[2]) {
    // Example: a mask with bits 0 and 2 set gives 0x80 | 0x20 = 0xA0 in octet 0. Octet 1 is 0x80
    // only when kReasonAaCompromise is in the mask.
    octets[0] = 0;
    for (u32 bit = 0; bit < 7; ++bit) {
        if (mask & (1u << bit)) octets[0] |= static_cast<u8>(0x80 >> bit);
    }
    octets[1] = (mask & kReasonAaCompromise) ? 0x80 : 0x00;
}

// Inverse of reason_octets. Octets missing from a short BIT STRING read as clear bits, so length 1
// with data 0xA0 gives mask bits 0 and 2. Named bit 7 (0x01 of octet 0) has no mask bit, so it is
// dropped.
u32 reason_mask(const BIT_DATA_BUFFER& bits) {
    u32 mask = 0;
    if (bits.length >= 1) {
        for (u32 bit = 0; bit < 7; ++bit) {
            if (bits.data[0] & (0x80 >> bit)) mask |= 1u << bit;
        }
    }
    if (bits.length >= 2 && (bits.data[1] & 0x80)) mask |= kReasonAaCompromise;
    return mask;
}

// CRLReason codes of the ENUMERATED form other issuers write, mapped to the
// mask bit of the same reason. removeFromCRL (8) and privilegeWithdrawn (9)
// have no bit; they read as a present reason with an empty mask.
u32 reason_code_mask(const DATA_BUFFER& code) {
    // Only single-octet codes are mapped. Any longer or empty code, and any code not listed, gives
    // an empty mask instead of an error.
    if (code.length != 1) return 0;
    switch (code.data[0]) {
        case 0:
            return kReasonUnspecified;
        case 1:
            return kReasonKeyCompromise;
        case 2:
            return kReasonCaCompromise;
        case 3:
            return kReasonAffiliationChanged;
        case 4:
            return kReasonSuperseded;
        case 5:
            return kReasonCessationOfOperation;
        case 6:
            return kReasonCertificateHold;
        case 10:
            return kReasonAaCompromise;
        default:
            return 0;
    }
}

// Universal tag number 10, the ENUMERATED tag.
constexpr u8 kTagEnumerated = 0x0A;

// Decodes an ENUMERATED as the INTEGER it is shaped like (X.690 8.4).
u32 decode_enumerated(const DATA_BUFFER& value, DATA_BUFFER* out) {
    // The tag of a copy is rewritten to INTEGER so that the integer decoder accepts the same
    // content. The caller's buffer is not changed. The caller makes sure value has at least one
    // octet.
    ScopedBuffer copy;
    if (copy_DATA_BUFFER(copy.get(), value.length, value.data) != 0) return 1;
    copy.get()->data[0] = kTagInteger;
    return ASN1_Decode_Integer(copy.length(), copy.data(), out);
}

// One Extension ::= SEQUENCE { extnID, critical BOOLEAN DEFAULT FALSE,
// extnValue OCTET STRING }; DER leaves out the default (X.690 11.5).
u32 encode_extension(const X509_EXTN* node, DATA_BUFFER* out) {
    // The members are built in the order identifier, optional BOOLEAN, OCTET STRING. For a
    // non-critical node the BOOLEAN is left out entirely.
    SequenceList items;
    ASN1_SEQUENCE* oid = items.append_node();
    if (!oid) return fail(551, 2, "new_ASN1_SEQUENCE");
    if (ASN1_Encode_Object(&node->extnID, &oid->element) != 0)
        return fail(551, 3, "ASN1_Encode_Object");
    if (node->critical) {
        ASN1_SEQUENCE* flag = items.append_node();
        if (!flag) return fail(551, 2, "new_ASN1_SEQUENCE");
        if (ASN1_Encode_Boolean(1, &flag->element) != 0) return fail(551, 4, "ASN1_Encode_Boolean");
    }
    ASN1_SEQUENCE* value = items.append_node();
    if (!value) return fail(551, 2, "new_ASN1_SEQUENCE");
    if (ASN1_Encode_Octet_String(node->extnValue.length, node->extnValue.data, &value->element) !=
        0)
        return fail(551, 5, "ASN1_Encode_Octet_String");
    if (ASN1_Encode_Sequence(items.head(), out) != 0) return fail(551, 6, "ASN1_Encode_Sequence");
    return 0;
}

// True when the element after an Extension's identifier leaves it plainly
// non-critical: no BOOLEAN at all, or an explicit FALSE.
bool plainly_non_critical(const ASN1_SEQUENCE* item) {
    // A missing next element, or one whose tag is not BOOLEAN, means the default FALSE. An
    // explicit FALSE is exactly the three octets tag, 0x01, 0x00.
    if (!item || item->element.data[0] != kTagBoolean) return true;
    const DATA_BUFFER& flag = item->element;
    return flag.length == 3 && flag.data[1] == 0x01 && flag.data[2] == 0x00;
}

// Fills a fresh node from one Extension element. An extension of a type the
// registry does not know is of no use to the caller: a non-critical one is
// passed over (*skipped), a critical one fails the list, since a reader must
// not accept a list whose critical extensions it cannot read (RFC 5280).
u32 decode_extension(const DATA_BUFFER& element, X509_EXTN* node, bool* skipped) {
    *skipped = false;
    SequenceList items;
    if (ASN1_Decode_Sequence(element.length, element.data, items.out()) != 0)
        return fail(552, 7, "ASN1_Decode_Sequence");
    const ASN1_SEQUENCE* item = items.head();
    if (!item) return fail(552, 8, "certificate encode error");
    if (ASN1_Decode_Object(item->element.length, item->element.data, &node->extnID) != 0)
        return fail(552, 9, "ASN1_Decode_Object");
    // The unknown-type check comes before the critical flag is decoded, so it has to look ahead at
    // item->next. A skipped extension is still decoded to the end below, so a malformed one still
    // fails the list.
    if (ASN1_Find_Oid_Value(&node->extnID) != 0) {
        if (!plainly_non_critical(item->next)) return fail(552, 10, "ASN1_Find_Oid_Value");
        *skipped = true;
    }
    item = item->next;
    // An identifier with nothing after it has no extnValue, so it fails.
    if (!item) return fail(552, 11, "certificate encode error");
    node->critical = 0;
    // critical is reset first so that an absent BOOLEAN reads as FALSE. When the BOOLEAN is
    // present, it is consumed and the OCTET STRING must follow it.
    if (item->element.data[0] == kTagBoolean) {
        if (ASN1_Decode_Boolean(item->element.length, item->element.data, &node->critical) != 0)
            return fail(552, 12, "ASN1_Decode_Boolean");
        item = item->next;
        if (!item) return fail(552, 13, "certificate encode error");
    }
    if (ASN1_Decode_Octet_String(item->element.length, item->element.data, &node->extnValue) != 0)
        return fail(552, 14, "ASN1_Decode_Octet_String");
    return 0;
}

// The caller's invalidity date with the Z of a GeneralizedTime appended.
u32 invalidity_text(const char* text, char out[kTimeTextSize]) {
    // strnlen stops at kCallerTimeTextSize, so caller text with no terminator is cut there. The
    // checked length n must leave room in out for 'Z' at n and the terminator at n + 1. Example: a
    // 14-character time becomes 15 characters plus '\0'.
    const std::size_t n = strnlen(text, kCallerTimeTextSize);
    if (n > kInvalidityTextMax) return 1;
    std::memcpy(out, text, n);
    out[n] = 'Z';
    out[n + 1] = '\0';
    return 0;
}

}  // namespace

// ---- Extension lists -----------------------------------------------------------

u32 Der_Encode_X509_Extensions(const X509_EXTN* first, DATA_BUFFER* out) {
    Clear_Err();
    // A null list fails, so an empty extension list can never be encoded.
    if (!first) return fail(551, 1, "no extension");
    SequenceList extensions;
    for (const X509_EXTN* node = first; node; node = node->next) {
        ASN1_SEQUENCE* cell = extensions.append_node();
        if (!cell) return fail(551, 2, "new_ASN1_SEQUENCE");
        // encode_extension has already pushed its own error, so only the status is passed on here.
        if (encode_extension(node, &cell->element) != 0) return 1;
    }
    if (ASN1_Encode_Sequence(extensions.head(), out) != 0)
        return fail(551, 6, "ASN1_Encode_Sequence");
    return 0;
}

u32 Der_Encode_X509_Extensions_End(X509_EXTN_LIST* list, DATA_BUFFER* out) {
    // The list is released whether or not encoding succeeds. The caller's head is left empty in
    // both cases.
    const u32 result = Der_Encode_X509_Extensions(list->first, out);
    release_list(list);
    return result != 0 ? fail(553, 1, "Der_Encode_X509_Extensions") : 0;
}

u32 Der_Decode_X509_Extensions(u32 length, const u8* encoding, X509_EXTN** out) {
    Clear_Err();
    *out = nullptr;
    SequenceList elements;
    if (ASN1_Decode_Sequence(length, encoding, elements.out()) != 0)
        return fail(552, 1, "ASN1_Decode_Sequence");
    // An empty SEQUENCE OF Extension fails, unlike the case where every extension is skipped.
    if (elements.empty()) return fail(552, 5, "no extension");
    X509_EXTN_LIST chain{};
    for (const ASN1_SEQUENCE* element = elements.head(); element; element = element->next) {
        X509_EXTN* node = nullptr;
        if (new_X509_EXTN(&node) != 0) {
            release_list(&chain);
            return fail(552, 6, "new_X509_EXTN");
        }
        bool skipped = false;
        const u32 result = decode_extension(element->element, node, &skipped);
        // The fresh node is freed both when it is skipped and when it fails. Only a failure drops
        // the nodes already chained and ends the loop.
        if (result != 0 || skipped) {
            free_X509_EXTN(node);
            if (result == 0) continue;
            release_list(&chain);
            return 1;
        }
        (chain.last ? chain.last->next : chain.first) = node;
        chain.last = node;
    }
    *out = chain.first;
    return 0;
}

u32 Der_Decode_X509_Extensions_Begin(u32 length, const u8* encoding, X509_EXTN_LIST* list) {
    *list = X509_EXTN_LIST{};
    if (Der_Decode_X509_Extensions(length, encoding, &list->first) != 0)
        return fail(554, 1, "Der_Decode_X509_Extensions");
    // last is set to the head and started is set, which gives the list the shape the
    // Cert_Find_X509_Extension callers below read from.
    list->last = list->first;
    list->started = 1;
    return 0;
}

// Only releases the chain, so it cannot fail.
u32 Der_Decode_X509_Extensions_End(X509_EXTN_LIST* list) {
    release_list(list);
    return 0;
}

// ---- CRLReason -----------------------------------------------------------------

u32 Encode_XEXT_CRLReason(X509_EXTN* node, u32 reason, u8 critical) {
    Clear_Err();
    if (set_type(node, kOidCrlReason) != 0) return fail(908, 1, "ASN1_Find_Object_ID");
    node->critical = critical ? 1 : 0;
    u8 octets[2];
    reason_octets(reason, octets);
    // Both content octets are always passed, even when octet 1 is zero.
    const BIT_DATA_BUFFER bits{2, 0, octets};
    free_DATA_BUFFER(&node->extnValue);
    if (ASN1_Encode_Bit_String(&bits, &node->extnValue) != 0)
        return fail(908, 2, "ASN1_Encode_Bit_String");
    return 0;
}

u32 u2l_XEXT_CrlReason(X509_EXTN_LIST* list, const USER_revokedCert_INFO* entry) {
    Clear_Err();
    if (Create_One_New_X509_EXTN(list) != 0) return fail(909, 1, "Create_One_New_X509_EXTN");
    // Create_One_New_X509_EXTN leaves the new node at list->last, and that node is then filled in
    // place.
    if (Encode_XEXT_CRLReason(list->last, entry->reason, static_cast<u8>(entry->reasonCritical)) !=
        0)
        return fail(909, 2, "Encode_XEXT_CRLReason");
    return 0;
}

// Reads the BIT STRING this library writes, and the ENUMERATED code of the
// standard form.
u32 Decode_XEXT_CRLReason(const X509_EXTN* node, u32* reason) {
    Clear_Err();
    const DATA_BUFFER& value = node->extnValue;
    // An empty value has no tag to tell the two forms apart.
    if (value.length == 0) return fail(910, 1, "data length");
    // The first octet decides the form: ENUMERATED maps a code to the mask, and any other tag is
    // decoded as a BIT STRING.
    if (value.data[0] == kTagEnumerated) {
        ScopedBuffer code;
        if (decode_enumerated(value, code.get()) != 0) return fail(910, 3, "ASN1_Decode_Integer");
        *reason = reason_code_mask(*code);
        return 0;
    }
    BIT_DATA_BUFFER bits{};
    if (ASN1_Decode_Bit_String(value.length, value.data, &bits) != 0)
        return fail(910, 2, "ASN1_Decode_Bit_String");
    *reason = reason_mask(bits);
    // The decoded bits are freed only after the mask has been read from them.
    free_BIT_DATA_BUFFER(&bits);
    return 0;
}

u32 l2u_XEXT_CrlReason(X509_EXTN_LIST* list, USER_revokedCert_INFO* entry) {
    Clear_Err();
    entry->reasonPresent = 0;
    // A failed search means the extension is absent. Its error is cleared and reasonPresent stays
    // 0, with no failure.
    if (Cert_Find_X509_Extension(list, kFindCrlReason) != 0) {
        Clear_Err();
        return 0;
    }
    u32 reason = 0;
    // On a decode failure the entry's reason fields are left unchanged, and reasonPresent stays 0.
    if (Decode_XEXT_CRLReason(list->found, &reason) != 0)
        return fail(911, 1, "Decode_XEXT_CRLReason");
    entry->reason = reason;
    entry->reasonCritical = list->found->critical;
    entry->reasonPresent = 1;
    return 0;
}

// ---- InvalidityDate --------------------------------------------------------------

u32 Encode_XEXT_InvalidityDate(X509_EXTN* node, const char* text, u8 critical) {
    Clear_Err();
    if (set_type(node, kOidInvalidityDate) != 0) return fail(912, 1, "ASN1_Find_Object_ID");
    node->critical = critical ? 1 : 0;
    free_DATA_BUFFER(&node->extnValue);
    // text must be NUL-terminated, because its length is taken with strlen.
    if (ASN1_Encode_GeneralizedTime(static_cast<u32>(std::strlen(text)),
                                    reinterpret_cast<const u8*>(text), &node->extnValue) != 0)
        return fail(912, 2, "ASN1_Encode_GeneralizedTime");
    return 0;
}

u32 u2l_XEXT_CrlInvalidDate(X509_EXTN_LIST* list, const USER_revokedCert_INFO* entry) {
    Clear_Err();
    char text[kTimeTextSize];
    // The length is checked before any node is created, so text that is too long adds no node to
    // the list.
    if (invalidity_text(entry->invalidityDate, text) != 0)
        return fail(913, 3, "invalidity date too long");
    if (Create_One_New_X509_EXTN(list) != 0) return fail(913, 1, "Create_One_New_X509_EXTN");
    if (Encode_XEXT_InvalidityDate(list->last, text, static_cast<u8>(entry->invalidityCritical)) !=
        0)
        return fail(913, 2, "Encode_XEXT_InvalidityDate");
    return 0;
}

// text needs kCallerTimeTextSize bytes; the GeneralizedTime is kept as it
// stands, with its Z.
u32 Decode_XEXT_InvalidityDate(const X509_EXTN* node, char* text) {
    Clear_Err();
    ScopedBuffer time;
    if (ASN1_Decode_GeneralizedTime(node->extnValue.length, node->extnValue.data, time.get()) != 0)
        return fail(914, 1, "ASN1_Decode_GeneralizedTime");
    // Writing the terminator at text[length] needs kCallerTimeTextMax + 1 bytes at most.
    if (time.length() > kCallerTimeTextMax) return fail(914, 2, "invalidity date too long");
    if (time.length() != 0) std::memcpy(text, time.data(), time.length());
    text[time.length()] = '\0';
    return 0;
}

u32 l2u_XEXT_CrlInvalidityDate(X509_EXTN_LIST* list, USER_revokedCert_INFO* entry) {
    Clear_Err();
    entry->invalidityPresent = 0;
    // An absent InvalidityDate leaves invalidityPresent at 0 and clears the search error.
    if (Cert_Find_X509_Extension(list, kFindInvalidityDate) != 0) {
        Clear_Err();
        return 0;
    }
    if (Decode_XEXT_InvalidityDate(list->found, entry->invalidityDate) != 0)
        return fail(915, 1, "Decode_XEXT_InvalidityDate");
    entry->invalidityCritical = list->found->critical;
    entry->invalidityPresent = 1;
    return 0;
}

// ---- CRLNumber -----------------------------------------------------------------------

u32 Encode_XEXT_CRLNumber(X509_EXTN* node, u32 length, const u8* number, u8 critical) {
    Clear_Err();
    if (set_type(node, kOidCrlNumber) != 0) return fail(916, 1, "ASN1_Find_Object_ID");
    node->critical = critical ? 1 : 0;
    free_DATA_BUFFER(&node->extnValue);
    if (ASN1_Encode_Integer(length, number, &node->extnValue) != 0)
        return fail(916, 2, "ASN1_Encode_Integer");
    return 0;
}

u32 u2l_XEXT_CrlNumber(X509_EXTN_LIST* list, const USER_crlTbsCertList_INFO* body) {
    Clear_Err();
    // This bound keeps l2u_XEXT_CrlNumber able to read back any number written here into the same
    // kCrlNumberSize buffer.
    if (body->crlNumberLength > kCrlNumberSize) return fail(917, 3, "crl number too long");
    if (Create_One_New_X509_EXTN(list) != 0) return fail(917, 1, "Create_One_New_X509_EXTN");
    if (Encode_XEXT_CRLNumber(list->last, body->crlNumberLength, body->crlNumber,
                              static_cast<u8>(body->crlNumberCritical)) != 0)
        return fail(917, 2, "Encode_XEXT_CRLNumber");
    return 0;
}

u32 Decode_XEXT_CRLNumber(const X509_EXTN* node, DATA_BUFFER* number) {
    Clear_Err();
    if (ASN1_Decode_Integer(node->extnValue.length, node->extnValue.data, number) != 0)
        return fail(918, 1, "ASN1_Decode_Integer");
    return 0;
}

u32 free_XEXT_CRLNumber(DATA_BUFFER* number) { return free_DATA_BUFFER(number); }

u32 l2u_XEXT_CrlNumber(X509_EXTN_LIST* list, USER_crlTbsCertList_INFO* body) {
    Clear_Err();
    body->crlNumberPresent = 0;
    if (Cert_Find_X509_Extension(list, kFindCrlNumber) != 0) {
        Clear_Err();
        return 0;
    }
    DATA_BUFFER number{};
    if (Decode_XEXT_CRLNumber(list->found, &number) != 0)
        return fail(919, 1, "Decode_XEXT_CRLNumber");
    // A number longer than the caller's buffer fails, and the decoded copy is freed first.
    if (number.length > kCrlNumberSize) {
        free_XEXT_CRLNumber(&number);
        return fail(919, 2, "crl number too long");
    }
    // A zero-length number copies nothing but is still recorded as present with length 0.
    if (number.length != 0) std::memcpy(body->crlNumber, number.data, number.length);
    body->crlNumberLength = number.length;
    body->crlNumberCritical = list->found->critical;
    body->crlNumberPresent = 1;
    free_XEXT_CRLNumber(&number);
    return 0;
}

// ---- AuthorityKeyIdentifier ---------------------------------------------------------------

u32 u2l_XEXT_CrlAuthorityKeyIdentifier(X509_EXTN_LIST* list,
                                       const USER_XEXT_AuthorityKeyIdentifier* aki) {
    Clear_Err();
    ScopedBuffer value;
    // The value is encoded before any node is created, so a failed encoding adds nothing to the
    // list. This function's own error number 943 is passed through to it.
    if (Der_Encode_AuthorityKeyIdentifier(943, *aki, value.get()) != 0) return 1;
    if (Create_One_New_X509_EXTN(list) != 0) return fail(943, 13, "Create_One_New_X509_EXTN");
    X509_EXTN* node = list->last;
    if (set_type(node, kOidAuthorityKeyIdentifier) != 0)
        return fail(943, 14, "ASN1_Find_Object_ID");
    node->critical = aki->critical ? 1 : 0;
    free_DATA_BUFFER(&node->extnValue);
    // The node takes ownership of the encoded buffer, and value no longer frees it.
    node->extnValue = value.release();
    return 0;
}

// ---- Entry and list extensions as a whole ---------------------------------------------

u32 u2l_CRL_ENTRY_EXTENSIONS(const USER_revokedCert_INFO* entry, DATA_BUFFER* out) {
    Clear_Err();
    ExtensionList list;
    // Reason is added before the invalidity date, so the encoding lists them in that order. If
    // neither flag is set, the list is empty and the encode step below fails.
    if (entry->reasonPresent && u2l_XEXT_CrlReason(list.get(), entry) != 0)
        return fail(920, 2, "u2l_XEXT_CrlReason");
    if (entry->invalidityPresent && u2l_XEXT_CrlInvalidDate(list.get(), entry) != 0)
        return fail(920, 3, "u2l_XEXT_CrlInvalidDate");
    if (Der_Encode_X509_Extensions_End(list.get(), out) != 0)
        return fail(920, 4, "Der_Encode_X509_Extensions_End");
    return 0;
}

u32 l2u_CRL_ENTRY_EXTENSIONS(const DATA_BUFFER* encoding, USER_revokedCert_INFO* entry) {
    Clear_Err();
    ExtensionList list;
    if (Der_Decode_X509_Extensions_Begin(encoding->length, encoding->data, list.get()) != 0)
        return fail(921, 1, "Der_Decode_X509_Extensions_Begin");
    // A missing reason or date is not an error. Each helper just clears its own present flag.
    if (l2u_XEXT_CrlReason(list.get(), entry) != 0) return fail(921, 2, "l2u_XEXT_CrlReason");
    if (l2u_XEXT_CrlInvalidityDate(list.get(), entry) != 0)
        return fail(921, 3, "l2u_XEXT_CrlInvalidityDate");
    // Explicitly releases the decoded chain. ExtensionList's destructor then finds the list empty.
    return Der_Decode_X509_Extensions_End(list.get());
}

u32 u2l_CRL_EXTENSIONS(const USER_crlTbsCertList_INFO* body, DATA_BUFFER* out) {
    Clear_Err();
    ExtensionList list;
    // AuthorityKeyIdentifier is added before CRLNumber. If neither is present, the list is empty
    // and Der_Encode_X509_Extensions_End fails.
    if (body->authorityKeyIdentifierPresent &&
        u2l_XEXT_CrlAuthorityKeyIdentifier(list.get(), &body->authorityKeyIdentifier) != 0)
        return fail(922, 2, "u2l_XEXT_CrlAuthorityKeyIdentifier");
    if (body->crlNumberPresent && u2l_XEXT_CrlNumber(list.get(), body) != 0)
        return fail(922, 3, "u2l_XEXT_CrlNumber");
    ScopedBuffer extensions;
    if (Der_Encode_X509_Extensions_End(list.get(), extensions.get()) != 0)
        return fail(922, 4, "Der_Encode_X509_Extensions_End");
    // The encoded SEQUENCE is wrapped in an explicit context tag with number 0.
    if (ASN1_Encode_Explicit_Tag_P(extensions.operator->(), 0, out) != 0)
        return fail(922, 5, "ASN1_Encode_Explicit_Tag_P");
    return 0;
}

u32 l2u_CRL_EXTENSIONS(const DATA_BUFFER* encoding, USER_crlTbsCertList_INFO* body) {
    Clear_Err();
    ScopedBuffer inner;
    u8 tagNumber = 0;  // any tag number is accepted
    // The explicit tag is stripped first, and only the inner SEQUENCE OF Extension is decoded.
    if (ASN1_Decode_Explicit_Tag_P(encoding, inner.get(), &tagNumber) != 0)
        return fail(923, 1, "ASN1_Decode_Explicit_Tag_P");
    ExtensionList list;
    if (Der_Decode_X509_Extensions_Begin(inner.length(), inner.data(), list.get()) != 0)
        return fail(923, 2, "Der_Decode_X509_Extensions_Begin");
    u32 present = 0;
    // The present flag is returned through a local and copied into the body only after the call
    // succeeds.
    if (l2u_XEXT_AuthorityKeyIdentifier(list.get(), &body->authorityKeyIdentifier, &present) != 0)
        return fail(923, 3, "l2u_XEXT_AuthorityKeyIdentifier");
    body->authorityKeyIdentifierPresent = present;
    if (l2u_XEXT_CrlNumber(list.get(), body) != 0) return fail(923, 4, "l2u_XEXT_CrlNumber");
    // Releases the chain after both extensions have been copied into the body.
    return Der_Decode_X509_Extensions_End(list.get());
}
