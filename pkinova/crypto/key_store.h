// The key pair store: key files named by the caller, plus a handful of
// reserved names under which no key is kept.
//
// A key file holds exactly the private key DER of its pair. It is created
// readable and writable by its owner only (0600), and replacing an existing
// file never follows a symbolic link planted under the name.
#pragma once

#include <span>

#include "core/types.h"
#include "crypto/rsa_key.h"

// Largest key file read (a 4096-bit key's DER is about 2350 bytes); a file
// with anything after its DER does not decode.
inline constexpr u32 kKeyFileReadLimit = 4096;

enum class KeyName {
    Slot,        // "keypair.db1" to "keypair.db5": no key is kept under it
    OutputOnly,  // "keypair.out": key generation hands the pair back only
    File,        // any other string: the path of a key file
};

// Classifies a NUL-terminated key name, byte for byte and case-sensitively.
KeyName classify_key_name(const char* name);

// Reads the key file named and decodes its private key DER. 0, or 1 for a
// reserved slot name, a file that cannot be opened or read, or a DER that
// does not decode.
u32 Load_Private_Key(const char* name, RSA_PRIVATE_KEY* key);

// A key file in either private key form: a key record when the DER decodes
// into one (exactly as Load_Private_Key), else a wide private key. 0 with
// *wide telling which record was filled, or 1 as for Load_Private_Key.
u32 Load_Any_Private_Key(const char* name, RSA_PRIVATE_KEY* key, RSA_WIDE_PRIVATE_KEY* wideKey,
                         bool* wide);

// Creates or replaces the key file under the path with the given bytes, mode
// 0600, through a temporary file in the same directory renamed over the name.
// True when the whole content reached the file.
bool write_key_file(const char* path, std::span<const u8> content);

// Reads at most buffer.size() bytes of the file; false when it cannot be
// opened or read. The count read goes to *length.
bool read_key_file(const char* path, std::span<u8> buffer, u32* length);
