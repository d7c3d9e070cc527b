#pragma once

#include <chrono>
#include <string_view>

#include "lib/result.hpp"
#include "shell/app.hpp"

namespace pelorant {

// The pause before each cycle of the running client's watch.
inline constexpr std::chrono::milliseconds watch_pause{5000};
// Failed probes in a row after which the window goes back to the local screen.
inline constexpr int watch_threshold = 3;
// The local screen's query after a lost connection.
inline constexpr std::string_view lost_connection_query = "sin_conexion=1";

// Starts the detached thread that sends the main window back to the local screen when the chosen server
// stops answering. Fails with the system's reason when the thread cannot be started.
lib::Status start_connection_watch(shell::App& app, std::chrono::milliseconds pause);

// The thread's body: a pause, then one step, for the life of the process.
[[noreturn]] void connection_watch(shell::App& app, std::chrono::milliseconds pause);

// One cycle after its pause: probes the chosen server and counts the failures in a row in `fails`. From the
// threshold on, a failure sends the window back unless it shows the local screen or a play page; the web
// view's own error page goes back whatever address failed.
void watch_step(shell::App& app, int& fails);

}  // namespace pelorant
