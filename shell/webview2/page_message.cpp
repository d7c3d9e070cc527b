#include "shell/webview2/page_message.hpp"

namespace shell::webview2 {

PageMessage parse_page_message(const std::optional<std::string>& text) {
    PageMessage message;
    if (!text) return message;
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
    const bool whole = id && id->is_number_integer() && command && command->is_string() && args && args->is_string() &&
                       key && key->is_string() && (!raw || raw->is_boolean());
    if (!whole) return message;
    message.id = *id;
    // As on every platform, arguments that are no JSON text count as null.
    Json parsed = Json::parse(args->get<std::string>(), nullptr, false);
    message.args = parsed.is_discarded() ? Json() : std::move(parsed);
    message.raw = raw && raw->get<bool>();
    message.invoke_key = key->get<std::string>();
    return message;
}

std::string page_reply_text(const Json& id, bool ok, const std::string& value) {
    return "{\"id\":" + Reply::serialize(id) + ",\"ok\":" + (ok ? "true" : "false") + ",\"value\":" + value + "}";
}

}  // namespace shell::webview2
