/*
 * Tests manifest reading and the choice of a download. read_update_manifest turns JSON into a
 * manifest or a failure text, and choose_update_download then compares its version with the
 * running 0.1.3 to pick a download, no update, or a failure. The outcome helper joins both stages
 * into one string, so each case needs only a single expectation. The cases cover version order and
 * syntax, the rule for version and name, per-platform entries with their fallback keys, the
 * top-level url and signature, and the optional notes and pub_date.
 */
#include "src/update_manifest.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using shell::Json;

// The running version 0.1.3, with empty pre-release and build parts.
const lib::semver::Version current{0, 1, 3, "", ""};
// The fallback keys are tried in this order, the msi key before the plain one.
const std::string fallback_failure =
    "None of the fallback platforms `[\"windows-x86_64-msi\", \"windows-x86_64\"]` were found in the response "
    "`platforms` object";

// Each entry's signature is built from its url, so no two entries are alike.
Json entry(const char* url) { return Json{{"url", url}, {"signature", std::string("sig of ") + url}}; }

// What the check makes of a manifest: the download's address, "" for no update, or the failure text.
std::string outcome(const Json& json, bool accept_older = false) {
    // A failure from either stage gets the same prefix, and an empty string means the check
    // succeeded but offers no update.
    auto manifest = pelorant::read_update_manifest(json);
    if (!manifest) return "failure: " + manifest.error();
    auto download = pelorant::choose_update_download(*manifest, current, accept_older);
    if (!download) return "failure: " + download.error();
    return *download ? (*download)->url : "";
}

TEST(UpdateManifest, OffersOnlyStrictlyNewerVersions) {
    struct Case {
        Json version;
        std::string outcome;
        const char* reason;
    } const cases[] = {
        {"0.1.3", "", "the same version"},
        {"0.1.4", "http://aula/a.msi", "a newer patch"},
        {"0.1.3-beta", "", "a pre-release ranks below its release"},
        {"0.1.3+2", "http://aula/a.msi", "build metadata ranks the same version higher"},
        {"v0.2.0", "http://aula/a.msi", "a leading v is removed"},
        {"vv0.2.0", "http://aula/a.msi", "any number of them"},
        {"0.1.2", "", "an older version"},
    };
    // Each case wraps its version in an otherwise complete top-level manifest, so only the version
    // decides. Build metadata ranks 0.1.3+2 above 0.1.3, and any run of leading lowercase v is
    // dropped.
    for (const auto& c : cases) {
        EXPECT_EQ(outcome({{"version", c.version}, {"url", "http://aula/a.msi"}, {"signature", "s"}}), c.outcome)
            << c.reason;
    }
    // With accept_older set, 0.1.2, below the running 0.1.3, is offered too.
    EXPECT_EQ(outcome({{"version", "0.1.2"}, {"url", "http://aula/a.msi"}, {"signature", "s"}}, true),
              "http://aula/a.msi")
        << "older versions when they are accepted";
}

TEST(UpdateManifest, RefusesVersionsThatAreNoSemanticVersion) {
    // An uppercase V is not removed, and a missing patch number and an empty string are refused
    // just the same.
    for (const char* version : {"V0.2.0", "0.2", ""}) {
        const auto result = outcome({{"version", version}, {"url", "http://aula/a.msi"}, {"signature", "s"}});
        EXPECT_TRUE(result.starts_with("failure: invalid value for `version`: ")) << version << ": " << result;
    }
}

TEST(UpdateManifest, ReadsNameInsteadOfVersionButNotBoth) {
    // name stands in for version when version is absent, and its leading v is removed too.
    const auto manifest =
        pelorant::read_update_manifest({{"name", "v0.2.0"}, {"url", "http://a/"}, {"signature", "s"}});
    ASSERT_TRUE(manifest);
    EXPECT_EQ(lib::semver::to_string(manifest->version), "0.2.0");
    // Having both keys is refused even when they agree.
    EXPECT_EQ(outcome({{"version", "0.2.0"}, {"name", "0.2.0"}, {"url", "http://a/"}, {"signature", "s"}}),
              "failure: duplicate field `version`: the manifest has both `version` and `name`");
    EXPECT_EQ(outcome({{"url", "http://a/"}, {"signature", "s"}}), "failure: missing field `version`");
    EXPECT_EQ(outcome({{"version", 2}, {"url", "http://a/"}, {"signature", "s"}}),
              "failure: invalid type for `version`: expected a string, found number");
}

TEST(UpdateManifest, ChoosesThePlatformEntry) {
    struct Case {
        Json platforms;
        std::string outcome;
        const char* reason;
    } const cases[] = {
        {{{"windows-x86_64", entry("http://aula/b.exe")}}, "http://aula/b.exe", "only the second key"},
        {{{"windows-x86_64", entry("http://aula/b.exe")}, {"windows-x86_64-msi", entry("http://aula/a.msi")}},
         "http://aula/a.msi",
         "the msi key wins"},
        {{{"linux-x86_64", entry("http://aula/c")}}, "failure: " + fallback_failure, "neither key"},
        {{{"linux-x86_64", {{"url", "http://aula/c"}}}, {"windows-x86_64", entry("http://aula/b.exe")}},
         "failure: missing field `platforms.linux-x86_64.signature`",
         "an incomplete entry of another platform"},
        {{{"windows-x86_64", {{"url", "not a url"}, {"signature", "s"}}}},
         "failure: invalid value for `platforms.windows-x86_64.url`: ",
         "an entry whose url is no URL"},
    };
    // Every entry is checked, whether chosen or not: an incomplete linux entry fails the manifest
    // even though windows-x86_64 is present. The msi key wins when both fallback keys exist.
    for (const auto& c : cases) {
        // An outcome ending in ": " is followed by the URL parser's own message.
        const auto result = outcome({{"version", "0.2.0"}, {"platforms", c.platforms}});
        const bool prefix_only = c.outcome.ends_with(": ");
        EXPECT_EQ(prefix_only ? result.substr(0, c.outcome.size()) : result, c.outcome) << c.reason;
    }
    // The version is compared before any platform is chosen, so an older one gives no update even
    // when no key matches.
    EXPECT_EQ(outcome({{"version", "0.1.0"}, {"platforms", {{"linux", entry("http://aula/c")}}}}), "")
        << "an older version is no update, whatever it offers";
    // An empty platforms object still counts as present, so the top-level url is ignored.
    EXPECT_EQ(outcome({{"version", "0.2.0"}, {"platforms", Json::object()}, {"url", "http://aula/top.msi"}}),
              "failure: " + fallback_failure)
        << "platforms present: the top-level url is not used";
}

TEST(UpdateManifest, NeedsATopLevelDownloadWithoutPlatforms) {
    // Without platforms, url and signature are each required at the top level.
    EXPECT_EQ(outcome({{"version", "0.2.0"}, {"signature", "s"}}),
              "failure: the `url` field was not set on the updater response");
    EXPECT_EQ(outcome({{"version", "0.2.0"}, {"url", "http://aula/a.msi"}}),
              "failure: the `signature` field was not set on the updater response");
    EXPECT_EQ(outcome({{"version", "0.2.0"},
                       {"url", "http://aula/a.msi"},
                       {"signature", "s"},
                       {"platforms", nullptr},
                       {"notes", nullptr}}),
              "http://aula/a.msi")
        << "null counts as absent";
    // A url with no scheme is refused as an invalid value.
    EXPECT_TRUE(outcome({{"version", "0.2.0"}, {"url", "a.msi"}, {"signature", "s"}})
                    .starts_with("failure: invalid value for `url`: "))
        << "a relative url";
}

TEST(UpdateManifest, ReadsNotesAndPubDate) {
    // An unknown key such as extra is ignored.
    const Json base = {{"version", "0.2.0"}, {"url", "http://aula/a.msi"}, {"signature", "s"}, {"extra", 1}};
    Json full = base;
    full["notes"] = "Arreglos";
    full["pub_date"] = "2025-03-01T10:00:00+01:00";
    const auto manifest = pelorant::read_update_manifest(full);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(manifest->notes, "Arreglos");
    ASSERT_TRUE(manifest->pub_date);
    // The offset +01:00 is kept as 60 minutes.
    EXPECT_EQ(manifest->pub_date->offset_minutes, 60);

    Json date_only = base;
    date_only["pub_date"] = "2025-03-01";
    // A date without a time and an offset is refused.
    EXPECT_TRUE(outcome(date_only).starts_with("failure: invalid value for `pub_date`: "));
    Json wrong_type = base;
    wrong_type["notes"] = Json::array();
    EXPECT_EQ(outcome(wrong_type), "failure: invalid type for `notes`: expected a string, found array");
    // The manifest itself must be a JSON object.
    EXPECT_EQ(outcome(Json::array()),
              "failure: invalid type: expected the update manifest to be an object, found array");
}

}  // namespace
