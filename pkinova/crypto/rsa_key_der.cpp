// PKCS #1 RSAPublicKey and RSAPrivateKey (RFC 2313, 7.1 and 7.2) to and from
// the key records. Private key material that passes through the DER
// primitives' heap blocks is wiped before those blocks are released.
#include "crypto/rsa_key_der.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <span>

#include "core/data_buffer.h"
#include "core/der_primitives.h"
#include "core/element_list.h"
#include "crypto/secure_wipe.h"

namespace {

// Overwrites a buffer's bytes before the buffer is released.
void wipe_buffer(const DATA_BUFFER& buffer) {
    if (buffer.data) secure_wipe(buffer.data, buffer.length);
}

// A sequence list whose element copies are wiped before they are freed.
class WipedSequence : public SequenceList {
public:
    WipedSequence() = default;
    ~WipedSequence() {
        for (ASN1_SEQUENCE* node = head(); node; node = node->next) wipe_buffer(node->element);
    }
};

// A buffer of the primitives whose bytes are wiped before it is freed.
class WipedBuffer : public ScopedBuffer {
public:
    ~WipedBuffer() { wipe_buffer(**this); }
};

// Appends the INTEGER of a record field: leading zero bytes dropped, an
// all-zero field written as the single content byte 00.
bool append_integer(SequenceList& list, std::span<const u8> field) {
    std::size_t first = 0;
    while (first + 1 < field.size() && field[first] == 0) ++first;
    ASN1_SEQUENCE* node = list.append_node();
    return node && ASN1_Encode_Integer(static_cast<u32>(field.size() - first), field.data() + first,
                                       &node->element) == 0;
}

// Joins the list into a SEQUENCE and copies it to the caller's output.
u32 finish_sequence(const SequenceList& list, u8* output, u32* outputLength) {
    WipedBuffer encoded;
    if (ASN1_Encode_Sequence(list.head(), encoded.get()) != 0) return 1;
    std::memcpy(output, encoded.data(), encoded.length());
    *outputLength = encoded.length();
    return 0;
}

// Decodes the INTEGER of one element into a record field, right-aligned;
// fails for anything but an INTEGER, an empty one, or one wider than the
// field. The content's length goes to *contentLength when asked for.
bool decode_field(const ASN1_SEQUENCE* node, std::span<u8> field, u32* contentLength = nullptr) {
    if (!node) return false;
    WipedBuffer value;
    if (ASN1_Decode_Integer(node->element.length, node->element.data, value.get()) != 0)
        return false;
    if (value.length() == 0 || value.length() > field.size()) return false;
    std::memcpy(field.data() + field.size() - value.length(), value.data(), value.length());
    if (contentLength) *contentLength = value.length();
    return true;
}

// The exact bit length of a right-aligned field's value (0 for zero).
u32 exact_bits(std::span<const u8> field) {
    const auto first = std::find_if(field.begin(), field.end(), [](u8 byte) { return byte != 0; });
    if (first == field.end()) return 0;
    return 8 * static_cast<u32>(field.end() - first) - static_cast<u32>(std::countl_zero(*first));
}

// RSAPublicKey from either public key form.
template <class Key>
u32 encode_public(const Key* key, u8* output, u32* outputLength) {
    SequenceList list;
    if (!append_integer(list, key->modulus) || !append_integer(list, key->publicExponent)) return 1;
    return finish_sequence(list, output, outputLength);
}

// RSAPrivateKey from either private key form: version 0, then the eight
// fields.
template <class Key>
u32 encode_private(const Key* key, u8* output, u32* outputLength) {
    static constexpr u8 kVersion[1] = {0x00};
    WipedSequence list;
    const std::span<const u8> fields[] = {
        kVersion,    key->modulus,   key->publicExponent, key->privateExponent, key->prime1,
        key->prime2, key->exponent1, key->exponent2,      key->coefficient,
    };
    for (std::span<const u8> field : fields) {
        if (!append_integer(list, field)) return 1;
    }
    return finish_sequence(list, output, outputLength);
}

// The eight fields of an RSAPrivateKey into a wiped record of either form;
// false (the record wiped again) when one does not decode or fit.
template <class Key>
bool decode_private(const u8* der, u32 length, Key* key) {
    WipedSequence list;
    if (ASN1_Decode_Sequence(length, der, list.out()) != 0 || list.empty()) {
        secure_wipe(key, sizeof *key);
        return false;
    }
    // The version (element 0) is not examined; the eight fields follow it.
    const std::span<u8> fields[] = {
        key->modulus, key->publicExponent, key->privateExponent, key->prime1,
        key->prime2,  key->exponent1,      key->exponent2,       key->coefficient,
    };
    const ASN1_SEQUENCE* node = list.head()->next;
    for (std::span<u8> field : fields) {
        if (!decode_field(node, field)) {
            secure_wipe(key, sizeof *key);
            return false;
        }
        node = node->next;
    }
    return true;
}

// Nominal length of a decoded public modulus.
constexpr u16 public_bits(u32 modulusBytes) { return modulusBytes <= 64 ? 512 : 1024; }

}  // namespace

u32 Der_Encode_RSA_Public_Key(const RSA_PUBLIC_KEY* key, u8* output, u32* outputLength) {
    return encode_public(key, output, outputLength);
}

u32 Der_Encode_RSA_Wide_Public_Key(const RSA_WIDE_PUBLIC_KEY* key, u8* output, u32* outputLength) {
    return encode_public(key, output, outputLength);
}

u32 Der_Encode_RSA_Private_Key(const RSA_PRIVATE_KEY* key, u8* output, u32* outputLength) {
    return encode_private(key, output, outputLength);
}

u32 Der_Encode_RSA_Wide_Private_Key(const RSA_WIDE_PRIVATE_KEY* key, u8* output,
                                    u32* outputLength) {
    return encode_private(key, output, outputLength);
}

u32 Der_Decode_RSA_Public_Key(const u8* der, u32 length, RSA_PUBLIC_KEY* key) {
    *key = RSA_PUBLIC_KEY{};
    SequenceList list;
    u32 modulusBytes = 0;
    if (ASN1_Decode_Sequence(length, der, list.out()) != 0 || list.empty() ||
        !decode_field(list.at(0), key->modulus, &modulusBytes) ||
        !decode_field(list.at(1), key->publicExponent)) {
        *key = RSA_PUBLIC_KEY{};
        return 1;
    }
    key->bits = public_bits(modulusBytes);
    return 0;
}

u32 Der_Decode_RSA_Wide_Public_Key(const u8* der, u32 length, RSA_WIDE_PUBLIC_KEY* key) {
    *key = RSA_WIDE_PUBLIC_KEY{};
    SequenceList list;
    if (ASN1_Decode_Sequence(length, der, list.out()) != 0 || list.empty() ||
        !decode_field(list.at(0), key->modulus) || !decode_field(list.at(1), key->publicExponent)) {
        *key = RSA_WIDE_PUBLIC_KEY{};
        return 1;
    }
    // The exact bit length of the modulus; a narrow one is RSA_PUBLIC_KEY's.
    const u32 bits = exact_bits(key->modulus);
    if (bits <= kRsaMaxModulusBits) {
        *key = RSA_WIDE_PUBLIC_KEY{};
        return 1;
    }
    key->bits = static_cast<u16>(bits);
    return 0;
}

u32 Der_Decode_RSA_Private_Key(const u8* der, u32 length, RSA_PRIVATE_KEY* key) {
    secure_wipe(key, sizeof *key);
    if (!decode_private(der, length, key)) return 1;
    key->bits = kRsaMaxModulusBits;
    return 0;
}

u32 Der_Decode_RSA_Wide_Private_Key(const u8* der, u32 length, RSA_WIDE_PRIVATE_KEY* key) {
    secure_wipe(key, sizeof *key);
    if (!decode_private(der, length, key)) return 1;
    const u32 bits = exact_bits(key->modulus);
    if (bits <= kRsaMaxModulusBits) {
        secure_wipe(key, sizeof *key);
        return 1;
    }
    key->bits = static_cast<u16>(bits);
    return 0;
}
