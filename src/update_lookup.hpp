#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/update_settings.hpp"
#include "lib/http/http.hpp"
#include "lib/result.hpp"
#include "lib/rfc3339/rfc3339.hpp"
#include "shell/app.hpp"
#include "shell/page_call.hpp"

namespace pelorant {

// Far above any real manifest, which is a few kilobytes; a larger body fails while it is read.
inline constexpr std::size_t max_manifest_bytes = std::size_t{1} << 20;

// A newer client that the chosen server offers, with what the download, the signature check and the
// installer hand-off need.
struct AvailableUpdate {
    std::string version;  // canonical, without leading "v"s
    std::string current_version;
    std::optional<std::string> notes;
    std::optional<lib::rfc3339::DateTime> pub_date;
    std::string target = "windows";
    std::string download_url;
    std::string signature;  // base64 of the minisign signature file
    shell::Json raw_json;

    lib::http::Headers headers;  // none in this client
    std::optional<std::chrono::milliseconds> download_timeout;
    std::string app_name;
    std::vector<std::string> launch_args;  // the program path first
    std::string public_key;
    UpdaterConfig::InstallerUi install_mode = UpdaterConfig::InstallerUi::Passive;
    std::vector<std::string> installer_args;
    bool relaunch = true;
    bool skip_certificate_check = false;
    bool skip_host_name_check = false;
    bool version_bound_signature = false;
};

// The update endpoint under a server address: every trailing "/" removed, then the manifest path.
lib::Result<std::string> update_endpoint(std::string_view server);

// What a lookup answers: nothing without a chosen server (and no request), or when the server offers no newer
// client; an update; or a failure text.
using LookupOutcome = lib::Result<std::optional<AvailableUpdate>>;
using LookupAnswer = std::function<void(LookupOutcome)>;

// Asks the chosen server for its update manifest. The request waits on the blocking pool and `then` runs once,
// as a command task, with the outcome (at once, in the calling task, when no request is made); so no command
// thread waits for the server.
void lookup_update(shell::App& app, LookupAnswer then);

}  // namespace pelorant
