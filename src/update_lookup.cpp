/*
 * Finds out whether the chosen server offers a newer client. lookup_update builds the manifest URL
 * from the chosen server, checks it against the updater config and fills in this client's
 * placeholders. It then fetches the manifest on the blocking pool, and its follow-up turns the
 * JSON into an AvailableUpdate through read_update_manifest and choose_update_download. The
 * network state, updater config and product info are read from the app at each call. Both closures
 * capture the config handle, and the follow-up also holds the product info and current version.
 */
#include "src/update_lookup.hpp"

#include <cstdio>

#include "config/product_info.hpp"
#include "lib/semver/semver.hpp"
#include "lib/url/url.hpp"
#include "shell/tasks.hpp"
#include "src/net.hpp"
#include "src/update_manifest.hpp"

namespace pelorant {

namespace {

constexpr std::string_view manifest_path = "/api/v1/desktop/latest.json";
constexpr auto manifest_time_limit = std::chrono::seconds(5);

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes after the inserted text, so a value that contains the pattern is not
    // replaced again. Replacing "{{a}}" with "x{{a}}" in "{{a}}" gives "x{{a}}" and stops.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// The version as it may stand in a URL: control characters, "+" and bytes beyond ASCII percent-encoded.
std::string url_component(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // "+" is escaped along with control bytes and non-ASCII, so "1.2.0+b7" becomes
        // "1.2.0%2Bb7".
        if (byte < 0x20 || byte == 0x7F || byte >= 0x80 || c == '+') {
            char escaped[4];
            // Three characters plus the terminator fit in escaped[4]; byte 0xC3 gives "%C3".
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

// A server may write placeholders into its address; they name this client.
lib::Result<std::string> fill_placeholders(std::string endpoint, std::string_view current_version) {
    const std::string version = url_component(current_version);
    const std::pair<std::string_view, std::string_view> values[] = {
        {"current_version", version}, {"target", "windows"}, {"arch", "x86_64"}, {"bundle_type", "msi"}};
    for (const auto& [name, value] : values) {
        // Percent-encoded braces are replaced first, which covers a template whose braces were
        // encoded. "%7B%7Barch%7D%7D" becomes "x86_64".
        replace_all(endpoint, "%7B%7B" + std::string(name) + "%7D%7D", value);
    }
    for (const auto& [name, value] : values) {
        replace_all(endpoint, "{{" + std::string(name) + "}}", value);
    }
    // The filled address is parsed again and its serialised form returned, so a fill that leaves
    // it invalid fails here.
    auto url = lib::url::parse(endpoint);
    if (!url) return lib::fail(std::move(url).error());
    return url->href();
}

// The manifest as JSON; nothing for 204.
lib::Result<std::optional<shell::Json>> fetch_manifest(const std::string& url, const UpdaterConfig& config,
                                                       std::string_view user_agent) {
    lib::http::Request request;
    request.url = url;
    request.headers = {{"Accept", "application/json"}, {"User-Agent", std::string(user_agent)}};
    request.timeout = manifest_time_limit;
    request.max_body = max_manifest_bytes;
    request.verify_certificate = !config.skip_certificate_check;
    request.verify_host_name = !config.skip_host_name_check;
    auto response = lib::http::get(request);
    // The status decides before the body: the cap is for a manifest, and a large error page is no manifest.
    const long status = response ? response->status : response.error().status;
    // A 204 answers "no update" before anything about the body is looked at.
    if (status == 204) return std::optional<shell::Json>();
    // Any other non-2xx status gives one fixed text, whether or not the body was read in full.
    if (status != 0 && (status < 200 || status > 299)) {
        return lib::fail("Could not fetch a valid release JSON from the remote");
    }
    if (!response) {
        if (response.error().kind == lib::http::Error::Kind::TooLarge) {
            // max_manifest_bytes >> 20 is 1, so the text reads "larger than 1 MiB".
            return lib::fail("The update manifest was refused: it is larger than " +
                             std::to_string(max_manifest_bytes >> 20) + " MiB");
        }
        return lib::fail(std::move(response).error().message);
    }
    try {
        // A parse error becomes a failure text instead of an exception leaving the task.
        return std::optional<shell::Json>(shell::Json::parse(response->body));
    } catch (const shell::Json::exception& error) {
        return lib::fail(std::string("error decoding response body: ") + error.what());
    }
}

// The lookup's outcome from the fetched manifest.
LookupOutcome read_update(const shell::App& app, const UpdaterConfig& config, ProductInfo product,
                          const std::string& current_version, lib::Result<std::optional<shell::Json>> json) {
    if (!json) return lib::fail(std::move(json).error());
    // No manifest (a 204) and no newer download both come out as an empty optional, the same
    // answer as having no chosen server.
    if (!*json) return std::optional<AvailableUpdate>();
    auto manifest = read_update_manifest(**json);
    if (!manifest) return lib::fail(std::move(manifest).error());
    // Compared with the built-in product version; config.accept_older_versions lets a lower server
    // version through as well.
    auto download = choose_update_download(*manifest, product.version, config.accept_older_versions);
    if (!download) return lib::fail(std::move(download).error());
    if (!*download) return std::optional<AvailableUpdate>();

    AvailableUpdate update;
    update.version = lib::semver::to_string(manifest->version);
    update.current_version = current_version;
    update.notes = std::move(manifest->notes);
    update.pub_date = manifest->pub_date;
    update.download_url = std::move((*download)->url);
    update.signature = std::move((*download)->signature);
    update.raw_json = std::move(**json);
    update.app_name = std::move(product.product_name);
    update.launch_args = app.args();
    update.public_key = config.public_key;
    update.install_mode = config.installer_ui;
    update.installer_args = config.extra_installer_args;
    update.skip_certificate_check = config.skip_certificate_check;
    update.skip_host_name_check = config.skip_host_name_check;
    update.version_bound_signature = config.version_bound_signature;
    return std::optional<AvailableUpdate>(std::move(update));
}

}  // namespace

lib::Result<std::string> update_endpoint(std::string_view server) {
    while (!server.empty() && server.back() == '/') server.remove_suffix(1);
    auto url = lib::url::parse(std::string(server) + std::string(manifest_path));
    if (!url) return lib::fail(std::move(url).error());
    return url->href();
}

void lookup_update(shell::App& app, LookupAnswer then) {
    const auto net = app.state<Net>();
    const std::optional<std::string> server = net ? net->chosen_server() : std::nullopt;
    // Without a chosen server the answer comes at once, in the calling task, and no request is
    // made.
    if (!server) return then(std::optional<AvailableUpdate>());

    const auto config = app.state<UpdaterConfig>();
    // Looked up only after the server, so a client with no chosen server never reports a missing
    // updater.
    if (!config) return then(lib::fail(std::string("the updater has not been set up")));
    auto product = make_product_info();
    if (!product) return then(lib::fail(std::move(product).error()));
    const std::string current_version = lib::semver::to_string(product->version);

    auto endpoint = update_endpoint(*server);
    if (!endpoint) return then(lib::fail(std::move(endpoint).error()));
    // The built endpoint is checked against the config before the placeholders are filled and
    // before any request is made.
    if (auto allowed = check_update_endpoint(*config, *endpoint); !allowed)
        return then(lib::fail(std::move(allowed).error()));
    auto url = fill_placeholders(std::move(*endpoint), current_version);
    if (!url) return then(lib::fail(std::move(url).error()));

    shell::run_blocking(
        app.tasks(),
        [url = std::move(*url), config, user_agent = "pelorant-updater/" + current_version] {
            return fetch_manifest(url, *config, user_agent);
        },
        [&app, config, product = std::move(*product), current_version,
         then = std::move(then)](lib::Result<std::optional<shell::Json>> json) mutable {
            then(read_update(app, *config, std::move(product), current_version, std::move(json)));
        });
}

}  // namespace pelorant
