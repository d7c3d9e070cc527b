/*
 * Checks the ClientSetup that build_client_setup returns: the product record, the client's
 * settings and their security defaults, the handing over of stored files and page scripts, and the
 * command authority with its grant scope cache. The build helper marks the test failed on an error
 * and otherwise returns the record.
 */
#include "config/client_setup.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Stored files with nothing in them; the build only needs an object whose address can be checked
// afterwards.
class EmptyFiles : public shell::StoredFiles {
public:
    void setup() override {}
    std::optional<std::string> get(std::string_view) const override { return std::nullopt; }
    std::vector<std::string> paths() const override { return {}; }
    std::vector<std::string> script_hashes(std::string_view) const override { return {}; }
};

// Builds with no stored files and no page scripts unless a test gives them; a failed build reports
// its error text.
pelorant::ClientSetup build(std::unique_ptr<shell::StoredFiles> source = nullptr,
                            std::optional<std::vector<std::string>> scripts = std::nullopt) {
    auto built = pelorant::build_client_setup(std::move(source), std::move(scripts));
    EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error());
    return std::move(built).value();
}

// The description is checked by its length only, 92 characters, and the version both as numbers
// and as the text 0.1.3.
TEST(ProductInfo, CarriesTheClientsNameVersionAndDescription) {
    auto product = build().product;
    EXPECT_EQ(product.product_name, "Pelorant");
    EXPECT_EQ(product.version, (lib::semver::Version{0, 1, 3, "", ""}));
    EXPECT_EQ(lib::semver::to_string(product.version), pelorant::product_version_text);
    EXPECT_EQ(pelorant::product_version_text, "0.1.3");
    EXPECT_EQ(product.authors, "");
    EXPECT_EQ(product.description.size(), 92u);
    EXPECT_EQ(product.package_name, "pelorant-desktop");
}

TEST(ClientSettings, HoldTheClientsOwnValuesAndShellDefaultsElsewhere) {
    auto settings = build().settings;
    // Only the identifier's length, 19, and its ending are checked.
    EXPECT_EQ(settings.identifier.size(), 19u);
    EXPECT_TRUE(settings.identifier.ends_with(".desktop"));
    EXPECT_EQ(settings.product_name, "Pelorant");
    ASSERT_EQ(settings.window_list.size(), 1u);
    EXPECT_EQ(settings.window_list[0], pelorant::client_window_settings());
    EXPECT_FALSE(settings.tray_icon.has_value());
    EXPECT_TRUE(settings.page_script_api);
    EXPECT_FALSE(settings.private_platform_api);
    EXPECT_FALSE(settings.linux_app_id);
    EXPECT_EQ(settings.frontend_folder, "../ui");
    EXPECT_EQ(settings.packaging.package_icons,
              (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/icon.ico"}));
    const auto& security = settings.security;
    EXPECT_FALSE(security.page_policy.has_value());
    EXPECT_FALSE(security.dev_page_policy.has_value());
    EXPECT_FALSE(security.lock_object_prototype);
    EXPECT_EQ(security.keep_page_policy, (std::variant<bool, std::vector<std::string>>(false)));
    EXPECT_FALSE(security.local_file_protocol.enabled);
    EXPECT_TRUE(security.local_file_protocol.scope.empty());
    EXPECT_TRUE(std::holds_alternative<pelorant::PlainIsolation>(security.isolation_mode));
    EXPECT_TRUE(security.declared_grants.empty());
    EXPECT_FALSE(security.extra_headers.has_value());
}

// The stored files object is kept at the address it was given, and the page scripts keep their
// order.
TEST(BuildClientSetup, TakesOverTheStoredFilesAndThePageScripts) {
    auto source = std::make_unique<EmptyFiles>();
    const shell::StoredFiles* given = source.get();
    auto setup = build(std::move(source), std::vector<std::string>{"api();", "updater();"});
    EXPECT_EQ(setup.stored_files.get(), given);
    EXPECT_EQ(setup.page_scripts, (std::vector<std::string>{"api();", "updater();"}));
    EXPECT_FALSE(setup.app_icon.has_value());
    // A Linux program file carries no icon resource.
    EXPECT_FALSE(setup.default_window_icon.has_value());
}

// Two builds give equal window, plugin, version and icon records.
TEST(BuildClientSetup, TwoBuildsGiveEqualRecords) {
    auto first = build();
    auto second = build();
    EXPECT_EQ(first.settings.window_list, second.settings.window_list);
    EXPECT_EQ(first.settings.plugin_settings, second.settings.plugin_settings);
    EXPECT_EQ(first.product.version, second.product.version);
    EXPECT_EQ(first.default_window_icon, second.default_window_icon);
}

// Twelve permission definitions and ten allowed commands, none denied; the table has no grant
// scope keys, so the cache is empty.
TEST(BuildClientSetup, HoldsTheAuthorityOverTheCatalogueAndTheTables) {
    auto setup = build();
    EXPECT_EQ(setup.authority.definitions.size(), 12u);
    EXPECT_EQ(setup.authority.allowed.size(), 10u);
    EXPECT_TRUE(setup.authority.denied.empty());
    EXPECT_TRUE(setup.authority.grant_scope_cache.empty()) << "no scope keys, no cache slots";
    EXPECT_TRUE(setup.authority.guard_own_commands);
}

// The cache gets one slot per scope key, not one per number up to the largest: keys 7 and 2 give
// two slots, not eight, and both start empty.
TEST(MakeCommandAuthority, MakesOneEmptyCacheSlotPerGrantScopeKey) {
    pelorant::CommandAccessTable table;
    table.grant_scopes[7] = nlohmann::json::array();
    table.grant_scopes[2] = nlohmann::json::array();
    auto authority = pelorant::make_command_authority({}, std::move(table));
    ASSERT_EQ(authority.grant_scope_cache.size(), 2u);
    EXPECT_FALSE(authority.grant_scope_cache[0] || authority.grant_scope_cache[1]);
}

}  // namespace
