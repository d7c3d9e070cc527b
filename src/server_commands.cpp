#include <filesystem>
#include <system_error>
#include <utility>

#include "lib/os/file.hpp"
#include "lib/os/os_error.hpp"
#include "shell/tasks.hpp"
#include "src/addresses.hpp"
#include "src/commands.hpp"
#include "src/net.hpp"
#include "src/protect.hpp"
#include "src/search.hpp"

namespace pelorant {
namespace {

constexpr std::string_view no_server_suffix = " no responde como un servidor de Pelorant.";
constexpr std::string_view needs_teacher = "Hace falta la clave del docente para cambiar de servidor.";

shell::Json tried_json(const std::vector<std::string>& tried) {
    shell::Json list = shell::Json::array();
    for (const auto& address : tried) list.push_back(address);
    return list;
}

// What `save_server` does once its probe has ended, in the command's task.
CommandResult keep_server(shell::App& app, const std::string& normalized,
                          const lib::Result<std::optional<PingAnswer>>& probe) {
    // A probe that could not run answers like one without an answer.
    if (!probe || !*probe) return lib::fail(shell::Json(normalized + std::string(no_server_suffix)));

    auto folder = app.paths().roaming_dir();
    if (!folder) return lib::fail(shell::Json(folder.error()));
    std::error_code error;
    std::filesystem::create_directories(*folder, error);
    if (error) return lib::fail(shell::Json(lib::os::error_text(error.value())));
    // Written to a temporary file and renamed over the old one, so a failed write keeps the former address.
    auto written = lib::fs::write_file_atomic(*folder / server_file_name, normalized);
    if (!written) return lib::fail(shell::Json(written.error()));

    set_server(app, normalized);
    return found_server_json(make_found_server(normalized, **probe));
}

// The probe, the file and the chosen server, once the address may be kept.
void store_server(shell::App& app, const std::string& address, CommandAnswer answer) {
    std::string normalized = normalize_address(address);
    shell::run_blocking(
        app.tasks(), [copy = normalized] { return ping_server(copy); },
        [&app, normalized, answer = std::move(answer)](const lib::Result<std::optional<PingAnswer>>& probe) {
            answer(keep_server(app, normalized, probe));
        });
}

}  // namespace

void find_server(shell::App& app, CommandAnswer answer) {
    auto list = server_candidates(app);
    auto tried = list;
    shell::run_blocking(
        app.tasks(), [list = std::move(list)]() mutable { return probe_candidates(std::move(list)); },
        [&app, tried = std::move(tried),
         answer = std::move(answer)](const lib::Result<std::optional<FoundServer>>& search) {
            // A search that failed or could not run answers like one without an answer.
            if (!search || !*search) return answer(lib::fail(tried_json(tried)));
            // Stored before the reply: the local screen's next steps ask the chosen server.
            set_server(app, (*search)->url);
            answer(found_server_json(**search));
        });
}

void save_server(shell::App& app, std::string address, CommandAnswer answer) {
    // With the lock on, a typed address is a way out as `change_server` is: the teacher's password first.
    with_teacher(
        app, ProtectedAction::ChangeServer, [&app, address, answer] { store_server(app, address, answer); },
        [answer] { answer(lib::fail(shell::Json(std::string(needs_teacher)))); });
}

}  // namespace pelorant
