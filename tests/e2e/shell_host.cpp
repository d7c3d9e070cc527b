// A small program that runs the GTK shell with fake client pieces, for the end-to-end tests of the shell.
//
//   shell_host [--url=START] [--windowed] [--identifier=ID] [--log=FILE] [--refuse-host=HOST]
//              [--close-flag=FILE] [--fail-plugin] [--fail-setup] [--no-guard]
//
// Every page call is answered with an echo of what the shell handed over, except a few test commands
// ("refused", "slow", "fullscreen", "report", "exit"). Events are appended to the log file as JSON lines.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shell/page_scripts.hpp"
#include "shell/run.hpp"
#include "shell/stored_file_source.hpp"

namespace e2e {
const shell::EmbeddedFiles& host_files();
}

namespace {

// Filled in once by main from the command line before shell::run starts; the callbacks read it as
// a global afterwards, so every flag not given keeps the default shown here.
struct Options {
    std::string url = "index.html";
    bool windowed = false;
    std::string identifier = "es.pelorant.shellhost";
    std::string log;
    std::string refuse_host;
    std::string close_flag;
    bool fail_plugin = false;
    bool fail_setup = false;
    bool guard = true;
};

Options options;
// Held while a line is appended, so that events logged from different threads do not interleave
// within the file.
std::mutex log_mutex;

// The file is opened anew in append mode for each event and closed at the end of the statement, so
// each line is complete on disk once logged; with no --log nothing is written.
void log_event(const shell::Json& event) {
    if (options.log.empty()) return;
    std::lock_guard lock(log_mutex);
    std::ofstream(options.log, std::ios::app) << shell::Reply::serialize(event) << "\n";
}

std::string host_of(const std::string& url) {
    const auto start = url.find("://");
    if (start == std::string::npos) return "";
    auto host = url.substr(start + 3);
    host = host.substr(0, host.find_first_of("/?#"));
    if (auto at = host.rfind('@'); at != std::string::npos) host = host.substr(at + 1);
    if (!host.empty() && host.front() != '[') host = host.substr(0, host.find(':'));
    return host;
}

void answer(shell::App& app, shell::PageCall call) {
    const std::string& command = call.command;
    // Parsed without exceptions: a payload that is not JSON becomes null, so the echo carries null
    // while "raw" still holds the original text.
    shell::Json args = shell::Json::parse(call.args, nullptr, false);
    if (args.is_discarded()) args = nullptr;
    // Fails with a fixed text, so that tests can see how a failed reply reaches the page.
    if (command == "refused") return call.reply.fail("Command refused not allowed by ACL");
    if (command == "report") {
        log_event({{"event", "report"}, {"page_url", call.page_url}, {"report", args}});
        return call.reply.ok(nullptr);
    }
    // The exit code is the "code" field of an object argument, and 0 when the field is absent or
    // the arguments are not an object.
    if (command == "exit") return app.exit(args.is_object() ? args.value("code", 0) : 0);
    // Toggles the state and replies with the new one; an error reading or setting it becomes the
    // reply's failure text.
    if (command == "fullscreen") {
        auto window = app.window("main");
        auto before = window->is_fullscreen();
        if (!before) return call.reply.fail(before.error());
        if (auto status = window->set_fullscreen(!*before); !status) return call.reply.fail(status.error());
        return call.reply.ok(!*before);
    }
    shell::Json echo{{"command", command},          {"args", args},
                     {"raw", call.raw_payload},     {"page_url", call.page_url},
                     {"window", call.window_label}, {"webview", call.webview_label}};
    if (command == "slow") {
        // Answered from a worker thread, as the client's command tasks do.
        app.tasks().spawn([reply = call.reply, echo] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            reply.ok(echo);
        });
        return;
    }
    call.reply.ok(echo);
}

lib::Status setup(shell::App& app) {
    // With --fail-setup the failure comes before any window is built.
    if (options.fail_setup) return lib::fail("the window cannot be built");
    shell::WindowOptions window;
    window.url = options.url;
    window.title = "Shell host";
    window.width = 1100;
    window.height = 760;
    // Full screen unless --windowed is given.
    window.fullscreen = !options.windowed;
    auto builder = app.window_builder(window);
    if (!builder) return lib::fail(builder.error());
    // Runs in the main frame only, before the page's scripts.
    (*builder)->add_init_script("window.__hostInit = (window.__hostInit || []).concat(['init']);");
    (*builder)->on_page_load([](shell::Window& window, const shell::PageLoad& load) {
        log_event({{"event", load.kind == shell::PageLoad::Kind::Started ? "load-started" : "load-finished"},
                   {"url", load.url}});
        // When a load finishes the web view is given keyboard focus.
        if (load.kind == shell::PageLoad::Kind::Finished) (void)window.focus_webview();
    });
    (*builder)->on_navigation([](const shell::Navigation& navigation) {
        const std::string& url = navigation.url;
        // Every navigation is allowed unless its host equals --refuse-host exactly; the decision
        // is logged either way.
        const bool allowed = options.refuse_host.empty() || host_of(url) != options.refuse_host;
        log_event({{"event", "navigation"}, {"url", url}, {"allowed", allowed}});
        return allowed;
    });
    auto built = (*builder)->build();
    if (!built) return lib::fail(built.error());
    (void)(*built)->on_window_event([](shell::WindowEvent& event) {
        if (event.kind != shell::WindowEvent::Kind::CloseRequested) return;
        // The flag file is checked on each request, so a test can create or delete it between
        // close requests to hold or release the window.
        const bool hold = !options.close_flag.empty() && std::filesystem::exists(options.close_flag);
        if (hold) event.close->prevent();
        log_event({{"event", "close-requested"}, {"prevented", hold}});
    });
    log_event({{"event", "setup"}});
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    // Each flag is matched by its exact prefix; an unknown argument is ignored, and a later value
    // of the same flag replaces an earlier one.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* name) -> std::optional<std::string> {
            const std::string prefix = std::string("--") + name + "=";
            if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
            return std::nullopt;
        };
        if (auto v = value("url"))
            options.url = *v;
        else if (auto v = value("identifier"))
            options.identifier = *v;
        else if (auto v = value("log"))
            options.log = *v;
        else if (auto v = value("refuse-host"))
            options.refuse_host = *v;
        else if (auto v = value("close-flag"))
            options.close_flag = *v;
        else if (arg == "--windowed")
            options.windowed = true;
        else if (arg == "--fail-plugin")
            options.fail_plugin = true;
        else if (arg == "--fail-setup")
            options.fail_setup = true;
        else if (arg == "--no-guard")
            options.guard = false;
    }

    shell::RunConfig config;
    config.identifier = options.identifier;
    config.stored_files = std::make_shared<shell::StoredFileSource>(e2e::host_files());
    // The steady clock's count makes the key differ from run to run; the page script API is built
    // with the same key.
    config.invoke_key = "host-key-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    config.page_scripts = {shell::page_script_api(config.invoke_key), shell::updater_page_script()};
    config.plugins.push_back({"updater", [](shell::App&) -> lib::Status {
                                  // The updater plugin fails with a fixed text under --fail-plugin
                                  // and otherwise succeeds without doing anything.
                                  if (options.fail_plugin) return lib::fail("no update settings");
                                  return {};
                              }});
    config.on_page_call = answer;
    config.setup = setup;
    // With --no-guard no second-instance handler is set; otherwise the handler logs the second
    // start and unminimizes and focuses the main window.
    if (options.guard) {
        config.on_second_instance = [](shell::App& app, std::vector<std::string> args, std::string cwd) {
            log_event({{"event", "second-instance"}, {"args", args}, {"cwd", cwd}});
            if (auto window = app.window("main")) {
                (void)window->unminimize();
                (void)window->set_focus();
            }
        };
    }
    // Any return from run is reported on stderr with its error text, and the process exits with 1.
    auto status = shell::run(std::move(config));
    std::cerr << "shell_host: " << status.error() << "\n";
    return 1;
}
