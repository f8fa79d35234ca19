/*
 * pkinova: X.509 certificates and extensions, CRLs, PKCS #10 and Netscape
 * requests, PEM, RSA key pairs and key files, PKCS #1 v1.5 signatures and
 * encryption, MD2/MD5/SHA-1 digests and IDEA envelopes, behind a flat C
 * interface.
 *
 * Every function returns 0 for success and non-zero for failure. The PEM,
 * DER and certificate functions record why they failed on an error stack that
 * Crypt_Get_Err hands out, innermost failure first; the digest, key,
 * signature and encryption functions report by their results, and the stack
 * shows at most the entries of the DER decoding they did.
 * Output buffers carry no size argument: each function documents the room
 * its outputs need. The library keeps process-wide state without locks, so
 * it is used from one thread at a time.
 */
#ifndef PKINOVA_H
#define PKINOVA_H

#include <stdint.h>

/* Calling convention: on 32-bit Windows every export is __stdcall (WINAPI),
   the convention of the Windows interfaces themselves, which every Windows
   language can declare; the names are exported without decoration (no
   leading underscore, no "@bytes"), as pkinova.def lists them. Callers that
   bind by ordinal declare their function pointers with PKINOVA_CALL. On
   64-bit Windows and elsewhere there is one convention and PKINOVA_CALL is
   empty. */
#if defined(_WIN32) && !defined(_WIN64)
#define PKINOVA_CALL __stdcall
#else
#define PKINOVA_CALL
#endif

#if defined(_WIN32)
#if defined(PKINOVA_BUILDING)
#define PKINOVA_API PKINOVA_CALL
#else
#define PKINOVA_API __declspec(dllimport) PKINOVA_CALL
#endif
#else
#define PKINOVA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Records that cross the interface ---------------------------------- */

/* Extensions whose object identifiers the library does not know, carried as
   raw bytes: up to eight, each an OID's content octets (at most 32), a
   critical flag and the DER of the value (at most 1024 octets). 8524 bytes,
   natural alignment, fields in this order. */
#define PKINOVA_PRIVATE_EXTENSIONS 8
#define PKINOVA_PRIVATE_OID_SIZE 32
#define PKINOVA_PRIVATE_VALUE_SIZE 1024
typedef struct USER_PRIVATE_EXTENSIONS {
    uint8_t oid[PKINOVA_PRIVATE_EXTENSIONS][PKINOVA_PRIVATE_OID_SIZE];
    uint32_t oidLength[PKINOVA_PRIVATE_EXTENSIONS];
    uint8_t critical[PKINOVA_PRIVATE_EXTENSIONS];
    uint8_t value[PKINOVA_PRIVATE_EXTENSIONS][PKINOVA_PRIVATE_VALUE_SIZE];
    uint32_t valueLength[PKINOVA_PRIVATE_EXTENSIONS];
    uint32_t count;
} USER_PRIVATE_EXTENSIONS;

/* ---- Library frame ------------------------------------------------------ */

/* Room for the whole error stack: sixteen entries and the terminating NUL. */
#define PKINOVA_ERR_BUFFER_SIZE 2048

/* Writes the error stack, one line per entry, innermost first, NUL-terminated.
   Leaves the buffer untouched (not even a NUL) when the stack is empty.
   Always returns 0. */
PKINOVA_API uint32_t Crypt_Get_Err(char* buffer);

/* Writes 1 and 10. Always returns 0. */
PKINOVA_API uint32_t Crypt_Get_Soft_Version(uint32_t* major, uint32_t* minor);

/* Hold no state; may be called any number of times, or never. Return 0. */
PKINOVA_API uint32_t Crypt_InitEnvironment(void);
PKINOVA_API uint32_t Crypt_ClearEnvironment(void);

/* ---- PEM ---------------------------------------------------------------- */

/* Wraps DER in Base64 lines of 64 symbols between header and footer (each
   line ends in CR LF; an empty header or footer is left out). pem needs
   strlen(header) + strlen(footer) + 4*ceil(derLength/3) + 2*lines + 5 bytes. */
PKINOVA_API uint32_t DER2PEM_data_format(const uint8_t* der, uint32_t derLength, char* pem,
                                         uint32_t* pemLength, const char* header,
                                         const char* footer);

/* Takes armoured or bare Base64 apart; der needs 3 bytes for every 4 symbols. */
PKINOVA_API uint32_t PEM2DER_data_format(const char* pem, uint32_t pemLength, uint8_t* der,
                                         uint32_t* derLength);

/* ---- Character tables and decimal text ---------------------------------- */

/* Makes table the conversion table for BMPString values in names: 65536
   entries of two octets (131072 bytes), indexed by code unit, each holding a
   double-byte character code. The library keeps the pointer only; the caller
   keeps the block alive while it decodes. Null leaves the library without a
   table. Returns the pointer value it was given. */
PKINOVA_API uintptr_t Crypt_GetBMPTable(const uint8_t* table);

/* The decimal text as unsigned big-endian bytes without leading zero bytes
   ("0" gives one byte 00, the empty text length 0). bytes needs 54 bytes.
   1 with nothing written for more than 128 characters or a character other
   than the digits 0 to 9; else 0. */
PKINOVA_API uint32_t Crypt_Char2Int(const char* decimal, uint8_t* bytes, uint32_t* length);

/* The unsigned big-endian bytes as decimal text without leading zeros,
   NUL-terminated; zero gives the empty text. decimal needs 129 bytes. 1 with
   nothing written for a length outside 0 to 128 or a value of more than 128
   digits; else 0. */
PKINOVA_API uint32_t Crypt_Int2Char(const uint8_t* bytes, int32_t length, char* decimal);

/* ---- Digests ------------------------------------------------------------ */

/* Algorithm codes: 1 or 7 MD2, 2 or 5 MD5, 3 or 6 SHA-1; any other code
   returns 1 and leaves the outputs untouched. Neither function touches the
   error stack. */

/* digest needs 16 bytes (MD2, MD5) or 20 bytes (SHA-1). */
PKINOVA_API uint32_t Crypt_Gen_Hash(int32_t algorithm, const uint8_t* data, uint32_t length,
                                    uint8_t* digest, uint32_t* digestLength);

/* The PKCS #1 DigestInfo of the digest; encoded needs 34 bytes (MD2, MD5)
   or 35 bytes (SHA-1). */
PKINOVA_API uint32_t Crypt_Gen_Encoded_Hash(int32_t algorithm, const uint8_t* data, uint32_t length,
                                            uint8_t* encoded, uint32_t* encodedLength);

/* ---- Keys --------------------------------------------------------------- */

/* Keys cross the interface as PKCS #1 DER. A key name is "keypair.db1" to
   "keypair.db5" (reserved: no key is kept under them), "keypair.out" (key
   generation only: hand the pair back, store nothing), or the path of a key
   file holding the private key DER, created readable by its owner only. */

/* Generates a 1024-bit pair with exponent 65537. publicDer needs 140 bytes,
   privateDer 611. A reserved name returns 0 and writes nothing; a file name
   also stores the private DER under that name. 0 or 1. */
PKINOVA_API uint32_t Crypt_GenRSAKeyPair(const char* keyName, const char* unused,
                                         uint8_t* publicDer, uint32_t* publicDerLength,
                                         uint8_t* privateDer, uint32_t* privateDerLength);

/* The public key DER of a key file; publicDer needs 140 bytes. 0 or 1. */
PKINOVA_API uint32_t Crypt_GetRSAPublicKey(const char* keyName, const char* unused,
                                           uint8_t* publicDer, uint32_t* publicDerLength);

/* Takes a public key DER apart; modulus and publicExponent need 128 bytes
   each and receive the right-aligned fields. 0, or -1 with nothing written. */
PKINOVA_API int32_t Crypt_Decode_Pubkey_Info(const uint8_t* der, uint32_t derLength, uint32_t* bits,
                                             uint8_t* modulus, uint8_t* publicExponent);

/* Takes a private key DER apart; modulus, publicExponent, privateExponent
   need 128 bytes each, prime1, prime2, exponent1, exponent2, coefficient 64
   bytes each. 0, or -1 with nothing written. */
PKINOVA_API int32_t Crypt_Decode_Prikey_Info(const uint8_t* der, uint32_t derLength, uint32_t* bits,
                                             uint8_t* modulus, uint8_t* publicExponent,
                                             uint8_t* privateExponent, uint8_t* prime1,
                                             uint8_t* prime2, uint8_t* exponent1,
                                             uint8_t* exponent2, uint8_t* coefficient);

/* Hands a key pair back to the store, which keeps nothing: no key file is
   written. 0 when either DER decodes, and always for a reserved name; else 1. */
PKINOVA_API uint32_t Crypt_Restore_Key(const char* keyName, const uint8_t* publicDer,
                                       uint32_t publicDerLength, const uint8_t* privateDer,
                                       uint32_t privateDerLength);

/* ---- Signatures and block encryption ------------------------------------ */

/* PKCS #1 v1.5 signatures over the encoded hash of the data (algorithm codes
   as for the digests). signature needs 128 bytes. 0 or 1. */
PKINOVA_API uint32_t Crypt_Gen_Signature(int32_t algorithm, const char* keyName, const char* unused,
                                         const uint8_t* data, uint32_t dataLength,
                                         uint8_t* signature, uint32_t* signatureLength);
PKINOVA_API uint32_t Crypt_Gen_Signature_By_Prikey(int32_t algorithm, const uint8_t* privateDer,
                                                   uint32_t privateDerLength, const uint8_t* data,
                                                   uint32_t dataLength, uint8_t* signature,
                                                   uint32_t* signatureLength);

/* 0 valid; 1 not a type-1 block under the key, or the key does not decode;
   2 the block holds another encoded hash; 3 unknown algorithm code. */
PKINOVA_API uint32_t Crypt_Ver_Signature(int32_t algorithm, const uint8_t* publicDer,
                                         uint32_t publicDerLength, const uint8_t* data,
                                         uint32_t dataLength, const uint8_t* signature,
                                         uint32_t signatureLength);

/* PKCS #1 v1.5 blocks of at most k - 11 bytes of data (117 for a 1024-bit
   key). Encryption writes one k-byte block, decryption the data; output
   needs 128 bytes either way. 0 or 1. */
PKINOVA_API uint32_t Crypt_Asyn_Enc_Data_By_Pubkey(const uint8_t* input, uint32_t inputLength,
                                                   uint8_t* output, uint32_t* outputLength,
                                                   const uint8_t* publicDer,
                                                   uint32_t publicDerLength);
PKINOVA_API uint32_t Crypt_Asyn_Dec_Data_By_Prikey(const uint8_t* input, uint32_t inputLength,
                                                   uint8_t* output, uint32_t* outputLength,
                                                   const uint8_t* privateDer,
                                                   uint32_t privateDerLength);
PKINOVA_API uint32_t Crypt_Asyn_Enc_Data_By_Prikey(const uint8_t* input, uint32_t inputLength,
                                                   uint8_t* output, uint32_t* outputLength,
                                                   const uint8_t* privateDer,
                                                   uint32_t privateDerLength);
PKINOVA_API uint32_t Crypt_Asyn_Dec_Data_By_Pubkey(const uint8_t* input, uint32_t inputLength,
                                                   uint8_t* output, uint32_t* outputLength,
                                                   const uint8_t* publicDer,
                                                   uint32_t publicDerLength);

/* ---- Envelopes, symmetric encryption and random bytes -------------------- */

/* IDEA under a 16-byte key in electronic-codebook mode over the data padded
   with 01 and zero bytes to the next multiple of 8 strictly above its
   length. Encryption output needs L - (L mod 8) + 8 bytes for L bytes of
   input; decryption output needs the input length. 0 or 1. */
PKINOVA_API uint32_t Crypt_Enc_Data_S(const uint8_t* input, uint32_t inputLength, uint8_t* output,
                                      uint32_t* outputLength, const uint8_t* key);
PKINOVA_API uint32_t Crypt_Dec_Data_S(const uint8_t* input, uint32_t inputLength, uint8_t* output,
                                      uint32_t* outputLength, const uint8_t* key);

/* Seals the data for the holder of a public key: a 128-byte PKCS #1 block
   with a fresh 16-byte session key, then the data encrypted as above under
   that key. envelope needs 128 + L - (L mod 8) + 8 bytes. 0 or 1. */
PKINOVA_API uint32_t Crypt_Enc_Data(const uint8_t* input, uint32_t inputLength, uint8_t* envelope,
                                    uint32_t* envelopeLength, const uint8_t* publicDer,
                                    uint32_t publicDerLength);

/* Opens an envelope with the private key of a key file, or given as DER.
   output needs the envelope length. 0 or 1. */
PKINOVA_API uint32_t Crypt_Dec_Data(const uint8_t* envelope, uint32_t envelopeLength,
                                    uint8_t* output, uint32_t* outputLength, const char* keyName);
PKINOVA_API uint32_t Crypt_Dec_Data_By_Prikey(const uint8_t* envelope, uint32_t envelopeLength,
                                              uint8_t* output, uint32_t* outputLength,
                                              const uint8_t* privateDer, uint32_t privateDerLength);

/* Writes length (1 to 256) bytes from the freshly reseeded random pool into
   output. 0, or 1 with nothing written. */
PKINOVA_API uint32_t Crypt_Gen_RandomBytes(uint8_t* output, uint32_t length);

#ifdef __cplusplus
}
#endif

#endif /* PKINOVA_H */
