#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// The loopback connection to the test: records go out unasked, commands come in as lines of JSON and are run on
// the UI thread, each answered with one reply.
namespace fake_webview2::channel {

// Connects to 127.0.0.1:$PELORANT_FAKE_WEBVIEW2_PORT the first time it is called; without the variable the fake
// records nothing. The reader hands each command line to `run` on the UI thread.
void connect_once(void (*run)(const std::string& line));

// A record {"type":"record","what":what,...fields}; from any thread.
void record(std::string_view what, nlohmann::json fields = nlohmann::json::object());

// The answer to one command, given once, possibly later.
class Reply {
public:
    explicit Reply(nlohmann::json id) : id_(std::move(id)) {}
    void ok(nlohmann::json fields = nlohmann::json::object()) const;
    void fail(std::string_view error) const;

private:
    nlohmann::json id_;
};

}  // namespace fake_webview2::channel
