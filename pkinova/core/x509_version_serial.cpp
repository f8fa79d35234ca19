// The version ([0] EXPLICIT INTEGER) and the serial number (INTEGER) of
// certificates and revocation lists, and the serial number's conversion
// between the caller-side record and the internal buffer.
#include <cstring>

#include "core/data_buffer.h"
#include "core/error_stack.h"
#include "core/x509_fields.h"

u32 Der_Encode_Version(u32 length, const u8* bytes, DATA_BUFFER* out) {
    Clear_Err();
    ScopedBuffer integer;
    if (ASN1_Encode_Integer(length, bytes, integer.get()) != 0)
        return fail(201, 1, "ASN1_Encode_Integer");
    if (ASN1_Encode_Explicit_Tag_P(&*integer, 0, out) != 0)
        return fail(201, 2, "ASN1_Encode_Explicit_Tag");
    return 0;
}

u32 Der_Decode_Version(u32 length, const u8* encoding, DATA_BUFFER* out) {
    Clear_Err();
    ScopedBuffer integer;
    u8 tagNumber = 0;
    if (ASN1_Decode_Explicit_Tag(length, encoding, integer.get(), &tagNumber) != 0 ||
        tagNumber != 0) {
        return fail(202, 2, "ASN1_Decode_Explicit_Tag");
    }
    if (ASN1_Decode_Integer(integer.length(), integer.data(), out) != 0)
        return fail(202, 3, "ASN1_Decode_Integer");
    return 0;
}

u32 Der_Encode_serialNumber(u32 length, const u8* bytes, DATA_BUFFER* out) {
    Clear_Err();
    if (ASN1_Encode_Integer(length, bytes, out) != 0) return fail(203, 1, "ASN1_Encode_Integer");
    return 0;
}

u32 Der_Decode_serialNumber(u32 length, const u8* encoding, DATA_BUFFER* out) {
    Clear_Err();
    if (ASN1_Decode_Integer(length, encoding, out) != 0) return fail(204, 1, "ASN1_Decode_Integer");
    return 0;
}

// serialLength describes the serial field, so it can neither be 0 nor exceed
// the field's 128 bytes.
u32 u2l_serialNumber(const USER_SERIAL_NUMBER* user, DATA_BUFFER* out) {
    Clear_Err();
    if (user->serialLength == 0 || user->serialLength > kSerialSize)
        return fail(301, 2, "serial number error");
    if (copy_DATA_BUFFER(out, user->serialLength, user->serial) != 0) return fail(301, 1, "malloc");
    return 0;
}

u32 l2u_serialNumber(const DATA_BUFFER* serial, USER_SERIAL_NUMBER* user) {
    Clear_Err();
    if (serial->length == 0 || serial->length > kSerialSize)
        return fail(302, 1, "serial number error");
    std::memcpy(user->serial, serial->data, serial->length);
    user->serialLength = static_cast<u16>(serial->length);
    return 0;
}
