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
