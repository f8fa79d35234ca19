/* A caller of the installed library: prints the version and the SHA-1 of
   "abc", which must be a9993e364706816aba3e25717850c26c9cd0d89d. */
#include <pkinova.h>
#include <stdio.h>

int main(void) {
    uint32_t major = 0, minor = 0, length = 0;
    uint8_t digest[20];
    Crypt_Get_Soft_Version(&major, &minor);
    if (Crypt_Gen_Hash(3, (const uint8_t*)"abc", 3, digest, &length) != 0) return 1;
    printf("%u.%u ", (unsigned)major, (unsigned)minor);
    for (uint32_t i = 0; i < length; ++i) printf("%02x", digest[i]);
    printf("\n");
    return 0;
}
