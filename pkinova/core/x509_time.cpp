// Times: UTCTime and GeneralizedTime as X509_TIME, the validity period
// SEQUENCE { notBefore, notAfter }, and the conversion between X509_TIME and
// the caller's fourteen-character text YYYYMMDDHHMMSS. Years before 2050 are
// written as UTCTime, later ones as GeneralizedTime (RFC 5280 4.1.2.5).
#include <cstring>

#include "core/data_buffer.h"
#include "core/element_list.h"
#include "core/error_stack.h"
#include "core/x509_fields.h"

namespace {

constexpr u32 kMaxTimeText = kTimeTextSize - 1;
constexpr u32 kCallerTimeLength = 14;  // YYYYMMDDHHMMSS

// How encoding or decoding one time ended. Each operation reports the
// outcomes under err_no of its own.
enum class TimeStep { ok, utcFailed, generalizedFailed, badType, tooLong };

struct TimeErrors {
    u32 utcFailed;
    u32 generalizedFailed;
    u32 badType;
    u32 tooLong;
};

u32 report(u32 func_no, TimeStep step, const TimeErrors& errors, bool encoding) {
    switch (step) {
        case TimeStep::ok:
            return 0;
        case TimeStep::utcFailed:
            return fail(func_no, errors.utcFailed,
                        encoding ? "ASN1_Encode_UTCTime" : "ASN1_Decode_UTCTime");
        case TimeStep::generalizedFailed:
            return fail(func_no, errors.generalizedFailed,
                        encoding ? "ASN1_Encode_GeneralizedTime" : "ASN1_Decode_GeneralizedTime");
        case TimeStep::badType:
            return fail(func_no, errors.badType, "");
        case TimeStep::tooLong:
            return fail(func_no, errors.tooLong, "time too length");
    }
    return 1;
}

// The text is written as it is, up to its NUL. A text that fills the whole
// field without a NUL is refused rather than read past the field.
TimeStep encode_time(const X509_TIME& time, DATA_BUFFER* out) {
    if (time.timeType != kTimeUtc && time.timeType != kTimeGeneralized) return TimeStep::badType;
    const u32 length = static_cast<u32>(strnlen(time.time, kTimeTextSize));
    if (length > kMaxTimeText) return TimeStep::tooLong;
    const u8* text = reinterpret_cast<const u8*>(time.time);
    if (time.timeType == kTimeUtc) {
        return ASN1_Encode_UTCTime(length, text, out) == 0 ? TimeStep::ok : TimeStep::utcFailed;
    }
    return ASN1_Encode_GeneralizedTime(length, text, out) == 0 ? TimeStep::ok
                                                               : TimeStep::generalizedFailed;
}

// The tag picks the type; the content becomes the NUL-terminated text, and a
// content that would not fit the 31 characters of the field is refused. The
// caller has checked that the input holds at least the tag octet.
TimeStep decode_time(u32 length, const u8* in, X509_TIME* out) {
    ScopedBuffer text;
    u8 type = 0;
    if (in[0] == kTagUTCTime) {
        if (ASN1_Decode_UTCTime(length, in, text.get()) != 0) return TimeStep::utcFailed;
        type = kTimeUtc;
    } else if (in[0] == kTagGeneralizedTime) {
        if (ASN1_Decode_GeneralizedTime(length, in, text.get()) != 0)
            return TimeStep::generalizedFailed;
        type = kTimeGeneralized;
    } else {
        return TimeStep::badType;
    }
    if (text.length() > kMaxTimeText) return TimeStep::tooLong;
    X509_TIME time{};
    time.timeType = type;
    if (text.length() != 0) std::memcpy(time.time, text.data(), text.length());
    *out = time;
    return TimeStep::ok;
}

// The decimal value of the leading digits among the first count characters.
u32 leading_number(const char* text, u32 count) {
    u32 value = 0;
    for (u32 i = 0; i < count && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<u32>(text[i] - '0');
    return value;
}

// Copies at most count characters, stopping at a NUL, and terminates.
void copy_text(char* to, const char* from, u32 count) {
    u32 i = 0;
    for (; i < count && from[i] != '\0'; ++i) to[i] = from[i];
    to[i] = '\0';
}

}  // namespace

u32 Der_Encode_X509_TIME(const X509_TIME* time, DATA_BUFFER* out) {
    Clear_Err();
    return report(224, encode_time(*time, out), TimeErrors{3, 4, 5, 6}, true);
}

u32 Der_Decode_X509_TIME(const DATA_BUFFER* encoding, X509_TIME* out) {
    Clear_Err();
    // An empty input has no tag octet, so it holds neither time type.
    if (encoding->length == 0) return fail(225, 6, "");
    return report(225, decode_time(encoding->length, encoding->data, out), TimeErrors{4, 5, 6, 8},
                  false);
}

u32 Der_Encode_Validity(X509_VALIDITY validity, DATA_BUFFER* out) {
    Clear_Err();
    struct Step {
        const X509_TIME* time;
        u32 newNode;
        TimeErrors errors;
    };
    const Step steps[] = {{&validity.notBefore, 2, TimeErrors{3, 4, 5, 12}},
                          {&validity.notAfter, 6, TimeErrors{7, 8, 9, 13}}};
    SequenceList list;
    for (const Step& step : steps) {
        ASN1_SEQUENCE* node = list.append_node();
        if (!node) return fail(209, step.newNode, "new_ASN1_SEQUENCE");
        if (report(209, encode_time(*step.time, &node->element), step.errors, true) != 0) return 1;
    }
    if (ASN1_Encode_Sequence(list.head(), out) != 0) return fail(209, 10, "ASN1_Encode_Sequence");
    return 0;
}

// The first two elements are notBefore and notAfter; further elements are ignored.
u32 Der_Decode_Validity(u32 length, const u8* encoding, X509_VALIDITY* out) {
    Clear_Err();
    SequenceList list;
    if (ASN1_Decode_Sequence(length, encoding, list.out()) != 0)
        return fail(210, 2, "ASN1_Decode_Sequence");
    struct Step {
        X509_TIME* time;
        u32 missing;
        TimeErrors errors;
    };
    X509_VALIDITY validity{};
    const Step steps[] = {{&validity.notBefore, 3, TimeErrors{4, 5, 6, 14}},
                          {&validity.notAfter, 8, TimeErrors{9, 10, 11, 15}}};
    const ASN1_SEQUENCE* node = list.head();
    for (const Step& step : steps) {
        if (!node) return fail(210, step.missing, "");
        const DATA_BUFFER& element = node->element;
        if (report(210, decode_time(element.length, element.data, step.time), step.errors, false) !=
            0) {
            return 1;
        }
        node = node->next;
    }
    *out = validity;
    return 0;
}

// The caller's text must hold the fourteen characters YYYYMMDDHHMMSS; a
// shorter one is refused, since its digits would be taken from past its end.
// Characters after the fourteenth are ignored.
u32 u2l_X509_TIME(const char* callerText, X509_TIME* out) {
    Clear_Err();
    if (strnlen(callerText, kCallerTimeLength) < kCallerTimeLength)
        return fail(926, 1, "time length error");
    X509_TIME time{};
    if (leading_number(callerText, 4) >= 2050) {
        time.timeType = kTimeGeneralized;
        std::memcpy(time.time, callerText, kCallerTimeLength);
        time.time[kCallerTimeLength] = 'Z';
    } else {
        time.timeType = kTimeUtc;
        std::memcpy(time.time, callerText + 2, kCallerTimeLength - 2);
        time.time[kCallerTimeLength - 2] = 'Z';
    }
    *out = time;
    return 0;
}

// GeneralizedTime gives its first fourteen characters; UTCTime gets the
// century 19 for YY of 50 or more and 20 below, then its first twelve.
u32 l2u_X509_TIME(const X509_TIME* time, char* callerText) {
    Clear_Err();
    callerText[0] = '\0';
    if (time->timeType == kTimeGeneralized) {
        copy_text(callerText, time->time, kCallerTimeLength);
        return 0;
    }
    if (time->timeType != kTimeUtc) return fail(927, 1, "tiem type error");
    std::memcpy(callerText, leading_number(time->time, 2) >= 50 ? "19" : "20", 2);
    copy_text(callerText + 2, time->time, kCallerTimeLength - 2);
    return 0;
}
