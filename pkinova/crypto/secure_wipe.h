// Overwrites key material and intermediate values with zeros in a way the
// compiler cannot drop as a dead store.
#pragma once

#include <cstddef>

void secure_wipe(void* data, std::size_t length);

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
