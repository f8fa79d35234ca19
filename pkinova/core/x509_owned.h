// Scope owner for the structures the X.509 field codecs build up as
// temporaries: the structure is released by its free_ operation when the scope
// ends, unless release() hands it on. A decoder fills an Owned value and moves
// it into the caller's structure only once every step has succeeded, so a
// failure leaves the caller's structure as it was.
#pragma once

#include <utility>

#include "core/types.h"

template <class T, u32 (*Free)(T*)>
class Owned {
public:
    Owned() = default;
    ~Owned() { Free(&value_); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    T* get() { return &value_; }
    T* operator->() { return &value_; }
    const T& operator*() const { return value_; }

    // Gives up ownership; what is left behind is the empty structure.
    T release() { return std::exchange(value_, T{}); }

private:
    T value_{};
};
