// PEM2DER_data_format on arbitrary text, with an output of the documented size.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pkinova.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    std::vector<uint8_t> der(size / 4 * 3 + 3);
    uint32_t length = 0;
    PEM2DER_data_format(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size),
                        der.data(), &length);
    return 0;
}
