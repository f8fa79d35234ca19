// BMPString values read through the caller's conversion table: a block of
// 65536 two-octet entries, one per 16-bit code unit, holding a double-byte
// national character code. The library keeps only the pointer, one for the
// whole process, set and read atomically so that a thread that sets a table
// and a thread that decodes never see half a pointer.
#include <atomic>
#include <cstdlib>
#include <span>

#include "core/error_stack.h"
#include "core/x500_name.h"
#include "pkinova.h"

namespace {

std::atomic<const u8*> g_bmpTable{nullptr};

}  // namespace

extern "C" PKINOVA_API uintptr_t Crypt_GetBMPTable(const uint8_t* table) {
    g_bmpTable.store(table, std::memory_order_release);
    return reinterpret_cast<uintptr_t>(table);
}

// Code units 0000 to 00FF become their low octet; every other unit becomes
// its table entry's two octets with the high bit set on each, the EUC
// arrangement of a double-byte character set. The output is never longer
// than the content.
u32 ASN1_Decode_BMPString(u32 length, const u8* encoding, DATA_BUFFER* out) {
    Clear_Err();
    // One read per value: every character of it goes through the same table.
    const u8* table = g_bmpTable.load(std::memory_order_acquire);
    if (!table) return fail(156, 10, "BMP table not loaded.");
    std::span<const u8> content;
    if (Open_Value_Encoding(156, kTagBMPString, length, encoding, &content) != 0) return 1;
    // Every character is two octets; a lone last octet is no character.
    if (content.size() % 2 != 0) return fail(156, 7, "data length odd");
    if (content.empty()) {
        out->length = 0;
        out->data = nullptr;
        return 0;
    }
    u8* text = static_cast<u8*>(std::malloc(content.size()));
    if (!text) return fail(156, 6, "memory");
    u32 written = 0;
    for (std::size_t i = 0; i < content.size(); i += 2) {
        if (content[i] == 0x00) {
            text[written++] = content[i + 1];
            continue;
        }
        const u8* entry = table + 2 * ((std::size_t{content[i]} << 8) | content[i + 1]);
        text[written++] = static_cast<u8>(entry[0] | 0x80);
        text[written++] = static_cast<u8>(entry[1] | 0x80);
    }
    out->length = written;
    out->data = text;
    return 0;
}
