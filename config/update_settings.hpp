#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace pelorant {

// The update component's settings as the client stores them under "updater": the public key, no endpoints of
// its own (each lookup names the chosen server) and plain http allowed.
nlohmann::ordered_json make_update_settings();

// What the update component reads of its settings.
struct UpdaterConfig {
    bool allow_plain_http = false;
    bool skip_certificate_check = false;
    bool skip_host_name_check = false;
    bool version_bound_signature = false;
    bool accept_older_versions = false;
    std::vector<std::string> endpoints;
    // Base64 of a minisign public-key file; checked only when an installer is verified.
    std::string public_key;
    enum class InstallerUi { Basic, Quiet, Passive };
    InstallerUi installer_ui = InstallerUi::Passive;
    std::vector<std::string> extra_installer_args;
};

// Reads the component's settings; a null pointer is a missing entry. Unknown members are ignored.
lib::Result<UpdaterConfig> read_update_settings(const nlohmann::ordered_json* entry);

// Unless plain http is allowed, an update endpoint must use the scheme "https".
lib::Status check_update_endpoint(const UpdaterConfig& config, std::string_view url);

}  // namespace pelorant
