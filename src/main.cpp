#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "shell/page_scripts.hpp"
#include "shell/process_args.hpp"
#include "shell/run.hpp"
#include "shell/stored_file_source.hpp"
#include "src/invoke_key.hpp"
#include "src/kiosk.hpp"
#include "src/main_window.hpp"
#include "src/register_client.hpp"
#include "src/setup_thread.hpp"

int main() {
    // The system's own arguments (UTF-16 on Windows), read as everywhere else in the client.
    std::vector<std::string> args = shell::process_args();
    if (auto code = pelorant::handle_kiosk_options(args)) return *code;
    args.clear();

    auto key = pelorant::make_invoke_key();
    if (!key) {
        std::cerr << "no se pudo iniciar Pelorant: " << key.error() << '\n';
        return 101;
    }
    // The registrations come first; they read the configuration only once the shell runs.
    auto client = std::make_shared<pelorant::ClientSetup>();
    shell::RunConfig config = pelorant::register_client(client, *key, pelorant::client_window_watchers());

    auto setup = pelorant::run_setup_thread(
        std::make_unique<shell::StoredFileSource>(shell::embedded_ui_files()),
        std::vector<std::string>{shell::page_script_api(*key), shell::updater_page_script()});
    if (!setup) {
        std::cerr << setup.error() << '\n';
        return 101;
    }
    *client = std::move(setup).value();
    pelorant::apply_client_setup(config, *client);

    // The run returns only when the shell could not start.
    auto run = shell::run(std::move(config));
    std::cerr << "no se pudo iniciar Pelorant: " << run.error() << '\n';
    return 101;
}
