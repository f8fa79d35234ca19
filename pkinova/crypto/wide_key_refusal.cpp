// Refusal of keys wider than the 1024-bit key records by the exports sized
// for them. The wider decoders run only once the record's own decoder has
// failed, so a key is decoded a second time on that failure path alone.
#include "crypto/wide_key_refusal.h"

#include "core/error_stack.h"
#include "crypto/key_store.h"
#include "crypto/rsa_key_der.h"
#include "crypto/secure_wipe.h"

bool Is_Wide_Public_Key(const u8* der, u32 length) {
    Wiped<RSA_WIDE_PUBLIC_KEY> record;
    return Der_Decode_RSA_Wide_Public_Key(der, length, &record.value) == 0;
}

namespace {

bool is_wide_private_key(const u8* der, u32 length) {
    Wiped<RSA_WIDE_PRIVATE_KEY> record;
    return Der_Decode_RSA_Wide_Private_Key(der, length, &record.value) == 0;
}

}  // namespace

bool Is_Wide_Key_File(const char* keyName) {
    Wiped<RSA_PRIVATE_KEY> narrow;
    Wiped<RSA_WIDE_PRIVATE_KEY> record;
    bool wide = false;
    return keyName && Load_Any_Private_Key(keyName, &narrow.value, &record.value, &wide) == 0 &&
           wide;
}

u32 Refuse_Wide_Key(WideKeyRefusal export_no) {
    Clear_Err();
    return fail(export_no, 1, "key wider than 1024 bits");
}

u32 Decode_Narrow_Public_Key(const u8* der, u32 length, RSA_PUBLIC_KEY* key,
                             WideKeyRefusal export_no) {
    if (Der_Decode_RSA_Public_Key(der, length, key) == 0) return 0;
    return Is_Wide_Public_Key(der, length) ? Refuse_Wide_Key(export_no) : 1;
}

u32 Decode_Narrow_Private_Key(const u8* der, u32 length, RSA_PRIVATE_KEY* key,
                              WideKeyRefusal export_no) {
    if (Der_Decode_RSA_Private_Key(der, length, key) == 0) return 0;
    return is_wide_private_key(der, length) ? Refuse_Wide_Key(export_no) : 1;
}
