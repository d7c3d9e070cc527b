/*
 * Keeps one loopback TCP connection to the test for the rest of the process. connect_once reads
 * the port from the environment, connects, and starts a detached reader thread. That thread splits
 * the incoming bytes into lines and posts each line to the UI thread for the given runner. record
 * and Reply::ok or fail turn JSON messages into single newline-ended lines, written under a mutex
 * so that lines from several threads never interleave. Until a connection exists, or after
 * connecting failed, every message is dropped.
 */
#include "tests/support/webview2_fake/control_channel.hpp"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "tests/support/webview2_fake/ui_thread.hpp"

namespace fake_webview2::channel {

namespace {

// Never destroyed: the reader thread may still run while the process ends.
struct Connection {
    // Held for a line's whole send loop, so a line that goes out in parts is finished before
    // another thread's line starts.
    std::mutex writing;
    SOCKET socket = INVALID_SOCKET;
};
Connection& connection() {
    // A function-local static, so the object is built on first use by whichever thread comes
    // first.
    static auto* const shared = new Connection();
    return *shared;
}

void send_line(const nlohmann::json& message) {
    // Text from pages may hold anything; what is not UTF-8 goes out as U+FFFD rather than not at all.
    std::string line = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    line += '\n';
    auto& shared = connection();
    const std::lock_guard lock(shared.writing);
    // With no connection the message is dropped, not queued for later.
    if (shared.socket == INVALID_SOCKET) return;
    std::string_view rest = line;
    // send may take only part of the buffer. Example: of 100 bytes, 60 are sent, and the remaining
    // 40 go in the next call.
    while (!rest.empty()) {
        const int sent = ::send(shared.socket, rest.data(), static_cast<int>(rest.size()), 0);
        // On an error the rest of this line is abandoned, but the socket stays set, so later lines
        // are still tried.
        if (sent <= 0) {
            std::fprintf(stderr, "fake WebView2: control channel write failed (error %d)\n", WSAGetLastError());
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(sent));
    }
}

void read_commands(SOCKET socket, void (*run)(const std::string& line)) {
    std::string pending;
    char buffer[16384];
    for (;;) {
        const int got = ::recv(socket, buffer, sizeof buffer, 0);
        // 0 means the test closed its end and a negative value means an error; either one ends the
        // reader.
        if (got <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(got));
        // One recv may carry several lines or only part of one. Whole lines are taken off the
        // front, and a tail without '\n' waits in pending for the next read.
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            // CRLF endings are accepted, and blank lines are skipped.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            // This thread only splits lines; the command runs on the UI thread, and the line is
            // moved into the task so it outlives this iteration.
            ui::post([run, line = std::move(line)] { run(line); });
        }
    }
    std::fprintf(stderr, "fake WebView2: the test closed the control channel\n");
}

std::optional<int> port_variable() {
    const char* text = std::getenv("PELORANT_FAKE_WEBVIEW2_PORT");
    if (text == nullptr || *text == '\0') return std::nullopt;
    char* end = nullptr;
    // The end pointer must reach the terminator, so "80x" is refused; "0" and "70000" fail the
    // range check.
    const long port = std::strtol(text, &end, 10);
    if (*end != '\0' || port <= 0 || port > 65535) {
        std::fprintf(stderr, "fake WebView2: PELORANT_FAKE_WEBVIEW2_PORT is no port: %s\n", text);
        return std::nullopt;
    }
    return static_cast<int>(port);
}

}  // namespace

void connect_once(void (*run)(const std::string& line)) {
    // Only the first call does anything, even when it failed; every later call returns at once.
    static bool tried = false;
    if (tried) return;
    tried = true;
    const auto port = port_variable();
    if (!port) {
        std::fprintf(stderr, "fake WebView2: no PELORANT_FAKE_WEBVIEW2_PORT, recording nothing\n");
        return;
    }
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
        std::fprintf(stderr, "fake WebView2: WSAStartup failed\n");
        return;
    }
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    where.sin_port = htons(static_cast<u_short>(*port));
    if (socket == INVALID_SOCKET || ::connect(socket, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        std::fprintf(stderr, "fake WebView2: cannot connect to 127.0.0.1:%d (error %d)\n", *port, WSAGetLastError());
        if (socket != INVALID_SOCKET) closesocket(socket);
        return;
    }
    // Records are small and a test waits for each: they go out at once.
    BOOL no_delay = TRUE;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay), sizeof no_delay);
    // Set before the reader starts, so records sent from here on reach the test.
    connection().socket = socket;
    // Nothing joins the thread; it ends when recv reports a close or an error.
    std::thread(read_commands, socket, run).detach();
}

void record(std::string_view what, nlohmann::json fields) {
    nlohmann::json message = {{"type", "record"}, {"what", what}};
    // update overwrites keys, so a field named "type" or "what" would replace the fixed ones.
    message.update(fields);
    send_line(message);
}

// The fields are merged after id and ok, so a field of the same name would replace them.
void Reply::ok(nlohmann::json fields) const {
    nlohmann::json message = {{"type", "reply"}, {"id", id_}, {"ok", true}};
    message.update(fields);
    send_line(message);
}

void Reply::fail(std::string_view error) const {
    send_line({{"type", "reply"}, {"id", id_}, {"ok", false}, {"error", error}});
}

}  // namespace fake_webview2::channel
