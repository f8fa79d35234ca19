// GeneralNames read into the caller's fixed list of directory names.
//
//   GeneralNames ::= SEQUENCE OF GeneralName
//   GeneralName  ::= CHOICE { ..., directoryName [4] Name, ... }
//
// Only the directoryName choice has a place in the caller's record; any
// other choice is refused rather than dropped, so a name never goes missing
// without notice.
#include <cstring>

#include "cert/x509_extensions.h"
#include "core/element_list.h"
#include "core/error_stack.h"

namespace {

// [4] is explicit because Name is itself a CHOICE: A4 L (30 L ...).
constexpr u8 kTagDirectoryName = 0xA4;

u32 read_directory_name(const DATA_BUFFER& element, USER_X500_NAME* name) {
    ScopedBuffer inner;
    u8 tagNumber = 0;
    if (ASN1_Decode_Explicit_Tag(element.length, element.data, inner.get(), &tagNumber) != 0)
        return fail(802, 2, "ASN1_Decode_Explicit_Tag");
    X500_NAME* first = nullptr;
    if (Der_Decode_X500_Name(inner.length(), inner.data(), &first) != 0)
        return fail(802, 2, "Der_Decode_X500_Name");
    const u32 converted = l2u_X500_NAME(first, name);
    free_X500_NAME(first);
    if (converted != 0) return fail(802, 2, "l2u_X500_NAME");
    return 0;
}

}  // namespace

u32 DER_Decode_GeneralNames(u32 length, const u8* encoding, USER_GENERAL_NAMES* out) {
    Clear_Err();
    std::memset(out, 0, sizeof *out);
    SequenceList elements;
    if (ASN1_Decode_Sequence(length, encoding, elements.out()) != 0)
        return fail(802, 1, "ASN1_Decode_Sequence");
    u32 filled = 0;
    for (const ASN1_SEQUENCE* element = elements.head(); element; element = element->next) {
        if (element->element.data[0] != kTagDirectoryName) return fail(802, 1, "format error");
        if (filled == kGeneralNameCount) return fail(802, 3, "general names count error");
        USER_GENERAL_NAME& entry = out->names[filled];
        entry.directoryNamePresent = 1;
        if (read_directory_name(element->element, &entry.directoryName) != 0) return 1;
        ++filled;
    }
    out->count = filled;
    return 0;
}
