/*
 * Checks the updater's settings object: how make_client_settings stores it under the "updater"
 * plugin key, how read_update_settings turns such a JSON object into an UpdaterConfig, and when
 * check_update_endpoint accepts a URL. Reading fills defaults for absent members and ignores
 * members it does not know. It fails with a message on a missing key, a wrong type or an unknown
 * value, and on an endpoint that is not https unless plain http is allowed. with_key supplies the
 * required publicKey so each case can focus on one other member.
 */
#include "config/update_settings.hpp"

#include <gtest/gtest.h>

#include <string>

#include "config/client_settings.hpp"

namespace {

using nlohmann::ordered_json;
using pelorant::read_update_settings;
using pelorant::UpdaterConfig;

ordered_json with_key(ordered_json settings) {
    // Only publicKey is required, so objects built with this helper fail only for the member under
    // test.
    settings["publicKey"] = "key";
    return settings;
}

TEST(UpdateSettings, StoresThreeMembersInByteOrderUnderUpdater) {
    auto settings = pelorant::make_client_settings();
    ASSERT_EQ(settings.plugin_settings.size(), 1u);
    // Plugin settings are found by exact key: neither a shorter name nor another letter case finds
    // this entry.
    const auto* stored = settings.plugin_setting("updater");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(settings.plugin_setting("update"), nullptr);
    EXPECT_EQ(settings.plugin_setting("Updater"), nullptr);
    ASSERT_EQ(stored->size(), 3u);
    // ordered_json keeps insertion order, so walking the items checks that the three members were
    // inserted in byte order.
    auto member = stored->items().begin();
    EXPECT_EQ(member.key(), "allowPlainHttp");
    EXPECT_EQ(member.value(), true);
    ++member;
    EXPECT_EQ(member.key(), "endpoints");
    EXPECT_EQ(member.value(), ordered_json::array());
    ++member;
    EXPECT_EQ(member.key(), "publicKey");
    ASSERT_TRUE(member.value().is_string());
    EXPECT_EQ(member.value().get<std::string>().size(), 152u);
}

TEST(ReadUpdateSettings, TheStoredObjectReadsWithEveryDefault) {
    auto stored = pelorant::make_update_settings();
    // The reader takes a pointer to the entry; a null pointer is refused, as the last check of
    // FailsOnEveryBrokenRule shows.
    auto read = read_update_settings(&stored);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_TRUE(read->allow_plain_http);
    EXPECT_FALSE(read->skip_certificate_check);
    EXPECT_FALSE(read->skip_host_name_check);
    EXPECT_FALSE(read->version_bound_signature);
    EXPECT_FALSE(read->accept_older_versions);
    EXPECT_TRUE(read->endpoints.empty());
    EXPECT_EQ(read->public_key, stored["publicKey"].get<std::string>());
    EXPECT_EQ(read->installer_ui, UpdaterConfig::InstallerUi::Passive);
    EXPECT_TRUE(read->extra_installer_args.empty());
}

TEST(ReadUpdateSettings, ReadsEveryMemberItKnowsAndIgnoresTheRest) {
    // Unknown members at both levels, such as "dialog", "pubkey" and windows.other, are ignored.
    // The key is not decoded while reading, and endpoints keep their text as given, upper-case
    // scheme included.
    auto entry = ordered_json::parse(R"({
        "allowPlainHttp": false, "skipCertificateCheck": true, "skipHostNameCheck": true,
        "versionBoundSignature": true, "acceptOlderVersions": true,
        "endpoints": ["https://a.example/latest.json", "HTTPS://b.example/x"], "publicKey": "not even base64",
        "windows": {"installerUi": "quiet", "extraInstallerArgs": ["/norestart", "A=1"], "other": 1},
        "dialog": true, "pubkey": 5})");
    auto read = read_update_settings(&entry);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_FALSE(read->allow_plain_http);
    EXPECT_TRUE(read->skip_certificate_check);
    EXPECT_TRUE(read->skip_host_name_check);
    EXPECT_TRUE(read->version_bound_signature);
    EXPECT_TRUE(read->accept_older_versions);
    EXPECT_EQ(read->endpoints, (std::vector<std::string>{"https://a.example/latest.json", "HTTPS://b.example/x"}));
    EXPECT_EQ(read->public_key, "not even base64");
    EXPECT_EQ(read->installer_ui, UpdaterConfig::InstallerUi::Quiet);
    EXPECT_EQ(read->extra_installer_args, (std::vector<std::string>{"/norestart", "A=1"}));
}

TEST(ReadUpdateSettings, WindowsAbsentNullOrEmptyMeansPassiveWithoutArguments) {
    const char* forms[] = {R"({"publicKey": "k"})", R"({"publicKey": "k", "windows": null})",
                           R"({"publicKey": "k", "windows": {}})"};
    for (const char* form : forms) {
        auto entry = ordered_json::parse(form);
        auto read = read_update_settings(&entry);
        ASSERT_TRUE(read.ok()) << form << ": " << read.error();
        EXPECT_EQ(read->installer_ui, UpdaterConfig::InstallerUi::Passive) << form;
        EXPECT_TRUE(read->extra_installer_args.empty()) << form;
    }
    // "basic" is the third installerUi value; only these lower-case names are accepted.
    auto basic = with_key({{"windows", {{"installerUi", "basic"}}}});
    EXPECT_EQ(read_update_settings(&basic)->installer_ui, UpdaterConfig::InstallerUi::Basic);
}

TEST(ReadUpdateSettings, FailsOnEveryBrokenRule) {
    struct Case {
        const char* json;
        const char* reason;
    };
    // The URL cases set allowPlainHttp so they fail on the URL itself and not on the https rule;
    // "one endpoint not https" fails although its first endpoint is https, so every endpoint is
    // checked.
    const Case cases[] = {
        {"null", "null entry"},
        {"[]", "not an object"},
        {R"({})", "no publicKey"},
        {R"({"publicKey": 1})", "publicKey not a string"},
        {R"({"publicKey": null})", "publicKey null"},
        {R"({"publicKey": "k", "allowPlainHttp": "true"})", "switch as text"},
        {R"({"publicKey": "k", "skipCertificateCheck": 1})", "switch as number"},
        {R"({"publicKey": "k", "skipHostNameCheck": null})", "switch null"},
        {R"({"publicKey": "k", "versionBoundSignature": []})", "switch as array"},
        {R"({"publicKey": "k", "acceptOlderVersions": {}})", "switch as object"},
        {R"({"publicKey": "k", "endpoints": "https://a.example"})", "endpoints not an array"},
        {R"({"publicKey": "k", "endpoints": [1]})", "endpoint not a string"},
        {R"({"publicKey": "k", "allowPlainHttp": true, "endpoints": ["no scheme here"]})", "endpoint no URL"},
        {R"({"publicKey": "k", "allowPlainHttp": true, "endpoints": ["https://exa mple.org/"]})", "bad host"},
        {R"({"publicKey": "k", "allowPlainHttp": true, "endpoints": ["http://a.example:99999/"]})", "bad port"},
        {R"({"publicKey": "k", "endpoints": ["http://a.example/latest.json"]})", "http without allowPlainHttp"},
        {R"({"publicKey": "k", "allowPlainHttp": false, "endpoints": ["https://a.example", "ftp://b.example"]})",
         "one endpoint not https"},
        {R"({"publicKey": "k", "windows": "passive"})", "windows not an object"},
        {R"({"publicKey": "k", "windows": {"installerUi": "Passive"}})", "installerUi in other letter case"},
        {R"({"publicKey": "k", "windows": {"installerUi": "silent"}})", "unknown installerUi"},
        {R"({"publicKey": "k", "windows": {"installerUi": null}})", "installerUi null"},
        {R"({"publicKey": "k", "windows": {"extraInstallerArgs": "/q"}})", "extraInstallerArgs not an array"},
        {R"({"publicKey": "k", "windows": {"extraInstallerArgs": [true]}})", "extraInstallerArgs with a non-string"},
    };
    for (const auto& c : cases) {
        auto entry = ordered_json::parse(c.json);
        auto read = read_update_settings(&entry);
        EXPECT_FALSE(read.ok()) << c.reason;
        // A failure must also carry a non-empty message.
        if (!read.ok()) {
            EXPECT_FALSE(read.error().empty()) << c.reason;
        }
    }
    EXPECT_FALSE(read_update_settings(nullptr).ok());
}

TEST(ReadUpdateSettings, TheHttpsRuleNamesTheSecureProtocol) {
    auto entry = with_key({{"endpoints", {"http://a.example"}}});
    auto read = read_update_settings(&entry);
    ASSERT_FALSE(read.ok());
    // The message text is checked word for word.
    EXPECT_EQ(read.error(), "The configured updater endpoint must use a secure protocol like `https`.");
}

TEST(CheckUpdateEndpoint, AppliesTheHttpsRuleUnlessPlainHttpIsAllowed) {
    UpdaterConfig strict;
    UpdaterConfig plain;
    plain.allow_plain_http = true;
    const char* lookup = "http://10.0.0.5:8080/api/v1/desktop/latest.json";
    // The same http URL passes when allow_plain_http is set and fails under the default config,
    // with the same message that reading gives.
    EXPECT_TRUE(pelorant::check_update_endpoint(plain, lookup).ok());
    auto refused = pelorant::check_update_endpoint(strict, lookup);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "The configured updater endpoint must use a secure protocol like `https`.");
    EXPECT_TRUE(pelorant::check_update_endpoint(strict, "https://aula.example/api/v1/desktop/latest.json").ok());
}

}  // namespace
