/*
 * Turns downloaded update bytes into a started installer. installer_kind tells the format from the
 * leading bytes, and hand_off_installer writes the bytes (or extracts the archive) into a fresh
 * temporary folder. installer_command builds the program and one parameter string for the
 * installer kind and UI mode, and the launcher starts it. Any failure after the folder exists
 * removes the folder again, and a successful start is followed by the shell's clean-up and an exit
 * with code 0.
 */
#include "src/installer.hpp"

#include <cerrno>
#include <random>
#include <system_error>

#include "lib/os/file.hpp"
#include "lib/os/os_error.hpp"
#include "lib/text/utf8.hpp"
#include "lib/zip/zip.hpp"

namespace pelorant {

namespace {

namespace fs = std::filesystem;

std::string os_text(const std::error_code& code) { return lib::os::error_text(code.value()); }

// A folder named after the client and the version with six random letters or digits; a taken name is drawn
// again.
lib::Result<fs::path> create_update_folder(const fs::path& temp, const AvailableUpdate& update) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device entropy;
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    // Up to 100 draws are made. create_directory returns false without an error when the name
    // exists, which triggers another draw; a name looks like "App-1.2-updater-aB3x9Z".
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = update.app_name + "-" + update.version + "-updater-";
        for (int i = 0; i < 6; ++i) name += alphabet[pick(entropy)];
        const fs::path folder = temp / name;
        std::error_code code;
        if (fs::create_directory(folder, code)) return folder;
        // Any real error ends the search at once rather than drawing again.
        if (code) return lib::fail(os_text(code));
    }
    // If all 100 names were taken, the system's already-exists text is reported.
    return lib::fail(lib::os::error_text(EEXIST));
}

struct InstallerFile {
    fs::path path;
    InstallerKind kind;
};

// The first file directly in the folder whose extension is exactly "exe" or "msi".
lib::Result<InstallerFile> find_extracted_installer(const fs::path& folder) {
    std::error_code code;
    fs::directory_iterator entries(folder, code);
    if (code) return lib::fail(os_text(code));
    // Only the top level is searched. The standard library leaves iteration order open, so with
    // several installers, which one comes first is not fixed.
    for (const fs::directory_iterator end; entries != end; entries.increment(code)) {
        if (!entries->is_regular_file(code)) continue;
        const auto extension = entries->path().extension();
        if (extension == ".exe") return InstallerFile{entries->path(), InstallerKind::Nsis};
        if (extension == ".msi") return InstallerFile{entries->path(), InstallerKind::Msi};
    }
    // A failed increment ends the loop with code set, and is reported as an OS error rather than
    // as no installer found.
    if (code) return lib::fail(os_text(code));
    return lib::fail("binary for the current target not found in the archive");
}

lib::Result<InstallerFile> write_installer(const fs::path& folder, std::string_view bytes, InstallerKind kind,
                                           const AvailableUpdate& update) {
    // An archive is extracted whole into the folder and the installer is then taken from its
    // contents, so the returned kind is never Zip.
    if (kind == InstallerKind::Zip) {
        if (auto extracted = lib::zip::extract(bytes, folder); !extracted)
            return lib::fail(std::move(extracted).error());
        return find_extracted_installer(folder);
    }
    const std::string extension = kind == InstallerKind::Msi ? ".msi" : ".exe";
    // For example, app "App", version "1.2" and the Msi kind give App-1.2-installer.msi; Nsis gets
    // .exe.
    InstallerFile file{folder / (update.app_name + "-" + update.version + "-installer" + extension), kind};
    if (auto written = lib::fs::write_new_file(file.path, bytes); !written)
        return lib::fail(std::move(written).error());
    return file;
}

}  // namespace

lib::Result<InstallerKind> installer_kind(std::string_view bytes) {
    const auto starts = [&](std::string_view prefix) { return bytes.starts_with(prefix); };
    using namespace std::string_view_literals;
    // Prefixes are tried in this order and the first match wins. Bytes matching none fail the
    // whole hand-off.
    if (starts("PK\x03\x04"sv) || starts("PK\x05\x06"sv) || starts("PK\x07\x08"sv) || starts("PK00PK\x03\x04"sv)) {
        return InstallerKind::Zip;
    }
    if (starts("MZ"sv)) return InstallerKind::Nsis;
    if (starts("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv)) return InstallerKind::Msi;
    return lib::fail("invalid updater binary format");
}

std::string escape_launch_argument(std::string_view argument) {
    // An empty argument gets just the two doubled quote pairs that wrap every quoted argument
    // below.
    if (argument.empty()) return "\"\"\"\"";
    if (argument.find_first_of(" \t\"") == std::string_view::npos) return std::string(argument);
    // The client splits its command line as CommandLineToArgvW does: backslashes right before a quote, the
    // argument's own or the closing one, are doubled so that they stay backslashes.
    std::string escaped;
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            escaped += c;
            continue;
        }
        if (c == '"') {
            // Doubles the preceding backslash run and writes the quote as four quote characters.
            // For example, x, backslash, quote, y becomes x, two backslashes, four quotes, y.
            escaped.append(backslashes, '\\');
            escaped += "\"\"\"\"";
        } else {
            escaped += c;
        }
        backslashes = 0;
    }
    // Trailing backslashes are doubled too, because the closing quote pair follows them.
    escaped.append(backslashes, '\\');
    const auto equals = escaped.find('=');
    // A -name=value option keeps its name bare and quotes only the value, so "--dir=a b" becomes
    // --dir=""a b""; anything else is wrapped whole.
    if (escaped.front() == '-' && equals != std::string::npos) {
        return escaped.substr(0, equals) + "=\"\"" + escaped.substr(equals + 1) + "\"\"";
    }
    return "\"\"" + escaped + "\"\"";
}

InstallerCommand installer_command(InstallerKind kind, const std::string& installer_file, const std::string& msiexec,
                                   UpdaterConfig::InstallerUi mode, const std::vector<std::string>& installer_args,
                                   const std::vector<std::string>& launch_args, bool relaunch) {
    using Ui = UpdaterConfig::InstallerUi;
    std::vector<std::string> parameters;
    InstallerCommand command;
    if (kind == InstallerKind::Msi) {
        command.program = msiexec;
        parameters.push_back("/i");
        parameters.push_back(installer_file.find(' ') == std::string::npos ? installer_file
                                                                           : "\"" + installer_file + "\"");
        // Basic maps to /qb+, Quiet to /quiet and any other mode to /passive. The path is quoted
        // only when it holds a space.
        parameters.push_back(mode == Ui::Basic ? "/qb+" : mode == Ui::Quiet ? "/quiet" : "/passive");
        parameters.push_back("/promptrestart");
        parameters.insert(parameters.end(), installer_args.begin(), installer_args.end());
        // Launch arguments are escaped and joined into one quoted LAUNCHAPPARGS value.
        // installer_args come before them here, but after them in the other branch.
        if (relaunch) {
            parameters.push_back("AUTOLAUNCHAPP=True");
            std::string joined;
            for (const auto& argument : launch_args) {
                if (!joined.empty()) joined += ' ';
                joined += escape_launch_argument(lib::text::to_valid_utf8(argument));
            }
            parameters.push_back("LAUNCHAPPARGS=\"" + joined + "\"");
        }
    } else {
        command.program = installer_file;
        // Any kind other than Msi is run directly: Quiet adds /S, other non-Basic modes add /P,
        // and Basic adds no flag.
        if (mode != Ui::Basic) parameters.push_back(mode == Ui::Quiet ? "/S" : "/P");
        parameters.push_back("/UPDATE");
        if (relaunch) {
            if (mode != Ui::Basic) parameters.push_back("/R");
            parameters.push_back("/ARGS");
            // Launch arguments follow /ARGS as given, without the escaping the Msi branch applies.
            parameters.insert(parameters.end(), launch_args.begin(), launch_args.end());
        }
        parameters.insert(parameters.end(), installer_args.begin(), installer_args.end());
    }
    // Parameters are joined with single spaces and no further quoting. An Msi, Quiet, no-relaunch
    // run for C:\t\a.msi gives "/i C:\t\a.msi /quiet /promptrestart".
    for (const auto& parameter : parameters) {
        if (!command.parameters.empty()) command.parameters += ' ';
        command.parameters += parameter;
    }
    return command;
}

lib::Status hand_off_installer(shell::App& app, std::string_view bytes, const AvailableUpdate& update,
                               const InstallerLauncher& launcher) {
    auto kind = installer_kind(bytes);
    if (!kind) return lib::fail(std::move(kind).error());
    auto temp = app.paths().temp_dir();
    if (!temp) return lib::fail(std::move(temp).error());
    auto folder = create_update_folder(*temp, update);
    if (!folder) return lib::fail(std::move(folder).error());
    // Every failure from here on removes the new folder and everything in it before failing,
    // ignoring removal errors.
    const auto give_up = [&](std::string text) -> lib::Status {
        std::error_code ignored;
        fs::remove_all(*folder, ignored);
        return lib::fail(std::move(text));
    };

    auto file = write_installer(*folder, bytes, *kind, update);
    if (!file) return give_up(std::move(file).error());
    if (file->kind == InstallerKind::Nsis) {
        // The installer is started as a program of its own; where files carry an execute right it needs one.
        std::error_code code;
        fs::permissions(file->path, fs::perms::owner_exec, fs::perm_options::add, code);
        if (code) return give_up(os_text(code));
    }

    // Takes all of update.launch_args except the first entry. An empty list stays empty rather
    // than starting past its end.
    const std::vector<std::string> launch_args(
        update.launch_args.empty() ? update.launch_args.end() : update.launch_args.begin() + 1,
        update.launch_args.end());
    const auto command = installer_command(file->kind, file->path.string(), launcher.msiexec_program(),
                                           update.install_mode, update.installer_args, launch_args, update.relaunch);
    // Started before the shell lets go of anything, so that a start that fails leaves the window, its page and
    // the kiosk lock as they were. The process ends right after, long before the installer reaches its files.
    if (auto started = launcher.start(command.program, command.parameters); !started) {
        return give_up(std::move(started).error());
    }
    app.cleanup_before_exit();
    app.exit(0);
    return {};
}

}  // namespace pelorant
