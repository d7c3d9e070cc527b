#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace loopback {

// An HTTP server on 127.0.0.1 and a port of the system's choice, stopped when it goes out of scope.
// Handlers that hold a request back wait with `pause`, which ends early once the server stops, so that no
// test outlives its server.
class Server {
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    httplib::Server& http() { return server_; }
    // Binds and starts serving; the handlers must be registered before.
    void start();
    // Ends paused handlers and stops serving; an owner whose handlers use its members calls it first.
    void stop();
    // "http://127.0.0.1:<port>"
    std::string address() const;
    int port() const { return port_; }

    // Sleeps for the time given or until the server stops; false when it stopped.
    bool pause(std::chrono::milliseconds time);

    // The requests seen so far: path and headers, without the server's own pseudo-headers.
    struct Seen {
        std::string path;
        std::multimap<std::string, std::string> headers;
    };
    std::vector<Seen> seen() const;

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::vector<Seen> seen_;
};

// A port that takes connections into its backlog and never answers them.
class SilentPort {
public:
    SilentPort();
    ~SilentPort();
    std::string address() const;

private:
    int fd_ = -1;
    int port_ = 0;
};

// A port that refuses connections at once: bound, never listening.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    std::string address() const;

private:
    int fd_ = -1;
    int port_ = 0;
};

// The bytes compressed in the gzip format.
std::string gzip(std::string_view bytes);

}  // namespace loopback
