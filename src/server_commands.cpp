#include <exception>
#include <filesystem>
#include <system_error>

#include "lib/file.hpp"
#include "lib/os_error.hpp"
#include "shell/tasks.hpp"
#include "src/addresses.hpp"
#include "src/commands.hpp"
#include "src/net.hpp"
#include "src/search.hpp"

namespace pelorant {
namespace {

constexpr std::string_view no_server_suffix = " no responde como un servidor de Pelorant.";

shell::Json tried_json(const std::vector<std::string>& tried) {
    shell::Json list = shell::Json::array();
    for (const auto& address : tried) list.push_back(address);
    return list;
}

}  // namespace

CommandResult find_server(shell::App& app) {
    auto list = server_candidates(app);
    const auto tried = list;
    std::optional<FoundServer> found;
    try {
        auto outcome = shell::run_blocking(
            app.tasks(), [list = std::move(list)]() mutable { return probe_candidates(std::move(list)); });
        if (outcome) found = std::move(outcome.value());
    } catch (const std::exception&) {
        // A blocking task that failed answers like a search without an answer.
    }
    if (!found) return lib::fail(tried_json(tried));
    // Stored before the reply: the local screen's next steps ask the chosen server.
    set_server(app, found->url);
    return found_server_json(*found);
}

CommandResult save_server(shell::App& app, std::string address) {
    const std::string normalized = normalize_address(address);
    std::optional<PingAnswer> answer;
    try {
        answer = shell::run_blocking(app.tasks(), [copy = normalized] { return ping_server(copy); });
    } catch (const std::exception&) {
        answer.reset();
    }
    if (!answer) return lib::fail(shell::Json(normalized + std::string(no_server_suffix)));

    auto folder = app.paths().roaming_dir();
    if (!folder) return lib::fail(shell::Json(folder.error()));
    std::error_code error;
    std::filesystem::create_directories(*folder, error);
    if (error) return lib::fail(shell::Json(lib::os::error_text(error.value())));
    // Written to a temporary file and renamed over the old one, so a failed write keeps the former address.
    auto written = lib::fs::write_file_atomic(*folder / server_file_name, normalized);
    if (!written) return lib::fail(shell::Json(written.error()));

    set_server(app, normalized);
    return found_server_json(make_found_server(normalized, *answer));
}

}  // namespace pelorant
