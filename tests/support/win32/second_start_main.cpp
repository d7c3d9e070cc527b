// A second start of the client for the single-instance tests: it hands itself over to the running client
// whose identifier is its first argument, and ends as the client would.
#include "shell/process_args.hpp"
#include "shell/win32/single_instance.hpp"

int main() {
    const auto args = shell::process_args();
    if (args.size() < 2) return 2;
    auto guard = shell::win32::become_running_client(args[1], [](shell::SecondStart) {});
    // Reached only when no client was running: this process then became it.
    return guard ? 3 : 4;
}
