/*
 * Tests the update lookup against a local fake update server: whether it asks at all, the
 * request's path and headers, how the manifest and the settings fill the offered update, how
 * statuses and bodies are judged, the size cap, the https rule, placeholders in the server
 * address, the time limit, and update_endpoint on its own. The fixture's lookup starts
 * lookup_update with a callback that keeps the outcome, then settles the fake runtime's tasks so
 * that the callback has run before the result is read. outcome folds that result into one string
 * that a test can compare.
 */
#include "src/update_lookup.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/support/update_server.hpp"

namespace {

using namespace std::chrono_literals;
using shell::Json;
using Clock = std::chrono::steady_clock;

constexpr const char* manifest_path = "/api/v1/desktop/latest.json";

class LookupUpdate : public UpdateServerTest {
protected:
    // The lookup's outcome, once the fake runtime has run to its end.
    pelorant::LookupOutcome lookup() {
        std::optional<pelorant::LookupOutcome> kept;
        // The outcome arrives only through the callback, so it is kept here and read after settle
        // has run the queued work.
        pelorant::lookup_update(app, [&](pelorant::LookupOutcome outcome) { kept = std::move(outcome); });
        app.fake_tasks().settle();
        // A lookup that never calls back becomes a failure, so the empty optional is never read.
        if (!kept) return lib::fail(std::string("no outcome"));
        return std::move(*kept);
    }
    // The outcome as text: the offered version, "none", or "failure: " and the text.
    std::string outcome() {
        auto update = lookup();
        if (!update) return "failure: " + update.error();
        // A successful lookup holds an optional update: its version when one is offered, otherwise
        // "none".
        return *update ? (*update)->version : "none";
    }

    // The manifest's v0.2.0 is newer than the running 0.1.3, and the lookup reports it as 0.2.0
    // with the leading v removed.
    const Json newer = {{"version", "v0.2.0"}, {"url", "http://127.0.0.1:1/a.msi"}, {"signature", "c2ln"}};
};

TEST_F(LookupUpdate, AsksNothingWithoutAChosenServer) {
    serve_manifest(newer);
    EXPECT_EQ(outcome(), "none");
    // Not one request reaches the server, not even for the manifest.
    EXPECT_TRUE(server.seen().empty());
}

TEST_F(LookupUpdate, AsksTheManifestPathUnderTheServerAsJson) {
    serve_manifest(newer);
    // Extra trailing slashes on the address still lead to the plain manifest path, asked once.
    net->set_chosen_server(server.address() + "//");
    EXPECT_EQ(outcome(), "0.2.0");
    const auto seen = requests(manifest_path);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].headers.find("Accept")->second, "application/json");
    // The agent string carries the running version, 0.1.3, the same value as current_version
    // below.
    EXPECT_EQ(seen[0].headers.find("User-Agent")->second, "pelorant-updater/0.1.3");
    EXPECT_EQ(server.seen().size(), 1u);
}

TEST_F(LookupUpdate, FillsTheUpdateWithTheManifestAndTheSettings) {
    Json manifest = newer;
    manifest["notes"] = "Novedades";
    serve_manifest(manifest);
    // The installer mode and extra arguments come from the settings and the launch arguments from
    // the process arguments. The other fields come from the manifest or the platform.
    config->installer_ui = pelorant::UpdaterConfig::InstallerUi::Quiet;
    config->extra_installer_args = {"/l*v", "x.log"};
    app.set_args({"/usr/bin/pelorant", "--personal"});
    choose_server();
    auto update = lookup();
    ASSERT_TRUE(update) << update.error();
    ASSERT_TRUE(*update);
    const auto& found = **update;
    EXPECT_EQ(found.version, "0.2.0");
    EXPECT_EQ(found.current_version, "0.1.3");
    EXPECT_EQ(found.notes, "Novedades");
    // The target is windows and app_name is Pelorant, though the manifest names neither.
    EXPECT_EQ(found.target, "windows");
    EXPECT_EQ(found.download_url, "http://127.0.0.1:1/a.msi");
    EXPECT_EQ(found.signature, "c2ln");
    EXPECT_EQ(found.raw_json, manifest);
    EXPECT_EQ(found.app_name, "Pelorant");
    EXPECT_EQ(found.launch_args, (std::vector<std::string>{"/usr/bin/pelorant", "--personal"}));
    EXPECT_EQ(found.public_key, config->public_key);
    EXPECT_EQ(found.install_mode, pelorant::UpdaterConfig::InstallerUi::Quiet);
    EXPECT_EQ(found.installer_args, config->extra_installer_args);
    EXPECT_TRUE(found.relaunch);
}

TEST_F(LookupUpdate, HandlesTheServersAnswers) {
    struct Case {
        int status;
        std::string body;
        std::string outcome;
        const char* reason;
    } const cases[] = {
        {204, "", "none", "no content: no update"},
        {404, "{}", "failure: Could not fetch a valid release JSON from the remote", "not found"},
        {500, "{}", "failure: Could not fetch a valid release JSON from the remote", "server error"},
        {200, "", "failure: error decoding response body: ", "an empty body"},
        {200, "<!doctype html><p>Aula", "failure: error decoding response body: ", "an HTML page"},
        {200, R"({"version":"0.1.3","url":"http://a/","signature":"s"})", "none", "not newer"},
        {200, R"({"url":"http://a/","signature":"s"})", "failure: missing field `version`", "no version"},
    };
    // One chosen server serves every case in turn, and each lookup reads whatever answer is served
    // at that moment.
    choose_server();
    for (const auto& c : cases) {
        serve_manifest(c.status, c.body);
        const auto result = outcome();
        // Only the expected prefix is compared, because decoding failures append the parser's own
        // text.
        EXPECT_EQ(result.substr(0, c.outcome.size()), c.outcome) << c.reason << ": " << result;
        if (c.outcome.ends_with(": ")) {
            EXPECT_GT(result.size(), c.outcome.size()) << c.reason << ": the parser's message follows";
        }
    }
}

TEST_F(LookupUpdate, ReadsAManifestOfAtMostOneMebibyte) {
    std::string body = newer.dump();
    // Padding with spaces keeps the JSON valid while the body grows to exactly max_manifest_bytes,
    // and one more space is refused.
    body.resize(pelorant::max_manifest_bytes, ' ');
    choose_server();
    serve_manifest(200, body);
    EXPECT_EQ(outcome(), "0.2.0");
    serve_manifest(200, body + " ");
    EXPECT_EQ(outcome(), "failure: The update manifest was refused: it is larger than 1 MiB");
    // The status decides first: the cap is only for a manifest.
    for (const int status : {404, 500}) {
        // An oversized HTML body sent with a failing status is reported by its status, not by its
        // size.
        serve_manifest(status, body + " ", "text/html");
        EXPECT_EQ(outcome(), "failure: Could not fetch a valid release JSON from the remote") << status;
    }
}

TEST_F(LookupUpdate, RefusesPlainHttpWhenTheSettingsAskForHttps) {
    // The address set by choose_server is plain http, so with plain http forbidden the lookup
    // fails before any request is sent.
    config->allow_plain_http = false;
    serve_manifest(newer);
    choose_server();
    EXPECT_EQ(outcome(), "failure: The configured updater endpoint must use a secure protocol like `https`.");
    EXPECT_TRUE(server.seen().empty());
}

TEST_F(LookupUpdate, FillsPlaceholdersOfTheServerAddress) {
    serve_manifest(newer);
    net->set_chosen_server(server.address() + "/{{target}}-{{arch}}/{{bundle_type}}/{{current_version}}");
    // The lookup fails with the status message, and only the path that was asked matters here.
    EXPECT_EQ(outcome(), "failure: Could not fetch a valid release JSON from the remote");
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    // The address is filled in with target windows, arch x86_64, bundle_type msi and
    // current_version 0.1.3, and the manifest path is appended after it.
    EXPECT_EQ(seen[0].path, "/windows-x86_64/msi/0.1.3/api/v1/desktop/latest.json");
}

TEST_F(LookupUpdate, GivesUpFiveSecondsAfterTheStart) {
    serve_manifest_slowly();
    choose_server();
    const auto start = Clock::now();
    const auto result = outcome();
    const auto took = Clock::now() - start;
    EXPECT_TRUE(result.starts_with("failure: ")) << result;
    // The bounds leave room for scheduling around a five-second limit that is counted from the
    // start.
    EXPECT_GE(took, 4500ms);
    EXPECT_LT(took, 15s);
}

TEST(UpdateEndpoint, StripsTrailingSlashesOnly) {
    // Every trailing slash is removed, but a path such as /base stays in front of the manifest
    // path.
    EXPECT_EQ(*pelorant::update_endpoint("http://10.0.0.5:8080///"), "http://10.0.0.5:8080/api/v1/desktop/latest.json");
    EXPECT_EQ(*pelorant::update_endpoint("https://aula.local/base/"),
              "https://aula.local/base/api/v1/desktop/latest.json");
    // An empty address yields no endpoint rather than a bare path.
    EXPECT_FALSE(pelorant::update_endpoint("")) << "only the path is left";
}

}  // namespace
