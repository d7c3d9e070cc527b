#include "src/exit_bar.hpp"

#include "lib/url/url.hpp"
#include "src/net.hpp"
#include "src/protect.hpp"

namespace pelorant {

shell::ExitBar client_exit_bar(shell::App& app) {
    shell::ExitBar bar;
    bar.hint = "Para cerrar, acerca el mouse al borde de arriba.";
    bar.buttons = {
        {"Cerrar Pelorant", "#a93a22", [&app] { ask_for_action(app, ProtectedAction::Quit); }},
        {"Pantalla completa", "#5a4a42", [&app] { ask_for_action(app, ProtectedAction::Fullscreen); }},
    };
    return bar;
}

void ExitBarPages::on_page_load(shell::App& app, shell::Window& window, const shell::PageLoad& load) {
    const bool server_page = !is_local_origin(load.url);
    std::lock_guard lock(mutex_);
    // Laid once for a run of server pages, so that a shown bar stays under the pointer from one page to the next.
    if (server_page != laid_) {
        if (server_page ? window.set_exit_bar(client_exit_bar(app)) : window.set_exit_bar(std::nullopt)) {
            laid_ = server_page;
        }
    }
    if (!server_page || load.kind != shell::PageLoad::Kind::Finished) return;
    // Pages without an origin of their own (data:, about:blank) never use up a server's hint.
    auto url = lib::url::parse(load.url);
    if (!url) return;
    const std::string origin = url->origin();
    if (origin == "null" || !hinted_origins_.insert(origin).second) return;
    (void)window.show_exit_bar_hint();
}

}  // namespace pelorant
