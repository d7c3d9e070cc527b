#pragma once

#include "lib/result.hpp"
#include "shell/app.hpp"

namespace pelorant {

// Starts the detached thread that sends the main window back to the local screen when the chosen server
// stops answering. Fails with the system's reason when the thread cannot be started.
lib::Status start_connection_watch(shell::App& app);

}  // namespace pelorant
