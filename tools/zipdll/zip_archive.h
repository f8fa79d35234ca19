// Reading ZIP archives held in memory: the central directory, and the stored
// and deflated member data, checked against the recorded size and CRC-32.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace zipdll {

// Results of fnZipdll; 0 is success.
enum class Status : int {
    ok = 0,
    cannotRead = 1,   // the archive cannot be opened or read
    malformed = 2,    // the archive's structure is broken or truncated
    unsafePath = 3,   // a member's name would leave the destination folder
    unsupported = 4,  // encryption, ZIP64, spanning or a method other than stored/deflated
    badData = 5,      // member data does not match its recorded size or CRC-32
    cannotWrite = 6,  // a folder or file below the destination cannot be written
};

// One member as the central directory records it.
struct Member {
    std::string name;               // name bytes as stored
    bool utf8Name = false;          // general-purpose flag bit 11: name is UTF-8
    uint16_t method = 0;            // 0 stored, 8 deflated
    uint32_t crc = 0;               // CRC-32 of the uncompressed data
    uint32_t size = 0;              // uncompressed size
    std::span<const uint8_t> data;  // compressed bytes, inside the archive

    // Folders are recorded as empty members whose name ends in a separator.
    bool IsFolder() const { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }
};

// Reads the central directory of a whole archive. Every member's data range
// is checked to lie inside the archive, and only stored and deflated,
// unencrypted members are accepted.
Status ReadDirectory(std::span<const uint8_t> archive, std::vector<Member>& members);

// Receives decompressed data piece by piece; false stops the extraction.
using Sink = std::function<bool(std::span<const uint8_t>)>;

// Decompresses one member into sink. badData when the output differs in
// length or CRC-32 from the record or the deflate stream is broken;
// cannotWrite when the sink refuses a piece.
Status Extract(const Member& member, const Sink& sink);

}  // namespace zipdll
