#include "crypto/secure_wipe.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <string.h>
#endif

void secure_wipe(void* data, std::size_t length) {
    if (data == nullptr || length == 0) return;
#if defined(_WIN32)
    SecureZeroMemory(data, length);
#else
    explicit_bzero(data, length);
#endif
}

// Not inlined, so that its array lies below the caller's frame; the array is
// handed to secure_wipe, which the compiler cannot see through.
[[gnu::noinline]] void secure_wipe_stack() {
    unsigned char area[16 * 1024];
    secure_wipe(area, sizeof area);
}
