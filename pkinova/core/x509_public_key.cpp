// SubjectPublicKeyInfo: SEQUENCE { AlgorithmIdentifier, BIT STRING }, where the
// BIT STRING carries the key's own DER (for RSA the PKCS #1 public key).
#include "core/data_buffer.h"
#include "core/element_list.h"
#include "core/error_stack.h"
#include "core/x509_fields.h"
#include "core/x509_owned.h"

u32 ini_X509_PUBLIC_KEY(X509_PUBLIC_KEY* key) {
    ini_X509_ALG_ID(&key->algorithm);
    return ini_DATA_BUFFER(&key->subjectPublicKey);
}

u32 free_X509_PUBLIC_KEY(X509_PUBLIC_KEY* key) {
    free_X509_ALG_ID(&key->algorithm);
    return free_DATA_BUFFER(&key->subjectPublicKey);
}

// The key bytes are written with 0 unused bits.
u32 Der_Encode_X509_Public_Key(X509_PUBLIC_KEY key, DATA_BUFFER* out) {
    Clear_Err();
    Owned<BIT_DATA_BUFFER, free_BIT_DATA_BUFFER> bits;
    SequenceList list;
    ASN1_SEQUENCE* node = list.append_node();
    if (!node) return fail(211, 2, "new_ASN1_SEQUENCE");
    if (Der_Encode_X509_Alg_Id(key.algorithm, &node->element) != 0)
        return fail(211, 3, "Der_Encode_X509_Alg_Id");
    node = list.append_node();
    if (!node) return fail(211, 4, "new_ASN1_SEQUENCE");
    if (copy_NoneBIT_To_BIT(bits.get(), key.subjectPublicKey) != 0)
        return fail(211, 5, "copy_NoneBIT_To_BIT");
    if (ASN1_Encode_Bit_String(bits.get(), &node->element) != 0)
        return fail(211, 6, "ASN1_Encode_Bit_String");
    if (ASN1_Encode_Sequence(list.head(), out) != 0) return fail(211, 8, "ASN1_Encode_Sequence");
    return 0;
}

// The BIT STRING's data bytes are kept; its unused-bits count is dropped.
// Elements after the BIT STRING are ignored.
u32 Der_Decode_X509_Public_Key(u32 length, const u8* encoding, X509_PUBLIC_KEY* out) {
    Clear_Err();
    Owned<BIT_DATA_BUFFER, free_BIT_DATA_BUFFER> bits;
    SequenceList list;
    if (ASN1_Decode_Sequence(length, encoding, list.out()) != 0)
        return fail(212, 2, "ASN1_Decode_Sequence");
    const ASN1_SEQUENCE* first = list.head();
    if (!first) return fail(212, 3, "");
    Owned<X509_PUBLIC_KEY, free_X509_PUBLIC_KEY> key;
    if (Der_Decode_X509_Alg_Id(first->element.length, first->element.data, &key->algorithm) != 0)
        return fail(212, 4, "Der_Decode_X509_Alg_Id");
    const ASN1_SEQUENCE* second = first->next;
    if (!second) return fail(212, 5, "");
    if (ASN1_Decode_Bit_String(second->element.length, second->element.data, bits.get()) != 0)
        return fail(212, 6, "ASN1_Decode_Bit_String");
    if (copy_BIT_To_NoneBIT(&key->subjectPublicKey, *bits) != 0)
        return fail(212, 7, "copy_BIT_To_NoneBIT");
    *out = key.release();
    return 0;
}
