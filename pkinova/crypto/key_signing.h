// Signing with a stored key of any size the engine supports: the key
// records' 1024 bits and the wide private keys of 1025 to 4096 bits. The
// certificate, revocation-list and request encoders sign through it, so that
// a signature's length follows the signing key.
#pragma once

#include "core/types.h"

// Signs the data with the private key in the key file named (PKCS #1 v1.5
// over the digest of the algorithm code: 1 to 3, 5 to 7, 11 to 14). The
// signature is as long as the key's blocks (128 bytes for a key record,
// the modulus's length for a wide key). 0 with the signature and its length
// written; 1 when the key cannot be loaded, the code signs nothing or the
// signature cannot be made, with nothing written; 1 with the length needed
// in *signatureLength and nothing else written when capacity is too small.
u32 Sign_With_Key_File(i32 algorithm, const char* keyName, const u8* data, u32 dataLength,
                       u8* signature, u32 capacity, u32* signatureLength);
