// Initialise, release and copy operations of DATA_BUFFER and BIT_DATA_BUFFER,
// and an RAII owner for buffers that are temporaries of one operation.
#pragma once

#include <span>
#include <utility>

#include "core/types.h"

u32 ini_DATA_BUFFER(DATA_BUFFER* buffer);
u32 free_DATA_BUFFER(DATA_BUFFER* buffer);
u32 copy_DATA_BUFFER(DATA_BUFFER* destination, u32 length, const u8* data);
u32 ini_BIT_DATA_BUFFER(BIT_DATA_BUFFER* buffer);
u32 free_BIT_DATA_BUFFER(BIT_DATA_BUFFER* buffer);
u32 copy_BIT_To_NoneBIT(DATA_BUFFER* destination, BIT_DATA_BUFFER source);
u32 copy_NoneBIT_To_BIT(BIT_DATA_BUFFER* destination, DATA_BUFFER source);

inline std::span<const u8> bytes_of(const DATA_BUFFER& buffer) {
    return {buffer.data, buffer.length};
}

// Owns one DATA_BUFFER for the lifetime of a scope; release() hands the block on.
class ScopedBuffer {
public:
    ScopedBuffer() { ini_DATA_BUFFER(&buffer_); }
    ~ScopedBuffer() { free_DATA_BUFFER(&buffer_); }
    ScopedBuffer(const ScopedBuffer&) = delete;
    ScopedBuffer& operator=(const ScopedBuffer&) = delete;

    DATA_BUFFER* get() { return &buffer_; }
    const DATA_BUFFER& operator*() const { return buffer_; }
    const DATA_BUFFER* operator->() const { return &buffer_; }
    u32 length() const { return buffer_.length; }
    const u8* data() const { return buffer_.data; }
    std::span<const u8> bytes() const { return bytes_of(buffer_); }

    // Gives up ownership; the buffer left behind is empty.
    DATA_BUFFER release() { return std::exchange(buffer_, DATA_BUFFER{0, nullptr}); }

private:
    DATA_BUFFER buffer_;
};
