/*
 * Checks the installer module's pure parts: telling the installer kind from the first bytes, where
 * msiexec lives, escaping relaunch arguments for Windows Installer, and building the command for
 * each kind and UI mode. Then the HandOff fixture's recording launcher drives the whole hand-off.
 * The download is written into a fresh temporary folder and started, and only after that does the
 * app clean up and exit. On any failure the folder is removed and the client stays as it was.
 * folders() lists the updater folders that exist, so an empty list proves removal.
 */
#include "src/installer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "lib/os/file.hpp"
#include "lib/os/windows_command_line.hpp"
#include "tests/support/hand_off.hpp"
#include "tests/support/zip_maker.hpp"

namespace {

namespace fs = std::filesystem;
using pelorant::InstallerKind;
using Ui = pelorant::UpdaterConfig::InstallerUi;
using namespace std::string_literals;
using fake::msi_bytes;
using HandOff = fake::HandOff;

// Zip is recognised from several markers, including one that follows a spanned marker. Partial
// signatures, unknown bytes and empty input all fail with one message.
TEST(InstallerKind, IsToldFromTheFirstBytes) {
    struct Case {
        std::string bytes;
        std::optional<InstallerKind> kind;
        const char* reason;
    } const cases[] = {
        {"PK\x03\x04rest", InstallerKind::Zip, "local file header"},
        {"PK\x05\x06", InstallerKind::Zip, "empty archive"},
        {"PK\x07\x08", InstallerKind::Zip, "spanned archive"},
        {"PK00PK\x03\x04", InstallerKind::Zip, "spanned marker before the header"},
        {"MZ", InstallerKind::Nsis, "two bytes of a Windows program are enough"},
        {msi_bytes, InstallerKind::Msi, "compound file"},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A", std::nullopt, "seven bytes of the compound-file signature"},
        {"%PDF-1.7", std::nullopt, "a PDF file"},
        {"M", std::nullopt, "a single byte"},
        {"PK\x01\x02", std::nullopt, "PK followed by other bytes"},
        {"", std::nullopt, "nothing"},
    };
    for (const auto& c : cases) {
        auto kind = pelorant::installer_kind(c.bytes);
        if (c.kind) {
            // The result is turned into an optional so that a failure compares unequal to the
            // expected kind instead of throwing.
            EXPECT_EQ(kind.ok() ? std::optional(*kind) : std::nullopt, c.kind) << c.reason;
        } else {
            ASSERT_FALSE(kind) << c.reason;
            EXPECT_EQ(kind.error(), "invalid updater binary format") << c.reason;
        }
    }
}

TEST(MsiexecProgram, LivesUnderTheSystemFolder) {
    // The separator is a parameter, so both separators can be tested on any platform. A null root,
    // or one that is not valid text, gives the bare name.
    EXPECT_EQ(pelorant::msiexec_program("C:\\Windows", '\\'), "C:\\Windows\\System32\\msiexec.exe");
    EXPECT_EQ(pelorant::msiexec_program("/opt/win", '/'), "/opt/win/System32/msiexec.exe");
    EXPECT_EQ(pelorant::msiexec_program(nullptr, '\\'), "msiexec.exe");
    EXPECT_EQ(pelorant::msiexec_program("C:\\\xff", '\\'), "msiexec.exe");
}

// The escaped argument is placed inside LAUNCHAPPARGS="...", so its own quotes are written
// doubled. For example, a"b becomes ""a""""b"": the outer "" delimit the value, and the inner
// quote is written four times.
TEST(EscapeLaunchArgument, QuotesForWindowsInstaller) {
    struct Case {
        const char* argument;
        const char* escaped;
        const char* reason;
    } const cases[] = {
        {"", R"("""")", "empty"},
        {"--personal", "--personal", "nothing to quote"},
        {"-x=a b", R"(-x=""a b"")", "an option keeps its name outside the quotes"},
        {"a b", R"(""a b"")", "a blank"},
        {"a\" b", R"(""a"""" b"")", "a double quote with a blank is written four times"},
        {"a\"b", R"(""a""""b"")", "a double quote alone also quotes"},
        {"x=a b", R"(""x=a b"")", "only an argument beginning with - splits at ="},
        {"a\tb", "\"\"a\tb\"\"", "a tab separates arguments as a blank does"},
        {R"(C:\dir with space\)", R"(""C:\dir with space\\"")", "backslashes before the closing quote doubled"},
        {R"(a\" b\c)", R"(""a\\"""" b\c"")", "backslashes before a quote doubled, elsewhere kept"},
    };
    for (const auto& c : cases) EXPECT_EQ(pelorant::escape_launch_argument(c.argument), c.escaped) << c.reason;
}

const std::string temp_msi =
    R"(C:\Users\alumno\AppData\Local\Temp\Pelorant-0.2.0-updater-Q7fK2a\Pelorant-0.2.0-installer.msi)";
const std::string temp_exe =
    R"(C:\Users\alumno\AppData\Local\Temp\Pelorant-0.2.0-updater-Q7fK2a\Pelorant-0.2.0-installer.exe)";
const std::string msiexec = R"(C:\Windows\System32\msiexec.exe)";
const std::vector<std::string> launch = {"--server=10.0.0.5:8080", "--personal"};

// MSI parameters are /i and the package, then the UI switch (/passive, /quiet or /qb+),
// /promptrestart, the extras, AUTOLAUNCHAPP and the quoted relaunch arguments. NSIS parameters are
// /P or /S, /UPDATE, then /R unless the mode is Basic, /ARGS, the unquoted relaunch arguments and
// the extras last.
TEST(InstallerCommand, ForBothKindsInEveryMode) {
    const auto Msi = InstallerKind::Msi;
    const auto Nsis = InstallerKind::Nsis;
    struct Case {
        InstallerKind kind;
        Ui mode;
        std::vector<std::string> launch;
        std::vector<std::string> extra;
        std::string parameters;
        const char* reason;
    } const cases[] = {
        {Msi,
         Ui::Passive,
         launch,
         {},
         "/i " + temp_msi +
             R"( /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="--server=10.0.0.5:8080 --personal")",
         "the MSI example"},
        {Msi,
         Ui::Quiet,
         launch,
         {},
         "/i " + temp_msi +
             R"( /quiet /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="--server=10.0.0.5:8080 --personal")",
         "MSI, quiet"},
        {Msi,
         Ui::Basic,
         {},
         {},
         "/i " + temp_msi + R"( /qb+ /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")",
         "MSI, basic, started without arguments"},
        {Msi,
         Ui::Passive,
         {"-x=a b"},
         {"/l*v", "log.txt"},
         "/i " + temp_msi + R"( /passive /promptrestart /l*v log.txt AUTOLAUNCHAPP=True LAUNCHAPPARGS="-x=""a b""")",
         "MSI, extra arguments before the relaunch, escaped launch arguments"},
        {Nsis, Ui::Passive, launch, {}, "/P /UPDATE /R /ARGS --server=10.0.0.5:8080 --personal", "the NSIS example"},
        {Nsis, Ui::Quiet, launch, {}, "/S /UPDATE /R /ARGS --server=10.0.0.5:8080 --personal", "NSIS, quiet"},
        {Nsis,
         Ui::Basic,
         launch,
         {},
         "/UPDATE /ARGS --server=10.0.0.5:8080 --personal",
         "NSIS, basic: no mode and no /R"},
        {Nsis, Ui::Passive, {}, {}, "/P /UPDATE /R /ARGS", "NSIS, no arguments: /ARGS comes last"},
        {Nsis,
         Ui::Passive,
         {"a b"},
         {"/D"},
         "/P /UPDATE /R /ARGS a b /D",
         "NSIS, launch arguments unquoted, extras last"},
    };
    for (const auto& c : cases) {
        const std::string& file = c.kind == Msi ? temp_msi : temp_exe;
        const auto command = pelorant::installer_command(c.kind, file, msiexec, c.mode, c.extra, c.launch, true);
        EXPECT_EQ(command.program, c.kind == Msi ? msiexec : temp_exe) << c.reason;
        EXPECT_EQ(command.parameters, c.parameters) << c.reason;
    }
}

TEST(InstallerCommand, QuotesAnMsiPathWithABlank) {
    const auto command = pelorant::installer_command(InstallerKind::Msi, R"(C:\Temp dir\a.msi)", "msiexec.exe",
                                                     Ui::Passive, {}, {}, true);
    EXPECT_EQ(command.parameters,
              R"(/i "C:\Temp dir\a.msi" /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="")");
    // The path is quoted, so splitting the parameters gives it back whole as the second argument.
    EXPECT_EQ(lib::windows::split_command_line(command.parameters)[1], R"(C:\Temp dir\a.msi)");
}

TEST_F(HandOff, WritesTheMsiPackageStartsItThenCleansUpAndExits) {
    // The installer starts while the shell still holds everything.
    bool window_at_start = false;
    int cleanups_at_start = -1;
    // The hook runs while the installer is being started, which proves that the window still
    // exists and no cleanup has run at that moment.
    launcher.on_start = [&] {
        window_at_start = app.window("main") != nullptr;
        cleanups_at_start = app.cleanups();
    };
    ASSERT_TRUE(pelorant::hand_off_installer(app, msi_bytes, update, launcher));
    EXPECT_TRUE(window_at_start);
    EXPECT_EQ(cleanups_at_start, 0);
    const auto made = folders();
    ASSERT_EQ(made.size(), 1u);
    const std::string name = made[0].filename().string();
    // The folder name is the fixed prefix followed by exactly six letters or digits.
    ASSERT_EQ(name.size(), std::string("Pelorant-0.2.0-updater-").size() + 6);
    EXPECT_TRUE(name.starts_with("Pelorant-0.2.0-updater-"));
    for (const char c : name.substr(name.size() - 6)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)));
    const fs::path file = made[0] / "Pelorant-0.2.0-installer.msi";
    EXPECT_EQ(*lib::fs::read_file(file), msi_bytes);

    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].program, "C:\\Windows\\System32\\msiexec.exe");
    EXPECT_EQ(
        launcher.started[0].parameters,
        "/i " + file.string() +
            R"( /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="--server=http://127.0.0.1:9 --personal")");
    EXPECT_EQ(app.cleanups(), 1);
    EXPECT_EQ(app.exit_code(), 0);
}

TEST_F(HandOff, WritesAnNsisInstallerAsAProgram) {
    ASSERT_TRUE(pelorant::hand_off_installer(app, "MZ", update, launcher));
    const fs::path file = folders().at(0) / "Pelorant-0.2.0-installer.exe";
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].program, file.string());
    EXPECT_EQ(launcher.started[0].parameters, "/P /UPDATE /R /ARGS --server=http://127.0.0.1:9 --personal");
    // The NSIS file gets the owner's execute bit, so it can be run where permissions matter.
    EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(HandOff, TakesTheFirstTopLevelInstallerOfAZip) {
    // Only top-level entries count, and the extension must be lower case, so readme.txt and
    // SETUP.EXE never qualify.
    const auto archive =
        make_zip({{"readme.txt", "x"}, {"installer.msi", msi_bytes}, {"setup.exe", "MZ"}, {"SETUP.EXE", "MZ"}});
    ASSERT_TRUE(pelorant::hand_off_installer(app, archive, update, launcher));
    ASSERT_EQ(launcher.started.size(), 1u);
    const auto& started = launcher.started[0];
    const fs::path folder = folders().at(0);
    // The listing's order decides which one; either is started the way its kind asks.
    const bool msi = started.program == launcher.msiexec_program() &&
                     started.parameters.starts_with("/i " + (folder / "installer.msi").string() + " ");
    const bool nsis = started.program == (folder / "setup.exe").string();
    EXPECT_TRUE(msi || nsis) << started.program << " " << started.parameters;
}

// Each case must fail, remove its folder and leave no exit code. The launcher is reached only in
// the last case, where it is told to fail.
TEST_F(HandOff, FailsAndRemovesItsFolder) {
    struct Case {
        std::string bytes;
        std::optional<std::string> launch_failure;
        std::string error;
        const char* reason;
    } const cases[] = {
        {make_zip({{"app/setup.exe", "MZ"}, {"setup.EXE", "MZ"}}), std::nullopt,
         "binary for the current target not found in the archive", "only in a subfolder, or an upper-case extension"},
        {make_zip({{"../evil.exe", "MZ"}}), std::nullopt,
         "the archive entry \"../evil.exe\" lies outside the folder it is extracted to", "climbs out of the folder"},
        {"PK\x03\x04 garbage", std::nullopt, "Not a zip archive", "the zip reader's message"},
        {"%PDF", std::nullopt, "invalid updater binary format", "no installer"},
        {msi_bytes, "no application is associated with the installer",
         "no application is associated with the installer", "the start fails"},
    };
    for (const auto& c : cases) {
        // The launcher is shared across the cases, so its failure and its record are reset each
        // time.
        launcher.failure = c.launch_failure;
        launcher.started.clear();
        auto handed = pelorant::hand_off_installer(app, c.bytes, update, launcher);
        ASSERT_FALSE(handed) << c.reason;
        EXPECT_EQ(handed.error(), c.error) << c.reason;
        EXPECT_TRUE(folders().empty()) << c.reason;
        EXPECT_EQ(launcher.started.size(), c.launch_failure ? 1u : 0u) << c.reason;
        EXPECT_FALSE(app.exit_code()) << c.reason;
    }
    // The entry that would climb out of the folder was never written in the temporary folder.
    EXPECT_FALSE(fs::exists(temp / "evil.exe"));
    // Nothing was torn down, not even for the start that failed: the window and its lock stay.
    EXPECT_EQ(app.cleanups(), 0);
    EXPECT_NE(app.window("main"), nullptr);
}

}  // namespace
