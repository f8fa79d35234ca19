// issuerUniqueID [1] and subjectUniqueID [2]: BIT STRINGs whose tag octet is
// replaced by the context tag (IMPLICIT, so 81 and 82). Reading accepts any
// tag octet and decodes the rest as a BIT STRING.
#include "core/data_buffer.h"
#include "core/error_stack.h"
#include "core/x509_fields.h"

namespace {

constexpr u8 kTagIssuerUniqueID = 0x81;
constexpr u8 kTagSubjectUniqueID = 0x82;

u32 encode_unique_id(u32 func_no, const char* text, u8 tag, const BIT_DATA_BUFFER& id,
                     DATA_BUFFER* out) {
    Clear_Err();
    if (ASN1_Encode_Bit_String(&id, out) != 0) return fail(func_no, 1, text);
    out->data[0] = tag;
    return 0;
}

// The caller's input stays untouched: the tag is replaced in a copy.
u32 decode_unique_id(u32 func_no, const char* text, u32 length, const u8* encoding,
                     BIT_DATA_BUFFER* out) {
    Clear_Err();
    ScopedBuffer copy;
    if (copy_DATA_BUFFER(copy.get(), length, encoding) != 0) return fail(func_no, 2, "malloc");
    if (length != 0) copy.get()->data[0] = kTagBitString;
    if (ASN1_Decode_Bit_String(copy.length(), copy.data(), out) != 0) return fail(func_no, 1, text);
    return 0;
}

}  // namespace

u32 Der_Encode_X509_issuerUniqueID(BIT_DATA_BUFFER id, DATA_BUFFER* out) {
    return encode_unique_id(215, "ASN1_Encode_Bit_String", kTagIssuerUniqueID, id, out);
}

u32 Der_Decode_X509_issuerUniqueID(u32 length, u8* encoding, BIT_DATA_BUFFER* out) {
    return decode_unique_id(216, "ASN1_Decode_Bit_String", length, encoding, out);
}

u32 Der_Encode_X509_subjectUniqueID(BIT_DATA_BUFFER id, DATA_BUFFER* out) {
    return encode_unique_id(217, "Der_Encode_X509_issuerUniqueID", kTagSubjectUniqueID, id, out);
}

u32 Der_Decode_X509_subjectUniqueID(u32 length, u8* encoding, BIT_DATA_BUFFER* out) {
    return decode_unique_id(218, "Der_Decode_X509_issuerUniqueID", length, encoding, out);
}
