// The error stack: up to sixteen formatted entries, innermost failure first.
// Every codec clears it as its first step and pushes exactly one entry for
// itself when it fails. Each thread has a stack of its own, so a failure on
// one thread never shows on another.
#pragma once

#include "core/types.h"

inline constexpr u32 kErrStackDepth = 16;
inline constexpr u32 kErrEntrySize = 128;

u32 Push_Err(u32 func_no, u32 err_no, const char* text);
u32 Clear_Err();

// Number of entries currently on the calling thread's stack.
u32 Err_Count();

// Pushes (func_no, err_no, text) and yields the failure result 1, so that a
// failure point reads as one line: `return fail(108, 2, "tag type error");`
inline u32 fail(u32 func_no, u32 err_no, const char* text) {
    Push_Err(func_no, err_no, text);
    return 1;
}
