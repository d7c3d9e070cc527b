/*
 * Moves the permission catalogue and a command access table into one authority. The grant scope
 * cache is sized to one empty slot per grant scope before the scopes themselves are moved out of
 * the table.
 */
#include "config/command_authority.hpp"

namespace pelorant {

CommandAuthority make_command_authority(PermissionDefinitions definitions, CommandAccessTable table) {
    CommandAuthority authority;
    // std::map keeps grant_scopes in ascending key order already.
    authority.grant_scope_cache.resize(table.grant_scopes.size());
    authority.definitions = std::move(definitions);
    authority.allowed = std::move(table.allowed);
    authority.denied = std::move(table.denied);
    authority.grant_scopes = std::move(table.grant_scopes);
    authority.group_scopes = std::move(table.group_scopes);
    authority.guard_own_commands = table.guard_own_commands;
    return authority;
}

}  // namespace pelorant
