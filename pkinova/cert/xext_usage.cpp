// The usage extensions: keyUsage, the Netscape and SET certificate types
// (named-bit BIT STRINGs) and extKeyUsage (a SEQUENCE OF key purposes).
//
// Caller bit i is the i-th named bit; in DER, named bit n is the bit
// 0x80 >> (n mod 8) of content octet n / 8 (X.680 22.4, X.690 8.6.2).
#include <bit>
#include <cstring>

#include "cert/extension_steps.h"
#include "core/element_list.h"

namespace {

// Named bits each extension knows: keyUsage 0..8, netscapeCertType 0..7,
// setCertType 0..9.
constexpr u32 kKeyUsageBits = 9;
constexpr u32 kNetscapeCertTypeBits = 8;
constexpr u32 kSetCertTypeBits = 10;

NamedBits to_named_bits(u32 bits, u32 bitCount) {
    NamedBits named{};
    for (u32 i = 0; i < bitCount; ++i) {
        if (bits & (1u << i)) named.octets[i / 8] |= static_cast<u8>(0x80u >> (i % 8));
    }
    return named;
}

// Reads up to bitCount named bits from the content octets that are there;
// bits past the last octet are clear.
u32 from_named_bits(const BIT_DATA_BUFFER& value, u32 bitCount) {
    u32 bits = 0;
    for (u32 i = 0; i < bitCount && i / 8 < value.length; ++i) {
        if (value.data[i / 8] & (0x80u >> (i % 8))) bits |= 1u << i;
    }
    return bits;
}

// A named-bit value ends at its last set bit (X.690 11.2.2): the unused bits
// of a single octet are its trailing zero bits.
u32 trailing_zero_bits(u8 octet) { return static_cast<u32>(std::countr_zero(octet)); }

// Writes a BIT STRING of `length` content octets into the node's value.
u32 encode_bits(u32 func_no, X509_EXTN* node, u32 registryNumber, u32 critical, const u8* octets,
                u32 length, u32 unusedBits) {
    if (identify_node(node, registryNumber, critical) != 0)
        return fail(func_no, 2, "ASN1_Find_Object_ID");
    u8 content[2] = {};
    if (length != 0) std::memcpy(content, octets, length);
    const BIT_DATA_BUFFER value{length, unusedBits, content};
    if (ASN1_Encode_Bit_String(&value, &node->extnValue) != 0)
        return fail(func_no, 3, "ASN1_Encode_Bit_String");
    return 0;
}

u32 decode_bits(u32 func_no, const X509_EXTN* node, u32 bitCount, u32* bits) {
    BIT_DATA_BUFFER value;
    ini_BIT_DATA_BUFFER(&value);
    if (ASN1_Decode_Bit_String(node->extnValue.length, node->extnValue.data, &value) != 0)
        return fail(func_no, 2, "ASN1_Decode_Bit_String");
    *bits = from_named_bits(value, bitCount);
    free_BIT_DATA_BUFFER(&value);
    return 0;
}

// The l2u step of a named-bit extension.
template <class Decode>
u32 read_bit_flags(u32 func_no, const char* decoderName, X509_EXTN_LIST* list, i32 extensionNumber,
                   Decode decode, USER_XEXT_BitFlags* user, u32* present) {
    Clear_Err();
    const X509_EXTN* node = find_extension(list, extensionNumber);
    *present = node ? 1 : 0;
    if (!node) return 0;
    u32 bits = 0;
    if (decode(node, &bits) != 0) return fail(func_no, 1, decoderName);
    user->bits = bits;
    user->critical = node->critical;
    return 0;
}

}  // namespace

// ---- keyUsage ------------------------------------------------------------------

u32 Encode_XEXT_KeyUsage(X509_EXTN* node, NamedBits bits, u8 critical) {
    Clear_Err();
    // decipherOnly alone lives in the second octet, at its top bit: 7 unused bits.
    if (bits.octets[1] != 0)
        return encode_bits(510, node, kOidKeyUsage, critical, bits.octets, 2, 7);
    // With no bit set this asks for 8 unused bits, which the encoder refuses.
    return encode_bits(510, node, kOidKeyUsage, critical, bits.octets, 1,
                       trailing_zero_bits(bits.octets[0]));
}

// The unused-bit count is not consulted: a bit is set when its octet has it.
u32 Decode_XEXT_KeyUsage(const X509_EXTN* node, u32* bits) {
    Clear_Err();
    return decode_bits(511, node, kKeyUsageBits, bits);
}

u32 u2l_XEXT_KeyUsage(X509_EXTN_LIST* list, const USER_XEXT_BitFlags* user) {
    Clear_Err();
    const NamedBits bits = to_named_bits(user->bits, kKeyUsageBits);
    const u8 critical = user->critical != 0 ? 1 : 0;
    return append_and_encode(512, 2, "Encode_XEXT_KeyUsage", list, [&](X509_EXTN* node) {
        return Encode_XEXT_KeyUsage(node, bits, critical);
    });
}

u32 l2u_XEXT_KeyUsage(X509_EXTN_LIST* list, USER_XEXT_BitFlags* user, u32* present) {
    return read_bit_flags(513, "Decode_XEXT_KeyUsage", list, kExtnNoKeyUsage, Decode_XEXT_KeyUsage,
                          user, present);
}

// ---- netscapeCertType ----------------------------------------------------------------

u32 Encode_NE_EXT_CertType(X509_EXTN* node, u8 octet, u8 critical) {
    Clear_Err();
    // No bit set leaves no content octet: an empty BIT STRING, which the encoder refuses.
    const u32 length = octet != 0 ? 1 : 0;
    return encode_bits(514, node, kOidNetscapeCertType, critical, &octet, length,
                       length ? trailing_zero_bits(octet) : 0);
}

u32 Decode_NE_EXT_CertType(const X509_EXTN* node, u32* bits) {
    Clear_Err();
    return decode_bits(515, node, kNetscapeCertTypeBits, bits);
}

u32 u2l_NE_EXT_CertType(X509_EXTN_LIST* list, const USER_XEXT_BitFlags* user) {
    Clear_Err();
    const u8 octet = to_named_bits(user->bits, kNetscapeCertTypeBits).octets[0];
    const u8 critical = user->critical != 0 ? 1 : 0;
    return append_and_encode(516, 2, "Encode_NE_EXT_CertType", list, [&](X509_EXTN* node) {
        return Encode_NE_EXT_CertType(node, octet, critical);
    });
}

u32 l2u_NE_EXT_CertType(X509_EXTN_LIST* list, USER_XEXT_BitFlags* user, u32* present) {
    return read_bit_flags(517, "Decode_NE_EXT_CertType", list, kExtnNoNetscapeCertType,
                          Decode_NE_EXT_CertType, user, present);
}

// ---- setCertType -------------------------------------------------------------------------

// Always both octets and no unused bits, whatever bits are set.
u32 Encode_SET_EXT_CertType(X509_EXTN* node, NamedBits bits, u8 critical) {
    Clear_Err();
    return encode_bits(558, node, kOidSetCertType, critical, bits.octets, 2, 0);
}

u32 Decode_SET_EXT_CertType(const X509_EXTN* node, u32* bits) {
    Clear_Err();
    return decode_bits(560, node, kSetCertTypeBits, bits);
}

u32 u2l_SET_EXT_CertType(X509_EXTN_LIST* list, const USER_XEXT_BitFlags* user) {
    Clear_Err();
    const NamedBits bits = to_named_bits(user->bits, kSetCertTypeBits);
    const u8 critical = user->critical != 0 ? 1 : 0;
    return append_and_encode(559, 2, "Encode_SET_EXT_CertType", list, [&](X509_EXTN* node) {
        return Encode_SET_EXT_CertType(node, bits, critical);
    });
}

u32 l2u_SET_EXT_CertType(X509_EXTN_LIST* list, USER_XEXT_BitFlags* user, u32* present) {
    return read_bit_flags(561, "Decode_SET_EXT_CertType", list, kExtnNoSetCertType,
                          Decode_SET_EXT_CertType, user, present);
}

// ---- extKeyUsage ---------------------------------------------------------------------------
//
//   ExtKeyUsageSyntax ::= SEQUENCE SIZE (1..MAX) OF KeyPurposeId
//
// The caller's flags are the eight purposes in registry order; no flag set
// writes the empty SEQUENCE.

u32 Encode_XEXT_ExtKeyUsage(X509_EXTN* node, const USER_XEXT_ExtKeyUsage* user) {
    Clear_Err();
    if (identify_node(node, kOidExtKeyUsage, user->critical) != 0)
        return fail(552, 2, "ASN1_Find_Object_ID");
    SequenceList purposes;
    for (u32 i = 0; i < kExtKeyPurposeCount; ++i) {
        if (user->purposes[i] == 0) continue;
        ASN1_OBJECT_ID purpose;
        ini_ASN1_OBJECT_ID(&purpose);
        purpose.id = kOidFirstKeyPurpose + i;
        if (ASN1_Find_Object_ID(&purpose) != 0) return fail(552, 3, "ASN1_Find_Object_ID");
        ASN1_SEQUENCE* cell = purposes.append_node();
        const u32 encoded = cell ? ASN1_Encode_Object(&purpose, &cell->element) : 1;
        free_ASN1_OBJECT_ID(&purpose);
        if (!cell) return fail(552, 1, "new_ASN1_SEQUENCE");
        if (encoded != 0) return fail(552, 4, "ASN1_Encode_Object");
    }
    if (ASN1_Encode_Sequence(purposes.head(), &node->extnValue) != 0)
        return fail(552, 5, "ASN1_Encode_Sequence");
    return 0;
}

u32 Decode_XEXT_ExtKeyUsage(const X509_EXTN* node, u32 purposes[kExtKeyPurposeCount]) {
    Clear_Err();
    std::memset(purposes, 0, sizeof(u32) * kExtKeyPurposeCount);
    SequenceList items;
    if (ASN1_Decode_Sequence(node->extnValue.length, node->extnValue.data, items.out()) != 0)
        return fail(554, 1, "ASN1_Decode_Sequence");
    for (const ASN1_SEQUENCE* item = items.head(); item; item = item->next) {
        ASN1_OBJECT_ID purpose;
        ini_ASN1_OBJECT_ID(&purpose);
        if (ASN1_Decode_Object(item->element.length, item->element.data, &purpose) != 0)
            return fail(554, 3, "ASN1_Decode_Object");
        const u32 lookup = ASN1_Find_Oid_Value(&purpose);
        free_ASN1_OBJECT_ID(&purpose);
        // Only the eight purposes of the caller's record can be reported; any
        // other purpose (OCSP signing, a private one) is passed over.
        if (lookup != 0 || purpose.id < kOidFirstKeyPurpose ||
            purpose.id >= kOidFirstKeyPurpose + kExtKeyPurposeCount) {
            continue;
        }
        purposes[purpose.id - kOidFirstKeyPurpose] = 1;
    }
    return 0;
}

u32 u2l_XEXT_ExtKeyUsage(X509_EXTN_LIST* list, const USER_XEXT_ExtKeyUsage* user) {
    Clear_Err();
    return append_and_encode(553, 2, "Encode_XEXT_ExtKeyUsage", list,
                             [&](X509_EXTN* node) { return Encode_XEXT_ExtKeyUsage(node, user); });
}

u32 l2u_XEXT_ExtKeyUsage(X509_EXTN_LIST* list, USER_XEXT_ExtKeyUsage* user, u32* present) {
    Clear_Err();
    const X509_EXTN* node = find_extension(list, kExtnNoExtKeyUsage);
    *present = node ? 1 : 0;
    if (!node) return 0;
    u32 purposes[kExtKeyPurposeCount];
    if (Decode_XEXT_ExtKeyUsage(node, purposes) != 0)
        return fail(555, 1, "Decode_XEXT_ExtKeyUsage");
    std::memcpy(user->purposes, purposes, sizeof purposes);
    user->critical = node->critical;
    return 0;
}
