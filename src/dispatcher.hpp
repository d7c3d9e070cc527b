#pragma once

#include "shell/app.hpp"
#include "shell/page_call.hpp"

namespace pelorant {

// Takes a page's call of one of the client's ten commands: answers three at once and starts the others as
// tasks that answer when done. False, without an answer, for any other name.
bool dispatch_command(shell::App& app, shell::PageCall& call);

// False when the client was started on a personal computer ("--personal"); read anew at every call.
bool is_shared(const shell::App& app);

}  // namespace pelorant
