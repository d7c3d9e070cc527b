#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "config/command_access_table.hpp"
#include "config/permission_definitions.hpp"

namespace pelorant {

// What the access check consults for every page call. Read-only after start-up; the lock is taken around each
// lookup so that a later change of the tables could not race a check.
struct CommandAuthority {
    PermissionDefinitions definitions;
    GrantTable allowed;
    GrantTable denied;
    std::map<std::uint64_t, nlohmann::json> grant_scopes;
    std::map<std::string, nlohmann::json> group_scopes;
    // One slot per key of grant_scopes, in ascending key order.
    std::vector<std::optional<nlohmann::json>> grant_scope_cache;
    std::map<std::string, nlohmann::json> group_scope_cache;
    bool guard_own_commands = true;
    std::shared_ptr<std::mutex> lock = std::make_shared<std::mutex>();
};

CommandAuthority make_command_authority(PermissionDefinitions definitions, CommandAccessTable table);

}  // namespace pelorant
