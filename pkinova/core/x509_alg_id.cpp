// AlgorithmIdentifier: SEQUENCE { OBJECT IDENTIFIER, parameters }. The
// parameters travel as one complete encoding that is copied unchanged both
// ways; the library never adds a NULL of its own.
#include "core/data_buffer.h"
#include "core/element_list.h"
#include "core/error_stack.h"
#include "core/x509_fields.h"
#include "core/x509_owned.h"

u32 Der_Encode_X509_Alg_Id(X509_ALG_ID alg, DATA_BUFFER* out) {
    Clear_Err();
    SequenceList list;
    ASN1_SEQUENCE* node = list.append_node();
    if (!node) return fail(205, 2, "new_ASN1_SEQUENCE");
    if (ASN1_Encode_Object(&alg.algorithm, &node->element) != 0)
        return fail(205, 3, "ASN1_Encode_Object");
    // Empty parameters add no element at all.
    if (alg.parameters.length != 0) {
        node = list.append_node();
        if (!node) return fail(205, 4, "new_ASN1_SEQUENCE");
        if (copy_DATA_BUFFER(&node->element, alg.parameters.length, alg.parameters.data) != 0)
            return fail(205, 5, "copy_DATA_BUFFER");
    }
    if (ASN1_Encode_Sequence(list.head(), out) != 0) return fail(205, 6, "ASN1_Encode_Sequence");
    return 0;
}

// The object identifier must be registered; the second element, whatever its
// type, becomes the parameters whole. Elements after the second are ignored.
u32 Der_Decode_X509_Alg_Id(u32 length, const u8* encoding, X509_ALG_ID* out) {
    Clear_Err();
    SequenceList list;
    if (ASN1_Decode_Sequence(length, encoding, list.out()) != 0)
        return fail(206, 1, "ASN1_Decode_Sequence");
    const ASN1_SEQUENCE* first = list.head();
    if (!first) return fail(206, 2, "");
    Owned<X509_ALG_ID, free_X509_ALG_ID> alg;
    if (ASN1_Decode_Object(first->element.length, first->element.data, &alg->algorithm) != 0)
        return fail(206, 3, "ASN1_Decode_Object");
    if (ASN1_Find_Oid_Value(&alg->algorithm) != 0) return fail(206, 4, "ASN1_Find_Oid_Value");
    const ASN1_SEQUENCE* second = first->next;
    if (!second) {
        // The identifiers of current algorithms (ECDSA, EdDSA, and often the
        // SHA-2 RSA ones) leave their parameters absent: empty parameters.
        if (alg->algorithm.id < kOidFirstCurrentAlgorithm) return fail(206, 5, "");
        *out = alg.release();
        return 0;
    }
    if (copy_DATA_BUFFER(&alg->parameters, second->element.length, second->element.data) != 0)
        return fail(206, 6, "copy_DATA_BUFFER");
    *out = alg.release();
    return 0;
}
