#include "core/error_stack.h"

#include <cstdio>
#include <cstring>

#include "pkinova.h"

namespace {

struct ErrorStack {
    u16 count;
    char entries[kErrStackDepth][kErrEntrySize];
};

// Per thread: a server calls the library from many threads at once, and one
// call's failure must not be read by another. The record is plain data,
// zero at first use and without a destructor, which thread-local storage in
// a DLL loaded at run time handles as well as a shared object does.
thread_local ErrorStack g_errors;

}  // namespace

u32 Push_Err(u32 func_no, u32 err_no, const char* text) {
    if (g_errors.count >= kErrStackDepth) return 0;  // the first sixteen are kept
    std::snprintf(g_errors.entries[g_errors.count], kErrEntrySize,
                  "func_no = %d err_no = %d err_msg = %s\n", static_cast<int>(func_no),
                  static_cast<int>(err_no), text);
    ++g_errors.count;
    return 0;
}

u32 Clear_Err() {
    g_errors.count = 0;
    return 0;
}

u32 Err_Count() { return g_errors.count; }

extern "C" PKINOVA_API uint32_t Crypt_Get_Err(char* buffer) {
    if (g_errors.count > kErrStackDepth) g_errors.count = kErrStackDepth;
    if (g_errors.count == 0) return 0;  // the caller's buffer stays as it was
    char* out = buffer;
    for (u32 i = 0; i < g_errors.count; ++i) {
        const std::size_t n = std::strlen(g_errors.entries[i]);
        std::memcpy(out, g_errors.entries[i], n);
        out += n;
    }
    *out = '\0';
    return 0;
}
