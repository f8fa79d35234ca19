// Output buffers of exactly the documented widths, each its own heap block,
// so that the address sanitizer reports a write even one byte past any of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class ExactRoom {
public:
    uint8_t* bytes(std::size_t size) {
        blocks_.emplace_back(new uint8_t[size]);
        return blocks_.back().get();
    }
    char* text(std::size_t size) { return reinterpret_cast<char*>(bytes(size)); }

private:
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
};
