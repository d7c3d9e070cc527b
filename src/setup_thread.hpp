#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/client_setup.hpp"
#include "lib/result.hpp"
#include "shell/stored_files.hpp"

namespace pelorant {

inline constexpr std::size_t setup_thread_stack_size = 8 * 1024 * 1024;
inline constexpr const char* setup_thread_name = "pelorant-setup";

// Runs `body` on a thread of its own with a stack of exactly 8 MiB and waits for it. Fails with
// "unable to create thread with 8MiB stack: " and the OS error text when the thread cannot be started.
lib::Status run_on_setup_thread(std::function<void()> body);

// Builds the ClientSetup on the setup thread. A failed build has already been reported on standard error by
// the thread; the failure text is then the line that start-up writes.
lib::Result<ClientSetup> run_setup_thread(std::unique_ptr<shell::StoredFiles> source,
                                          std::optional<std::vector<std::string>> page_scripts = std::nullopt);

}  // namespace pelorant
