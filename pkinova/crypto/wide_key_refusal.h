// The exports whose outputs are sized for keys of at most 1024 bits refuse a
// wider key, which only the exports with capacities take, with an entry of
// their own on the error stack. A key that is not a wider one is left to the
// export's own failure path: nothing is pushed for it here.
#pragma once

#include "core/types.h"
#include "crypto/rsa_key.h"

// Error-stack function numbers of those exports.
enum WideKeyRefusal : u32 {
    kRefuseGetRsaPublicKey = 950,
    kRefuseGenSignature = 951,
    kRefuseGenSignatureByPrikey = 952,
    kRefuseAsynEncByPubkey = 953,
    kRefuseAsynDecByPrikey = 954,
    kRefuseAsynEncByPrikey = 955,
    kRefuseAsynDecByPubkey = 956,
    kRefuseDecodePubkeyInfo = 957,
    kRefuseDecodePrikeyInfo = 958,
    kRefuseEncData = 959,
    kRefuseDecData = 960,
    kRefuseDecDataByPrikey = 961,
};

// Whether der holds a public key wider than 1024 bits, or the key file of
// that name such a private key.
bool Is_Wide_Public_Key(const u8* der, u32 length);
bool Is_Wide_Key_File(const char* keyName);

// Clears the stack and pushes (export, 1, "key wider than 1024 bits"); 1,
// the failure result of the export.
u32 Refuse_Wide_Key(WideKeyRefusal export_no);

// The record's own decoder, then, should it fail, the refusal of a wider key
// on behalf of export_no: 0 when the key decoded, else 1, with the refusal's
// entry for a wider key and the decoder's entries for any other.
u32 Decode_Narrow_Public_Key(const u8* der, u32 length, RSA_PUBLIC_KEY* key,
                             WideKeyRefusal export_no);
u32 Decode_Narrow_Private_Key(const u8* der, u32 length, RSA_PRIVATE_KEY* key,
                              WideKeyRefusal export_no);
