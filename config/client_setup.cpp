/*
 * Assembles the start-up record from compiled-in pieces. Building the product info or the command
 * access table can fail, and either failure is returned before any authority is made.
 */
#include "config/client_setup.hpp"

#include <utility>

#include "config/command_access_table.hpp"
#include "config/default_icon.hpp"
#include "config/permission_definitions.hpp"

namespace pelorant {

lib::Result<ClientSetup> build_client_setup(std::unique_ptr<shell::StoredFiles> source,
                                            std::optional<std::vector<std::string>> page_scripts) {
    auto settings = make_client_settings();
    // The files become a shared pointer to const, so the setup can share them while they stay
    // read-only.
    std::shared_ptr<const shell::StoredFiles> stored_files = std::move(source);
    auto icon = load_default_window_icon();
    auto product = make_product_info();
    if (!product) return lib::fail(std::move(product).error());
    auto definitions = build_permission_definitions();
    auto table = build_command_access_table();
    if (!table) return lib::fail(std::move(table).error());
    auto authority = make_command_authority(std::move(definitions), std::move(table).value());
    // The app icon stays empty. The window icon is whatever the loader returned, which may be
    // none.
    return ClientSetup{
        .settings = std::move(settings),
        .product = std::move(product).value(),
        .app_icon = std::nullopt,
        .default_window_icon = std::move(icon),
        .authority = std::move(authority),
        .stored_files = std::move(stored_files),
        .page_scripts = std::move(page_scripts),
    };
}

}  // namespace pelorant
