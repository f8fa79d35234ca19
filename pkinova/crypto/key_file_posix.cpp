// Key files on POSIX systems: the new content goes to a fresh temporary file
// in the target's directory, created exclusively with mode 0600 (so neither
// a planted file nor a symbolic link can be opened in its place), is flushed
// to disk, and is then renamed over the name. rename(2) replaces a symbolic
// link found under the name instead of following it, and an older file is
// replaced whole, never rewritten in place with its old permissions.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "crypto/key_store.h"

namespace {

// The directory part of a path, with its trailing slash ("" for a bare name).
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool write_all(int fd, std::span<const u8> content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content = content.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes the rename itself durable; a directory that cannot be synced does
// not undo the replacement.
void sync_directory(const std::string& directory) {
    const int fd =
        ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool write_key_file(const char* path, std::span<const u8> content) {
    const std::string target(path);
    const std::string directory = directory_of(target);
    std::string temporary = directory + ".pkinova-key.XXXXXX";
    // mkostemp opens with O_CREAT | O_EXCL and mode 0600.
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    const bool written =
        ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && write_all(fd, content) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    sync_directory(directory);
    return true;
}
