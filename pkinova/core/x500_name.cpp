// Distinguished names: the attribute list, its conversions to and from the
// caller's sixteen text fields, and the DER codec of an X.509 Name
// (SEQUENCE OF RDN, each RDN a SET holding one AttributeTypeAndValue).
#include "core/x500_name.h"

#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>

#include "core/element_list.h"
#include "core/error_stack.h"
#include "core/oid_registry.h"
#include "core/unicode_strings.h"

namespace {

// Registry number of the attribute type of each caller field, by field index.
constexpr u32 kFieldTypes[kNameFieldCount] = {
    56,  // countryName
    59,  // organizationName
    60,  // organizationalUnitName
    57,  // stateOrProvinceName
    61,  // commonName
    58,  // localityName
    64,  // title
    62,  // surname
    70,  // givenName
    71,  // initials
    25,  // emailAddress
    65,  // postalAddress
    66,  // postalCode
    72,  // postOfficeBox
    67,  // telephoneNumber
    68,  // telexNumber
};

constexpr u32 kEmailAddress = 25;

// The order in which a caller's fields become RDNs: postOfficeBox goes last.
constexpr u32 kVisitingOrder[kNameFieldCount] = {0, 1, 2,  3,  4,  5,  6,  7,
                                                 8, 9, 10, 11, 12, 14, 15, 13};

// The encoding of the empty name: an empty SEQUENCE.
constexpr u8 kEmptyName[] = {kTagSequence, 0x00};

// Field index of an attribute type, or -1 for types without a field.
int field_of(u32 registryNumber) {
    for (u32 i = 0; i < kNameFieldCount; ++i)
        if (kFieldTypes[i] == registryNumber) return static_cast<int>(i);
    return -1;
}

// Owns a name under construction; nodes are appended at the end and the
// whole chain is released unless handed on.
class NameChain {
public:
    NameChain() = default;
    ~NameChain() { free_X500_NAME(first_); }
    NameChain(const NameChain&) = delete;
    NameChain& operator=(const NameChain&) = delete;

    // Null (with the allocator's entry) when the node cannot be had.
    X500_NAME* append() {
        X500_NAME* node = nullptr;
        if (new_X500_NAME(&node) != 0) return nullptr;
        (last_ ? last_->next : first_) = node;
        last_ = node;
        return node;
    }

    bool empty() const { return first_ == nullptr; }
    X500_NAME* release() {
        last_ = nullptr;
        return std::exchange(first_, nullptr);
    }

private:
    X500_NAME* first_ = nullptr;
    X500_NAME* last_ = nullptr;
};

// Whether this thread's name encoder may write UTF8String values.
thread_local bool t_utf8Names = false;

// PrintableString's characters (X.680 41.4): letters, digits, space and
// ' ( ) + , - . / : = ?
bool printable(u8 c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return c != '\0' && std::strchr(" '()+,-./:=?", c) != nullptr;
}

// A value goes into a UTF8String only when its own type cannot carry it
// (PrintableString's set; IA5String's seven bits for emailAddress) and it
// is well-formed UTF-8.
bool wants_utf8(const X500_NAME& node) {
    if (!t_utf8Names) return false;
    const std::span<const u8> text(node.value.data, node.value.length);
    const bool ia5 = node.type.id == kEmailAddress;
    bool carried = true;
    for (const u8 c : text) carried = carried && (ia5 ? c < 0x80 : printable(c));
    return !carried && Utf8_Is_Well_Formed(text);
}

// One AttributeTypeAndValue, wrapped in its RDN SET, into element.
u32 encode_rdn(const X500_NAME& node, DATA_BUFFER* element) {
    SetList rdn;
    ASN1_SET* member = rdn.append_node();
    if (!member) return fail(207, 5, "new_ASN1_SET");

    SequenceList attribute;
    ASN1_SEQUENCE* type = attribute.append_node();
    if (!type) return fail(207, 6, "new_ASN1_SEQUENCE");
    if (ASN1_Encode_Object(&node.type, &type->element) != 0)
        return fail(207, 7, "ASN1_Encode_Object");
    ASN1_SEQUENCE* value = attribute.append_node();
    if (!value) return fail(207, 8, "new_ASN1_SEQUENCE");
    if (wants_utf8(node)) {
        if (ASN1_Encode_UTF8String(node.value.length, node.value.data, &value->element) != 0)
            return fail(207, 14, "ASN1_Encode_UTF8String");
    } else if (node.type.id == kEmailAddress) {
        if (ASN1_Encode_IA5String(node.value.length, node.value.data, &value->element) != 0)
            return fail(207, 9, "ASN1_Encode_IA5String");
    } else {
        if (ASN1_Encode_PrintableString(node.value.length, node.value.data, &value->element) != 0)
            return fail(207, 10, "ASN1_Encode_PrintableString");
    }
    if (ASN1_Encode_Sequence(attribute.head(), &member->element) != 0)
        return fail(207, 11, "ASN1_Encode_Sequence");
    if (ASN1_Encode_Set(rdn.head(), element) != 0) return fail(207, 13, "ASN1_Encode_Set");
    return 0;
}

// The value of an AttributeTypeAndValue, by its tag; UTF8String and
// UniversalString values become UTF-8. For the older string types the
// decoder's result is not looked at: a value it cannot read stays empty, its
// entry stays on the error stack, and the name is read on. A UTF8String or
// UniversalString that is no whole number of characters fails as any other
// type the name cannot carry does.
u32 decode_value(const DATA_BUFFER& element, DATA_BUFFER* value) {
    using Decoder = u32 (*)(u32, const u8*, DATA_BUFFER*);
    Decoder decoder = nullptr;
    bool checked = false;
    switch (element.data[0]) {
        case kTagPrintableString:
            decoder = ASN1_Decode_PrintableString;
            break;
        case kTagT61String:
            decoder = ASN1_Decode_T61String;
            break;
        case kTagIA5String:
            decoder = ASN1_Decode_IA5String;
            break;
        case kTagBMPString:
            decoder = ASN1_Decode_BMPString;
            break;
        case kTagUTF8String:
            decoder = ASN1_Decode_UTF8String;
            checked = true;
            break;
        case kTagUniversalString:
            decoder = ASN1_Decode_UniversalString;
            checked = true;
            break;
        default:
            return fail(208, 12, "type error");
    }
    if (decoder(element.length, element.data, value) != 0 && checked)
        return fail(208, 12, "type error");
    return 0;
}

// One RDN into node: its first attribute's type and value; further
// attributes of a multi-valued RDN are passed over.
u32 decode_rdn(const DATA_BUFFER& rdnElement, X500_NAME* node) {
    SetList rdn;
    if (ASN1_Decode_Set(rdnElement.length, rdnElement.data, rdn.out()) != 0)
        return fail(208, 5, "ASN1_Decode_Set");
    if (rdn.empty()) return fail(208, 7, "");
    SequenceList attribute;
    const DATA_BUFFER& first = rdn.head()->element;
    if (ASN1_Decode_Sequence(first.length, first.data, attribute.out()) != 0)
        return fail(208, 6, "ASN1_Decode_Sequence");
    if (attribute.empty()) return fail(208, 7, "");

    const DATA_BUFFER& type = attribute.head()->element;
    if (ASN1_Decode_Object(type.length, type.data, &node->type) != 0)
        return fail(208, 8, "ASN1_Decode_Object");
    // A type the registry does not know keeps registry number 0 and its content
    // octets: it has no caller field, but it is part of the name.
    const u32 lookup = ASN1_Find_Oid_Value(&node->type);
    if (lookup == kOidNotFound) {
        node->type.id = 0;
    } else if (lookup != 0) {
        return fail(208, 9, "ASN1_Find_Oid_Value");
    }

    const ASN1_SEQUENCE* value = attribute.at(1);
    if (!value) return fail(208, 10, "");
    return decode_value(value->element, &node->value);
}

}  // namespace

ScopedUtf8Names::ScopedUtf8Names(bool enabled) : previous_(t_utf8Names) { t_utf8Names = enabled; }
ScopedUtf8Names::~ScopedUtf8Names() { t_utf8Names = previous_; }

u32 new_X500_NAME(X500_NAME** out) {
    X500_NAME* node = static_cast<X500_NAME*>(std::calloc(1, sizeof(X500_NAME)));
    *out = node;
    if (!node) return fail(233, 1, "malloc");
    return 0;
}

u32 free_X500_NAME(X500_NAME* first) {
    while (first) {
        X500_NAME* next = first->next;
        free_ASN1_OBJECT_ID(&first->type);
        free_DATA_BUFFER(&first->value);
        std::free(first);
        first = next;
    }
    return 0;
}

// Each field has four failure numbers, 4p + 1 to 4p + 4 for the field's
// place p in the visiting order: a text without its NUL inside the field,
// the node, the type's content octets, the value.
u32 u2l_X500_NAME(const USER_X500_NAME* user, X500_NAME** out) {
    Clear_Err();
    NameChain name;
    for (u32 place = 0; place < kNameFieldCount; ++place) {
        const u32 field = kVisitingOrder[place];
        const char* text = user->fields[field];
        const u32 base = 4 * place;
        const void* end = std::memchr(text, '\0', kNameFieldSize);
        if (!end) return fail(305, base + 1, "field too length");
        const u32 length = static_cast<u32>(static_cast<const char*>(end) - text);
        if (length == 0) continue;

        X500_NAME* node = name.append();
        if (!node) return fail(305, base + 2, "new_X500_NAME");
        node->type.id = kFieldTypes[field];
        if (ASN1_Find_Object_ID(&node->type) != 0)
            return fail(305, base + 3, "ASN1_Find_Object_ID");
        if (copy_DATA_BUFFER(&node->value, length, reinterpret_cast<const u8*>(text)) != 0)
            return fail(305, base + 4, "copy_DATA_BUFFER");
    }
    *out = name.release();
    return 0;
}

u32 l2u_X500_NAME(const X500_NAME* first, USER_X500_NAME* user) {
    Clear_Err();
    for (char* field : user->fields) field[0] = '\0';
    for (const X500_NAME* node = first; node; node = node->next) {
        const int field = field_of(node->type.id);
        // A value that would leave no room for the NUL is passed over.
        if (field < 0 || node->value.length >= kNameFieldSize) continue;
        char* text = user->fields[field];
        if (node->value.length != 0) std::memcpy(text, node->value.data, node->value.length);
        text[node->value.length] = '\0';
    }
    return 0;
}

u32 Der_Encode_X500_Name(const X500_NAME* first, DATA_BUFFER* out) {
    Clear_Err();
    ScopedBuffer encoded;
    if (!first) {
        if (copy_DATA_BUFFER(encoded.get(), sizeof kEmptyName, kEmptyName) != 0)
            return fail(207, 2, "copy_DATA_BUFFER");
        *out = encoded.release();
        return 0;
    }
    SequenceList rdns;
    for (const X500_NAME* node = first; node; node = node->next) {
        ASN1_SEQUENCE* rdn = rdns.append_node();
        if (!rdn) return fail(207, rdns.empty() ? 3 : 4, "new_ASN1_SEQUENCE");
        if (encode_rdn(*node, &rdn->element) != 0) return 1;
    }
    if (ASN1_Encode_Sequence(rdns.head(), encoded.get()) != 0)
        return fail(207, 15, "ASN1_Encode_Sequence");
    *out = encoded.release();
    return 0;
}

u32 Der_Decode_X500_Name(u32 length, const u8* encoding, X500_NAME** out) {
    Clear_Err();
    if (length < 2) return fail(208, 1, "der_x500_name length error, encode error");
    SequenceList rdns;
    if (ASN1_Decode_Sequence(length, encoding, rdns.out()) != 0)
        return fail(208, 2, "ASN1_Decode_Sequence");
    if (rdns.empty()) return 0;

    NameChain name;
    for (const ASN1_SEQUENCE* rdn = rdns.head(); rdn; rdn = rdn->next) {
        const bool firstNode = name.empty();
        X500_NAME* node = name.append();
        if (!node) return fail(208, firstNode ? 3 : 4, "new_X500_NAME");
        if (decode_rdn(rdn->element, node) != 0) return 1;
    }
    *out = name.release();
    return 0;
}
