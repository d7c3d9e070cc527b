/*
 * Checks the permission definitions map from build_permission_definitions: which groups it holds,
 * how many permissions each has, their iteration order and their default sets. Groups and
 * permissions sit in ordered maps, so they iterate in key order, while default set members are
 * vectors that keep the order they were given in. A last test covers insert_replacing, which
 * stores a value under a key and returns any value it displaced.
 */
#include "config/permission_definitions.hpp"

#include <gtest/gtest.h>

#include <set>

namespace pelorant {
namespace {

TEST(PermissionDefinitions, HoldsTwelveGroupsWithTheirCountsInKeyOrder) {
    auto definitions = build_permission_definitions();
    std::vector<std::string> keys;
    std::vector<std::size_t> counts;
    std::size_t total = 0;
    for (const auto& [key, group] : definitions) {
        keys.push_back(key);
        counts.push_back(group.permissions.size());
        total += group.permissions.size();
    }
    // The keys come out sorted, as iteration of the ordered map yields them.
    EXPECT_EQ(keys, (std::vector<std::string>{"client-commands", "core", "shell-app", "shell-event", "shell-image",
                                              "shell-menu", "shell-path", "shell-resources", "shell-tray",
                                              "shell-webview", "shell-window", "updater"}));
    // The per-group counts add up to 20+0+32+8+10+44+16+2+24+36+158+8 = 358.
    EXPECT_EQ(counts, (std::vector<std::size_t>{20, 0, 32, 8, 10, 44, 16, 2, 24, 36, 158, 8}));
    EXPECT_EQ(total, 358u);
}

TEST(PermissionDefinitions, ClientCommandsIterateAllowsBeforeDeniesAndHaveNoDefaultSet) {
    auto definitions = build_permission_definitions();
    const auto& group = definitions.at("client-commands");
    EXPECT_FALSE(group.default_set.has_value());
    std::vector<std::string> ids;
    // Ids sort by bytes, so the ten "allow-" ids come before the ten "deny-" ids, and each half is
    // alphabetical by command.
    for (const auto& [id, permission] : group.permissions) ids.push_back(id);
    ASSERT_EQ(ids.size(), 20u);
    EXPECT_EQ(ids[0], "allow-app-version");
    EXPECT_EQ(ids[9], "allow-toggle-fullscreen");
    EXPECT_EQ(ids[10], "deny-app-version");
    EXPECT_EQ(ids[19], "deny-toggle-fullscreen");
    // An allow permission names its command only under allow, and a deny permission only under
    // deny.
    EXPECT_EQ(group.permissions.at("allow-quit-app").commands.allow, std::vector<std::string>{"quit_app"});
    EXPECT_TRUE(group.permissions.at("allow-quit-app").commands.deny.empty());
    EXPECT_EQ(group.permissions.at("deny-quit-app").commands.deny, std::vector<std::string>{"quit_app"});
}

TEST(PermissionDefinitions, DefaultSetsKeepTheirGivenOrder) {
    auto definitions = build_permission_definitions();
    const auto& core = definitions.at("core");
    EXPECT_TRUE(core.permissions.empty());
    // core owns no permissions; its default set only refers to other groups' defaults, written as
    // "group:default".
    ASSERT_TRUE(core.default_set);
    EXPECT_EQ(core.default_set->permissions,
              (std::vector<std::string>{"shell-path:default", "shell-event:default", "shell-window:default",
                                        "shell-webview:default", "shell-app:default", "shell-image:default",
                                        "shell-resources:default", "shell-menu:default", "shell-tray:default"}));

    const auto& updater = definitions.at("updater");
    std::vector<std::string> ids;
    for (const auto& [id, permission] : updater.permissions) ids.push_back(id);
    // "allow-download" is a prefix of "allow-download-and-install", so it sorts just before it in
    // the map, while the default set keeps install before download-and-install.
    EXPECT_EQ(
        std::vector<std::string>(ids.begin(), ids.begin() + 4),
        (std::vector<std::string>{"allow-check", "allow-download", "allow-download-and-install", "allow-install"}))
        << "a prefix sorts first";
    EXPECT_EQ(
        updater.default_set->permissions,
        (std::vector<std::string>{"allow-check", "allow-download", "allow-install", "allow-download-and-install"}));
}

TEST(PermissionDefinitions, EveryPermissionNamesOneCommandAndModuleDefaultsAreOwnAllows) {
    auto definitions = build_permission_definitions();
    std::vector<std::size_t> default_sizes;
    for (const auto& [key, group] : definitions) {
        for (const auto& [id, permission] : group.permissions) {
            EXPECT_EQ(id, permission.identifier);
            // Exactly one command per permission, under either allow or deny.
            EXPECT_EQ(permission.commands.allow.size() + permission.commands.deny.size(), 1u) << id;
            const auto& command =
                permission.commands.allow.empty() ? permission.commands.deny[0] : permission.commands.allow[0];
            // The id must equal what permission_identifier builds from the allow flag and the
            // command, so ids and commands cannot drift apart.
            EXPECT_EQ(id, permission_identifier(!permission.commands.allow.empty(), command));
            EXPECT_FALSE(permission.description || permission.scope.allow || permission.scope.deny ||
                         permission.platforms || permission.version)
                << id;
        }
        EXPECT_TRUE(group.permission_sets.empty());
        EXPECT_FALSE(group.global_scope_schema);
        if (!group.default_set) continue;
        EXPECT_EQ(group.default_set->identifier, "default");
        EXPECT_EQ(group.default_set->description, "");
        // A set drops duplicates, so equal sizes mean each default set lists every member once.
        std::set<std::string> unique(group.default_set->permissions.begin(), group.default_set->permissions.end());
        EXPECT_EQ(unique.size(), group.default_set->permissions.size()) << key;
        // core is left out of the member check because its members refer to other groups'
        // defaults, not to its own "allow-" ids.
        if (key == "core") continue;
        default_sizes.push_back(group.default_set->permissions.size());
        for (const auto& member : group.default_set->permissions) {
            EXPECT_TRUE(member.starts_with("allow-") && group.permissions.count(member)) << key << " " << member;
        }
    }
    // Ten sizes in key order, one for each group with a default set other than core;
    // client-commands has none.
    EXPECT_EQ(default_sizes, (std::vector<std::size_t>{8, 4, 5, 22, 8, 1, 12, 4, 28, 4}));
}

TEST(PermissionDefinitions, InsertUnderAPresentKeyReplacesAndHandsTheOldValueBack) {
    std::map<std::string, int> map;
    // A first insert returns nothing; a second returns the displaced value and leaves the new one
    // in the map.
    EXPECT_FALSE(insert_replacing(map, "a", 1));
    auto old = insert_replacing(map, "a", 2);
    ASSERT_TRUE(old);
    EXPECT_EQ(*old, 1);
    EXPECT_EQ(map.at("a"), 2);
}

}  // namespace
}  // namespace pelorant
