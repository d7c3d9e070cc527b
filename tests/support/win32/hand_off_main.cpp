// The installer packages' tests drive the update hand-off's command line with it (tests/packaging):
//   hand_off run msi|nsis INSTALLER passive|quiet|basic [CLIENT ARGUMENTS...]
//     starts the installer with the parameters the hand-off gives it for these client arguments, as the
//     hand-off does but waiting for it, and ends with its exit code;
//   hand_off api INSTALLER [CLIENT ARGUMENTS...]
//     hands the properties of that command line for an MSI package to Windows Installer's API in place of
//     msiexec, with its basic interface, and ends with the API's answer;
//   hand_off args FILE
//     prints, as a JSON array, the arguments the client reads from the command line in FILE (as
//     record_command_line wrote it), without the program's own path;
//   hand_off idle
//     runs until its standard input ends, so that Wine keeps its services between the tests' commands.
#include <windows.h>
// Builds on windows.h.
#include <msi.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "lib/os/file.hpp"
#include "lib/os/wide_windows.hpp"
#include "shell/process_args.hpp"
#include "shell/win32/process_args.hpp"
#include "src/installer.hpp"

namespace {

using Ui = pelorant::UpdaterConfig::InstallerUi;

int run(const std::vector<std::string>& args) {
    if (args.size() < 5) return 2;
    const auto kind = args[2] == "msi" ? pelorant::InstallerKind::Msi : pelorant::InstallerKind::Nsis;
    const Ui mode = args[4] == "quiet" ? Ui::Quiet : args[4] == "basic" ? Ui::Basic : Ui::Passive;
    const std::vector<std::string> launch_args(args.begin() + 5, args.end());
    const auto command = pelorant::installer_command(
        kind, args[3], pelorant::platform_installer_launcher().msiexec_program(), mode, {}, launch_args, true);
    std::printf("%s %s\n", command.program.c_str(), command.parameters.c_str());
    std::fflush(stdout);
    std::wstring line = L"\"" + lib::text::to_wide(command.program) + L"\" " + lib::text::to_wide(command.parameters);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(lib::text::to_wide(command.program).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        std::printf("could not start it: error %lu\n", GetLastError());
        return 3;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

int install_through_api(const std::vector<std::string>& args) {
    if (args.size() < 3) return 2;
    const std::vector<std::string> launch_args(args.begin() + 3, args.end());
    const auto command = pelorant::installer_command(pelorant::InstallerKind::Msi, args[2], "msiexec", Ui::Passive, {},
                                                     launch_args, true);
    constexpr std::string_view options_end = "/promptrestart ";
    const auto properties = command.parameters.substr(command.parameters.find(options_end) + options_end.size());
    std::printf("%s\n", properties.c_str());
    std::fflush(stdout);
    MsiSetInternalUI(INSTALLUILEVEL_BASIC, nullptr);
    return static_cast<int>(
        MsiInstallProductW(lib::text::to_wide(args[2]).c_str(), lib::text::to_wide(properties).c_str()));
}

int print_args(const std::string& file) {
    const auto text = lib::fs::read_file(lib::text::to_wide(file));
    if (!text) return 3;
    auto args = shell::win32::args_from_command_line(lib::text::to_wide(*text).c_str());
    if (!args.empty()) args.erase(args.begin());
    std::printf("%s\n", nlohmann::json(args).dump().c_str());
    return 0;
}

}  // namespace

int main() {
    const auto args = shell::process_args();
    if (args.size() == 2 && args[1] == "idle") {
        char buffer[64];
        DWORD read = 0;
        while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read > 0) {
        }
        return 0;
    }
    if (args.size() >= 2 && args[1] == "run") return run(args);
    if (args.size() >= 2 && args[1] == "api") return install_through_api(args);
    if (args.size() == 3 && args[1] == "args") return print_args(args[2]);
    return 2;
}
