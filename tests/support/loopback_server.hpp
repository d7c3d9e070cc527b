#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// A small HTTP/1.1 server of the tests' own, the same on Linux and Windows: one thread per connection, one
// request per connection, GET only. It answers what the tests set and records what it was sent.
namespace loopback {

using Socket = std::intptr_t;

struct Request {
    std::string method;
    std::string path;    // without the query
    std::string target;  // the request line's target as sent: path, query and anything after them
    std::multimap<std::string, std::string> headers;
};

// Where a content provider writes the body's pieces; false when the client has gone.
class DataSink {
public:
    explicit DataSink(Socket socket) : socket_(socket) {}
    bool write(const char* data, std::size_t size);
    std::size_t written() const { return written_; }

private:
    Socket socket_;
    std::size_t written_ = 0;
};

struct Response {
    // Called again and again with the number of bytes written so far, until it returns false, which
    // breaks the connection off: these bodies never end properly.
    using ContentProvider = std::function<bool(std::size_t offset, DataSink& sink)>;

    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    ContentProvider provider;

    void set_header(std::string name, std::string value) { headers.emplace_back(std::move(name), std::move(value)); }
    void set_content(std::string content, std::string content_type);
    void set_redirect(std::string location, int code = 302);
    void set_chunked_content_provider(std::string content_type, ContentProvider content);
};

using Handler = std::function<void(const Request&, Response&)>;

// An HTTP server on 127.0.0.1 and a port of the system's choice, stopped when it goes out of scope.
// Handlers that hold a request back wait with `pause`, which ends early once the server stops, so that no
// test outlives its server.
class Server {
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Answers GET requests for the path, or for every path when it is "*"; the first match wins, and a path
    // without one gets 404. Handlers are registered before `start`.
    void get(std::string path, Handler handler);
    // Binds and starts serving.
    void start();
    // Ends paused handlers and stops serving; an owner whose handlers use its members calls it first.
    void stop();
    // "http://127.0.0.1:<port>"
    std::string address() const;
    int port() const { return port_; }

    // Sleeps for the time given or until the server stops; false when it stopped.
    bool pause(std::chrono::milliseconds time);

    // The requests seen so far: path, headers and the whole target as sent.
    struct Seen {
        std::string path;
        std::multimap<std::string, std::string> headers;
        std::string target;
    };
    std::vector<Seen> seen() const;

private:
    void accept_loop();
    void serve(Socket client);
    bool stopping() const;

    std::vector<std::pair<std::string, Handler>> routes_;
    Socket listener_ = -1;
    int port_ = -1;
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::vector<std::thread> connections_;
    std::vector<Socket> open_;
    std::vector<Seen> seen_;
};

// A port that takes connections into its backlog and never answers them.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    std::string address() const;

private:
    Socket socket_ = -1;
    int port_ = 0;
};

// A port that refuses connections at once: bound, never listening.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    std::string address() const;

private:
    Socket socket_ = -1;
    int port_ = 0;
};

// The bytes compressed in the gzip format.
std::string gzip(std::string_view bytes);

}  // namespace loopback
