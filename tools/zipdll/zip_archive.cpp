#include "zip_archive.h"

#include <zlib.h>

#include <array>
#include <optional>

namespace zipdll {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kEndSize = 22;
constexpr size_t kCentralSize = 46;
constexpr size_t kLocalSize = 30;
constexpr size_t kMaxCommentSize = 0xffff;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagUtf8 = 0x0800;

// A cursor over a byte range; every read checks the remaining length first
// and a failed read leaves the cursor unusable.
class Cursor {
public:
    explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    std::optional<uint16_t> U16() {
        auto b = Take(2);
        if (!b) return std::nullopt;
        return static_cast<uint16_t>((*b)[0] | (*b)[1] << 8);
    }
    std::optional<uint32_t> U32() {
        auto b = Take(4);
        if (!b) return std::nullopt;
        return static_cast<uint32_t>((*b)[0]) | static_cast<uint32_t>((*b)[1]) << 8 |
               static_cast<uint32_t>((*b)[2]) << 16 | static_cast<uint32_t>((*b)[3]) << 24;
    }
    std::optional<std::span<const uint8_t>> Take(size_t n) {
        if (failed_ || n > bytes_.size()) {
            failed_ = true;
            return std::nullopt;
        }
        auto head = bytes_.first(n);
        bytes_ = bytes_.subspan(n);
        return head;
    }
    bool Skip(size_t n) { return Take(n).has_value(); }
    bool Failed() const { return failed_; }

private:
    std::span<const uint8_t> bytes_;
    bool failed_ = false;
};

struct EndRecord {
    uint16_t count;
    uint32_t directorySize;
    uint32_t directoryOffset;
};

// Finds the end-of-central-directory record: the last signature within the
// final 22 + 65535 bytes whose comment reaches exactly to the end.
Status FindEnd(std::span<const uint8_t> archive, size_t& at, EndRecord& end) {
    if (archive.size() < kEndSize) return Status::malformed;
    size_t lowest = archive.size() > kEndSize + kMaxCommentSize
                        ? archive.size() - kEndSize - kMaxCommentSize
                        : 0;
    for (size_t pos = archive.size() - kEndSize + 1; pos-- > lowest;) {
        Cursor c(archive.subspan(pos));
        if (c.U32() != kEndSignature) continue;
        auto disk = c.U16(), directoryDisk = c.U16(), diskCount = c.U16(), count = c.U16();
        auto size = c.U32(), offset = c.U32();
        auto commentSize = c.U16();
        if (c.Failed() || pos + kEndSize + *commentSize != archive.size()) continue;
        if (*disk != 0 || *directoryDisk != 0 || *diskCount != *count) return Status::unsupported;
        if (*count == 0xffff || *size == 0xffffffff || *offset == 0xffffffff)
            return Status::unsupported;
        if (static_cast<uint64_t>(*offset) + *size > pos) return Status::malformed;
        at = pos;
        end = {*count, *size, *offset};
        return Status::ok;
    }
    return Status::malformed;
}

// Locates a member's data behind its local header.
std::optional<std::span<const uint8_t>> MemberData(std::span<const uint8_t> archive,
                                                   uint32_t localOffset, uint32_t compressedSize) {
    if (localOffset >= archive.size()) return std::nullopt;
    Cursor c(archive.subspan(localOffset));
    if (c.U32() != kLocalSignature || !c.Skip(kLocalSize - 8)) return std::nullopt;
    auto nameSize = c.U16(), extraSize = c.U16();
    if (c.Failed() || !c.Skip(*nameSize) || !c.Skip(*extraSize)) return std::nullopt;
    return c.Take(compressedSize);
}

Status ReadMember(Cursor& c, std::span<const uint8_t> archive, Member& member) {
    if (c.U32() != kCentralSignature || !c.Skip(4)) return Status::malformed;
    auto flags = c.U16(), method = c.U16();
    c.Skip(4);  // modification time and date
    auto crc = c.U32(), compressedSize = c.U32(), size = c.U32();
    auto nameSize = c.U16(), extraSize = c.U16(), commentSize = c.U16();
    c.Skip(8);  // disk number, internal and external attributes
    auto localOffset = c.U32();
    auto name = c.Take(nameSize.value_or(0));
    if (c.Failed() || !c.Skip(*extraSize) || !c.Skip(*commentSize)) return Status::malformed;
    if (*flags & kFlagEncrypted) return Status::unsupported;
    if (*method != 0 && *method != 8) return Status::unsupported;
    if (*compressedSize == 0xffffffff || *size == 0xffffffff || *localOffset == 0xffffffff)
        return Status::unsupported;
    auto data = MemberData(archive, *localOffset, *compressedSize);
    if (!data) return Status::malformed;
    member.name.assign(name->begin(), name->end());
    member.utf8Name = (*flags & kFlagUtf8) != 0;
    member.method = *method;
    member.crc = *crc;
    member.size = *size;
    member.data = *data;
    return Status::ok;
}

Status ExtractStored(const Member& member, const Sink& sink) {
    if (member.data.size() != member.size) return Status::badData;
    if (crc32(0, member.data.data(), static_cast<uInt>(member.data.size())) != member.crc)
        return Status::badData;
    if (!member.data.empty() && !sink(member.data)) return Status::cannotWrite;
    return Status::ok;
}

// Raw deflate (no zlib header), fed the whole member at once and drained in
// fixed-size pieces; the output may not run past the recorded size.
Status ExtractDeflated(const Member& member, const Sink& sink) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Status::badData;
    struct Guard {
        z_stream* z;
        ~Guard() { inflateEnd(z); }
    } guard{&z};

    z.next_in = const_cast<Bytef*>(member.data.data());
    z.avail_in = static_cast<uInt>(member.data.size());
    std::array<uint8_t, 64 * 1024> piece;
    uLong crc = crc32(0, nullptr, 0);
    uint64_t total = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = piece.data();
        z.avail_out = static_cast<uInt>(piece.size());
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) return Status::badData;
        size_t produced = piece.size() - z.avail_out;
        if (rc == Z_OK && produced == 0) return Status::badData;  // truncated stream
        total += produced;
        if (total > member.size) return Status::badData;
        crc = crc32(crc, piece.data(), static_cast<uInt>(produced));
        if (produced != 0 && !sink(std::span<const uint8_t>(piece.data(), produced)))
            return Status::cannotWrite;
    }
    if (total != member.size || crc != member.crc) return Status::badData;
    return Status::ok;
}

}  // namespace

Status ReadDirectory(std::span<const uint8_t> archive, std::vector<Member>& members) {
    size_t endAt = 0;
    EndRecord end{};
    if (Status s = FindEnd(archive, endAt, end); s != Status::ok) return s;
    Cursor c(archive.subspan(end.directoryOffset, end.directorySize));
    members.clear();
    members.reserve(end.count);
    for (uint16_t i = 0; i < end.count; ++i) {
        Member member;
        if (Status s = ReadMember(c, archive, member); s != Status::ok) return s;
        members.push_back(std::move(member));
    }
    return Status::ok;
}

Status Extract(const Member& member, const Sink& sink) {
    return member.method == 0 ? ExtractStored(member, sink) : ExtractDeflated(member, sink);
}

}  // namespace zipdll
