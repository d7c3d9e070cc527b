/*
 * Carries out the App on GTK and WebKit: a window builder hands the window's parts to build on the
 * loop, which registers the window under its label, gives it the single shared web context and
 * takes the label back out if creation fails. That context serves the local-origin scheme through
 * serve_local_request from the configured stored files. exit stores the first exit code under the
 * mutex and posts a quit, and run_loop runs gtk_main unless an exit came first, then returns that
 * code. cleanup_before_exit destroys the registered windows and releases the single-instance guard
 * on the loop.
 */
#include "shell/gtk/gtk_app.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "shell/gtk/loop.hpp"
#include "shell/local_origin.hpp"
#include "shell/process_args.hpp"
#include "shell/shell_start.hpp"

namespace shell::gtk {

namespace {

// WebKit calls this for each request of the local scheme; `app` is the GtkApp given as user data
// in web_context.
void serve_local(WebKitURISchemeRequest* request, gpointer app) {
    static_cast<GtkApp*>(app)->serve_local_request(request);
}

}  // namespace

GtkApp::GtkApp(RunConfig config) : config_(std::move(config)), paths_(config_.identifier) {}

std::shared_ptr<Window> GtkApp::window(std::string_view label) { return windows_.find(label); }

lib::Result<std::unique_ptr<WindowBuilder>> GtkApp::window_builder(WindowOptions options) {
    std::unique_ptr<WindowBuilder> builder = std::make_unique<PartsBuilder>(
        std::move(options), [this](const WindowParts& parts) { return on_loop([&] { return build(parts); }); });
    return builder;
}

lib::Result<std::shared_ptr<Window>> GtkApp::build(WindowParts parts) {
    assert_on_loop();
    const std::string label = parts.options.label;
    // Labels are unique: a duplicate fails before any context or widget is made.
    if (windows_.find(label)) return lib::fail("a window with the label `" + label + "` already exists");
    WebKitWebContext* context = web_context(parts.options);
    auto window = std::make_shared<WebWindow>(*this, std::move(parts));
    if (auto added = windows_.add(label, window); !added) return lib::fail(added.error());
    // The label is taken back out of the registry so a later build under it can succeed; the
    // registry's answer is dropped, so a failed build never ends the process.
    if (auto created = window->create(context); !created) {
        (void)windows_.closed(label);
        return lib::fail(created.error());
    }
    std::shared_ptr<Window> handle = window;
    return handle;
}

WebKitWebContext* GtkApp::web_context(const WindowOptions& options) {
    // Made once: every later window shares the first one's context, so a later window's incognito
    // or data-folder options have no effect.
    if (context_) return context_;
    // The first window decides where the web view's data lives; this client has one window.
    g_autoptr(WebKitWebsiteDataManager) manager = nullptr;
    if (options.incognito) {
        manager = webkit_website_data_manager_new_ephemeral();
    } else if (auto base = web_view_data_folder(options, paths_)) {
        // A failure to create the folder is ignored; WebKit is given the path all the same.
        std::error_code ignored;
        std::filesystem::create_directories(*base, ignored);
        const std::string data = base->string();
        const std::string cache = (*base / "cache").string();
        manager = webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                                  cache.c_str(), nullptr);
    }
    // Without a per-user local folder the web view keeps WebKit's own default data folder.
    context_ = manager ? webkit_web_context_new_with_website_data_manager(manager) : webkit_web_context_new();
    const std::string scheme(local_origin_scheme);
    // There is no destroy notify, so `this` has to outlive the context.
    webkit_web_context_register_uri_scheme(context_, scheme.c_str(), serve_local, this, nullptr);
    // Secure, so that the local screen is a secure context; neither CORS-enabled nor local.
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context_),
                                                          scheme.c_str());
    return context_;
}

void GtkApp::serve_local_request(WebKitURISchemeRequest* request) {
    assert_on_loop();
    std::string host;
    std::string path;
    // With G_URI_FLAGS_ENCODED the path keeps its escapes and is unescaped once below; an
    // unparsable URI leaves host and path empty.
    g_autoptr(GUri) uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
    if (uri) {
        if (const char* h = g_uri_get_host(uri)) host = h;
        // With "/" as illegal, an escaped slash makes unescaping fail: "/a%2Fb" yields null and
        // `path` stays empty.
        g_autofree char* decoded = g_uri_unescape_string(g_uri_get_path(uri), "/");
        if (decoded) path = decoded;
    }
    LocalResponse answer;
    // Without stored files the answer stays a default-constructed LocalResponse.
    if (config_.stored_files) answer = serve_local_origin(*config_.stored_files, host, path);
    // g_bytes_new copies the body, so the response does not point into `answer`, which goes when
    // this returns.
    g_autoptr(GBytes) bytes = g_bytes_new(answer.body.data(), answer.body.size());
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    g_autoptr(WebKitURISchemeResponse) response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), answer.reason.c_str());
    webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
    // Every request is finished here, including those whose URI did not parse.
    webkit_uri_scheme_request_finish_with_response(request, response);
}

void GtkApp::window_closed(const std::string& label) {
    assert_on_loop();
    if (windows_.closed(label)) exit(0);
}

// Only the first code counts: a later call returns without posting. Posting lets any thread call
// this; if the loop is not running yet, run_loop sees the stored code and skips gtk_main, so
// exit(3) before run_loop makes it return 3.
void GtkApp::exit(int code) {
    {
        std::lock_guard lock(mutex_);
        if (exit_code_) return;
        exit_code_ = code;
    }
    post([] {
        if (gtk_main_level() > 0) gtk_main_quit();
    });
}

// Replaces the process image with the same executable and arguments; it returns only when there
// are no arguments or execv fails.
void GtkApp::restart() {
    std::vector<std::string> args = process_args();
    if (args.empty()) return;
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // Flushes buffered output, which exec would otherwise discard.
    std::fflush(nullptr);
    // The lock file and the socket are close-on-exec, so the new process takes over the single-instance lock.
    ::execv("/proc/self/exe", argv.data());
}

void GtkApp::cleanup_before_exit() {
    // A loop that can no longer run the work holds nothing left to release.
    (void)on_loop([this] {
        for (auto& window : windows_.clean_up()) window->destroy();
        // The guard is moved out under the mutex and released outside it, so a second call finds
        // guard_ empty and releases nothing.
        std::unique_ptr<SingleInstanceGuard> guard;
        {
            std::lock_guard lock(mutex_);
            guard = std::move(guard_);
        }
        if (guard) guard->release();
    });
}

std::vector<std::string> GtkApp::args() const { return process_args(); }

void GtkApp::set_guard(std::unique_ptr<SingleInstanceGuard> guard) {
    std::lock_guard lock(mutex_);
    guard_ = std::move(guard);
}

int GtkApp::run_loop() {
    assert_on_loop();
    bool quit_already;
    {
        std::lock_guard lock(mutex_);
        quit_already = exit_code_.has_value();
        loop_running_ = true;
    }
    if (!quit_already) gtk_main();
    std::lock_guard lock(mutex_);
    // An exit code is only set through exit; a loop that ended without one gives 0.
    return exit_code_.value_or(0);
}

}  // namespace shell::gtk
