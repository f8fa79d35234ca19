// The UserNotice policy qualifier (RFC 5280 4.2.1.4), read for its
// explicitText only:
//
//   UserNotice ::= SEQUENCE {
//       noticeRef    NoticeReference OPTIONAL,
//       explicitText DisplayText OPTIONAL }
//   NoticeReference ::= SEQUENCE {
//       organization  DisplayText,
//       noticeNumbers SEQUENCE OF INTEGER }
//   DisplayText ::= CHOICE {
//       ia5String IA5String, visibleString VisibleString,
//       bmpString BMPString, utf8String UTF8String }
//
// The text comes out as UTF-8 whatever its string type: IA5String and
// VisibleString octets as ISO 8859-1 characters, a BMPString as UCS-2 (not
// through the caller's national table: the qualifier text is no name field).
#include <cstdlib>
#include <cstring>

#include "cert/extension_steps.h"
#include "core/element_list.h"
#include "core/unicode_strings.h"

namespace {

constexpr u8 kTagVisibleString = 0x1A;

// The DisplayText element as UTF-8 into out.
u32 decode_display_text(const DATA_BUFFER& element, DATA_BUFFER* out) {
    const u8 tag = element.data[0];
    std::span<const u8> content;
    switch (tag) {
        case kTagIA5String:
        case kTagVisibleString:
        case kTagUTF8String:
        case kTagBMPString:
            break;
        default:
            return fail(543, 8, "DisplayText type error");
    }
    if (Open_Value_Encoding(543, tag, element.length, element.data, &content) != 0) return 1;
    // The one-octet types are read as ISO 8859-1: an octet becomes at most two
    // of UTF-8, two octets of UCS-2 at most three.
    const std::size_t room = tag == kTagBMPString ? content.size() / 2 * 3 : 2 * content.size();
    u8* text = room ? static_cast<u8*>(std::malloc(room)) : nullptr;
    if (room && !text) return fail(543, 9, "malloc");
    std::size_t written = content.size();
    bool wellFormed = true;
    if (tag == kTagUTF8String) {
        wellFormed = Utf8_Is_Well_Formed(content);
        if (!content.empty()) std::memcpy(text, content.data(), content.size());
    } else {
        wellFormed = Utf8_From_Code_Units(content, tag == kTagBMPString ? 2 : 1, text, &written);
    }
    if (!wellFormed) {
        std::free(text);
        return fail(543, 10, "DisplayText encode error");
    }
    out->length = static_cast<u32>(written);
    out->data = written ? text : nullptr;
    if (!written) std::free(text);
    return 0;
}

}  // namespace

u32 Decode_UserNotice(const DATA_BUFFER& element, DATA_BUFFER* explicitText) {
    SequenceList items;
    if (ASN1_Decode_Sequence(element.length, element.data, items.out()) != 0)
        return fail(543, 7, "ASN1_Decode_Sequence");
    const ASN1_SEQUENCE* item = items.head();
    // A noticeRef comes first when present; it is passed over.
    if (item && item->element.data[0] == kTagSequence) item = item->next;
    if (!item) return 0;
    return decode_display_text(item->element, explicitText);
}
