// Every DER decoder on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "support/every_der_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    // A decoder that hands back more than it was given has read past its input.
    if (run_every_der_decoder({data, size}) > size) __builtin_trap();
    return 0;
}
