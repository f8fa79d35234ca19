// The signed envelope: SEQUENCE { body, AlgorithmIdentifier, BIT STRING }.
// The body is a complete encoding carried byte for byte, so a signature can be
// checked over exactly the bytes that were signed.
#include "core/data_buffer.h"
#include "core/element_list.h"
#include "core/error_stack.h"
#include "core/x509_fields.h"
#include "core/x509_owned.h"

// The signature is written with 0 unused bits.
u32 Der_Encode_COMMON_SIGNED_PACKET(DATA_BUFFER tbs, X509_ALG_ID algorithm, DATA_BUFFER signature,
                                    DATA_BUFFER* out) {
    Clear_Err();
    Owned<BIT_DATA_BUFFER, free_BIT_DATA_BUFFER> bits;
    SequenceList list;
    ASN1_SEQUENCE* node = list.append_node();
    if (!node) return fail(410, 2, "new_ASN1_SEQUENCE");
    if (copy_DATA_BUFFER(&node->element, tbs.length, tbs.data) != 0)
        return fail(410, 3, "copy_DATA_BUFFER");
    node = list.append_node();
    if (!node) return fail(410, 4, "new_ASN1_SEQUENCE");
    if (Der_Encode_X509_Alg_Id(algorithm, &node->element) != 0)
        return fail(410, 5, "Der_Encode_X509_Alg_Id");
    node = list.append_node();
    if (!node) return fail(410, 6, "new_ASN1_SEQUENCE");
    if (copy_NoneBIT_To_BIT(bits.get(), signature) != 0) return fail(410, 7, "copy_NoneBIT_To_BIT");
    if (ASN1_Encode_Bit_String(bits.get(), &node->element) != 0)
        return fail(410, 8, "ASN1_Encode_Bit_String");
    if (ASN1_Encode_Sequence(list.head(), out) != 0) return fail(410, 9, "ASN1_Encode_Sequence");
    return 0;
}

// The signature's unused-bits count is not kept. Elements after the third are
// ignored.
u32 Der_Decode_COMMON_SIGNED_PACKET(u32 length, const u8* encoding, COMMON_SIGNED_PACKET* out) {
    Clear_Err();
    SequenceList list;
    if (ASN1_Decode_Sequence(length, encoding, list.out()) != 0)
        return fail(411, 1, "ASN1_Decode_Sequence");
    Owned<COMMON_SIGNED_PACKET, free_COMMON_SIGNED_PACKET> packet;
    const ASN1_SEQUENCE* node = list.head();
    if (!node) return fail(411, 2, " ");
    if (copy_DATA_BUFFER(&packet->tbs, node->element.length, node->element.data) != 0)
        return fail(411, 3, "copy_DATA_BUFFER");
    node = node->next;
    if (!node) return fail(411, 4, " ");
    if (Der_Decode_X509_Alg_Id(node->element.length, node->element.data,
                               &packet->signatureAlgorithm) != 0) {
        return fail(411, 5, "Der_Decode_X509_Alg_Id");
    }
    node = node->next;
    if (!node) return fail(411, 6, " ");
    Owned<BIT_DATA_BUFFER, free_BIT_DATA_BUFFER> bits;
    if (ASN1_Decode_Bit_String(node->element.length, node->element.data, bits.get()) != 0)
        return fail(411, 7, "ASN1_Decode_Bit_String");
    if (copy_BIT_To_NoneBIT(&packet->signature, *bits) != 0)
        return fail(411, 8, "copy_BIT_To_NoneBIT");
    *out = packet.release();
    return 0;
}

u32 free_COMMON_SIGNED_PACKET(COMMON_SIGNED_PACKET* packet) {
    free_DATA_BUFFER(&packet->tbs);
    free_X509_ALG_ID(&packet->signatureAlgorithm);
    return free_DATA_BUFFER(&packet->signature);
}
