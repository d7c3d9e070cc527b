#include "src/net.hpp"

#include "lib/url/url.hpp"
#include "shell/local_origin.hpp"

namespace pelorant {

std::optional<std::string> Net::chosen_server() const {
    std::lock_guard lock(chosen_server_mutex_);
    return chosen_server_;
}

void Net::set_chosen_server(std::string address) {
    std::lock_guard lock(chosen_server_mutex_);
    chosen_server_ = std::move(address);
}

std::optional<std::string> Net::local_base() const {
    std::lock_guard lock(local_base_mutex_);
    return local_base_;
}

void Net::set_local_base(std::string base) {
    std::lock_guard lock(local_base_mutex_);
    local_base_ = std::move(base);
}

namespace {

// The shell serves the local screen only under its own scheme; the local host name under http or https is a
// network page.
bool on_local_origin(const lib::url::Url& url) { return url.scheme == shell::local_origin_scheme; }

// The root of the URL's origin. Our own scheme has an opaque origin ("null"), so its root is named by
// scheme, host and port instead.
std::string base_of(const lib::url::Url& url) {
    std::string origin = url.origin();
    if (origin == "null") {
        origin = url.scheme + "://" + url.hostname();
        if (url.port) origin += ":" + url.port_text();
    }
    return origin + "/";
}

}  // namespace

bool is_local_origin(std::string_view url) {
    auto parsed = lib::url::parse(url);
    return parsed && on_local_origin(*parsed);
}

bool is_play_page(std::string_view url) {
    const auto parsed = lib::url::parse(url);
    return parsed && !on_local_origin(*parsed) && parsed->pathname().starts_with("/play/");
}

void set_server(shell::App& app, std::string address) {
    auto net = app.state<Net>();
    if (!net) return;
    net->set_chosen_server(std::move(address));

    auto window = app.window(shell::main_window_label);
    if (!window) return;
    auto page = window->url();
    if (!page) return;
    auto parsed = lib::url::parse(*page);
    if (!parsed || !on_local_origin(*parsed)) return;
    net->set_local_base(base_of(*parsed));
}

std::optional<std::string> local_screen_address(shell::App& app, std::string_view query) {
    auto net = app.state<Net>();
    auto base = net ? net->local_base() : std::nullopt;
    if (!base) return std::nullopt;
    return *base + "index.html?" + std::string(query);
}

void show_local_screen(shell::App& app, std::string_view query, bool replace) {
    auto url = local_screen_address(app, query);
    auto window = app.window(shell::main_window_label);
    if (!url || !window) return;
    // The shell's own load: the navigation rule lets only those reach the local screen.
    (void)(replace ? window->replace(std::move(*url)) : window->load(std::move(*url)));
}

}  // namespace pelorant
