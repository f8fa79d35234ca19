// Certificate bundles: a DER SET of certificates in the order given, and the
// certificates-only PKCS #7 SignedData that carries such a set. Neither
// looks inside the certificates.
#include <cstring>

#include "core/data_buffer.h"
#include "core/der_primitives.h"
#include "core/element_list.h"
#include "core/error_stack.h"
#include "pkinova.h"

namespace {

// SignedData (RFC 2315 9.1) without signers: version 1, no digest
// algorithms, content of type data (1.2.840.113549.1.7.1) left out, the
// certificates, no signerInfos.
constexpr u8 kVersion[] = {0x02, 0x01, 0x01};
constexpr u8 kEmptySet[] = {0x31, 0x00};
constexpr u8 kDataContentInfo[] = {0x30, 0x0B, 0x06, 0x09, 0x2A, 0x86, 0x48,
                                   0x86, 0xF7, 0x0D, 0x01, 0x07, 0x01};
constexpr u8 kSignedDataOid[] = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
// [0] IMPLICIT certificates: the SET's tag becomes context, constructed, 0.
constexpr u8 kCertificatesTag = 0xA0;

template <std::size_t N>
bool append_constant(SequenceList& list, const u8 (&octets)[N]) {
    ASN1_SEQUENCE* cell = list.append_node();
    return cell && copy_DATA_BUFFER(&cell->element, N, octets) == 0;
}

}  // namespace

extern "C" PKINOVA_API uint32_t Crypt_Gen_Cert_Chain(const uint8_t* first, uint32_t firstLength,
                                                     const uint8_t* second, uint32_t secondLength,
                                                     uint8_t* output, uint32_t* outputLength) {
    // Each certificate must fit its slot before it is copied there.
    if (firstLength > kSetSlotSize || secondLength > kSetSlotSize) {
        Clear_Err();
        return fail(321, 2, "certificate too long");
    }
    ASN1_SET_SLOTS table{};
    if (firstLength != 0) std::memcpy(table.slots[0], first, firstLength);
    if (secondLength != 0) std::memcpy(table.slots[1], second, secondLength);
    table.lengths[0] = firstLength;
    table.lengths[1] = secondLength;
    return ASN1_Encode_Set_Slots(&table, output, outputLength);
}

extern "C" PKINOVA_API uint32_t Crypt_Gen_Ie_Cert_Chain(const uint8_t* certificateSet,
                                                        uint32_t setLength, uint8_t* output,
                                                        uint32_t* outputLength) {
    Clear_Err();
    // The set's first octet is replaced, so there must be a tag and a length.
    if (setLength < 2) return fail(604, 3, "data length");
    SequenceList signedData;
    if (!append_constant(signedData, kVersion) || !append_constant(signedData, kEmptySet) ||
        !append_constant(signedData, kDataContentInfo)) {
        return fail(604, 1, "new_ASN1_SEQUENCE");
    }
    ASN1_SEQUENCE* certificates = signedData.append_node();
    if (!certificates || copy_DATA_BUFFER(&certificates->element, setLength, certificateSet) != 0) {
        return fail(604, 2, "malloc");
    }
    certificates->element.data[0] = kCertificatesTag;
    if (!append_constant(signedData, kEmptySet)) return fail(604, 1, "new_ASN1_SEQUENCE");
    ScopedBuffer content;
    if (ASN1_Encode_Sequence(signedData.head(), content.get()) != 0)
        return fail(604, 1, "ASN1_Encode_Sequence");

    SequenceList contentInfo;
    if (!append_constant(contentInfo, kSignedDataOid)) return fail(604, 1, "new_ASN1_SEQUENCE");
    ASN1_SEQUENCE* explicitContent = contentInfo.append_node();
    if (!explicitContent) return fail(604, 1, "new_ASN1_SEQUENCE");
    if (ASN1_Encode_Explicit_Tag_P(&*content, 0, &explicitContent->element) != 0)
        return fail(604, 1, "ASN1_Encode_Explicit_Tag");
    ScopedBuffer message;
    if (ASN1_Encode_Sequence(contentInfo.head(), message.get()) != 0)
        return fail(604, 1, "ASN1_Encode_Sequence");
    std::memcpy(output, message.data(), message.length());
    *outputLength = message.length();
    return 0;
}
