// Distinguished names: the internal attribute list, the caller-side record of
// sixteen text fields, their conversions and the DER codec of an X.509 Name;
// BMPString values read through the caller's conversion table.
#pragma once

#include "core/der_primitives.h"
#include "core/types.h"

// One relative distinguished name holding exactly one attribute. A name is a
// pointer to its first node; the empty name is a null pointer.
struct X500_NAME {
    X500_NAME* next;
    ASN1_OBJECT_ID type;  // registry number and content octets of the attribute type
    DATA_BUFFER value;    // the value's bytes, without tag and length
};

inline constexpr u32 kNameFieldCount = 16;
inline constexpr u32 kNameFieldSize = 256;  // a NUL-terminated text of at most 255 bytes

// The caller-side name: one text per attribute, empty when absent, in the
// order countryName, organizationName, organizationalUnitName,
// stateOrProvinceName, commonName, localityName, title, surname, givenName,
// initials, emailAddress, postalAddress, postalCode, postOfficeBox,
// telephoneNumber, telexNumber.
struct USER_X500_NAME {
    char fields[kNameFieldCount][kNameFieldSize];
};
static_assert(sizeof(USER_X500_NAME) == kNameFieldCount * kNameFieldSize);

// While one lives, the names encoded on its thread write a value that
// PrintableString (or, for emailAddress, IA5String) cannot carry and that is
// well-formed UTF-8 as UTF8String; every other value, and every value outside
// such a scope, keeps its old string type. The encoders of certificates and
// requests open one when their caller asks for UTF-8 names.
class ScopedUtf8Names {
public:
    explicit ScopedUtf8Names(bool enabled);
    ~ScopedUtf8Names();
    ScopedUtf8Names(const ScopedUtf8Names&) = delete;
    ScopedUtf8Names& operator=(const ScopedUtf8Names&) = delete;

private:
    bool previous_;
};

u32 new_X500_NAME(X500_NAME** out);
u32 free_X500_NAME(X500_NAME* first);
u32 u2l_X500_NAME(const USER_X500_NAME* user, X500_NAME** out);
u32 l2u_X500_NAME(const X500_NAME* first, USER_X500_NAME* user);
u32 Der_Encode_X500_Name(const X500_NAME* first, DATA_BUFFER* out);
u32 Der_Decode_X500_Name(u32 length, const u8* encoding, X500_NAME** out);
u32 ASN1_Decode_BMPString(u32 length, const u8* encoding, DATA_BUFFER* out);
