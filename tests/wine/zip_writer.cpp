/*
 * Builds a ZIP archive in memory from a list of members. Each member gets a local header followed
 * by its name and data, plus a matching central directory record collected separately. After the
 * last member, the directory is appended and closed by an end record that points at it. Members
 * asking for deflate are stored as raw zlib deflate streams, and folders (names ending in '/') are
 * always stored. All fields are little-endian and no ZIP64 records are written, so sizes and
 * offsets are cut to 32 bits and counts to 16.
 */
#include "zip_writer.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace wine_suite {
namespace {

// Writes the low 16 bits little-endian and drops any higher bits; for example, 0x12345 gives the
// bytes 45 23.
void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

// The low half comes first, so 0x04034b50 comes out as 50 4b 03 04.
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

std::string RawDeflate(const std::string& data) {
    z_stream z{};
    // A negative window size asks zlib for a raw stream without its header or checksum, which is
    // what ZIP method 8 holds.
    if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound leaves room for the whole output, so one Z_FINISH call suffices.
    std::string out(deflateBound(&z, data.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    // The output is trimmed to the bytes written, and deflateEnd runs before the result is
    // checked, so the stream is freed on failure too.
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

}  // namespace

std::string MakeZip(const std::vector<ZipMember>& members) {
    constexpr uint16_t kDosDate = 0x21;  // 1 January 1980
    std::string archive, directory;
    for (const ZipMember& m : members) {
        // An empty name counts as a file.
        bool folder = !m.name.empty() && m.name.back() == '/';
        bool deflated = m.deflate && !folder;
        std::string stored = deflated ? RawDeflate(m.data) : m.data;
        // The CRC covers the uncompressed data, not the stored bytes.
        uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(m.data.data()),
                             static_cast<uInt>(m.data.size()));
        // Bit 11 marks the name as UTF-8; without it, readers decode the name in their own code
        // page.
        uint16_t flags = m.utf8Name ? 0x0800 : 0;
        uint16_t method = deflated ? 8 : 0;
        // Offset of this member's local header, which its directory record points at.
        uint32_t offset = static_cast<uint32_t>(archive.size());

        Put32(archive, 0x04034b50);
        // Version 2.0 needed, then the flags, the method, a zero time and the fixed date.
        Put16(archive, 20);
        Put16(archive, flags);
        Put16(archive, method);
        Put16(archive, 0);
        Put16(archive, kDosDate);
        Put32(archive, crc);
        // Stored size, then original size.
        Put32(archive, static_cast<uint32_t>(stored.size()));
        Put32(archive, static_cast<uint32_t>(m.data.size()));
        Put16(archive, static_cast<uint32_t>(m.name.size()));
        // Neither record carries an extra field.
        Put16(archive, 0);
        archive += m.name;
        archive += stored;

        Put32(directory, 0x02014b50);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, flags);
        Put16(directory, method);
        Put16(directory, 0);
        Put16(directory, kDosDate);
        Put32(directory, crc);
        Put32(directory, static_cast<uint32_t>(stored.size()));
        Put32(directory, static_cast<uint32_t>(m.data.size()));
        Put16(directory, static_cast<uint32_t>(m.name.size()));
        Put16(directory, 0);
        // Comment length, disk number and internal attributes are zero.
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        // 0x10 is the MS-DOS directory attribute, set only for folders.
        Put32(directory, folder ? 0x10 : 0);
        Put32(directory, offset);
        directory += m.name;
    }
    // The directory starts right after the last member's data; the end record stores this offset.
    uint32_t directoryOffset = static_cast<uint32_t>(archive.size());
    archive += directory;
    Put32(archive, 0x06054b50);
    // Disk numbers are zero, followed by the entry counts for this disk and in total, the
    // directory's size and offset, and an empty comment.
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<uint32_t>(members.size()));
    Put16(archive, static_cast<uint32_t>(members.size()));
    Put32(archive, static_cast<uint32_t>(directory.size()));
    Put32(archive, directoryOffset);
    Put16(archive, 0);
    return archive;
}

}  // namespace wine_suite
