/*
 * Routes the page's admitted calls to the client's commands. Three are answered on the spot. The
 * seven task commands are looked up in a name table, given arguments read from the call's JSON
 * body, and run on a spawned task. Argument errors answer the page with a failure text built from
 * the key, the command and a reason, and never reach the command body. A body answers once through
 * its CommandAnswer, which forwards success or failure to the call's reply.
 */
#include "src/dispatcher.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "config/product_info.hpp"
#include "src/commands.hpp"
#include "src/kiosk.hpp"

namespace pelorant {

namespace {

using shell::Json;

// A value of type T, or a JSON failure that can go straight back to the page.
template <class T>
using Argument = lib::Result<T, Json>;

// For example, key "address" of "save_server" gives "invalid args `address` for command
// `save_server`: " followed by the reason.
Json argument_failure(std::string_view key, std::string_view command, const std::string& reason) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + reason;
}

std::string bytes_payload_reason(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " expected a value for key " + std::string(key) +
           " but the IPC call used a bytes payload";
}

std::string describe(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "integer `" + value.dump() + "`";
        case Json::value_t::number_float:
            return "floating point `" + value.dump() + "`";
        case Json::value_t::string:
            // The copy's dump adds JSON quotes and escapes, so the text abc reads as string "abc".
            return "string " + Json(value).dump();
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        // Any JSON kind not listed above is reported as a byte array.
        default:
            return "byte array";
    }
}

std::string type_mismatch_reason(const Json& value) {
    return "invalid type: " + describe(value) + ", expected a string";
}

// The value under `key`, read from the call's JSON text here, in the command's task: arguments that are no JSON
// text or not an object have no keys.
std::optional<Json> member(const AdmittedCall& call, std::string_view key) {
    // The body is parsed anew for each key, with exceptions off, so bad JSON yields a discarded
    // value instead of throwing.
    Json args = Json::parse(call.body, nullptr, false);
    if (args.is_discarded() || !args.is_object()) return std::nullopt;
    auto found = args.find(key);
    if (found == args.end()) return std::nullopt;
    return std::move(*found);
}

// A key that may be absent or null (no text) or hold a string.
Argument<std::optional<std::string>> optional_text(const AdmittedCall& call, std::string_view key) {
    // A bytes payload fails before any parse, even though the key may be absent.
    if (call.raw_payload)
        return lib::fail(argument_failure(key, call.command, bytes_payload_reason(call.command, key)));
    const auto value = member(call, key);
    // Absent and null both mean no text. A number such as 5 fails with "invalid type: integer `5`,
    // expected a string".
    if (!value || value->is_null()) return std::optional<std::string>();
    if (!value->is_string()) return lib::fail(argument_failure(key, call.command, type_mismatch_reason(*value)));
    return std::optional<std::string>(value->get<std::string>());
}

// A key that must hold a string.
Argument<std::string> required_text(const AdmittedCall& call, std::string_view key) {
    if (call.raw_payload)
        return lib::fail(argument_failure(key, call.command, bytes_payload_reason(call.command, key)));
    const auto value = member(call, key);
    if (!value) {
        return lib::fail(argument_failure(key, call.command,
                                          "command " + call.command + " missing required key " + std::string(key)));
    }
    // Unlike in optional_text, a present null is a type mismatch here, reported as "invalid type:
    // null, expected a string".
    if (!value->is_string()) return lib::fail(argument_failure(key, call.command, type_mismatch_reason(*value)));
    return value->get<std::string>();
}

// The window whose web view made the call.
Argument<std::shared_ptr<shell::Window>> calling_window(shell::App& app, const AdmittedCall& call) {
    // The window is looked up by the caller's label when the task runs. If no window has that
    // label, the call fails with key `window`.
    auto window = app.window(call.caller.window_label);
    if (!window) {
        return lib::fail(
            argument_failure("window", call.command, "window `" + call.caller.window_label + "` not found"));
    }
    return window;
}

// Reads a task command's arguments (the one the shell supplies first, then the page's) and runs its body,
// which answers through `answer`.
using TaskBody = void (*)(shell::App&, const AdmittedCall&, CommandAnswer);

void run_find_server(shell::App& app, const AdmittedCall&, CommandAnswer answer) {
    find_server(app, std::move(answer));
}

void run_save_server(shell::App& app, const AdmittedCall& call, CommandAnswer answer) {
    auto address = required_text(call, "address");
    if (!address) return answer(lib::fail(std::move(address).error()));
    save_server(app, std::move(*address), std::move(answer));
}

void run_check_update(shell::App& app, const AdmittedCall&, CommandAnswer answer) {
    check_update(app, std::move(answer));
}

void run_install_update(shell::App& app, const AdmittedCall&, CommandAnswer answer) {
    install_update(app, std::move(answer));
}

void run_quit_app(shell::App& app, const AdmittedCall& call, CommandAnswer answer) {
    auto password = optional_text(call, "password");
    if (!password) return answer(lib::fail(std::move(password).error()));
    quit_app(app, std::move(*password), std::move(answer));
}

void run_toggle_fullscreen(shell::App& app, const AdmittedCall& call, CommandAnswer answer) {
    // The window is checked before the password, so a call with both faults reports the window.
    auto window = calling_window(app, call);
    if (!window) return answer(lib::fail(std::move(window).error()));
    auto password = optional_text(call, "password");
    if (!password) return answer(lib::fail(std::move(password).error()));
    toggle_fullscreen(app, std::move(*window), std::move(*password), std::move(answer));
}

void run_change_server(shell::App& app, const AdmittedCall& call, CommandAnswer answer) {
    auto password = optional_text(call, "password");
    if (!password) return answer(lib::fail(std::move(password).error()));
    change_server(app, std::move(*password), std::move(answer));
}

// Names are matched by exact comparison. A name missing here makes dispatch_command return false.
constexpr std::pair<std::string_view, TaskBody> task_commands[] = {
    {"find_server", run_find_server},     {"save_server", run_save_server},
    {"check_update", run_check_update},   {"install_update", run_install_update},
    {"quit_app", run_quit_app},           {"toggle_fullscreen", run_toggle_fullscreen},
    {"change_server", run_change_server},
};

TaskBody task_body(std::string_view command) {
    for (const auto& [name, body] : task_commands) {
        if (name == command) return body;
    }
    return nullptr;
}

}  // namespace

bool dispatch_command(shell::App& app, AdmittedCall call) {
    // These three read no arguments and reply before returning.
    if (call.command == "app_version") {
        call.reply.ok(product_version_text);
        return true;
    }
    if (call.command == "is_shared") {
        call.reply.ok(is_shared(app));
        return true;
    }
    if (call.command == "kiosk_active") {
        call.reply.ok(read_kiosk_record().has_value());
        return true;
    }
    TaskBody body = task_body(call.command);
    // An unknown name returns false without touching the reply, leaving the answer to the caller.
    if (!body) return false;
    // The call is moved into the task, so it must not be used after this line. app is captured by
    // reference and must outlive the task.
    app.tasks().spawn([&app, body, call = std::move(call)] {
        // The reply is copied into the answer, so the answer stays usable after the body returns,
        // since waiting bodies answer later from a task of their own.
        body(app, call, [reply = call.reply](const CommandResult& result) {
            if (result) {
                reply.ok(result.value());
            } else {
                reply.fail(result.error());
            }
        });
    });
    return true;
}

bool is_shared(const shell::App& app) {
    const auto args = app.args();
    // Only an argument exactly equal to "--personal" counts; "--personal=1" leaves the client
    // shared.
    return std::find(args.begin(), args.end(), "--personal") == args.end();
}

}  // namespace pelorant
