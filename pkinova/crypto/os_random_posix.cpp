#include <sys/random.h>

#include <cerrno>

#include "crypto/os_random.h"

// getrandom(2) blocks only until the kernel's pool is initialised and may
// return fewer bytes than asked for (or be interrupted by a signal): keep
// asking until every byte has been delivered.
bool os_random_bytes(u8* output, u32 length) {
    u32 filled = 0;
    while (filled < length) {
        const ssize_t got = getrandom(output + filled, length - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<u32>(got);
    }
    return true;
}
