// Structure operations of the element lists and of ASN1_OBJECT_ID, and the
// SET OF built from stored encodings.
#include <cstdlib>
#include <cstring>

#include "core/der_primitives.h"
#include "core/element_list.h"
#include "core/error_stack.h"

namespace {

template <class Node>
u32 new_node(u32 func_no, Node** out) {
    Node* node = static_cast<Node*>(std::calloc(1, sizeof(Node)));
    *out = node;
    if (!node) return fail(func_no, 1, "malloc");
    return 0;
}

template <class Node>
u32 free_list(Node* first) {
    while (first) {
        Node* next = first->next;
        free_DATA_BUFFER(&first->element);
        std::free(first);
        first = next;
    }
    return 0;
}

}  // namespace

u32 new_ASN1_SEQUENCE(ASN1_SEQUENCE** out) { return new_node(138, out); }
u32 new_ASN1_SET(ASN1_SET** out) { return new_node(141, out); }
u32 free_ASN1_SEQUENCE(ASN1_SEQUENCE* first) { return free_list(first); }
u32 free_ASN1_SET(ASN1_SET* first) { return free_list(first); }

u32 ini_ASN1_OBJECT_ID(ASN1_OBJECT_ID* oid) {
    oid->id = 0;
    return ini_DATA_BUFFER(&oid->value);
}

u32 free_ASN1_OBJECT_ID(ASN1_OBJECT_ID* oid) { return free_DATA_BUFFER(&oid->value); }

u32 ASN1_Encode_Set_Slots(const ASN1_SET_SLOTS* table, u8* output, u32* outputLength) {
    Clear_Err();
    SetList list;
    for (u32 i = 0; i < kSetSlotCount && table->lengths[i] != 0; ++i) {
        // A slot holds at most its own 2048 bytes.
        if (table->lengths[i] > kSetSlotSize) return fail(321, 1, "data length");
        ASN1_SET* node = list.append_node();
        if (!node || copy_DATA_BUFFER(&node->element, table->lengths[i], table->slots[i]) != 0) {
            return fail(321, 1, "new_ASN1_SEQUENCE");
        }
    }
    ScopedBuffer encoded;
    if (ASN1_Encode_Set(list.head(), encoded.get()) != 0)
        return fail(321, 1, "ASN1_Encode_Sequence");
    std::memcpy(output, encoded.data(), encoded.length());
    *outputLength = encoded.length();
    return 0;
}
