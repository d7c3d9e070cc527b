/*
 * Reads page calls posted as JSON text and builds the replies sent back. parse_page_message fills
 * every field only for a complete message and otherwise leaves the id null, so no reply goes out.
 * oversized_message_id recovers the id of a too-long message from the raw text without parsing it,
 * and page_reply_text writes the answer.
 */
#include "shell/webview2/page_message.hpp"

#include <cstdint>

namespace shell::webview2 {

PageMessage parse_page_message(const std::optional<std::string>& text) {
    PageMessage message;
    if (!text) return message;
    // Parsed without exceptions: malformed text gives a discarded value, handled below like a
    // non-object.
    const Json json = Json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return message;
    auto field = [&json](const char* name) -> const Json* {
        auto found = json.find(name);
        return found == json.end() ? nullptr : &*found;
    };
    const Json* id = field("id");
    const Json* command = field("cmd");
    const Json* args = field("args");
    const Json* raw = field("raw");
    const Json* key = field("key");
    // The command is kept for the access check's line even when the rest is amiss.
    if (command && command->is_string()) message.command = command->get<std::string>();
    // `raw` may be absent but must be a boolean when present; any other field missing or of the
    // wrong type leaves the message unanswered.
    const bool whole = id && id->is_number_integer() && command && command->is_string() && args && args->is_string() &&
                       key && key->is_string() && (!raw || raw->is_boolean());
    if (!whole) return message;
    message.id = *id;
    message.args = args->get<std::string>();
    message.raw = raw && raw->get<bool>();
    message.invoke_key = key->get<std::string>();
    return message;
}

Json oversized_message_id(std::wstring_view text) {
    constexpr std::wstring_view key = L",\"id\":";
    // An id as the API makes them: a count from 1, far below 2^53.
    constexpr std::size_t most_digits = 15;
    // The text must hold at least the key, one digit and the closing brace.
    if (text.size() < key.size() + 2 || text.back() != L'}') return {};
    const std::wstring_view head = text.substr(0, text.size() - 1);
    std::size_t digits = 0;
    // Counting stops at 16 digits, so a longer run is refused below without walking all of it; 15
    // digits always fit in int64.
    while (digits < head.size() && digits < most_digits + 1 && head[head.size() - 1 - digits] >= L'0' &&
           head[head.size() - 1 - digits] <= L'9') {
        ++digits;
    }
    // Example: text ending `,"id":42}` leaves head ending in `42`; digits becomes 2, the rest ends
    // with the key, and the id read is 42.
    if (digits == 0 || digits > most_digits || !head.substr(0, head.size() - digits).ends_with(key)) return {};
    std::int64_t id = 0;
    for (wchar_t digit : head.substr(head.size() - digits)) id = id * 10 + (digit - L'0');
    return id;
}

std::string page_reply_text(const Json& id, bool ok, const std::string& value) {
    // `value` goes in unchanged, so it must already be valid JSON text.
    return "{\"id\":" + Reply::serialize(id) + ",\"ok\":" + (ok ? "true" : "false") + ",\"value\":" + value + "}";
}

}  // namespace shell::webview2
