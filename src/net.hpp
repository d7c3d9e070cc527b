#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "shell/app.hpp"

namespace pelorant {

// The client's network state, the only state in memory that several threads share. Each field has its own
// lock; the two are never held together and never across a lookup, a probe or a script evaluation.
class Net {
public:
    std::optional<std::string> chosen_server() const;
    void set_chosen_server(std::string address);
    std::optional<std::string> local_base() const;
    void set_local_base(std::string base);

private:
    mutable std::mutex chosen_server_mutex_;
    std::optional<std::string> chosen_server_;
    mutable std::mutex local_base_mutex_;
    std::optional<std::string> local_base_;
};

// True when the URL's scheme is the local scheme, the only one the local screen is served under.
bool is_local_origin(std::string_view url);

// True for a server page whose path starts with "/play/" (exactly, case-sensitive): a game, which neither the
// connection watch nor the web-process recovery interrupts.
bool is_play_page(std::string_view url);

// Stores the address as the chosen server and, while the main window shows the local screen, its base.
void set_server(shell::App& app, std::string address);

// The address of the local screen's page with the query; nothing while no base is known.
std::optional<std::string> local_screen_address(shell::App& app, std::string_view query);

// Sends the main window to the local screen's page with the query; nothing when no base is known.
void show_local_screen(shell::App& app, std::string_view query, bool replace);

}  // namespace pelorant
