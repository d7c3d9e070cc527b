#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "lib/result.hpp"
#include "lib/rfc3339/rfc3339.hpp"
#include "lib/semver/semver.hpp"
#include "shell/page_call.hpp"

namespace pelorant {

struct PlatformEntry {
    std::string url;
    std::string signature;
};

// The classroom server's description of the newest client it offers.
struct UpdateManifest {
    lib::semver::Version version;
    std::optional<std::string> notes;
    std::optional<lib::rfc3339::DateTime> pub_date;
    std::optional<std::map<std::string, PlatformEntry, std::less<>>> platforms;
    std::optional<std::string> url;
    std::optional<std::string> signature;
};

// The platform keys this client looks for, in the order they are tried.
inline constexpr std::array<std::string_view, 2> update_platform_keys = {"windows-x86_64-msi", "windows-x86_64"};

// Reads a manifest from its JSON value; the failure is a text naming what does not fit.
lib::Result<UpdateManifest> read_update_manifest(const shell::Json& json);

struct UpdateDownload {
    std::string url;
    std::string signature;
};

// The download for this client when the manifest offers a version it should take: strictly newer than
// `current`, or with `accept_older`, any other version. Nothing when there is no such version.
lib::Result<std::optional<UpdateDownload>> choose_update_download(const UpdateManifest& manifest,
                                                                  const lib::semver::Version& current,
                                                                  bool accept_older);

}  // namespace pelorant
