// basicConstraints.
//
//   BasicConstraints ::= SEQUENCE {
//       cA                BOOLEAN DEFAULT FALSE,
//       pathLenConstraint INTEGER (0..MAX) OPTIONAL }
//
// An end-entity value (cA FALSE) is the empty SEQUENCE, since DER leaves out
// a DEFAULT value; the path length is then not written either. The path
// length travels as one content octet: the low octet of the caller's number.
#include "cert/extension_steps.h"
#include "core/element_list.h"

namespace {

// Shortest encoding that may hold a BOOLEAN item: 30 03 01 01 xx.
constexpr u32 kShortestCaValue = 3;

// Largest path length read back: the caller's field is a u32.
constexpr u32 kPathLenOctets = 4;

u32 read_path_length(const DATA_BUFFER& element, USER_XEXT_BasicConstraints* out) {
    ScopedBuffer magnitude;
    if (ASN1_Decode_Integer(element.length, element.data, magnitude.get()) != 0)
        return fail(508, 3, "ASN1_Decode_Integer");
    // An empty INTEGER holds no number; one over four octets would not fit.
    if (magnitude.length() == 0 || magnitude.length() > kPathLenOctets)
        return fail(508, 4, "pathLenConstraint length error");
    u32 value = 0;
    for (const u8 octet : magnitude.bytes()) value = (value << 8) | octet;
    out->pathLenConstraint = value;
    out->pathLenPresent = 1;
    return 0;
}

}  // namespace

u32 Encode_XEXT_BasicConstraints(X509_EXTN* node, const USER_XEXT_BasicConstraints* user) {
    Clear_Err();
    if (identify_node(node, kOidBasicConstraints, user->critical) != 0)
        return fail(506, 2, "ASN1_Find_Object_ID");
    SequenceList items;
    if (user->cA != 0) {
        ASN1_SEQUENCE* cell = items.append_node();
        if (!cell) return fail(506, 1, "new_ASN1_SEQUENCE");
        if (ASN1_Encode_Boolean(1, &cell->element) != 0) return fail(506, 3, "ASN1_Encode_Boolean");
        if (user->pathLenPresent != 0) {
            cell = items.append_node();
            if (!cell) return fail(506, 1, "new_ASN1_SEQUENCE");
            // The INTEGER encoder puts a 00 in front of an octet of 0x80 or above.
            const u8 low = static_cast<u8>(user->pathLenConstraint & 0xFF);
            if (ASN1_Encode_Integer(1, &low, &cell->element) != 0)
                return fail(506, 4, "ASN1_Encode_Integer");
        }
    }
    if (ASN1_Encode_Sequence(items.head(), &node->extnValue) != 0)
        return fail(506, 5, "ASN1_Encode_Sequence");
    return 0;
}

u32 Decode_XEXT_BasicConstraints(const X509_EXTN* node, USER_XEXT_BasicConstraints* out) {
    Clear_Err();
    out->cA = 0;
    out->pathLenConstraint = 0;
    out->pathLenPresent = 0;
    out->critical = node->critical;
    // 30 00 (or anything too short for an item) is an end entity.
    if (node->extnValue.length < kShortestCaValue) return 0;
    SequenceList items;
    if (ASN1_Decode_Sequence(node->extnValue.length, node->extnValue.data, items.out()) != 0)
        return fail(508, 2, "ASN1_Decode_Sequence");
    const ASN1_SEQUENCE* item = items.head();
    if (!item || item->element.data[0] != kTagBoolean)
        return fail(508, 2, "certificate encode error");
    u8 cA = 0;
    if (ASN1_Decode_Boolean(item->element.length, item->element.data, &cA) != 0)
        return fail(508, 3, "ASN1_Decode_Boolean");
    out->cA = cA != 0 ? 1 : 0;
    item = item->next;
    if (item && item->element.data[0] == kTagInteger) return read_path_length(item->element, out);
    return 0;
}

u32 u2l_XEXT_BasicConstraints(X509_EXTN_LIST* list, const USER_XEXT_BasicConstraints* user) {
    Clear_Err();
    return append_and_encode(507, 2, "Encode_XEXT_BasicConstraints", list, [&](X509_EXTN* node) {
        return Encode_XEXT_BasicConstraints(node, user);
    });
}

u32 l2u_XEXT_BasicConstraints(X509_EXTN_LIST* list, USER_XEXT_BasicConstraints* user,
                              u32* present) {
    Clear_Err();
    const X509_EXTN* node = find_extension(list, kExtnNoBasicConstraints);
    *present = node ? 1 : 0;
    if (!node) return 0;
    USER_XEXT_BasicConstraints decoded;
    if (Decode_XEXT_BasicConstraints(node, &decoded) != 0)
        return fail(509, 1, "Decode_XEXT_BasicConstraints");
    *user = decoded;
    return 0;
}
