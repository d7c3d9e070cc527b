// Stand-ins for command bodies and hooks whose own files have not landed yet. Each is one definition, so the file
// that brings the real body removes its stand-in here (and this file goes with the last one).
#include "src/commands.hpp"
#include "src/watch.hpp"

namespace pelorant {

namespace {

CommandResult not_available(const char* command) {
    return lib::fail(shell::Json(std::string(command) + " is not available yet"));
}

}  // namespace

CommandResult find_server(shell::App&) { return not_available("find_server"); }

CommandResult save_server(shell::App&, std::string) { return not_available("save_server"); }

CommandResult check_update(shell::App&) { return not_available("check_update"); }

CommandResult install_update(shell::App&) { return not_available("install_update"); }

// Until the connection watch lands, nothing watches the server.
lib::Status start_connection_watch(shell::App&) { return {}; }

}  // namespace pelorant
