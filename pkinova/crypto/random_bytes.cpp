#include "crypto/random_bytes.h"

#include "crypto/random_pool.h"
#include "pkinova.h"

u32 Random_Bytes(u8* output, u32 length) {
    // Every request starts from fresh operating-system seed, so no two
    // requests depend on each other's state.
    RANDOM_POOL* pool = process_random_pool();
    Random_Pool_Seed(pool);
    if (output == nullptr || length == 0 || length > kRandomBytesMax) return 1;
    return Random_Pool_Generate(pool, output, length) == 0 ? 0 : 1;
}

extern "C" PKINOVA_API uint32_t Crypt_Gen_RandomBytes(uint8_t* output, uint32_t length) {
    return Random_Bytes(output, length);
}
