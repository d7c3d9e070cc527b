/*
 * Tests check_update, install_update_with and download_installer against the local update server
 * of UpdateServerTest. That server serves a manifest and an installer and records the requests it
 * receives. Installers are signed with the fixture key, using a trusted comment that names version
 * 0.2.0. Commands run through fake::answer_of, and answer() flattens each result to the text the
 * page would get. RecordingLauncher collects the programs the install starts and reports whether
 * the account may install for the machine. The tests cover the --sin-actualizar switch, work held
 * on the blocking pool, each failure message, the temp folder left empty, and the download's size
 * cap and stall timer.
 */
#include "src/update_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "src/commands.hpp"
#include "tests/support/command_answer.hpp"
#include "tests/support/minisign_tool.hpp"
#include "tests/support/recording_launcher.hpp"
#include "tests/support/update_server.hpp"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using shell::Json;

// Installer body that passes the format check; the %PDF-1.7 case shows that a correctly signed
// body without this prefix is refused.
const std::string msi = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 the new client"s;
// The version in this trusted comment must match the manifest's version; the case signed with
// 0.2.1 fails.
const std::string trusted = "timestamp:1700000000\tfile:Pelorant-0.2.0-installer.msi\tversion:0.2.0";

// A command's answer as the page would receive it: "ok " or "fail " and the compact JSON; "none" when none came.
std::string answer(const std::optional<pelorant::CommandResult>& result) {
    if (!result) return "none";
    // The result converts to true when ok, and then its value is serialised; otherwise its error
    // is.
    return *result ? "ok " + shell::Reply::serialize(**result) : "fail " + shell::Reply::serialize(result->error());
}

class UpdateCommands : public UpdateServerTest {
protected:
    // Offers 0.2.0 with the installer signed as given.
    void offer(const std::string& installer, const std::string& signature_file) {
        serve_manifest(manifest_for("0.2.0", signature_file));
        serve_installer(200, installer);
        // Without a chosen server the commands find no update.
        choose_server();
    }
    std::string check() {
        return answer(fake::answer_of(app, [&](pelorant::CommandAnswer done) { pelorant::check_update(app, done); }));
    }
    std::string install() {
        return answer(fake::answer_of(
            app, [&](pelorant::CommandAnswer done) { pelorant::install_update_with(app, launcher, done); }));
    }

    // The key the verifier accepts; a key made by generate() is refused with the different-key
    // message.
    const minisign_tool::KeyPair key = minisign_tool::fixture_key();
    RecordingLauncher launcher;
};

TEST_F(UpdateCommands, CheckUpdateReportsTheVersionAndWhetherItIsAutomatic) {
    offer(msi, minisign_tool::sign(key, msi, trusted));
    struct Case {
        std::vector<std::string> args;
        std::string answer;
        const char* reason;
    } const cases[] = {
        {{"/usr/bin/pelorant"}, R"(ok {"version":"0.2.0","auto":true})", "updates on"},
        {{"/usr/bin/pelorant", "--personal", "--sin-actualizar"},
         R"(ok {"version":"0.2.0","auto":false})",
         "the switch anywhere"},
        {{"/usr/bin/pelorant", "--sin-actualizar=1"}, R"(ok {"version":"0.2.0","auto":true})", "with a value"},
        {{"/usr/bin/pelorant", "--SIN-ACTUALIZAR"}, R"(ok {"version":"0.2.0","auto":true})", "in capitals"},
    };
    for (const auto& c : cases) {
        app.set_args(c.args);
        EXPECT_EQ(check(), c.answer) << c.reason;
    }
    // check_update only fetches the manifest; no installer request is ever made.
    EXPECT_TRUE(requests("/installer").empty()) << "check_update never downloads";

    // An empty 204 reply means no update and gives null; a 404 is a failure.
    serve_manifest(204, "");
    EXPECT_EQ(check(), "ok null");
    serve_manifest(404, "");
    EXPECT_EQ(check(), R"(fail "Could not fetch a valid release JSON from the remote")");
}

// The lookup and the download block threads of the blocking pool only: nothing answers while they are held,
// and the command's task has ended long before.
TEST_F(UpdateCommands, TheLookupAndTheDownloadHoldNoCommandThread) {
    offer(msi, minisign_tool::sign(key, msi, trusted));
    int answers = 0;
    std::string seen;
    const pelorant::CommandAnswer keep = [&](pelorant::CommandResult result) {
        ++answers;
        seen = answer(std::move(result));
    };
    app.fake_tasks().hold_blocking();
    pelorant::check_update(app, keep);
    app.fake_tasks().wait();
    EXPECT_EQ(answers, 0) << "nothing answers while the lookup is held";
    // The server saw nothing while the work was held, so the lookup itself runs on the blocking
    // pool.
    EXPECT_TRUE(server.seen().empty());
    app.fake_tasks().release_blocking();
    app.fake_tasks().wait();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(seen, R"(ok {"version":"0.2.0","auto":true})");
    EXPECT_EQ(app.fake_tasks().spawned_blocking(), 1);

    app.fake_tasks().hold_blocking();
    pelorant::install_update_with(app, launcher, keep);
    app.fake_tasks().wait();
    EXPECT_EQ(answers, 1);
    app.fake_tasks().release_blocking();
    app.fake_tasks().wait();
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(seen, "ok null");
    // Counted since the test began: one task for the check, then two for the install, which looks
    // up again before downloading.
    EXPECT_EQ(app.fake_tasks().spawned_blocking(), 3) << "the lookup and the download";
    EXPECT_EQ(launcher.started.size(), 1u);
}

TEST_F(UpdateCommands, BlockingWorkThatCannotRunFailsTheCommand) {
    offer(msi, minisign_tool::sign(key, msi, trusted));
    std::vector<std::string> answers;
    app.fake_tasks().hold_blocking();
    pelorant::check_update(app, [&](pelorant::CommandResult result) { answers.push_back(answer(std::move(result))); });
    // The dropped work fails the command with a fixed text.
    app.fake_tasks().drop_blocking();
    app.fake_tasks().wait();
    EXPECT_EQ(answers, std::vector<std::string>{R"(fail "the blocking work did not run")"});
}

TEST_F(UpdateCommands, InstallUpdateRefusesWithTheSwitchBeforeAnyRequest) {
    offer(msi, minisign_tool::sign(key, msi, trusted));
    app.set_args({"/usr/bin/pelorant", "--sin-actualizar"});
    // The switch is checked before any request reaches the server.
    EXPECT_EQ(install(), R"(fail "Las actualizaciones automáticas están desactivadas en este equipo.")");
    EXPECT_TRUE(server.seen().empty());
}

TEST_F(UpdateCommands, InstallUpdateAnswersNullWithoutAnUpdate) {
    EXPECT_EQ(install(), "ok null") << "no chosen server";
    choose_server();
    serve_manifest({{"version", "0.1.3"}, {"url", installer_url()}, {"signature", "x"}});
    // A manifest offering version 0.1.3 counts as no newer version, so nothing is downloaded.
    EXPECT_EQ(install(), "ok null") << "no newer version";
    EXPECT_TRUE(requests("/installer").empty());
}

TEST_F(UpdateCommands, InstallUpdateDownloadsVerifiesAndHandsOff) {
    offer(msi, minisign_tool::sign(key, msi, trusted));
    // This argument is expected to reach the installer in LAUNCHAPPARGS, so the relaunched client
    // gets the same --server.
    app.set_args({"/usr/bin/pelorant", "--server=http://127.0.0.1:9"});
    EXPECT_EQ(install(), "ok null");
    const auto download = requests("/installer");
    ASSERT_EQ(download.size(), 1u);
    // The download asks for raw bytes and sends no Accept-Encoding header.
    EXPECT_EQ(download[0].headers.find("Accept")->second, "application/octet-stream");
    EXPECT_EQ(download[0].headers.count("Accept-Encoding"), 0u);
    ASSERT_EQ(launcher.started.size(), 1u);
    EXPECT_EQ(launcher.started[0].program, "C:\\Windows\\System32\\msiexec.exe");
    EXPECT_TRUE(launcher.started[0].parameters.ends_with(
        R"( /passive /promptrestart AUTOLAUNCHAPP=True LAUNCHAPPARGS="--server=http://127.0.0.1:9")"))
        << launcher.started[0].parameters;
    // After the hand-off the client runs its cleanup once and sets exit code 0.
    EXPECT_EQ(app.cleanups(), 1);
    EXPECT_EQ(app.exit_code(), 0);
}

// A pupil's standard account: refused once an update is known, before the download; nothing starts and the client
// goes on. Without an update there is nothing to refuse.
TEST_F(UpdateCommands, InstallUpdateOnAnAccountThatCannotInstallForTheMachineFailsBeforeTheDownload) {
    // The refusal only happens once an update is known: with no server the answer is still null.
    launcher.machine_install = false;
    EXPECT_EQ(install(), "ok null") << "no chosen server";
    offer(msi, minisign_tool::sign(key, msi, trusted));
    EXPECT_EQ(install(), "fail " + shell::Reply::serialize(Json(std::string(pelorant::no_machine_install))));
    EXPECT_TRUE(requests("/installer").empty());
    EXPECT_TRUE(launcher.started.empty());
    EXPECT_EQ(app.cleanups(), 0);
    EXPECT_FALSE(app.exit_code().has_value());
}

TEST_F(UpdateCommands, InstallUpdateAcceptsALegacySignature) {
    // The last argument makes the fixture sign in the legacy format, which install also accepts.
    offer(msi, minisign_tool::sign(key, msi, trusted, true));
    EXPECT_EQ(install(), "ok null");
    EXPECT_EQ(launcher.started.size(), 1u);
}

TEST_F(UpdateCommands, InstallUpdateFailsOnTheDownloadAndTheSignature) {
    const std::string good = minisign_tool::sign(key, msi, trusted);
    const auto other_folder = app.fake_paths().root() / "other";
    std::filesystem::create_directories(other_folder);
    const auto other = minisign_tool::generate(other_folder);
    std::string changed = msi;
    // Flips one bit of the last byte, so 't' becomes 'T' while the leading bytes stay intact. The
    // failure therefore comes from the signature, not from the format check.
    changed.back() ^= 0x20;
    struct Case {
        int status;
        std::string installer;
        std::string signature_file;
        std::string answer;
        const char* reason;
    } const cases[] = {
        {404, msi, good, R"(fail "`Download request failed with status: 404 Not Found`")", "not found"},
        {599, msi, good, R"(fail "`Download request failed with status: 599 <unknown status code>`")",
         "no standard reason phrase"},
        {200, msi, minisign_tool::sign(other, msi, trusted),
         R"(fail "The signature was created with a different key than the one provided")", "another key"},
        {200, changed, good, R"(fail "The signature verification failed")", "one byte changed"},
        {200, msi, minisign_tool::sign(key, msi, "timestamp:1\tversion:0.2.1"),
         R"(fail "The update was signed for version 0.2.1 but the update endpoint announced version 0.2.0. The )"
         R"(endpoint response may have been tampered with to force installing a different release.")",
         "signed for another version"},
        {200, "%PDF-1.7", minisign_tool::sign(key, "%PDF-1.7", trusted), R"(fail "invalid updater binary format")",
         "a signed file that is no installer"},
    };
    // Each case serves its own manifest and installer and chooses the server again before
    // installing.
    for (const auto& c : cases) {
        serve_manifest(manifest_for("0.2.0", c.signature_file));
        serve_installer(c.status, c.installer);
        choose_server();
        EXPECT_EQ(install(), c.answer) << c.reason;
    }
    EXPECT_TRUE(launcher.started.empty());
    EXPECT_FALSE(app.exit_code());
    // The temp folder is empty after every failed case, so failed downloads are removed.
    EXPECT_TRUE(std::filesystem::is_empty(*app.paths().temp_dir())) << "no file is left behind";
}

TEST_F(UpdateCommands, InstallUpdateFailsOnAKeyThatIsNoBase64) {
    config->public_key = "not a key";
    offer(msi, minisign_tool::sign(key, msi, trusted));
    // Offset 3 is the space in "not a key", the first character that is not base64.
    EXPECT_EQ(install(), R"(fail "Invalid base64 text at offset 3")");
}

TEST_F(UpdateCommands, DownloadStopsAtTheSizeCapAndWhenItStalls) {
    pelorant::AvailableUpdate update;
    update.download_url = installer_url();
    serve_installer(200, std::string(4096, 'x'));
    // A 4096-byte body against a 1024-byte cap is stopped with a message naming the cap.
    auto too_big = pelorant::download_installer(update, {.max_bytes = 1024, .stall = 60s});
    ASSERT_FALSE(too_big);
    EXPECT_EQ(too_big.error(), "The installer download was stopped: it is larger than 1024 bytes");

    stall_installer();
    const auto start = std::chrono::steady_clock::now();
    // With a 1 second stall limit the stalled download must fail with a message naming that limit;
    // the 15 second bound only shows it did not wait on some longer timer.
    auto stalled = pelorant::download_installer(update, {.max_bytes = 1u << 20, .stall = 1s});
    ASSERT_FALSE(stalled);
    EXPECT_EQ(stalled.error(), "The installer download was stopped: no data arrived for 1 second");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
}

}  // namespace
