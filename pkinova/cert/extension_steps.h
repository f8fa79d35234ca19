// Small pieces every per-extension codec shares: naming a node from the
// registry, appending a node and filling it, finding the node to read, and
// copying a decoded byte string into a fixed caller field.
#pragma once

#include <cstring>

#include "cert/extension_codecs.h"
#include "core/error_stack.h"
#include "core/oid_registry.h"

// Gives a node its registry number, the identifier's content octets from the
// registry and its critical flag (any nonzero caller value is critical).
// Nonzero when the registry lookup fails.
inline u32 identify_node(X509_EXTN* node, u32 registryNumber, u32 critical) {
    free_DATA_BUFFER(&node->extnID.value);
    node->extnID.id = registryNumber;
    node->critical = critical != 0 ? 1 : 0;
    return ASN1_Find_Object_ID(&node->extnID);
}

// The u2l step's frame: append a node to the list, then let the encoder fill
// it. Failures are (func_no, 1, "Create_One_New_X509_EXTN") and
// (func_no, encoderErr, name of the encoder); a failed node stays in the
// list, which the caller frees as a whole.
template <class Encode>
u32 append_and_encode(u32 func_no, u32 encoderErr, const char* encoderName, X509_EXTN_LIST* list,
                      Encode&& encode) {
    if (Create_One_New_X509_EXTN(list) != 0) return fail(func_no, 1, "Create_One_New_X509_EXTN");
    if (encode(list->last) != 0) return fail(func_no, encoderErr, encoderName);
    return 0;
}

// The l2u step's lookup: the first node of the extension, or null when the
// list does not hold it.
inline const X509_EXTN* find_extension(X509_EXTN_LIST* list, i32 extensionNumber) {
    if (Cert_Find_X509_Extension(list, extensionNumber) != 0) return nullptr;
    return list->found;
}

// Copies a decoded byte string into a fixed caller field of `capacity`
// octets; false, with nothing written, when it does not fit.
inline bool copy_to_field(const DATA_BUFFER& source, u8* field, u32 capacity, u32* length) {
    if (source.length > capacity) return false;
    if (source.length != 0) std::memcpy(field, source.data, source.length);
    *length = source.length;
    return true;
}

// Length of a caller text in a fixed field, or `capacity` when the field
// holds no NUL.
inline u32 field_text_length(const char* field, u32 capacity) {
    const void* nul = std::memchr(field, '\0', capacity);
    return nul ? static_cast<u32>(static_cast<const char*>(nul) - field) : capacity;
}
