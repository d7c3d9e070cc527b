#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/client_settings.hpp"
#include "config/command_authority.hpp"
#include "config/product_info.hpp"
#include "lib/result.hpp"
#include "shell/image.hpp"
#include "shell/stored_files.hpp"

namespace pelorant {

// Everything the shell needs to start the client, built once before it starts and only read afterwards.
struct ClientSetup {
    ClientSettings settings;
    ProductInfo product;
    std::optional<std::string> app_icon;
    std::optional<shell::RgbaImage> default_window_icon;
    CommandAuthority authority;
    // The local screen's files, served at the local origin.
    std::shared_ptr<const shell::StoredFiles> stored_files;
    // Added to every web view's documents, in this order: the shell's page-script API, then the update
    // component's page script.
    std::optional<std::vector<std::string>> page_scripts;
};

// Builds the record from the compiled-in constants, the stored files and the page scripts, which belong to
// the shell. Fails only when a built-in constant does not parse.
lib::Result<ClientSetup> build_client_setup(std::unique_ptr<shell::StoredFiles> source,
                                            std::optional<std::vector<std::string>> page_scripts = std::nullopt);

}  // namespace pelorant
