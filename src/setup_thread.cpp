/*
 * Runs the client-setup build on the setup thread and waits for it. A thread that cannot start
 * passes on its own error text, while a failed build is printed by the thread and answered here
 * with one fixed text.
 */
#include "src/setup_thread.hpp"

#include <cstdio>
#include <utility>

namespace pelorant {

lib::Result<ClientSetup> run_setup_thread(std::unique_ptr<shell::StoredFiles> source,
                                          std::optional<std::vector<std::string>> page_scripts) {
    // Filled inside the thread body and read only after run_on_setup_thread has joined that
    // thread.
    std::optional<lib::Result<ClientSetup>> built;
    auto started = run_on_setup_thread([&] {
        built.emplace(build_client_setup(std::move(source), std::move(page_scripts)));
        if (!built->ok()) std::fprintf(stderr, "thread '%s' failed: %s\n", setup_thread_name, built->error().c_str());
    });
    if (!started) return lib::fail(std::move(started).error());
    if (!built->ok()) return lib::fail("failed to build the client setup");
    return std::move(*built);
}

}  // namespace pelorant
