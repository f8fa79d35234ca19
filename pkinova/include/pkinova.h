/*
 * pkinova: X.509 certificates and extensions, CRLs, PKCS #10 and Netscape
 * requests, PEM, RSA key pairs and key files, PKCS #1 v1.5 signatures and
 * encryption, MD2/MD5/SHA-1 digests and IDEA envelopes, behind a flat C
 * interface.
 *
 * Every function returns 0 for success and non-zero for failure; after a
 * failure Crypt_Get_Err hands out the error stack, innermost failure first.
 * Output buffers carry no size argument: each function documents the room
 * its outputs need. The library keeps process-wide state without locks, so
 * it is used from one thread at a time.
 */
#ifndef PKINOVA_H
#define PKINOVA_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(PKINOVA_BUILDING)
#    define PKINOVA_API
#  else
#    define PKINOVA_API __declspec(dllimport)
#  endif
#else
#  define PKINOVA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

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
PKINOVA_API uint32_t DER2PEM_data_format(const uint8_t* der, uint32_t derLength,
                                         char* pem, uint32_t* pemLength,
                                         const char* header, const char* footer);

/* Takes armoured or bare Base64 apart; der needs 3 bytes for every 4 symbols. */
PKINOVA_API uint32_t PEM2DER_data_format(const char* pem, uint32_t pemLength,
                                         uint8_t* der, uint32_t* derLength);

/* ---- Digests ------------------------------------------------------------ */

/* Algorithm codes: 1 or 7 MD2, 2 or 5 MD5, 3 or 6 SHA-1; any other code
   returns 1 and leaves the outputs untouched. Neither function touches the
   error stack. */

/* digest needs 16 bytes (MD2, MD5) or 20 bytes (SHA-1). */
PKINOVA_API uint32_t Crypt_Gen_Hash(int32_t algorithm, const uint8_t* data, uint32_t length,
                                    uint8_t* digest, uint32_t* digestLength);

/* The PKCS #1 DigestInfo of the digest; encoded needs 34 bytes (MD2, MD5)
   or 35 bytes (SHA-1). */
PKINOVA_API uint32_t Crypt_Gen_Encoded_Hash(int32_t algorithm, const uint8_t* data,
                                            uint32_t length, uint8_t* encoded,
                                            uint32_t* encodedLength);

#ifdef __cplusplus
}
#endif

#endif /* PKINOVA_H */
