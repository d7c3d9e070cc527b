/*
 * Reads the server's update manifest JSON into an UpdateManifest and chooses which download
 * applies. read_update_manifest checks each field's type in turn and stops at the first fault,
 * with a message that names the field's path, such as `platforms.<key>.url`. Absent and null
 * members both count as missing. choose_update_download then compares the versions and picks
 * either the top-level url and signature or the entry for the first key of update_platform_keys
 * that the manifest has.
 */
#include "src/update_manifest.hpp"

#include "lib/url/url.hpp"

namespace pelorant {

namespace {

using Json = shell::Json;

// A member that is absent or null reads as nothing.
const Json* member(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

// `where` is the path prefix for messages. With where "platforms.k." and key "url", a number reads
// "invalid type for `platforms.k.url`: expected a string, found number".
lib::Result<std::optional<std::string>> optional_text(const Json& object, std::string_view key,
                                                      std::string_view where = {}) {
    const Json* value = member(object, key);
    if (!value) return std::optional<std::string>();
    if (!value->is_string()) {
        return lib::fail("invalid type for `" + std::string(where) + std::string(key) + "`: expected a string, found " +
                         value->type_name());
    }
    return std::optional<std::string>(value->get<std::string>());
}

lib::Result<std::string> required_text(const Json& object, std::string_view key, std::string_view where) {
    auto text = optional_text(object, key, where);
    if (!text) return lib::fail(std::move(text).error());
    // Null counts as missing here too, so "url": null fails with a "missing field" error.
    if (!*text) return lib::fail("missing field `" + std::string(where) + std::string(key) + "`");
    return std::move(**text);
}

// The URL in its serialised form, which is what the download asks for.
lib::Result<std::string> absolute_url(std::string_view text, std::string_view key) {
    auto parsed = lib::url::parse(text);
    // A value the parser rejects fails with the field's path followed by the parser's reason.
    if (!parsed) return lib::fail("invalid value for `" + std::string(key) + "`: " + parsed.error());
    return parsed->href();
}

lib::Result<lib::semver::Version> read_version(const Json& json) {
    const Json* version = member(json, "version");
    const Json* name = member(json, "name");
    // `name` is accepted as another spelling of `version`; a manifest that has both is refused
    // instead of one being chosen.
    if (version && name) return lib::fail("duplicate field `version`: the manifest has both `version` and `name`");
    if (!version && !name) return lib::fail("missing field `version`");
    const std::string_view key = version ? "version" : "name";
    const Json& value = version ? *version : *name;
    if (!value.is_string()) {
        return lib::fail("invalid type for `" + std::string(key) + "`: expected a string, found " + value.type_name());
    }
    std::string_view text = value.get_ref<const std::string&>();
    // Every leading "v" is dropped, not just one. "vv1.2.3" parses as 1.2.3, and a value made only
    // of "v"s leaves empty text for the parser.
    text.remove_prefix(std::min(text.find_first_not_of('v'), text.size()));
    auto parsed = lib::semver::parse(text);
    if (!parsed) return lib::fail("invalid value for `" + std::string(key) + "`: " + parsed.error());
    return std::move(*parsed);
}

lib::Result<std::map<std::string, PlatformEntry, std::less<>>> read_platforms(const Json& platforms) {
    if (!platforms.is_object()) {
        return lib::fail(std::string("invalid type for `platforms`: expected an object, found ") +
                         platforms.type_name());
    }
    std::map<std::string, PlatformEntry, std::less<>> entries;
    // Entries are checked in the object's iteration order, and the first bad one fails the whole
    // manifest, even when it is a platform this client would never pick.
    for (const auto& [key, entry] : platforms.items()) {
        const std::string where = "platforms." + key + ".";
        if (!entry.is_object()) {
            return lib::fail("invalid type for `platforms." + key + "`: expected an object, found " +
                             entry.type_name());
        }
        auto url = required_text(entry, "url", where);
        if (!url) return lib::fail(std::move(url).error());
        auto signature = required_text(entry, "signature", where);
        if (!signature) return lib::fail(std::move(signature).error());
        auto href = absolute_url(*url, where + "url");
        if (!href) return lib::fail(std::move(href).error());
        entries.emplace(key, PlatformEntry{std::move(*href), std::move(*signature)});
    }
    return entries;
}

}  // namespace

lib::Result<UpdateManifest> read_update_manifest(const Json& json) {
    if (!json.is_object()) {
        return lib::fail(std::string("invalid type: expected the update manifest to be an object, found ") +
                         json.type_name());
    }
    UpdateManifest manifest;
    auto version = read_version(json);
    if (!version) return lib::fail(std::move(version).error());
    manifest.version = std::move(*version);

    auto notes = optional_text(json, "notes");
    if (!notes) return lib::fail(std::move(notes).error());
    manifest.notes = std::move(*notes);

    auto pub_date = optional_text(json, "pub_date");
    if (!pub_date) return lib::fail(std::move(pub_date).error());
    // A pub_date that is present must parse as an RFC 3339 date-time, or the whole manifest fails.
    if (*pub_date) {
        auto parsed = lib::rfc3339::parse_date_time(**pub_date);
        if (!parsed) return lib::fail("invalid value for `pub_date`: " + parsed.error());
        manifest.pub_date = *parsed;
    }

    // Any `platforms` member, even an empty object, makes the top-level url and signature
    // optional. An empty one then fails later, in choose_update_download.
    if (const Json* platforms = member(json, "platforms")) {
        auto entries = read_platforms(*platforms);
        if (!entries) return lib::fail(std::move(entries).error());
        manifest.platforms = std::move(*entries);
    }

    auto url = optional_text(json, "url");
    if (!url) return lib::fail(std::move(url).error());
    if (*url) {
        // The top-level url is kept in its serialised form, the same as platform urls.
        auto href = absolute_url(**url, "url");
        if (!href) return lib::fail(std::move(href).error());
        *url = std::move(*href);
    }
    manifest.url = std::move(*url);
    auto signature = optional_text(json, "signature");
    if (!signature) return lib::fail(std::move(signature).error());
    manifest.signature = std::move(*signature);

    // Without platforms the top-level pair is required, and choose_update_download relies on this
    // when it dereferences both.
    if (!manifest.platforms) {
        if (!manifest.url) return lib::fail("the `url` field was not set on the updater response");
        if (!manifest.signature) return lib::fail("the `signature` field was not set on the updater response");
    }
    return manifest;
}

lib::Result<std::optional<UpdateDownload>> choose_update_download(const UpdateManifest& manifest,
                                                                  const lib::semver::Version& current,
                                                                  bool accept_older) {
    const int order = lib::semver::compare(manifest.version, current);
    // With accept_older only an equal version is turned down, so a server offering 1.2.0 to a
    // 1.3.0 client is taken. Otherwise the server's version must be higher.
    if (accept_older ? order == 0 : order <= 0) return std::optional<UpdateDownload>();
    if (!manifest.platforms) return std::optional<UpdateDownload>(UpdateDownload{*manifest.url, *manifest.signature});
    // The first key of update_platform_keys that the manifest holds wins, so the order of that
    // list sets the preference.
    for (const auto key : update_platform_keys) {
        const auto found = manifest.platforms->find(key);
        if (found != manifest.platforms->end()) {
            return std::optional<UpdateDownload>(UpdateDownload{found->second.url, found->second.signature});
        }
    }
    // The failure lists every key tried, quoted and comma-separated, as in `["a", "b"]`.
    std::string keys;
    for (const auto key : update_platform_keys) {
        if (!keys.empty()) keys += ", ";
        keys += "\"" + std::string(key) + "\"";
    }
    return lib::fail("None of the fallback platforms `[" + keys + "]` were found in the response `platforms` object");
}

}  // namespace pelorant
