#include "core/data_buffer.h"

#include <cstdlib>
#include <cstring>

#include "core/error_stack.h"

namespace {

// Copies length bytes into a fresh block; a length of 0 gives a null block.
u32 copy_block(u32 func_no, u32 length, const u8* source, u8** block) {
    *block = nullptr;
    if (length == 0) return 0;
    u8* fresh = static_cast<u8*>(std::malloc(length));
    if (!fresh) return fail(func_no, 1, "malloc");
    std::memcpy(fresh, source, length);
    *block = fresh;
    return 0;
}

}  // namespace

u32 ini_DATA_BUFFER(DATA_BUFFER* buffer) {
    buffer->length = 0;
    buffer->data = nullptr;
    return 0;
}

u32 free_DATA_BUFFER(DATA_BUFFER* buffer) {
    std::free(buffer->data);
    return ini_DATA_BUFFER(buffer);
}

u32 copy_DATA_BUFFER(DATA_BUFFER* destination, u32 length, const u8* data) {
    destination->length = 0;
    if (copy_block(132, length, data, &destination->data) != 0) return 1;
    destination->length = length;
    return 0;
}

u32 ini_BIT_DATA_BUFFER(BIT_DATA_BUFFER* buffer) {
    buffer->length = 0;
    buffer->unusedBits = 0;
    buffer->data = nullptr;
    return 0;
}

u32 free_BIT_DATA_BUFFER(BIT_DATA_BUFFER* buffer) {
    std::free(buffer->data);
    return ini_BIT_DATA_BUFFER(buffer);
}

u32 copy_BIT_To_NoneBIT(DATA_BUFFER* destination, BIT_DATA_BUFFER source) {
    destination->length = 0;
    if (copy_block(136, source.length, source.data, &destination->data) != 0) return 1;
    destination->length = source.length;
    return 0;
}

u32 copy_NoneBIT_To_BIT(BIT_DATA_BUFFER* destination, DATA_BUFFER source) {
    destination->length = 0;
    destination->unusedBits = 0;
    if (copy_block(137, source.length, source.data, &destination->data) != 0) return 1;
    destination->length = source.length;
    return 0;
}
