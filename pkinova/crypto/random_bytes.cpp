#include "crypto/random_bytes.h"

#include <cstring>

#include "crypto/random_pool.h"
#include "crypto/rsa_key.h"
#include "crypto/secure_wipe.h"
#include "pkinova.h"

u32 Random_Bytes(u8* output, u32 length) {
    // Every request starts from fresh operating-system seed, so no two
    // requests depend on each other's state.
    RANDOM_POOL* pool = thread_random_pool();
    Random_Pool_Seed(pool);
    if (output == nullptr || length == 0 || length > kRandomBytesMax) return 1;
    // Drawn locally first: a draw that fails midway leaves output untouched.
    u8 drawn[kRandomBytesMax];
    const bool ok = Random_Pool_Generate(pool, drawn, length) == kRsaOk;
    if (ok) std::memcpy(output, drawn, length);
    secure_wipe(drawn, sizeof drawn);
    return ok ? 0 : 1;
}

extern "C" PKINOVA_API uint32_t Crypt_Gen_RandomBytes(uint8_t* output, uint32_t length) {
    return Random_Bytes(output, length);
}
