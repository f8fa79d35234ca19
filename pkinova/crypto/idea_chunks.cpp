// Chunk processing of the symmetric data format. The exported chunk
// operations expand the key themselves; the whole-text operations expand it
// once and hand the subkeys to every chunk, which gives the same result and
// spares one key schedule per 4096 bytes.
#include "crypto/idea_chunks.h"

#include <array>
#include <cstring>

#include "crypto/idea.h"
#include "crypto/secure_wipe.h"

namespace {

// Per thread, like the error stack: one thread's failure is not another's.
thread_local u32 g_last_error = 0;

constexpr u32 kBlocksPerChunk = kChunkLength / kIdeaBlockLength;

// Working memory of a final chunk: the text and up to one block of padding.
// It holds plaintext, so it is wiped whatever the outcome.
struct FinalChunkBuffer {
    std::array<u8, kChunkLength + kIdeaBlockLength> bytes;
    ~FinalChunkBuffer() { secure_wipe(bytes.data(), bytes.size()); }
};

bool is_full_mode(u32 mode) { return mode == kChunkFirst || mode == kChunkMiddle; }
bool is_final_mode(u32 mode) { return mode == kChunkLast || mode == kChunkOnly; }

u32 check_encrypt_chunk(u32 mode, u16 length) {
    if (is_full_mode(mode)) return length == kChunkLength ? kChunkOk : kChunkBadLength;
    if (is_final_mode(mode)) return length <= kChunkLength ? kChunkOk : kChunkTooLong;
    return kChunkBadMode;
}

u32 check_decrypt_chunk(u32 mode, u16 length) {
    if (length % kIdeaBlockLength != 0) return kChunkNotBlocks;
    if (is_full_mode(mode)) return length == kChunkLength ? kChunkOk : kChunkNotBlocks;
    if (is_final_mode(mode)) return length <= kChunkLength ? kChunkOk : kChunkTooLong;
    return kChunkBadMode;
}

// Encrypts a chunk already known to be valid for its mode.
void encrypt_chunk(const IdeaSchedule& schedule, u32 mode, const u8* input, u16 length, u8* output,
                   u16* output_length) {
    if (is_full_mode(mode)) {
        idea_crypt_blocks(schedule, input, output, kBlocksPerChunk);
        *output_length = kChunkLength;
        return;
    }
    FinalChunkBuffer work;
    const u32 padded = padded_length(length);
    if (length != 0) std::memcpy(work.bytes.data(), input, length);
    work.bytes[length] = 0x01;
    std::memset(work.bytes.data() + length + 1, 0, padded - length - 1);
    idea_crypt_blocks(schedule, work.bytes.data(), output, padded / kIdeaBlockLength);
    *output_length = static_cast<u16>(padded);
}

// Decrypts a chunk already known to be valid for its mode; a final chunk
// can still fail on its padding.
u32 decrypt_chunk(const IdeaSchedule& schedule, u32 mode, u8* output, u16* output_length,
                  const u8* input, u16 length) {
    if (is_full_mode(mode)) {
        idea_crypt_blocks(schedule, input, output, kBlocksPerChunk);
        *output_length = kChunkLength;
        return kChunkOk;
    }
    if (length == 0) return kChunkBadPadding;
    FinalChunkBuffer work;
    idea_crypt_blocks(schedule, input, work.bytes.data(), length / kIdeaBlockLength);
    // The padding's 01 is the last such byte among the final eight; what
    // follows it is not examined.
    u32 end = length;
    while (end > length - kIdeaBlockLength && work.bytes[end - 1] != 0x01) --end;
    if (end == length - kIdeaBlockLength) return kChunkBadPadding;
    const u32 data_length = end - 1;
    if (data_length != 0) std::memcpy(output, work.bytes.data(), data_length);
    *output_length = static_cast<u16>(data_length);
    return kChunkOk;
}

// How a text is cut: one only chunk up to 4096 bytes; else a first chunk,
// middle chunks while more than 4096 bytes remain, and a last chunk of 1 to
// 4096 bytes.
struct ChunkPlan {
    u32 final_offset;
    u16 final_length;
    u32 final_mode;
};

ChunkPlan plan_chunks(u32 length) {
    if (length <= kChunkLength) return {0, static_cast<u16>(length), kChunkOnly};
    const u32 final_length = (length - 1) % kChunkLength + 1;
    return {length - final_length, static_cast<u16>(final_length), kChunkLast};
}

u32 full_chunk_mode(u32 offset) { return offset == 0 ? kChunkFirst : kChunkMiddle; }

bool key_usable(const u8* key, u32 key_length) {
    if (key != nullptr && key_length == kIdeaKeyLength) return true;
    g_last_error = kSymmetricBadKeyLength;
    return false;
}

}  // namespace

u32 Symmetric_Last_Error() { return g_last_error; }

u32 Idea_Encrypt_Chunk(u32 mode, const u8* input, u16 length, u8* output, u16* output_length,
                       const u8 key[16]) {
    if (const u32 check = check_encrypt_chunk(mode, length); check != kChunkOk) return check;
    IdeaSchedule schedule;
    idea_encrypt_schedule(key, schedule);
    encrypt_chunk(schedule, mode, input, length, output, output_length);
    return kChunkOk;
}

u32 Idea_Decrypt_Chunk(u32 mode, u8* output, u16* output_length, const u8* input, u16 length,
                       const u8 key[16]) {
    if (const u32 check = check_decrypt_chunk(mode, length); check != kChunkOk) return check;
    IdeaSchedule schedule;
    idea_decrypt_schedule(key, schedule);
    return decrypt_chunk(schedule, mode, output, output_length, input, length);
}

u32 Idea_Encrypt_Data(u8* output, u32* output_length, const u8* input, u32 input_length,
                      const u8* key, u32 key_length) {
    if (!key_usable(key, key_length)) return 1;
    // The encrypted length must itself be a 32-bit length.
    if (output == nullptr || output_length == nullptr || (input == nullptr && input_length != 0) ||
        input_length > 0xFFFFFFFFu - kIdeaBlockLength) {
        g_last_error = kSymmetricEncryptFailed;
        return 1;
    }
    IdeaSchedule schedule;
    idea_encrypt_schedule(key, schedule);
    const ChunkPlan plan = plan_chunks(input_length);
    u16 chunk_output = 0;
    for (u32 offset = 0; offset < plan.final_offset; offset += kChunkLength) {
        encrypt_chunk(schedule, full_chunk_mode(offset), input + offset, kChunkLength,
                      output + offset, &chunk_output);
    }
    encrypt_chunk(schedule, plan.final_mode, input == nullptr ? nullptr : input + plan.final_offset,
                  plan.final_length, output + plan.final_offset, &chunk_output);
    *output_length = plan.final_offset + chunk_output;
    return 0;
}

u32 Idea_Decrypt_Data(u8* output, u32* output_length, const u8* input, u32 input_length,
                      const u8* key, u32 key_length) {
    if (!key_usable(key, key_length)) return 1;
    // A text that is empty or not whole blocks cannot decrypt; refusing it
    // here, and opening the final chunk before the others, means a failure
    // leaves no plaintext behind in the output.
    if (output == nullptr || output_length == nullptr || input == nullptr || input_length == 0 ||
        input_length % kIdeaBlockLength != 0) {
        g_last_error = kSymmetricDecryptFailed;
        return 1;
    }
    IdeaSchedule schedule;
    idea_decrypt_schedule(key, schedule);
    const ChunkPlan plan = plan_chunks(input_length);
    u16 data_length = 0;
    if (decrypt_chunk(schedule, plan.final_mode, output + plan.final_offset, &data_length,
                      input + plan.final_offset, plan.final_length) != kChunkOk) {
        g_last_error = kSymmetricDecryptFailed;
        return 1;
    }
    u16 chunk_output = 0;
    for (u32 offset = 0; offset < plan.final_offset; offset += kChunkLength) {
        decrypt_chunk(schedule, full_chunk_mode(offset), output + offset, &chunk_output,
                      input + offset, kChunkLength);
    }
    *output_length = plan.final_offset + data_length;
    return 0;
}
