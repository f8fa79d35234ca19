// Feeds one input to every DER decoder; the first byte picks nothing, all run.
#include <cstddef>
#include <cstdint>

#include "core/der_primitives.h"
#include "core/element_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    const u32 n = static_cast<u32>(size);
    using ByteDecoder = u32 (*)(u32, const u8*, DATA_BUFFER*);
    for (ByteDecoder decoder : {ASN1_Decode_Integer, ASN1_Decode_PrintableString, ASN1_Decode_IA5String,
                                ASN1_Decode_T61String, ASN1_Decode_Octet_String, ASN1_Decode_UTCTime,
                                ASN1_Decode_GeneralizedTime}) {
        ScopedBuffer out;
        decoder(n, data, out.get());
    }
    ASN1_OBJECT_ID oid{};
    ASN1_Decode_Object(n, data, &oid);
    free_ASN1_OBJECT_ID(&oid);
    BIT_DATA_BUFFER bits{};
    ASN1_Decode_Bit_String(n, data, &bits);
    free_BIT_DATA_BUFFER(&bits);
    u8 flag = 0;
    ASN1_Decode_Boolean(n, data, &flag);
    SequenceList sequence;
    if (ASN1_Decode_Sequence(n, data, sequence.out()) == 0) {
        // Walk one level deeper, as the structure decoders do.
        for (ASN1_SEQUENCE* node = sequence.head(); node; node = node->next) {
            SequenceList inner;
            ASN1_Decode_Sequence(node->element.length, node->element.data, inner.out());
        }
    }
    SetList set;
    ASN1_Decode_Set(n, data, set.out());
    ScopedBuffer inner;
    u8 tag = 0;
    ASN1_Decode_Explicit_Tag(n, data, inner.get(), &tag);
    return 0;
}
