#pragma once

#include "config/access_check.hpp"
#include "shell/app.hpp"

namespace pelorant {

// Takes a call that the access check admitted, if it is one of the client's ten commands: answers three at once
// and starts the others as tasks that answer when done. False, without an answer, for any other name.
bool dispatch_command(shell::App& app, AdmittedCall call);

// False when the client was started on a personal computer ("--personal"); read anew at every call.
bool is_shared(const shell::App& app);

}  // namespace pelorant
