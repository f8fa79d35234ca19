// The SET hashedRootKey: a fixed DigestedData prefix (version 0, SHA-1 with
// NULL parameters, content type 2.23.42.3.0.0, a 20-octet digest OCTET
// STRING) followed by the digest octets. The prefix's lengths are fixed, so
// the value is well-formed DER only for a 20-octet digest; reading takes the
// octets after the prefix without checking it.
#include <cstdlib>
#include <cstring>

#include "cert/extension_steps.h"

namespace {

constexpr u8 kPrefix[kHashedRootKeyPrefixSize] = {
    0x30, 0x2F, 0x30, 0x2D, 0x02, 0x01, 0x00, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E, 0x03, 0x02,
    0x1A, 0x05, 0x00, 0x30, 0x07, 0x06, 0x05, 0x67, 0x2A, 0x03, 0x00, 0x00, 0x04, 0x14};

}  // namespace

u32 Encode_SET_EXT_hashedRootKey(X509_EXTN* node, const USER_XEXT_SetHashedRootKey* user) {
    Clear_Err();
    if (identify_node(node, kOidSetHashedRootKey, user->critical) != 0)
        return fail(562, 2, "ASN1_Find_Object_ID");
    const u32 length = kHashedRootKeyPrefixSize + user->digestLength;
    auto* value = static_cast<u8*>(std::malloc(length));
    if (!value) return fail(562, 3, "malloc");
    std::memcpy(value, kPrefix, kHashedRootKeyPrefixSize);
    if (user->digestLength != 0)
        std::memcpy(value + kHashedRootKeyPrefixSize, user->digest, user->digestLength);
    free_DATA_BUFFER(&node->extnValue);
    node->extnValue = DATA_BUFFER{length, value};
    return 0;
}

u32 Decode_SET_EXT_hashedRootKey(const X509_EXTN* node, DATA_BUFFER* out) {
    Clear_Err();
    if (copy_DATA_BUFFER(out, node->extnValue.length, node->extnValue.data) != 0)
        return fail(564, 2, "copy_DATA_BUFFER");
    return 0;
}

u32 u2l_SET_EXT_hashedRootKey(X509_EXTN_LIST* list, const USER_XEXT_SetHashedRootKey* user) {
    Clear_Err();
    if (user->digestLength > kHashedRootKeyDigestSize) return fail(563, 3, "digest length error");
    return append_and_encode(563, 2, "Encode_SET_EXT_hashedRootKey", list, [&](X509_EXTN* node) {
        return Encode_SET_EXT_hashedRootKey(node, user);
    });
}

u32 l2u_SET_EXT_hashedRootKey(X509_EXTN_LIST* list, USER_XEXT_SetHashedRootKey* user,
                              u32* present) {
    Clear_Err();
    const X509_EXTN* node = find_extension(list, kExtnNoSetHashedRootKey);
    *present = node ? 1 : 0;
    if (!node) return 0;
    ScopedBuffer value;
    if (Decode_SET_EXT_hashedRootKey(node, value.get()) != 0)
        return fail(565, 1, "Decode_SET_EXT_hashedRootKey");
    if (value.length() < kHashedRootKeyPrefixSize)
        return fail(565, 2, "hashedRootKey length error");
    const DATA_BUFFER digest{value.length() - kHashedRootKeyPrefixSize,
                             const_cast<u8*>(value.data()) + kHashedRootKeyPrefixSize};
    if (!copy_to_field(digest, user->digest, kHashedRootKeyDigestSize, &user->digestLength))
        return fail(565, 3, "digest length error");
    user->critical = node->critical;
    return 0;
}
