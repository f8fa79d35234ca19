// privateKeyUsagePeriod.
//
//   PrivateKeyUsagePeriod ::= SEQUENCE {
//       notBefore [0] GeneralizedTime OPTIONAL,
//       notAfter  [1] GeneralizedTime OPTIONAL }
//
// The caller gives each time as digits without the zone; the library writes
// them as UTC ("Z" appended) and hands back the decoded text as it stands.
#include <cstring>

#include "cert/extension_steps.h"
#include "core/element_list.h"

namespace {

// Implicit tags of the two times.
constexpr u8 kTagNotBefore = 0x80;
constexpr u8 kTagNotAfter = 0x81;

// A caller text leaves room for the "Z" and the NUL of the internal field.
constexpr u32 kCallerTimeLength = kPeriodTimeSize - 2;

// Copies a caller time into the internal field with "Z" appended; false when
// the text is not terminated within its field or is too long for the zone.
bool take_caller_time(const char* text, char* field) {
    const u32 length = field_text_length(text, kCallerTimeTextSize);
    if (length > kCallerTimeLength) return false;
    std::memcpy(field, text, length);
    field[length] = 'Z';
    field[length + 1] = '\0';
    return true;
}

u32 append_time(SequenceList& items, const char* text, u8 tag) {
    ASN1_SEQUENCE* cell = items.append_node();
    if (!cell) return fail(538, 3, "new_ASN1_SEQUENCE");
    if (ASN1_Encode_GeneralizedTime(static_cast<u32>(std::strlen(text)),
                                    reinterpret_cast<const u8*>(text), &cell->element) != 0) {
        return fail(538, 4, "ASN1_Encode_GeneralizedTime");
    }
    cell->element.data[0] = tag;
    return 0;
}

// Reads one [0] or [1] item into a text field of the internal record.
u32 read_time(DATA_BUFFER& element, char* field, u8* set) {
    element.data[0] = kTagGeneralizedTime;
    ScopedBuffer text;
    if (ASN1_Decode_GeneralizedTime(element.length, element.data, text.get()) != 0)
        return fail(540, 1, "ASN1_Decode_GeneralizedTime");
    if (text.length() >= kPeriodTimeSize) return fail(540, 4, "time length error");
    if (text.length() != 0) std::memcpy(field, text.data(), text.length());
    field[text.length()] = '\0';
    *set = 1;
    return 0;
}

}  // namespace

u32 Encode_XEXT_PrivateKeyUsagePeriod(X509_EXTN* node, const XEXT_PrivateKeyUsagePeriod* record) {
    Clear_Err();
    if (identify_node(node, kOidPrivateKeyUsagePeriod, record->critical) != 0)
        return fail(538, 2, "ASN1_Find_Object_ID");
    SequenceList items;
    if (record->notBeforePresent && append_time(items, record->notBefore, kTagNotBefore) != 0)
        return 1;
    if (record->notAfterPresent && append_time(items, record->notAfter, kTagNotAfter) != 0)
        return 1;
    if (ASN1_Encode_Sequence(items.head(), &node->extnValue) != 0)
        return fail(538, 5, "ASN1_Encode_Sequence");
    return 0;
}

u32 Decode_XEXT_PrivateKeyUsagePeriod(const X509_EXTN* node, XEXT_PrivateKeyUsagePeriod* out) {
    Clear_Err();
    std::memset(out, 0, sizeof *out);
    out->critical = node->critical;
    SequenceList items;
    if (ASN1_Decode_Sequence(node->extnValue.length, node->extnValue.data, items.out()) != 0)
        return fail(540, 2, "ASN1_Decode_Sequence");
    for (const ASN1_SEQUENCE* item = items.head(); item; item = item->next) {
        switch (item->element.data[0]) {
            case kTagNotBefore:
                out->notBeforePresent = 1;
                break;
            case kTagNotAfter:
                out->notAfterPresent = 1;
                break;
            default:
                return fail(540, 3, "encode error");
        }
    }
    for (ASN1_SEQUENCE* item = items.head(); item; item = item->next) {
        const bool before = item->element.data[0] == kTagNotBefore;
        if (read_time(item->element, before ? out->notBefore : out->notAfter,
                      before ? &out->notBeforeSet : &out->notAfterSet) != 0) {
            return 1;
        }
    }
    return 0;
}

u32 u2l_XEXT_PrivateKeyUsagePeriod(X509_EXTN_LIST* list,
                                   const USER_XEXT_PrivateKeyUsagePeriod* user) {
    Clear_Err();
    XEXT_PrivateKeyUsagePeriod record;
    std::memset(&record, 0, sizeof record);
    record.critical = user->critical;
    record.notBeforePresent = user->notBeforePresent != 0 ? 1 : 0;
    record.notAfterPresent = user->notAfterPresent != 0 ? 1 : 0;
    if (record.notBeforePresent && !take_caller_time(user->notBefore, record.notBefore))
        return fail(539, 3, "time length error");
    if (record.notAfterPresent && !take_caller_time(user->notAfter, record.notAfter))
        return fail(539, 3, "time length error");
    record.notBeforeSet = record.notBeforePresent;
    record.notAfterSet = record.notAfterPresent;
    return append_and_encode(
        539, 2, "Encode_XEXT_PrivateKeyUsagePeriod", list,
        [&](X509_EXTN* node) { return Encode_XEXT_PrivateKeyUsagePeriod(node, &record); });
}

u32 l2u_XEXT_PrivateKeyUsagePeriod(X509_EXTN_LIST* list, USER_XEXT_PrivateKeyUsagePeriod* user,
                                   u32* present) {
    Clear_Err();
    const X509_EXTN* node = find_extension(list, kExtnNoPrivateKeyUsagePeriod);
    *present = node ? 1 : 0;
    if (!node) return 0;
    XEXT_PrivateKeyUsagePeriod record;
    if (Decode_XEXT_PrivateKeyUsagePeriod(node, &record) != 0)
        return fail(541, 1, "Decode_XEXT_PrivateKeyUsagePeriod");
    // Both texts hold at most 31 characters, well inside the caller's fields.
    user->notBeforePresent = record.notBeforePresent;
    user->notAfterPresent = record.notAfterPresent;
    std::memcpy(user->notBefore, record.notBefore, sizeof record.notBefore);
    std::memcpy(user->notAfter, record.notAfter, sizeof record.notAfter);
    user->critical = record.critical;
    return 0;
}
