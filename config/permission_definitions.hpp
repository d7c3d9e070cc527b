#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pelorant {

// Inserts under a key, replacing an entry that is there and handing the old value back.
template <class Map, class Value>
std::optional<typename Map::mapped_type> insert_replacing(Map& map, typename Map::key_type key, Value&& value) {
    auto [it, inserted] = map.try_emplace(std::move(key), std::forward<Value>(value));
    if (inserted) return std::nullopt;
    std::optional<typename Map::mapped_type> old(std::move(it->second));
    it->second = std::forward<Value>(value);
    return old;
}

struct PermissionCommands {
    std::vector<std::string> allow;
    std::vector<std::string> deny;
};

struct PermissionScope {
    std::optional<std::vector<nlohmann::json>> allow;
    std::optional<std::vector<nlohmann::json>> deny;
};

struct CommandPermission {
    std::string identifier;
    PermissionCommands commands;
    std::optional<std::string> description;
    PermissionScope scope;
    std::optional<std::vector<std::uint8_t>> platforms;
    std::optional<std::uint64_t> version;
};

struct PermissionList {
    std::string identifier;
    std::string description;
    std::vector<std::string> permissions;
};

struct PermissionGroup {
    std::optional<PermissionList> default_set;
    std::optional<nlohmann::json> global_scope_schema;
    // std::string orders keys byte by byte, a prefix first.
    std::map<std::string, CommandPermission> permissions;
    std::map<std::string, PermissionList> permission_sets;
};

using PermissionDefinitions = std::map<std::string, PermissionGroup>;

// "allow-" or "deny-" and the command name with every "_" made "-".
std::string permission_identifier(bool allow, std::string_view command);

// The catalogue of every permission a page could be granted: the client's own commands, the shell's
// modules and the update component.
PermissionDefinitions build_permission_definitions();

}  // namespace pelorant
