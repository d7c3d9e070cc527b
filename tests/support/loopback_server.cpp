#include "tests/support/loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <stdexcept>

namespace loopback {
namespace {

// Binds a TCP socket to 127.0.0.1 on a free port; listens when asked.
int bound_socket(bool listening, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    where.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || (listening && ::listen(fd, 16) != 0)) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    socklen_t size = sizeof where;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&where), &size);
    port = ntohs(where.sin_port);
    return fd;
}

std::string address_of(int port) { return "http://127.0.0.1:" + std::to_string(port); }

}  // namespace

Server::Server() {
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        Seen seen{request.path, {}};
        for (const auto& [name, value] : request.headers) {
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
                continue;
            seen.headers.emplace(name, value);
        }
        std::lock_guard lock(mutex_);
        seen_.push_back(std::move(seen));
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

Server::~Server() { stop(); }

void Server::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    if (thread_.joinable()) {
        server_.stop();
        thread_.join();
    }
}

void Server::start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("no loopback port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only works once the loop runs; the socket already takes connections meanwhile.
    for (int i = 0; i < 5000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::string Server::address() const { return address_of(port_); }

bool Server::pause(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex_);
    return !stopped_.wait_for(lock, time, [this] { return stopping_; });
}

std::vector<Server::Seen> Server::seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

SilentPort::SilentPort() { fd_ = bound_socket(true, port_); }
SilentPort::~SilentPort() { ::close(fd_); }
std::string SilentPort::address() const { return address_of(port_); }

RefusingPort::RefusingPort() { fd_ = bound_socket(false, port_); }
RefusingPort::~RefusingPort() { ::close(fd_); }
std::string RefusingPort::address() const { return address_of(port_); }

std::string gzip(std::string_view bytes) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate failed");
    out.resize(stream.total_out);
    return out;
}

}  // namespace loopback
