#include <windows.h>
#include <bcrypt.h>

#include "crypto/os_random.h"

// The system-preferred generator of CNG; no algorithm handle is needed.
bool os_random_bytes(u8* output, u32 length) {
    if (length == 0) return true;
    return BCRYPT_SUCCESS(
        BCryptGenRandom(nullptr, output, length, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}
