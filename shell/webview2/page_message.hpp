#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/page_call.hpp"

namespace shell::webview2 {

// A page call as the page-script API posts it over `chrome.webview`: the JSON text of
// {"id", "cmd", "args" (JSON text), "raw", "key", "url"}.
struct PageMessage {
    // Null when the message cannot be answered: no reply goes back then.
    Json id;
    std::string command;
    // The arguments' JSON text, unparsed.
    std::string args;
    bool raw = false;
    // Empty for a message that is no call of the API, so that the access check drops it like a wrong key.
    std::string invoke_key;
};

// `text` is absent for a message that is no string.
PageMessage parse_page_message(const std::optional<std::string>& text);

// The id of a message over `page_call_limit`, which is refused unparsed: read from the text's end, where the API
// puts it (`,"id":7}`); null when it is not there, and the message gets no reply.
Json oversized_message_id(std::wstring_view text);

// The answer to the call `id`: {"id":...,"ok":...,"value":...}, `value` being compact JSON text already.
std::string page_reply_text(const Json& id, bool ok, const std::string& value);

}  // namespace shell::webview2
