// The extension list: nodes that hold one extension each (object identifier,
// critical flag, DER of the value), the list head that builds and walks a
// chain of them, and the DER of the [3] Extensions field both ways.
//
//   Extensions ::= SEQUENCE OF Extension
//   Extension  ::= SEQUENCE { extnID OBJECT IDENTIFIER,
//                             critical BOOLEAN DEFAULT FALSE,
//                             extnValue OCTET STRING }
#include <cstdlib>

#include "cert/x509_extensions.h"
#include "core/element_list.h"
#include "core/error_stack.h"
#include "core/oid_registry.h"

namespace {

// Empties a list head without touching the chain it pointed to.
void reset_head(X509_EXTN_LIST* list) {
    list->first = nullptr;
    list->last = nullptr;
    list->scratch = nullptr;
    list->found = nullptr;
    list->started = 0;
}

// Frees the chain of a list head and empties the head; release operations
// leave the error stack as it is, so that a caller's entry stays on top.
u32 release_list(u32 func_no, X509_EXTN_LIST* list) {
    const u32 result = free_X509_EXTN(list->first);
    reset_head(list);
    if (result != 0) return fail(func_no, 1, "free_X509_EXTN");
    return 0;
}

// Extension numbers name registry numbers: a contiguous run of numbers maps
// onto a contiguous run of registry numbers.
struct ExtensionNumberRange {
    i32 first;
    i32 last;
    u32 registryNumber;  // registry number of `first`
};

constexpr ExtensionNumberRange kExtensionNumbers[] = {
    {1, 21, 73},    // authorityKeyIdentifier .. invalidityDate
    {40, 48, 106},  // the Netscape extensions
    {60, 61, 115},  // SET hashedRootKey, certificateType
};

bool registry_number_of(i32 extensionNumber, u32* registryNumber) {
    for (const ExtensionNumberRange& range : kExtensionNumbers) {
        if (extensionNumber < range.first || extensionNumber > range.last) continue;
        *registryNumber = range.registryNumber + static_cast<u32>(extensionNumber - range.first);
        return true;
    }
    return false;
}

// One Extension: SEQUENCE { OID, BOOLEAN TRUE when critical, OCTET STRING }.
// DEFAULT FALSE is never written (X.690 11.5).
u32 encode_one_extension(const X509_EXTN* node, DATA_BUFFER* out) {
    SequenceList items;
    ASN1_SEQUENCE* cell = items.append_node();
    if (!cell) return fail(518, 5, "new_ASN1_SEQUENCE");
    if (ASN1_Encode_Object(&node->extnID, &cell->element) != 0)
        return fail(518, 6, "ASN1_Encode_Object");
    if (node->critical != 0) {
        cell = items.append_node();
        if (!cell) return fail(518, 7, "new_ASN1_SEQUENCE");
        if (ASN1_Encode_Boolean(1, &cell->element) != 0) return fail(518, 8, "ASN1_Encode_Boolean");
    }
    cell = items.append_node();
    if (!cell) return fail(518, 9, "new_ASN1_SEQUENCE");
    if (ASN1_Encode_Octet_String(node->extnValue.length, node->extnValue.data, &cell->element) != 0)
        return fail(518, 10, "ASN1_Encode_Octet_String");
    if (ASN1_Encode_Sequence(items.head(), out) != 0) return fail(518, 11, "ASN1_Encode_Sequence");
    return 0;
}

// Fills a node from one decoded Extension.
u32 decode_one_extension(const DATA_BUFFER& element, X509_EXTN* node) {
    SequenceList items;
    if (ASN1_Decode_Sequence(element.length, element.data, items.out()) != 0)
        return fail(519, 8, "ASN1_Decode_Sequence");
    const ASN1_SEQUENCE* item = items.head();
    if (!item) return fail(519, 9, "certificate encode error");

    if (ASN1_Decode_Object(item->element.length, item->element.data, &node->extnID) != 0)
        return fail(519, 10, "ASN1_Decode_Object");
    // An identifier the registry does not know keeps registry number 0 and is
    // identified by its content octets alone.
    const u32 lookup = ASN1_Find_Oid_Value(&node->extnID);
    if (lookup == kOidNotFound) {
        node->extnID.id = 0;
    } else if (lookup != 0) {
        return fail(519, 11, "ASN1_Find_Oid_Value");
    }

    item = item->next;
    if (!item) return fail(519, 12, "");
    node->critical = 0;
    if (item->element.length > 0 && item->element.data[0] == kTagBoolean) {
        u8 critical = 0;
        if (ASN1_Decode_Boolean(item->element.length, item->element.data, &critical) != 0)
            return fail(519, 13, "ASN1_Decode_Boolean");
        node->critical = critical != 0 ? 1 : 0;
        item = item->next;
        if (!item) return fail(519, 14, "certificate encode error");
    }
    if (ASN1_Decode_Octet_String(item->element.length, item->element.data, &node->extnValue) != 0)
        return fail(519, 15, "ASN1_Decode_Octet_String");
    return 0;
}

}  // namespace

u32 new_X509_EXTN(X509_EXTN** out) {
    auto* node = static_cast<X509_EXTN*>(std::calloc(1, sizeof(X509_EXTN)));
    *out = node;
    if (!node) return fail(524, 1, "malloc");
    node->next = nullptr;
    ini_ASN1_OBJECT_ID(&node->extnID);
    ini_DATA_BUFFER(&node->extnValue);
    return 0;
}

u32 free_X509_EXTN(X509_EXTN* first) {
    u32 result = 0;
    while (first) {
        X509_EXTN* next = first->next;
        if (free_ASN1_OBJECT_ID(&first->extnID) != 0) result = 1;
        if (free_DATA_BUFFER(&first->extnValue) != 0) result = 1;
        std::free(first);
        first = next;
    }
    return result;
}

u32 Cert_Encode_X509_Extensions_Begin(X509_EXTN_LIST* list) {
    reset_head(list);
    return 0;
}

u32 Create_One_New_X509_EXTN(X509_EXTN_LIST* list) {
    Clear_Err();
    if (list->started == 0) {
        if (new_X509_EXTN(&list->scratch) != 0) return fail(504, 1, "new_X509_EXTN");
        list->started = 1;
        list->first = list->scratch;
        list->last = list->scratch;
        return 0;
    }
    if (new_X509_EXTN(&list->scratch) != 0) {
        free_X509_EXTN(list->first);
        reset_head(list);
        return fail(504, 2, "new_X509_EXTN");
    }
    // A decoded list's head points last at the first node; the new node still
    // goes behind the chain's true end, so no node is cut off.
    X509_EXTN* tail = list->last;
    while (tail->next) tail = tail->next;
    tail->next = list->scratch;
    list->last = list->scratch;
    return 0;
}

u32 Der_Encode_X509_Extn(const X509_EXTN* first, DATA_BUFFER* out) {
    Clear_Err();
    if (!first) return fail(518, 1, "no extension");
    SequenceList extensions;
    for (const X509_EXTN* node = first; node; node = node->next) {
        ASN1_SEQUENCE* cell = extensions.append_node();
        if (!cell) return fail(518, extensions.empty() ? 3 : 4, "new_ASN1_SEQUENCE");
        if (encode_one_extension(node, &cell->element) != 0) return 1;
    }
    ScopedBuffer sequence;
    if (ASN1_Encode_Sequence(extensions.head(), sequence.get()) != 0)
        return fail(518, 13, "ASN1_Encode_Sequence");
    if (ASN1_Encode_Explicit_Tag(sequence.length(), sequence.data(), 3, out) != 0)
        return fail(518, 15, "ASN1_Encode_Explicit_Tag");
    return 0;
}

u32 Der_Decode_X509_Extn(u32 length, const u8* encoding, X509_EXTN** out) {
    Clear_Err();
    *out = nullptr;
    // The [3] wrapper of a certificate; other context tags are taken as well.
    ScopedBuffer content;
    u8 tagNumber = 0;
    if (ASN1_Decode_Explicit_Tag(length, encoding, content.get(), &tagNumber) != 0)
        return fail(519, 2, "ASN1_Decode_Explicit_Tag");
    SequenceList elements;
    if (ASN1_Decode_Sequence(content.length(), content.data(), elements.out()) != 0)
        return fail(519, 3, "ASN1_Decode_Sequence");
    if (elements.empty()) return fail(519, 5, "no extension");

    X509_EXTN_LIST chain;
    reset_head(&chain);
    for (const ASN1_SEQUENCE* element = elements.head(); element; element = element->next) {
        X509_EXTN* node = nullptr;
        if (new_X509_EXTN(&node) != 0) {
            free_X509_EXTN(chain.first);
            return fail(519, chain.first ? 7 : 6, "new_X509_EXTN");
        }
        (chain.last ? chain.last->next : chain.first) = node;
        chain.last = node;
        if (decode_one_extension(element->element, node) != 0) {
            free_X509_EXTN(chain.first);
            return 1;
        }
    }
    *out = chain.first;
    return 0;
}

u32 Cert_Encode_X509_Extensions_End(X509_EXTN_LIST* list, DATA_BUFFER* out) {
    Clear_Err();
    const u32 encoded = Der_Encode_X509_Extn(list->first, out);
    if (encoded != 0) Push_Err(501, 1, "Der_Encode_X509_Extn");
    const u32 freed = free_X509_EXTN(list->first);
    reset_head(list);
    if (encoded != 0) return 1;
    if (freed != 0) {
        free_DATA_BUFFER(out);
        return fail(501, 2, "free_X509_EXTN");
    }
    return 0;
}

u32 Cert_Decode_X509_Extensions_Begin(u32 length, const u8* encoding, X509_EXTN_LIST* list) {
    Clear_Err();
    reset_head(list);
    if (Der_Decode_X509_Extn(length, encoding, &list->first) != 0)
        return fail(502, 1, "Der_Decode_X509_Extn");
    list->last = list->first;
    list->started = 1;
    return 0;
}

u32 Cert_Find_X509_Extension(X509_EXTN_LIST* list, i32 extensionNumber) {
    Clear_Err();
    u32 registryNumber = 0;
    if (!registry_number_of(extensionNumber, &registryNumber)) return fail(520, 1, "Uid error");
    for (X509_EXTN* node = list->first; node; node = node->next) {
        if (node->extnID.id != registryNumber) continue;
        list->found = node;
        return 0;
    }
    list->found = nullptr;
    return 1;
}

u32 Cert_Decode_X509_Extensions_End(X509_EXTN_LIST* list) { return release_list(503, list); }

u32 Cert_Free_X509_Extensions(X509_EXTN_LIST* list) { return release_list(505, list); }
