/*
 * Writes the default updater settings as JSON and reads such JSON back into an updater
 * configuration, checking each field's type. Reading takes the switches, the endpoints, the public
 * key and the Windows block in that order, and stops at the first bad value with a message naming
 * the setting. Endpoints are checked against the plain-HTTP switch only after it has been read.
 */
#include "config/update_settings.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "config/update_key.hpp"
#include "lib/url/url.hpp"

namespace pelorant {

namespace {

using nlohmann::ordered_json;

// The scheme of a valid URL, or the URL parser's reason why the text is none.
lib::Result<std::string> url_scheme(std::string_view url) {
    auto parsed = lib::url::parse(url);
    if (!parsed) return lib::fail(std::move(parsed).error());
    return std::move(parsed->scheme);
}

// An absent key leaves the field at its prior value, so the UpdaterConfig defaults stand. A
// present key of any other JSON type fails.
lib::Status read_switch(const ordered_json& object, const char* key, bool& field) {
    auto found = object.find(key);
    if (found == object.end()) return {};
    if (!found->is_boolean())
        return lib::fail(std::string("invalid updater setting `") + key + "`: expected a boolean");
    field = found->get<bool>();
    return {};
}

lib::Status read_texts(const ordered_json& object, const char* key, std::vector<std::string>& field) {
    auto found = object.find(key);
    if (found == object.end()) return {};
    // The same failure is returned for a non-array and for the first non-string item. The field is
    // assigned only after every item passes, so a bad array leaves it untouched.
    auto wrong = lib::fail(std::string("invalid updater setting `") + key + "`: expected an array of strings");
    if (!found->is_array()) return wrong;
    std::vector<std::string> out;
    for (const auto& item : *found) {
        if (!item.is_string()) return wrong;
        out.push_back(item.get<std::string>());
    }
    field = std::move(out);
    return {};
}

lib::Status read_windows(const ordered_json& object, UpdaterConfig& config) {
    auto found = object.find("windows");
    // A missing or null windows entry leaves installer_ui and the extra installer arguments as
    // they were.
    if (found == object.end() || found->is_null()) return {};
    if (!found->is_object()) return lib::fail("invalid updater setting `windows`: expected an object");
    if (auto ui = found->find("installerUi"); ui != found->end()) {
        static const std::pair<const char*, UpdaterConfig::InstallerUi> names[] = {
            {"basic", UpdaterConfig::InstallerUi::Basic},
            {"quiet", UpdaterConfig::InstallerUi::Quiet},
            {"passive", UpdaterConfig::InstallerUi::Passive}};
        // A value that is not a string gives a null pointer, which no name matches. So a number or
        // null installerUi fails the same way as an unknown name.
        const auto* chosen = ui->is_string() ? ui->get_ptr<const std::string*>() : nullptr;
        auto match = std::find_if(std::begin(names), std::end(names),
                                  [&](const auto& name) { return chosen && *chosen == name.first; });
        if (match == std::end(names)) {
            return lib::fail(
                "invalid updater setting `windows.installerUi`: expected one of \"basic\", \"quiet\", \"passive\"");
        }
        config.installer_ui = match->second;
    }
    return read_texts(*found, "extraInstallerArgs", config.extra_installer_args);
}

}  // namespace

ordered_json make_update_settings() {
    ordered_json settings = ordered_json::object();
    // With plain HTTP allowed and no endpoints, these defaults pass read_update_settings without
    // any endpoint check failing.
    settings["allowPlainHttp"] = true;
    settings["endpoints"] = ordered_json::array();
    settings["publicKey"] = std::string(update_public_key());
    return settings;
}

lib::Result<UpdaterConfig> read_update_settings(const ordered_json* entry) {
    if (entry == nullptr || entry->is_null()) return lib::fail("missing updater settings");
    if (!entry->is_object()) return lib::fail("invalid updater settings: expected an object");
    UpdaterConfig config;
    const std::pair<const char*, bool*> switches[] = {{"allowPlainHttp", &config.allow_plain_http},
                                                      {"skipCertificateCheck", &config.skip_certificate_check},
                                                      {"skipHostNameCheck", &config.skip_host_name_check},
                                                      {"versionBoundSignature", &config.version_bound_signature},
                                                      {"acceptOlderVersions", &config.accept_older_versions}};
    // Each switch is written through its pointer into config. A failure on one stops the loop
    // before the later switches are read.
    for (const auto& [key, field] : switches) {
        if (auto read = read_switch(*entry, key, *field); !read) return lib::fail(std::move(read).error());
    }
    if (auto read = read_texts(*entry, "endpoints", config.endpoints); !read) return lib::fail(std::move(read).error());
    // Every endpoint must parse as a URL whatever its scheme; the https rule is applied later,
    // after read_windows.
    for (const auto& endpoint : config.endpoints) {
        if (auto scheme = url_scheme(endpoint); !scheme) {
            return lib::fail("invalid updater endpoint \"" + endpoint + "\": " + scheme.error());
        }
    }
    auto key = entry->find("publicKey");
    if (key == entry->end()) return lib::fail("missing updater setting `publicKey`");
    if (!key->is_string()) return lib::fail("invalid updater setting `publicKey`: expected a string");
    config.public_key = key->get<std::string>();
    if (auto read = read_windows(*entry, config); !read) return lib::fail(std::move(read).error());
    // This runs after allow_plain_http is set. With the switch on, every endpoint passes; with it
    // off, an endpoint with the http scheme fails.
    for (const auto& endpoint : config.endpoints) {
        if (auto checked = check_update_endpoint(config, endpoint); !checked)
            return lib::fail(std::move(checked).error());
    }
    return config;
}

lib::Status check_update_endpoint(const UpdaterConfig& config, std::string_view url) {
    // When plain HTTP is allowed the URL is not even parsed, so any text passes here.
    if (config.allow_plain_http) return {};
    auto scheme = url_scheme(url);
    if (!scheme) return lib::fail(std::move(scheme).error());
    if (*scheme != "https")
        return lib::fail("The configured updater endpoint must use a secure protocol like `https`.");
    return {};
}

}  // namespace pelorant
