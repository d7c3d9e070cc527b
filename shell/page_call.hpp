#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace shell {

using Json = nlohmann::ordered_json;

// The most a page call may carry, in UTF-16 code units of its texts as the page made them (command, arguments,
// key, address). The client's commands take a few short fields; a call over it is refused before anything copies
// or parses it, so that no page can keep the loop busy with large calls.
inline constexpr std::size_t page_call_limit = 16 * 1024;
inline constexpr std::string_view page_call_too_large = "the call is larger than 16 KiB";

// Answers one page call. The first answer wins; later ones and copies of an answered reply do nothing.
// A reply that is never answered leaves the page's promise pending (a dropped call).
class Reply {
public:
    using Sender = std::function<void(bool ok, std::string json)>;

    Reply() : Reply(Sender{}) {}
    explicit Reply(Sender send) : state_(std::make_shared<State>()) { state_->send = std::move(send); }

    void ok(const Json& value) const { answer(true, value); }
    void fail(const Json& value) const { answer(false, value); }
    bool answered() const { return state_->answered.load(); }

    // Compact JSON; text that is not valid UTF-8 is written with replacement characters.
    static std::string serialize(const Json& value) {
        return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }

private:
    struct State {
        std::atomic<bool> answered{false};
        Sender send;
    };

    void answer(bool ok, const Json& value) const {
        if (state_->answered.exchange(true)) return;
        if (state_->send) state_->send(ok, serialize(value));
    }

    std::shared_ptr<State> state_;
};

// One invoke of the page-script API as the shell hands it on.
struct PageCall {
    std::string command;
    // The arguments as the page sent them, JSON text, unparsed: only the commands that take arguments read them.
    std::string args;
    // True when the page passed raw bytes instead of a JSON value.
    bool raw_payload = false;
    std::string invoke_key;
    std::string page_url;
    std::string window_label;
    std::string webview_label;
    Reply reply;
};

}  // namespace shell
