// Reading inputs and writing outputs: standard input and output for "-",
// and every file written beside its target first, then renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "cli.h"
#include "pkinova.h"

namespace cli {

namespace {

// The library takes 32-bit lengths and some outputs grow by a few hundred
// bytes; anything near 4 GiB is refused up front.
constexpr std::size_t kLargestInput = std::numeric_limits<std::uint32_t>::max() / 2;

std::string system_reason() { return std::strerror(errno); }

// Appends everything left on fd to bytes, 64 KiB at a time, until end of file. An interrupted read
// is retried. It returns false with errno set when a read fails or when the total would pass
// kLargestInput (EFBIG), and whatever was appended before that stays in bytes.
bool read_all(int fd, Bytes& bytes) {
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // The limit is checked before inserting, so bytes never grows past kLargestInput, even by
        // one chunk.
        if (bytes.size() + static_cast<std::size_t>(n) > kLargestInput) {
            errno = EFBIG;
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

// Loops over partial writes, moving the span past each count written and retrying on EINTR; on
// failure errno is left as the failing write set it.
bool write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

// "-" reads standard input; any other path is opened, refused if it is a directory, and read
// whole. Each failure is reported through fail with the system's reason, and nothing is returned.
std::optional<Bytes> read_input(const std::string& path) {
    Bytes bytes;
    if (path == "-") {
        if (!read_all(STDIN_FILENO, bytes)) {
            fail("cannot read standard input: " + system_reason());
            return std::nullopt;
        }
        return bytes;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail("cannot read " + path + ": " + system_reason());
        return std::nullopt;
    }
    struct stat about {};
    bool ok = ::fstat(fd, &about) == 0;
    // errno is set by hand so the message gives a plain reason for a directory rather than
    // whatever reading it would report.
    if (ok && S_ISDIR(about.st_mode)) {
        errno = EISDIR;
        ok = false;
    }
    ok = ok && read_all(fd, bytes);
    // The reason is taken before close, because close may change errno.
    const std::string reason = ok ? "" : system_reason();
    ::close(fd);
    if (!ok) {
        fail("cannot read " + path + ": " + reason);
        return std::nullopt;
    }
    return bytes;
}

// For "-" output is kept in memory until commit. Otherwise a temporary file is made next to the
// target, so the later rename stays in one folder. For example "out/cert.pem" gives
// "out/.cert.pem.XXXXXX", and "cert.pem" gives ".cert.pem.XXXXXX".
Output::Output(std::string path, unsigned mode) : path_(std::move(path)), mode_(mode) {
    if (path_ == "-") {
        toStdout_ = true;
        return;
    }
    const std::size_t slash = path_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
    temporary_ = folder + "." + base + ".XXXXXX";
    // mkstemp creates the file readable and writable by its owner only; the
    // final mode is set before anything is written into it.
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) {
        fail("cannot write " + path_ + ": " + system_reason());
        // Cleared so the destructor does not unlink the template name, which was never created.
        temporary_.clear();
        return;
    }
    // umask can only be read by setting it, so it is set to 0 and put back at once. The requested
    // mode then loses the usual masked bits: mode 0644 under mask 077 becomes 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    if (::fchmod(fd_, static_cast<mode_t>(mode_) & ~mask) != 0) {
        fail("cannot write " + path_ + ": " + system_reason());
        ::close(fd_);
        // With fd_ at -1, later write and commit return false without a second message, while
        // temporary_ stays set so the destructor unlinks the file.
        fd_ = -1;
    }
}

// Unless commit succeeded and cleared temporary_, the temporary file is removed, so the target is
// never left half written. Buffered standard-output bytes are zeroed first.
Output::~Output() {
    wipe(buffered_.data(), buffered_.size());
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

// Standard output is only buffered here; a file is written at once. After a failed file write the
// descriptor is closed, so every later call fails quietly.
bool Output::write(std::span<const std::uint8_t> bytes) {
    if (toStdout_) {
        buffered_.insert(buffered_.end(), bytes.begin(), bytes.end());
        return true;
    }
    if (fd_ < 0) return false;
    if (write_all(fd_, bytes)) return true;
    fail("cannot write " + path_ + ": " + system_reason());
    ::close(fd_);
    fd_ = -1;
    return false;
}

// The file is synced and closed, then renamed over the target, replacing it in one step. Both sync
// and close run even when sync fails, but the rename is only tried when both succeeded. On failure
// temporary_ stays set for the destructor to remove.
bool Output::commit() {
    if (toStdout_) {
        if (write_all(STDOUT_FILENO, buffered_)) return true;
        fail("cannot write to standard output: " + system_reason());
        return false;
    }
    if (fd_ < 0) return false;
    const bool flushed = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!flushed || !closed || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
        fail("cannot write " + path_ + ": " + system_reason());
        return false;
    }
    temporary_.clear();
    return true;
}

// commit runs only when write succeeded, because of the short-circuit &&.
int write_output(const std::string& path, std::span<const std::uint8_t> bytes, unsigned mode) {
    Output out(path, mode);
    return out.write(bytes) && out.commit() ? kExitOk : kExitFailure;
}

// Sizes the buffer from the base64 length: 100 bytes give (102 / 3) * 4 = 136 symbols over 3 lines
// of up to 64. That allows 6 line-break characters, plus header, footer and 5 spare. Any carriage
// return in the result is dropped, so lines end in a bare newline.
std::optional<std::string> pem_text(std::span<const std::uint8_t> der, std::string_view label) {
    const std::string header = "-----BEGIN " + std::string(label) + "-----";
    const std::string footer = "-----END " + std::string(label) + "-----";
    const std::size_t symbols = (der.size() + 2) / 3 * 4;
    std::string pem(header.size() + footer.size() + symbols + 2 * ((symbols + 63) / 64) + 5, '\0');
    std::uint32_t length = 0;
    if (DER2PEM_data_format(der.data(), static_cast<std::uint32_t>(der.size()), pem.data(), &length,
                            header.c_str(), footer.c_str()) != 0) {
        library_failure("cannot write the PEM form", "DER2PEM_data_format");
        return std::nullopt;
    }
    pem.resize(length);
    std::string text;
    for (const char c : pem) {
        if (c != '\r') text += c;
    }
    return text;
}

// Each BEGIN line is paired with the END line carrying the same label, and that whole block is
// decoded. Text between blocks is ignored. Text with no BEGIN yields an empty list. One
// unterminated block, or one that fails to decode or decodes to nothing, makes the whole result
// nothing.
std::optional<std::vector<PemBlock>> pem_blocks(std::string_view text) {
    static constexpr std::string_view kBegin = "-----BEGIN ", kEnd = "-----END ";
    std::vector<PemBlock> blocks;
    std::size_t at = 0;
    while ((at = text.find(kBegin, at)) != std::string_view::npos) {
        const std::size_t labelEnd = text.find("-----", at + kBegin.size());
        if (labelEnd == std::string_view::npos) return std::nullopt;
        const std::string label(text.substr(at + kBegin.size(), labelEnd - at - kBegin.size()));
        const std::string footer = std::string(kEnd) + label + "-----";
        const std::size_t footerAt = text.find(footer, labelEnd);
        if (footerAt == std::string_view::npos) return std::nullopt;
        const std::string_view block = text.substr(at, footerAt + footer.size() - at);
        // A quarter less than the block's size (header included) plus 3 octets leaves more room
        // than its base64 can decode to.
        Bytes der(block.size() / 4 * 3 + 3);
        std::uint32_t derLength = 0;
        if (PEM2DER_data_format(block.data(), static_cast<std::uint32_t>(block.size()), der.data(),
                                &derLength) != 0 ||
            derLength == 0) {
            return std::nullopt;
        }
        der.resize(derLength);
        blocks.push_back({label, std::move(der)});
        at = footerAt + footer.size();
    }
    return blocks;
}

// Content starting with 0x30, the SEQUENCE tag, is returned as DER untouched; anything else is
// decoded as PEM. The text is wiped afterwards because it may hold a key. Empty input fails.
std::optional<Bytes> read_der_or_pem(const std::string& path, std::string_view what) {
    auto content = read_input(path);
    if (!content) return std::nullopt;
    if (!content->empty() && (*content)[0] == 0x30) return content;
    Bytes der(content->size() / 4 * 3 + 3);
    std::uint32_t derLength = 0;
    const bool decoded = !content->empty() &&
                         PEM2DER_data_format(reinterpret_cast<const char*>(content->data()),
                                             static_cast<std::uint32_t>(content->size()),
                                             der.data(), &derLength) == 0 &&
                         derLength != 0;
    wipe(content->data(), content->size());
    if (!decoded) {
        fail(path + " holds no " + std::string(what) + " (neither DER nor PEM)");
        return std::nullopt;
    }
    der.resize(derLength);
    return der;
}

// explicit_bzero is a zeroing the compiler may not drop; a null pointer or zero size does nothing.
void wipe(void* data, std::size_t size) {
    if (data != nullptr && size != 0) explicit_bzero(data, size);
}

}  // namespace cli
