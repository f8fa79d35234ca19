// Overwrites key material and intermediate values with zeros in a way the
// compiler cannot drop as a dead store.
#pragma once

#include <cstddef>

void secure_wipe(void* data, std::size_t length);

// Overwrites the 16 KiB of stack below the caller's frame, where the frames
// of the functions it called lay. An optimizing compiler keeps values of the
// arithmetic in stack slots of its own (register spills: on 32-bit targets
// the unrolled Montgomery kernels spill most of their limbs), which no wipe of
// a named variable reaches. Called after a computation whose result is key
// material, once those functions have returned.
void secure_wipe_stack();

// Holds a value (a key record, a session key, an opened block) and wipes its
// bytes whichever way the function that holds it leaves.
template <typename T>
struct Wiped {
    T value{};
    Wiped() = default;
    Wiped(const Wiped&) = delete;
    Wiped& operator=(const Wiped&) = delete;
    ~Wiped() { secure_wipe(&value, sizeof(value)); }
};
