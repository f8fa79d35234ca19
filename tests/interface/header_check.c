/* The public header compiles as C: every declaration is plain C. */
#include "pkinova.h"

uint32_t pkinova_header_check(void) {
    uint32_t major = 0, minor = 0;
    return Crypt_Get_Soft_Version(&major, &minor) + major + minor;
}
