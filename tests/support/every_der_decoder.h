// Runs one input through every DER decoder of the library, as the robustness
// tests and the fuzz target do. Each decoder must return a result without
// reading outside the input; what the successful ones return is released
// again, and the largest amount of value bytes any of them handed back is
// reported, which can never exceed the input's own size.
#pragma once

#include <algorithm>
#include <span>

#include "core/der_primitives.h"
#include "core/element_list.h"

template <class Node>
inline u32 element_bytes(const ElementList<Node>& list) {
    u32 total = 0;
    for (const Node* node = list.head(); node; node = node->next) total += node->element.length;
    return total;
}

inline u32 run_every_der_decoder(std::span<const u8> input) {
    const u32 n = static_cast<u32>(input.size());
    const u8* in = input.data();
    u32 largest = 0;

    using ByteDecoder = u32 (*)(u32, const u8*, DATA_BUFFER*);
    for (ByteDecoder decoder :
         {ASN1_Decode_Integer, ASN1_Decode_PrintableString, ASN1_Decode_IA5String,
          ASN1_Decode_T61String, ASN1_Decode_Octet_String, ASN1_Decode_UTCTime,
          ASN1_Decode_GeneralizedTime}) {
        ScopedBuffer out;
        if (decoder(n, in, out.get()) == 0) largest = std::max(largest, out.length());
    }
    ASN1_OBJECT_ID oid{};
    if (ASN1_Decode_Object(n, in, &oid) == 0) largest = std::max(largest, oid.value.length);
    free_ASN1_OBJECT_ID(&oid);
    BIT_DATA_BUFFER bits{};
    if (ASN1_Decode_Bit_String(n, in, &bits) == 0) largest = std::max(largest, bits.length);
    free_BIT_DATA_BUFFER(&bits);
    u8 flag = 0;
    ASN1_Decode_Boolean(n, in, &flag);

    SequenceList sequence;
    if (ASN1_Decode_Sequence(n, in, sequence.out()) == 0) {
        largest = std::max(largest, element_bytes(sequence));
        // One level deeper, as the structure decoders walk.
        for (const ASN1_SEQUENCE* node = sequence.head(); node; node = node->next) {
            SequenceList inner;
            if (ASN1_Decode_Sequence(node->element.length, node->element.data, inner.out()) == 0) {
                largest = std::max(largest, element_bytes(inner));
            }
        }
    }
    SetList set;
    if (ASN1_Decode_Set(n, in, set.out()) == 0) largest = std::max(largest, element_bytes(set));
    ScopedBuffer inner;
    u8 tag = 0;
    if (ASN1_Decode_Explicit_Tag(n, in, inner.get(), &tag) == 0)
        largest = std::max(largest, inner.length());
    return largest;
}
