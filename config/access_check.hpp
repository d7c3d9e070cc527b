#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/command_access_table.hpp"
#include "config/command_authority.hpp"
#include "lib/url/url.hpp"
#include "shell/page_call.hpp"

namespace pelorant {

// The shell's command by which its page script fetches a queued payload of a response channel.
inline constexpr std::string_view channel_fetch_command = "plugin:__channel__|fetch_queue";

// Local: a page of the local screen; remote: any other page, with its URL.
struct CallOrigin {
    std::optional<lib::url::Url> remote;
    bool local() const { return !remote.has_value(); }
};

struct Caller {
    std::string page_url;
    std::string window_label;
    std::string webview_label;
};

// What an admitted call carries to its handler.
struct AdmittedCall {
    std::string command;
    // The arguments as JSON text, unparsed (see `shell::PageCall::args`).
    std::string body;
    bool raw_payload = false;
    Caller caller;
    shell::Reply reply;
    std::optional<std::vector<CommandGrant>> grants;
};

// Handlers answer through the reply and give true, or give false without answering when they do not know the
// command.
using ProgramHandler = std::function<bool(AdmittedCall)>;
using ModuleHandler = std::function<bool(std::string module, AdmittedCall)>;

bool is_local_page(const lib::url::Url& page);

// A command name as a page invokes it: "plugin:" module "|" command names a module's command, anything else a
// command of the program. A module name without "|" names no command; a second "|" ends the command's name.
struct CommandName {
    bool is_module = false;
    std::string module;
    std::string command;
};

CommandName split_command_name(std::string_view name);

bool grant_admits(const CommandGrant& grant, const CallOrigin& origin, std::string_view window_label,
                  std::string_view webview_label);

std::optional<std::vector<CommandGrant>> resolve_call_grants(const CommandAuthority& authority,
                                                             std::string_view command, std::string_view window_label,
                                                             std::string_view webview_label, const CallOrigin& origin);

// Decides one page call: hands it to one handler, answers it with a refusal, or drops it (wrong invoke key).
void admit_page_call(const CommandAuthority& authority, std::string_view invoke_key, shell::PageCall call,
                     const ProgramHandler& program, const ModuleHandler& module);

}  // namespace pelorant
