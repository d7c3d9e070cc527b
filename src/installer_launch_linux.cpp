#include <spawn.h>
#include <sys/types.h>

#include <cstdlib>
#include <vector>

#include "lib/os/os_error.hpp"
#include "lib/os/windows_command_line.hpp"
#include "src/installer_launch.hpp"

extern char** environ;

namespace pelorant {

namespace {

// Linux stands in for Windows here: the program is spawned directly, without a shell, with the parameter
// text split as Windows would split it for the program.
class LinuxLauncher : public InstallerLauncher {
public:
    std::string msiexec_program() const override { return pelorant::msiexec_program(std::getenv("SYSTEMROOT"), '/'); }

    lib::Status start(const std::string& program, const std::string& parameters) const override {
        std::vector<std::string> arguments = lib::windows::split_command_line(parameters);
        arguments.insert(arguments.begin(), program);
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t child = 0;
        const int error = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv.data(), environ);
        if (error != 0) return lib::fail(lib::os::error_text(error));
        return {};
    }
};

}  // namespace

const InstallerLauncher& platform_installer_launcher() {
    static const LinuxLauncher launcher;
    return launcher;
}

}  // namespace pelorant
