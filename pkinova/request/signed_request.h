// The signed level that PKCS #10 and Netscape requests share: the request
// DER is a signed envelope whose body a request-specific decoder takes
// apart; the signature algorithm and the signature are handed out beside it.
#pragma once

#include "core/oid_registry.h"
#include "core/types.h"

// Room for a decoded request's signature.
inline constexpr u32 kRequestSignatureSize = 512;

// The decoder of one request body: DER of the body in, caller-side record
// filled; 0 or 1 with its entries on the error stack.
using RequestBodyDecoder = u32 (*)(const u8* der, u32 derLength, void* user);

// Decodes the envelope, the body (with decodeBody into user) and the
// signature algorithm, and copies the signature out. Failures are reported
// under func_no: 1 copying the input, 2 the envelope, 4 the body (with
// bodyText), 5 the signature algorithm, 6 releasing the envelope, and 7 a
// signature longer than kRequestSignatureSize.
u32 d2c_signed_request(u32 func_no, const char* bodyText, const u8* der, u32 derLength,
                       RequestBodyDecoder decodeBody, void* user,
                       USER_X509_ALG_ID* signatureAlgorithm, u8* signature, u32* signatureLength);
