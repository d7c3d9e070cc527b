/*
 * Makes one process per user and identifier the running client: it holds an exclusive flock on a
 * lock file and listens on a Unix socket beside it, and a later process that finds the lock taken
 * connects and sends its start. acquire takes the lock first, then replaces any stale socket file
 * and binds. listen starts a thread whose accept loop decodes each message and calls back, and
 * release shuts the socket down, joins that thread, removes the socket and drops the lock.
 * hand_over retries connecting until the guard listens or its patience runs out.
 */
#include "shell/linux/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace shell {

namespace {

// Captures errno before any string building can change it, then appends the system message and the
// numeric code.
std::string os_text(const char* what) {
    const int code = errno;
    return std::string(what) + ": " + std::strerror(code) + " (os error " + std::to_string(code) + ")";
}

lib::Result<sockaddr_un> socket_address(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // sun_path must also hold the terminating NUL, so a path as long as the array is refused
    // rather than truncated.
    if (text.size() >= sizeof address.sun_path) return lib::fail("single instance: socket path too long: " + text);
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a vanished peer into an error instead of SIGPIPE. A short send
        // resumes with the unsent rest, an interrupted one retries, and zero or any other error
        // gives false.
        const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

// An empty runtime directory counts as absent. Example: identifier "app", no runtime directory,
// temp folder /tmp and uid 1000 give /tmp/app-1000.lock and /tmp/app-1000.sock.
InstanceNames instance_names(const std::string& identifier, const std::optional<std::string>& runtime_dir,
                             const std::filesystem::path& temp_dir, unsigned user_id) {
    if (runtime_dir && !runtime_dir->empty()) {
        const std::filesystem::path dir(*runtime_dir);
        return {dir / (identifier + ".lock"), dir / (identifier + ".sock")};
    }
    const std::string stem = identifier + "-" + std::to_string(user_id);
    return {temp_dir / (stem + ".lock"), temp_dir / (stem + ".sock")};
}

SingleInstanceGuard::SingleInstanceGuard(InstanceNames names, int lock_fd, int listen_fd)
    : names_(std::move(names)), lock_fd_(lock_fd), listen_fd_(listen_fd) {}

SingleInstanceGuard::~SingleInstanceGuard() { release(); }

lib::Result<std::unique_ptr<SingleInstanceGuard>> SingleInstanceGuard::acquire(const InstanceNames& names) {
    // The socket path is checked before anything is created, so a too-long path fails without
    // touching the file system.
    auto address = socket_address(names.socket);
    if (!address) return lib::fail(address.error());
    std::error_code ignored;
    // Errors are ignored here; a folder that could not be made shows up as the open failure below.
    std::filesystem::create_directories(names.lock_file.parent_path(), ignored);

    // O_NOFOLLOW makes the open fail on a symbolic link at the lock path, and 0600 keeps a newly
    // created file to its owner.
    const int lock_fd = ::open(names.lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock_fd < 0) return lib::fail(os_text(("single instance: cannot open " + names.lock_file.string()).c_str()));
    // The lock does not block. EWOULDBLOCK means another process is the running client, which is
    // reported as success with a null guard; any other failure is an error. errno is read before
    // close can change it.
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        std::string error = os_text("single instance: cannot lock");
        ::close(lock_fd);
        if (held) return std::unique_ptr<SingleInstanceGuard>();
        return lib::fail(error);
    }

    // Holding the lock, any socket file left is a dead instance's.
    ::unlink(names.socket.c_str());
    const int listen_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd < 0) {
        std::string error = os_text("single instance: socket");
        ::close(lock_fd);
        return lib::fail(error);
    }
    // The mask applies while bind creates the socket file, leaving it accessible to the owner
    // only; the old mask is restored at once.
    const mode_t old_mask = ::umask(0077);
    const int bound = ::bind(listen_fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    ::umask(old_mask);
    // On failure both descriptors are closed, so a failed acquire holds neither the lock nor a
    // socket.
    if (bound != 0 || ::listen(listen_fd, 16) != 0) {
        std::string error = os_text(("single instance: cannot listen on " + names.socket.string()).c_str());
        ::close(listen_fd);
        ::close(lock_fd);
        return lib::fail(error);
    }
    return std::unique_ptr<SingleInstanceGuard>(new SingleInstanceGuard(names, lock_fd, listen_fd));
}

void SingleInstanceGuard::listen(std::function<void(SecondStart)> on_start) {
    // A second call, or a call after release, does nothing, so at most one accept thread exists.
    // The thread uses this, and release joins it before the descriptor goes.
    if (listener_.joinable() || listen_fd_ < 0) return;
    listener_ = std::thread([this, on_start = std::move(on_start)] { accept_loop(on_start); });
}

void SingleInstanceGuard::accept_loop(std::function<void(SecondStart)> on_start) {
    for (;;) {
        // accept blocks until a peer connects; the shutdown in release makes it fail, which ends
        // the loop.
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;  // the socket was shut down
        }
        ucred peer{};
        socklen_t peer_size = sizeof peer;
        // A peer of another user, or one whose credentials cannot be read, gets nothing read and
        // is dropped.
        const bool same_user =
            ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) == 0 && peer.uid == ::geteuid();
        // A peer that sends slowly must not hold the next second start back for long.
        timeval timeout{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        std::string message;
        char buffer[4096];
        bool complete = false;
        // A message counts as complete only when the peer closes its end. Reading stops once it
        // grows past second_start_max_size, so a timeout, an error or an oversized message is
        // discarded undecoded.
        while (same_user && message.size() <= second_start_max_size) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR) continue;
            if (got == 0) complete = true;
            if (got <= 0) break;
            message.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(fd);
        if (!complete || message.size() > second_start_max_size) continue;
        // A message that does not decode is dropped silently; on_start runs here, so the next
        // connection waits for it.
        auto start = decode_second_start(message);
        if (start) on_start(std::move(*start));
    }
}

void SingleInstanceGuard::release() {
    // shutdown comes first so the blocked accept wakes and the join can finish, and the descriptor
    // is closed only after the thread stops using it. Both descriptors are set to -1, so a second
    // release does nothing.
    if (listen_fd_ >= 0) {
        ::shutdown(listen_fd_, SHUT_RDWR);
        if (listener_.joinable()) {
            // When release runs on the listener itself, for example from on_start, joining would
            // wait on itself, so the thread is detached instead.
            if (listener_.get_id() == std::this_thread::get_id()) {
                listener_.detach();
            } else {
                listener_.join();
            }
        }
        ::close(listen_fd_);
        listen_fd_ = -1;
        ::unlink(names_.socket.c_str());
    }
    if (lock_fd_ >= 0) {
        ::close(lock_fd_);
        lock_fd_ = -1;
    }
}

lib::Status hand_over(const InstanceNames& names, const SecondStart& start, std::chrono::milliseconds patience) {
    auto address = socket_address(names.socket);
    if (!address) return lib::fail(address.error());
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return lib::fail(os_text("single instance: socket"));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0) {
            // A one-second send timeout keeps a stalled receiver from blocking the sender for
            // long. Closing after the write ends the stream, which the receiver needs to treat the
            // message as complete.
            timeval timeout{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            const bool sent = write_all(fd, encode_second_start(start));
            ::close(fd);
            if (!sent) return lib::fail(os_text("single instance: send"));
            return {};
        }
        ::close(fd);
        // The running client may hold the lock but not listen yet.
        if (std::chrono::steady_clock::now() + std::chrono::milliseconds(25) > deadline) {
            return lib::fail("single instance: the running client does not answer");
        }
        // Attempts are 25 ms apart, and the next is skipped when it would fall past the deadline.
        // A patience of 100 ms gives about five attempts, and a patience of zero gives one.
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

}  // namespace shell
