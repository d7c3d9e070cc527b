#include "src/update_manifest.hpp"
#include "tests/fuzz/fuzz_check.hpp"

// The body of a manifest answer, read as the update lookup reads it: JSON, then the manifest, then the choice
// of download for this client.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const shell::Json json = shell::Json::parse(fuzz::text(data, size), nullptr, false);
    if (json.is_discarded()) return 0;
    const auto manifest = pelorant::read_update_manifest(json);
    if (!manifest) return 0;
    static const lib::semver::Version current{1, 2, 3, "", ""};
    for (const bool accept_older : {false, true}) {
        const auto download = pelorant::choose_update_download(*manifest, current, accept_older);
        if (download && *download) fuzz::check(!(*download)->url.empty(), "a chosen download has its address");
    }
    return 0;
}
