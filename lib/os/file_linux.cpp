/*
 * POSIX file access for `lib::fs`. `Descriptor` owns an open descriptor and closes it on every
 * early return. `write_new_file` reports through `created` whether it made the file, so that
 * `write_file_atomic` and the public `write_new_file` remove it on failure. `replace_file` then
 * renames it over the target. `read_file` opens without blocking and reads only regular files, up
 * to `limit` bytes.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "lib/os/file.hpp"
#include "lib/os/file_platform.hpp"
#include "lib/os/os_error.hpp"

namespace lib::fs {

namespace {

// Closes the descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    // Hands the descriptor out so the destructor no longer closes it, which lets the caller check
    // what `close` returns.
    int release() {
        int out = fd;
        fd = -1;
        return out;
    }
};

lib::Status fail_errno() { return lib::fail(lib::os::error_text(errno)); }

// `write` may take fewer bytes than asked, so it loops until none are left; an interrupted call is
// retried.
lib::Status write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail_errno();
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace

namespace platform {

lib::Status write_new_file(const std::filesystem::path& path, std::string_view bytes, bool& created) {
    // With O_EXCL the open fails when the path exists, so an existing file is never written, and
    // `created` stays false so it is not removed.
    Descriptor file{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
    if (file.fd < 0) return fail_errno();
    // Set before writing, so a failed write, fsync or close leads the caller to unlink the file.
    created = true;
    if (auto written = write_all(file.fd, bytes); !written) return written;
    if (::fsync(file.fd) != 0) return fail_errno();
    if (::close(file.release()) != 0) return fail_errno();
    return {};
}

lib::Status replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    // `rename` puts `from` in place of an existing `to` in one step.
    if (::rename(from.c_str(), to.c_str()) != 0) return fail_errno();
    return {};
}

// The result is ignored: removal only cleans up after a failure that is already being reported.
void remove_file(const std::filesystem::path& path) { ::unlink(path.c_str()); }

}  // namespace platform

lib::Result<std::string> read_file(const std::filesystem::path& path, std::size_t limit) {
    // Without O_NONBLOCK a FIFO would hold the open until some writer came; it is no file to read anyway.
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.fd < 0) return lib::fail(lib::os::error_text(errno));
    struct stat status {};
    if (::fstat(file.fd, &status) != 0) return lib::fail(lib::os::error_text(errno));
    // FIFOs, devices and folders fail here with the EINVAL text.
    if (!S_ISREG(status.st_mode)) return lib::fail(lib::os::error_text(EINVAL));
    std::string content;
    char buffer[16384];
    while (content.size() < limit) {
        // Each read asks at most for what is left of `limit`, so `content` never exceeds it. A
        // limit of zero reads nothing and returns an empty string.
        ssize_t got = ::read(file.fd, buffer, std::min(sizeof buffer, limit - content.size()));
        if (got < 0) {
            if (errno == EINTR) continue;
            return lib::fail(lib::os::error_text(errno));
        }
        if (got == 0) break;
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

}  // namespace lib::fs
