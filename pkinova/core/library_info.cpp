// Version and environment functions of the exported interface. The library
// needs no set-up: the environment functions exist for callers that expect them.
#include "pkinova.h"

namespace {
constexpr uint32_t kMajorVersion = 1;
constexpr uint32_t kMinorVersion = 10;

uint32_t no_environment() { return 0; }
}  // namespace

extern "C" PKINOVA_API uint32_t Crypt_Get_Soft_Version(uint32_t* major, uint32_t* minor) {
    *major = kMajorVersion;
    *minor = kMinorVersion;
    return 0;
}

extern "C" PKINOVA_API uint32_t Crypt_InitEnvironment(void) { return no_environment(); }

extern "C" PKINOVA_API uint32_t Crypt_ClearEnvironment(void) { return no_environment(); }
