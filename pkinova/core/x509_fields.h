// The fields that certificates, revocation lists and requests share: version,
// serial number, AlgorithmIdentifier, times and validity, SubjectPublicKeyInfo,
// the unique identifiers and the signed envelope, with their DER codecs.
#pragma once

#include "core/der_primitives.h"
#include "core/oid_registry.h"
#include "core/types.h"

inline constexpr u32 kSerialSize = 128;

// The caller-side serial number: INTEGER content, unsigned big-endian.
struct USER_SERIAL_NUMBER {
    u8 serial[kSerialSize];
    u16 serialLength;  // 1 to 128
};
static_assert(sizeof(USER_SERIAL_NUMBER) == 130);

inline constexpr u8 kTimeUtc = 0;
inline constexpr u8 kTimeGeneralized = 1;
inline constexpr u32 kTimeTextSize = 32;        // at most 31 characters and the NUL
inline constexpr u32 kCallerTimeTextSize = 64;  // YYYYMMDDHHMMSS in a char[64]

struct X509_TIME {
    u8 timeType;               // kTimeUtc or kTimeGeneralized
    char time[kTimeTextSize];  // the DER time text, NUL-terminated
};
static_assert(sizeof(X509_TIME) == 33);

struct X509_VALIDITY {
    X509_TIME notBefore;
    X509_TIME notAfter;
};

// Internal SubjectPublicKeyInfo.
struct X509_PUBLIC_KEY {
    X509_ALG_ID algorithm;
    DATA_BUFFER subjectPublicKey;  // the bytes inside the BIT STRING
};

// The signed envelope: body DER, signature algorithm, signature.
struct COMMON_SIGNED_PACKET {
    DATA_BUFFER tbs;  // complete encoding of the signed body
    X509_ALG_ID signatureAlgorithm;
    DATA_BUFFER signature;
};

u32 Der_Encode_Version(u32 length, const u8* bytes, DATA_BUFFER* out);
u32 Der_Decode_Version(u32 length, const u8* encoding, DATA_BUFFER* out);
u32 Der_Encode_serialNumber(u32 length, const u8* bytes, DATA_BUFFER* out);
u32 Der_Decode_serialNumber(u32 length, const u8* encoding, DATA_BUFFER* out);
u32 u2l_serialNumber(const USER_SERIAL_NUMBER* user, DATA_BUFFER* out);
u32 l2u_serialNumber(const DATA_BUFFER* serial, USER_SERIAL_NUMBER* user);

u32 Der_Encode_X509_Alg_Id(X509_ALG_ID alg, DATA_BUFFER* out);
u32 Der_Decode_X509_Alg_Id(u32 length, const u8* encoding, X509_ALG_ID* out);

u32 Der_Encode_X509_TIME(const X509_TIME* time, DATA_BUFFER* out);
u32 Der_Decode_X509_TIME(const DATA_BUFFER* encoding, X509_TIME* out);
u32 Der_Encode_Validity(X509_VALIDITY validity, DATA_BUFFER* out);
u32 Der_Decode_Validity(u32 length, const u8* encoding, X509_VALIDITY* out);
u32 u2l_X509_TIME(const char* callerText, X509_TIME* out);
u32 l2u_X509_TIME(const X509_TIME* time, char* callerText);

u32 ini_X509_PUBLIC_KEY(X509_PUBLIC_KEY* key);
u32 free_X509_PUBLIC_KEY(X509_PUBLIC_KEY* key);
u32 Der_Encode_X509_Public_Key(X509_PUBLIC_KEY key, DATA_BUFFER* out);
u32 Der_Decode_X509_Public_Key(u32 length, const u8* encoding, X509_PUBLIC_KEY* out);

u32 Der_Encode_X509_issuerUniqueID(BIT_DATA_BUFFER id, DATA_BUFFER* out);
u32 Der_Decode_X509_issuerUniqueID(u32 length, u8* encoding, BIT_DATA_BUFFER* out);
u32 Der_Encode_X509_subjectUniqueID(BIT_DATA_BUFFER id, DATA_BUFFER* out);
u32 Der_Decode_X509_subjectUniqueID(u32 length, u8* encoding, BIT_DATA_BUFFER* out);

u32 Der_Encode_COMMON_SIGNED_PACKET(DATA_BUFFER tbs, X509_ALG_ID algorithm, DATA_BUFFER signature,
                                    DATA_BUFFER* out);
u32 Der_Decode_COMMON_SIGNED_PACKET(u32 length, const u8* encoding, COMMON_SIGNED_PACKET* out);
u32 free_COMMON_SIGNED_PACKET(COMMON_SIGNED_PACKET* packet);
