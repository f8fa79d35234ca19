// Overwrites key material and intermediate values with zeros in a way the
// compiler cannot drop as a dead store.
#pragma once

#include <cstddef>

void secure_wipe(void* data, std::size_t length);
