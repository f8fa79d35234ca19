/*
 * Key names and key files: the loaders refuse null and reserved slot names, read the file
 * unbuffered into a stack buffer wiped when they return, and decode it as private key DER.
 * Load_Any_Private_Key tries the key record form first and the wide form only after that fails.
 */
#include "crypto/key_store.h"

#include <cstdio>
#include <cstring>

#include "crypto/rsa_key_der.h"
#include "crypto/secure_wipe.h"

namespace {

constexpr const char* kSlotNames[] = {
    "keypair.db1", "keypair.db2", "keypair.db3", "keypair.db4", "keypair.db5",
};
constexpr const char* kOutputOnlyName = "keypair.out";

// Bytes read from a key file, wiped when they go out of scope.
struct KeyFileBytes {
    u8 bytes[kKeyFileReadLimit];
    ~KeyFileBytes() { secure_wipe(bytes, sizeof bytes); }
};

}  // namespace

// Exact, case-sensitive comparison; name must not be null, which both loaders check before
// calling.
KeyName classify_key_name(const char* name) {
    for (const char* slot : kSlotNames) {
        if (std::strcmp(name, slot) == 0) return KeyName::Slot;
    }
    return std::strcmp(name, kOutputOnlyName) == 0 ? KeyName::OutputOnly : KeyName::File;
}

bool read_key_file(const char* path, std::span<u8> buffer, u32* length) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    // Unbuffered: the key goes straight into the caller's buffer, which is
    // wiped, instead of through a stream buffer that is freed as it was.
    if (std::setvbuf(file, nullptr, _IONBF, 0) != 0) {
        std::fclose(file);
        return false;
    }
    // A file longer than the buffer is cut at buffer.size() bytes without error, and an empty file
    // gives length 0; the decoder rejects either.
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return false;
    *length = static_cast<u32>(got);
    return true;
}

u32 Load_Private_Key(const char* name, RSA_PRIVATE_KEY* key) {
    if (!name || classify_key_name(name) == KeyName::Slot) return 1;
    KeyFileBytes file;
    u32 length = 0;
    if (!read_key_file(name, file.bytes, &length)) return 1;
    return Der_Decode_RSA_Private_Key(file.bytes, length, key);
}

u32 Load_Any_Private_Key(const char* name, RSA_PRIVATE_KEY* key, RSA_WIDE_PRIVATE_KEY* wideKey,
                         bool* wide) {
    if (!name || classify_key_name(name) == KeyName::Slot) return 1;
    KeyFileBytes file;
    u32 length = 0;
    if (!read_key_file(name, file.bytes, &length)) return 1;
    *wide = false;
    // Because the key record decode runs first, a DER that fits one is never reported wide; on
    // failure, *wide names the record last written.
    if (Der_Decode_RSA_Private_Key(file.bytes, length, key) == 0) return 0;
    *wide = true;
    return Der_Decode_RSA_Wide_Private_Key(file.bytes, length, wideKey);
}
