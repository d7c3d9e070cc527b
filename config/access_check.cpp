/*
 * Decides whether one page call reaches a handler. admit_page_call first compares the call's
 * invoke key with the expected one. It then derives the call's origin from the page URL and, under
 * the authority's lock, asks resolve_call_grants which grants admit it; denials are checked before
 * allowed grants, and any matching denial refuses the call. An admitted call has its name split
 * into module and command and goes to either the module handler or the program handler, which
 * answers it or reports the command as unknown.
 */
#include "config/access_check.hpp"

#include <cstdio>
#include <mutex>

#include "lib/crypto/crypto.hpp"
#include "shell/local_origin.hpp"

namespace pelorant {
namespace {

bool same_key(std::string_view a, std::string_view b) { return lib::crypto::equal_constant_time(a, b); }

// Stops at the first pattern that matches; an empty list matches no label.
bool any_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
    for (const auto& pattern : patterns) {
        if (label_matches(pattern, label)) return true;
    }
    return false;
}

}  // namespace

// The local screen is served only under the shell's own scheme: an http or https page on the local host name is
// whatever the network answers for that name.
bool is_local_page(const lib::url::Url& page) {
    return page.scheme == shell::local_origin_scheme && page.host && *page.host == shell::local_origin_host &&
           !page.port;
}

bool grant_admits(const CommandGrant& grant, const CallOrigin& origin, std::string_view window_label,
                  std::string_view webview_label) {
    // A null pointer here means the grant is for the local screen.
    const auto* remote = std::get_if<RemotePagePattern>(&grant.origin);
    // A local grant admits only the local screen, a remote one only the pages its pattern matches.
    if (origin.local() && remote) return false;
    if (!origin.local() && !remote) return false;
    // Only a remote origin gets here with a remote grant, so origin.remote holds a URL.
    if (remote && !page_matches(*remote, *origin.remote)) return false;
    // Either label list can admit the call. Grants built by append_grants have no web view
    // patterns, so they admit by window label alone.
    return any_matches(grant.webview_patterns, webview_label) || any_matches(grant.window_patterns, window_label);
}

// For example, "plugin:updater|check|x" gives {true, "updater", "check"}, "plugin:updater" gives
// {true, "updater", ""}, and "toggle_fullscreen" gives {false, "", "toggle_fullscreen"}.
CommandName split_command_name(std::string_view name) {
    constexpr std::string_view module_prefix = "plugin:";
    if (!name.starts_with(module_prefix)) return {false, {}, std::string(name)};
    std::string_view rest = name.substr(module_prefix.size());
    auto bar = rest.find('|');
    if (bar == std::string_view::npos) return {true, std::string(rest), {}};
    auto piece = rest.substr(bar + 1);
    return {true, std::string(rest.substr(0, bar)), std::string(piece.substr(0, piece.find('|')))};
}

std::optional<std::vector<CommandGrant>> resolve_call_grants(const CommandAuthority& authority,
                                                             std::string_view command, std::string_view window_label,
                                                             std::string_view webview_label, const CallOrigin& origin) {
    // Denials ignore labels. A local denial refuses every local call, and a remote denial refuses
    // the remote pages its pattern matches.
    if (auto denied = authority.denied.find(std::string(command)); denied != authority.denied.end()) {
        for (const auto& grant : denied->second) {
            const auto* remote = std::get_if<RemotePagePattern>(&grant.origin);
            if (origin.local() && !remote) return std::nullopt;
            if (!origin.local() && remote && page_matches(*remote, *origin.remote)) return std::nullopt;
        }
    }
    auto allowed = authority.allowed.find(std::string(command));
    // A command with no allowed entry is refused even when no denial matched it.
    if (allowed == authority.allowed.end()) return std::nullopt;
    std::vector<CommandGrant> admitted;
    admitted.reserve(4);
    for (const auto& grant : allowed->second) {
        if (grant_admits(grant, origin, window_label, webview_label)) admitted.push_back(grant);
    }
    // An entry whose grants all fail gives the same result as having no entry at all.
    if (admitted.empty()) return std::nullopt;
    return admitted;
}

void admit_page_call(const CommandAuthority& authority, std::string_view invoke_key, shell::PageCall call,
                     const ProgramHandler& program, const ModuleHandler& module) {
    // A wrong key gets no reply at all; the only trace is the line on stderr.
    if (!same_key(call.invoke_key, invoke_key)) {
        std::fputs("pelorant: dropped a page call that carried a wrong invoke key\n", stderr);
        return;
    }

    CallOrigin origin;
    auto page = lib::url::parse(call.page_url);
    // A page URL that does not parse is no local page, and no remote pattern can match it.
    if (!page || !is_local_page(*page)) origin.remote = page ? std::move(page).value() : lib::url::Url{};

    std::optional<std::vector<CommandGrant>> grants;
    bool guard_own_commands = true;
    {
        // Grants are resolved from the full command name, before it is split. The results are
        // copied out so the handlers run without holding the lock.
        std::lock_guard lock(*authority.lock);
        grants = resolve_call_grants(authority, call.command, call.window_label, call.webview_label, origin);
        guard_own_commands = authority.guard_own_commands;
    }

    const std::string name = std::move(call.command);
    CommandName split = split_command_name(name);
    // There are three ways in: a program command from the local screen when guard_own_commands is
    // off, the channel fetch command from any page, or at least one admitting grant.
    const bool allowed = (!split.is_module && origin.local() && !guard_own_commands) || name == channel_fetch_command ||
                         grants.has_value();
    if (!allowed) {
        call.reply.fail("Command " + name + " not allowed by ACL");
        return;
    }

    // The reply is copied before call.reply moves into the admitted call, so it can still refuse
    // the call when no handler takes it.
    shell::Reply reply = call.reply;
    AdmittedCall admitted{split.command,
                          std::move(call.args),
                          call.raw_payload,
                          Caller{std::move(call.page_url), std::move(call.window_label), std::move(call.webview_label)},
                          std::move(call.reply),
                          std::move(grants)};
    // A missing handler counts the same as a handler that declines.
    bool taken = split.is_module ? (module && module(std::move(split.module), std::move(admitted)))
                                 : (program && program(std::move(admitted)));
    // This refusal names the split command, while the earlier refusal names the full name.
    if (!taken) reply.fail("Command " + split.command + " not found");
}

}  // namespace pelorant
