/*
 * Turns a second start's arguments and working folder into one JSON message and rebuilds them from
 * it, so both sides agree on the shape.
 */
#include "shell/second_start.hpp"

#include <nlohmann/json.hpp>

namespace shell {

std::string encode_second_start(const SecondStart& start) {
    nlohmann::json message{{"args", start.args}, {"cwd", start.cwd}};
    // Compact output with no ASCII escaping; bytes that are not valid UTF-8 become U+FFFD instead
    // of making dump throw.
    return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

lib::Result<SecondStart> decode_second_start(std::string_view message) {
    // With exceptions off, malformed input parses to a discarded value, which the object check
    // rejects.
    const auto json = nlohmann::json::parse(message, nullptr, false);
    if (!json.is_object()) return lib::fail("second start: not a JSON object");
    const auto args = json.find("args");
    const auto cwd = json.find("cwd");
    if (args == json.end() || !args->is_array()) return lib::fail("second start: no argument list");
    if (cwd == json.end() || !cwd->is_string()) return lib::fail("second start: no working folder");
    SecondStart start;
    for (const auto& arg : *args) {
        // One non-text argument fails the whole message, as in {"args":["a",1],"cwd":"/"}; other
        // keys are ignored.
        if (!arg.is_string()) return lib::fail("second start: an argument is not text");
        start.args.push_back(arg.get<std::string>());
    }
    start.cwd = cwd->get<std::string>();
    return start;
}

}  // namespace shell
