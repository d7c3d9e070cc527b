#include "tests/support/loopback_server.hpp"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace loopback {
namespace {

using namespace std::chrono_literals;

// The few socket calls that differ between Winsock and POSIX.
#ifdef _WIN32
using Native = SOCKET;
constexpr int send_flags = 0;
void close_native(Native socket) { ::closesocket(socket); }
constexpr int shut_both = SD_BOTH;
constexpr int shut_write = SD_SEND;
// start_sockets holds this as a function-local static, so WSAStartup runs once on first use; if it
// throws, the next call tries again.
struct Winsock {
    Winsock() {
        WSADATA data;
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("WSAStartup failed");
    }
};
void start_sockets() { static const Winsock winsock; }
#else
using Native = int;
// A client that has gone must not end the test program with SIGPIPE.
constexpr int send_flags = MSG_NOSIGNAL;
void close_native(Native socket) { ::close(socket); }
constexpr int shut_both = SHUT_RDWR;
constexpr int shut_write = SHUT_WR;
void start_sockets() {}
#endif

Native native(Socket socket) { return static_cast<Native>(socket); }

// Binds a TCP socket to 127.0.0.1 on a free port; listens when asked.
Socket bound_socket(bool listening, int& port) {
    start_sockets();
    const Native socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (socket == static_cast<Native>(-1)) throw std::runtime_error("socket failed");
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    where.sin_port = 0;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        (listening && ::listen(socket, 16) != 0)) {
        close_native(socket);
        throw std::runtime_error("bind failed");
    }
    socklen_t size = sizeof where;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&where), &size);
    port = ntohs(where.sin_port);
    return static_cast<Socket>(socket);
}

// True when the socket has something to read (or has been closed) within the time.
bool readable(Socket socket, std::chrono::milliseconds time) {
    // Waits with select on this one socket and gives false on timeout and on error alike; the time
    // goes in whole as microseconds, e.g. 20 ms becomes tv_usec 20000.
    fd_set set;
    FD_ZERO(&set);
    FD_SET(native(socket), &set);
    timeval wait{0, static_cast<long>(std::chrono::microseconds(time).count())};
    return ::select(static_cast<int>(native(socket)) + 1, &set, nullptr, nullptr, &wait) > 0;
}

// send may take fewer bytes than offered, so it loops, and pieces of at most 1 MiB keep the count
// within int. Any error or zero-byte send gives false, which callers take to mean the client has
// gone.
bool send_all(Socket socket, std::string_view bytes) {
    while (!bytes.empty()) {
        const int chunk = static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20));
        const auto sent = ::send(native(socket), bytes.data(), chunk, send_flags);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Some bytes, or nothing once the peer has closed or the connection broke.
std::string receive(Socket socket) {
    // One recv of at most 16 KiB; an orderly close and an error both give an empty string, and
    // callers treat both as the end.
    char buffer[16384];
    const auto got = ::recv(native(socket), buffer, sizeof buffer, 0);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : std::string();
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The request line and headers of a head that ends in an empty line.
Request parse_head(std::string_view head) {
    // E.g. "GET /a?b=1 HTTP/1.1" gives method GET, target "/a?b=1" and path "/a"; a line without a
    // space leaves target and path empty.
    Request request;
    auto end = head.find("\r\n");
    const auto line = head.substr(0, end);
    const auto space = line.find(' ');
    request.method = std::string(line.substr(0, space));
    if (space != std::string_view::npos) {
        auto target = line.substr(space + 1);
        target = target.substr(0, target.find(' '));
        request.target = std::string(target);
        request.path = std::string(target.substr(0, target.find('?')));
    }
    // Each pass drops the previous line with its CRLF. Lines without a colon, such as the closing
    // empty line, are skipped, and the multimap keeps repeated headers, with names in the case
    // they were sent.
    while (end != std::string_view::npos) {
        head.remove_prefix(end + 2);
        end = head.find("\r\n");
        const auto header = head.substr(0, end);
        const auto colon = header.find(':');
        if (colon == std::string_view::npos) continue;
        request.headers.emplace(std::string(trim(header.substr(0, colon))),
                                std::string(trim(header.substr(colon + 1))));
    }
    return request;
}

std::string status_line(int status) {
    const char* reason = status == 200 ? "OK" : status == 404 ? "Not Found" : status == 302 ? "Found" : "Answer";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n";
}

std::string address_of(int port) { return "http://127.0.0.1:" + std::to_string(port); }

}  // namespace

bool DataSink::write(const char* data, std::size_t size) {
    if (size == 0) return true;
    std::string length;
    // A zero-length chunk would end a chunked body, so empty writes send nothing. The size goes
    // out in lowercase hex, built from the lowest digit up: for 300, 300 % 16 = 12 gives 'c', 18 %
    // 16 = 2 gives '2', then '1', so "12c".
    for (std::size_t rest = size; rest > 0; rest /= 16) length.insert(length.begin(), "0123456789abcdef"[rest % 16]);
    if (!send_all(socket_, length + "\r\n") || !send_all(socket_, std::string_view(data, size)) ||
        !send_all(socket_, "\r\n")) {
        return false;
    }
    written_ += size;
    return true;
}

void Response::set_content(std::string content, std::string content_type) {
    body = std::move(content);
    set_header("Content-Type", std::move(content_type));
}

void Response::set_redirect(std::string location, int code) {
    // serve presets 200 for a matched route before calling the handler, so the code set here wins.
    status = code;
    set_header("Location", std::move(location));
}

void Response::set_chunked_content_provider(std::string content_type, ContentProvider content) {
    provider = std::move(content);
    set_header("Content-Type", std::move(content_type));
}

Server::Server() { start_sockets(); }

// When stop has already run, calling it again finds the acceptor joined, no threads and the
// listener at -1, so it does nothing more.
Server::~Server() { stop(); }

void Server::get(std::string path, Handler handler) { routes_.emplace_back(std::move(path), std::move(handler)); }

void Server::start() {
    // port_ is set before the acceptor starts, so address is valid once start returns; connection
    // threads read routes_ without the lock.
    listener_ = bound_socket(true, port_);
    acceptor_ = std::thread([this] { accept_loop(); });
}

void Server::stop() {
    {
        std::lock_guard lock(mutex_);
        // The flag is set under the lock that pause waits with, so a waiting handler cannot miss
        // the notify.
        stopping_ = true;
    }
    stopped_.notify_all();
    if (acceptor_.joinable()) acceptor_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        // Wakes connections that wait for a client that neither sends nor reads.
        for (const Socket client : open_) ::shutdown(native(client), shut_both);
        // The threads are taken out under the lock and joined outside it, because serve locks
        // mutex_ to leave open_ and would otherwise deadlock.
        connections.swap(connections_);
    }
    for (auto& connection : connections) connection.join();
    if (listener_ != -1) close_native(native(listener_));
    listener_ = -1;
}

bool Server::stopping() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

void Server::accept_loop() {
    // The listener is polled, so that stop() needs no way to wake a blocked accept.
    while (!stopping()) {
        if (!readable(listener_, 20ms)) continue;
        const Native client = ::accept(native(listener_), nullptr, nullptr);
        if (client == static_cast<Native>(-1)) continue;
        std::lock_guard lock(mutex_);
        // The socket goes into open_ before its thread starts, so stop can shut it down even
        // before serve runs.
        open_.push_back(static_cast<Socket>(client));
        connections_.emplace_back([this, client] { serve(static_cast<Socket>(client)); });
    }
}

void Server::serve(Socket client) {
    std::string head;
    // Reads until the empty line that ends the head, 64 KiB, a stop or a closed client; a head
    // that never completes gets no answer at all.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < (64 << 10) && !stopping()) {
        if (!readable(client, 20ms)) continue;
        const std::string got = receive(client);
        if (got.empty()) break;
        head += got;
    }
    if (head.find("\r\n\r\n") != std::string::npos) {
        const Request request = parse_head(head);
        {
            std::lock_guard lock(mutex_);
            seen_.push_back(Seen{request.path, request.headers, request.target});
        }
        Response response;
        // 404 stays for any method but GET and for a path no route names; it is recorded in seen_
        // all the same.
        response.status = 404;
        for (const auto& [path, handler] : routes_) {
            if (request.method == "GET" && (path == "*" || path == request.path)) {
                response.status = 200;
                handler(request, response);
                break;
            }
        }
        std::string out = status_line(response.status);
        for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
        out += response.provider ? "Transfer-Encoding: chunked\r\n"
                                 : "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        bool whole = send_all(client, out + (response.provider ? "" : response.body));
        if (whole && response.provider) {
            DataSink sink(client);
            // The provider gets the bytes written so far as its offset. Once it returns false no
            // terminating chunk is sent and whole turns false, so the socket closes without the
            // graceful end.
            while (response.provider(sink.written(), sink)) {
            }
            whole = false;
        }
        if (whole) {
            // A graceful end: the client reads the whole answer before the connection closes.
            ::shutdown(native(client), shut_write);
            // Shutting the write side sends the end of stream. Reading until the client closes,
            // for at most 100 waits of 20 ms, keeps unread input from making the close reset the
            // connection and lose the answer.
            for (int i = 0; i < 100 && readable(client, 20ms); ++i) {
                if (receive(client).empty()) break;
            }
        }
    }
    {
        std::lock_guard lock(mutex_);
        // The socket leaves open_ before it is closed, so stop never shuts down a handle that is
        // already closed.
        std::erase(open_, client);
    }
    close_native(native(client));
}

std::string Server::address() const { return address_of(port_); }

bool Server::pause(std::chrono::milliseconds time) {
    std::unique_lock lock(mutex_);
    // wait_for with a predicate returns that predicate, true once stopping_ is set: a pause gives
    // true after the full time, and false at once if the server is already stopping.
    return !stopped_.wait_for(lock, time, [this] { return stopping_; });
}

std::vector<Server::Seen> Server::seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

SilentPort::SilentPort() { socket_ = bound_socket(true, port_); }
SilentPort::~SilentPort() { close_native(native(socket_)); }
std::string SilentPort::address() const { return address_of(port_); }

// Bound but never listening: connections are refused, and holding the port keeps another socket
// from taking it.
RefusingPort::RefusingPort() { socket_ = bound_socket(false, port_); }
RefusingPort::~RefusingPort() { close_native(native(socket_)); }
std::string RefusingPort::address() const { return address_of(port_); }

std::string gzip(std::string_view bytes) {
    z_stream stream{};
    // 15 + 16 window bits ask zlib for the gzip header and trailer rather than the zlib ones.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound sizes the buffer for a single deflate with Z_FINISH; afterwards the string is
    // cut to total_out.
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
