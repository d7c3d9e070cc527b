/*
 * Holds the update commands. check_update tells the page whether the chosen server offers a newer
 * client. install_update looks that client up, downloads the installer on the blocking pool,
 * checks its minisign signature and hands it to a platform launcher. Both commands go through
 * lookup_update, whose callback runs as a command task; the download's follow-up runs as a further
 * one. The "--sin-actualizar" switch is read from the process arguments at each call: it sets
 * "auto" to false in check_update and makes install_update refuse before any lookup is made.
 */
#include "src/update_commands.hpp"

#include <algorithm>
#include <memory>

#include "lib/crypto/minisign.hpp"
#include "lib/http/http.hpp"
#include "shell/tasks.hpp"
#include "src/commands.hpp"
#include "src/installer.hpp"

namespace pelorant {

bool updates_switched_off(const shell::App& app) {
    const auto args = app.args();
    return std::find(args.begin(), args.end(), "--sin-actualizar") != args.end();
}

namespace {

// Whole mebibytes are shown as such and anything else as bytes. The default 512 MiB limit gives
// "512 MiB", and 1000 gives "1000 bytes".
std::string size_text(std::size_t bytes) {
    if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// Picks the largest exact unit. The default 60-second stall gives "60 seconds", 1000 ms gives "1
// second" and 1500 ms gives "1500 milliseconds".
std::string seconds_text(std::chrono::milliseconds time) {
    if (time.count() == 1000) return "1 second";
    if (time.count() % 1000 == 0) return std::to_string(time.count() / 1000) + " seconds";
    return std::to_string(time.count()) + " milliseconds";
}

}  // namespace

lib::Result<std::string> download_installer(const AvailableUpdate& update, const DownloadLimits& limits) {
    lib::http::Request request;
    request.url = update.download_url;
    request.headers = update.headers;
    // An Accept header already in the update's headers is kept; the binary type is asked for only
    // when there is none.
    if (!lib::http::has_header(request.headers, "Accept"))
        request.headers.emplace_back("Accept", "application/octet-stream");
    request.headers.emplace_back("User-Agent", "pelorant-updater/" + update.current_version);
    // Without a per-update timeout the request keeps whatever timeout a Request starts with, and
    // the stall limit still applies.
    if (update.download_timeout) request.timeout = *update.download_timeout;
    request.stall_timeout = limits.stall;
    request.max_body = limits.max_bytes;
    // Compressed transfer is not requested, so the body holds the installer bytes exactly as the
    // signature check will see them.
    request.accept_gzip = false;
    request.verify_certificate = !update.skip_certificate_check;
    request.verify_host_name = !update.skip_host_name_check;

    auto response = lib::http::get(request);
    if (!response) {
        const auto& error = response.error();
        // Only the size and stall failures get their own texts, built from the limits in force;
        // every other failure passes on the library's message.
        if (error.kind == lib::http::Error::Kind::TooLarge) {
            return lib::fail("The installer download was stopped: it is larger than " + size_text(limits.max_bytes));
        }
        if (error.kind == lib::http::Error::Kind::Stalled) {
            return lib::fail("The installer download was stopped: no data arrived for " + seconds_text(limits.stall));
        }
        return lib::fail(error.message);
    }
    // Only a 2xx status counts as a download. A 404 reads "Download request failed with status:
    // 404" followed by the reason phrase, or by "<unknown status code>" when the library has none,
    // all inside backticks.
    if (response->status < 200 || response->status > 299) {
        std::string_view reason = lib::http::reason_phrase(response->status);
        if (reason.empty()) reason = "<unknown status code>";
        return lib::fail("`Download request failed with status: " + std::to_string(response->status) + " " +
                         std::string(reason) + "`");
    }
    return std::move(response->body);
}

// Stops at the first failing step: decode and read the key, decode and read the signature, verify
// the bytes, then let check_signed_version compare the trusted comment with the offered version
// under the version_bound_signature setting.
lib::Status verify_installer(const AvailableUpdate& update, std::string_view bytes) {
    auto key_text = lib::minisign::decode_file_text(update.public_key);
    if (!key_text) return lib::fail(std::move(key_text).error());
    auto key = lib::minisign::read_public_key(*key_text);
    if (!key) return lib::fail(std::move(key).error());
    auto signature_text = lib::minisign::decode_file_text(update.signature);
    if (!signature_text) return lib::fail(std::move(signature_text).error());
    auto signature = lib::minisign::read_signature(*signature_text);
    if (!signature) return lib::fail(std::move(signature).error());
    if (auto verified = lib::minisign::verify(*key, *signature, bytes); !verified) return verified;
    return lib::minisign::check_signed_version(signature->trusted_comment, update.version,
                                               update.version_bound_signature);
}

void check_update(shell::App& app, CommandAnswer answer) {
    // Read before the lookup starts. No server or no newer client answers null; an update answers
    // an object with "version" and "auto".
    const bool automatic = !updates_switched_off(app);
    lookup_update(app, [automatic, answer = std::move(answer)](LookupOutcome update) {
        if (!update) return answer(lib::fail(shell::Json(std::move(update).error())));
        if (!*update) return answer(shell::Json(nullptr));
        shell::Json info = shell::Json::object();
        info["version"] = (*update)->version;
        info["auto"] = automatic;
        answer(std::move(info));
    });
}

namespace {

// The installer's signature checked, then the hand-off, in the command's task.
CommandResult check_and_hand_off(shell::App& app, const AvailableUpdate& update, const std::string& bytes,
                                 const InstallerLauncher& launcher) {
    // The hand-off comes only after verification succeeds, so bytes that fail the check never
    // reach the launcher.
    if (auto verified = verify_installer(update, bytes); !verified) {
        return lib::fail(shell::Json(std::move(verified).error()));
    }
    if (auto handed = hand_off_installer(app, bytes, update, launcher); !handed) {
        return lib::fail(shell::Json(std::move(handed).error()));
    }
    // The installer runs and the shell is ending the process; the page's answer is never read.
    return shell::Json(nullptr);
}

}  // namespace

void install_update_with(shell::App& app, const InstallerLauncher& launcher, CommandAnswer answer) {
    // Checked before any lookup, so a client with updates switched off makes no request at all.
    if (updates_switched_off(app)) {
        return answer(lib::fail(shell::Json("Las actualizaciones automáticas están desactivadas en este equipo.")));
    }
    lookup_update(app, [&app, &launcher, answer = std::move(answer)](LookupOutcome found) {
        if (!found) return answer(lib::fail(shell::Json(std::move(found).error())));
        if (!*found) return answer(shell::Json(nullptr));
        // Found out before anything is downloaded or started: on a pupil's standard account the client stays.
        if (!launcher.can_install_for_machine()) return answer(lib::fail(shell::Json(std::string(no_machine_install))));
        // Held in a shared pointer so the download closure and its follow-up share one update that
        // outlives this callback.
        auto update = std::make_shared<const AvailableUpdate>(std::move(**found));
        // The download waits on the blocking pool; the check and the hand-off follow in a command task.
        shell::run_blocking(
            app.tasks(), [update] { return download_installer(*update); },
            [&app, &launcher, update, answer](lib::Result<std::string> bytes) {
                // A failed download answers with its text; nothing is verified or started.
                if (!bytes) return answer(lib::fail(shell::Json(std::move(bytes).error())));
                answer(check_and_hand_off(app, *update, *bytes, launcher));
            });
    });
}

void install_update(shell::App& app, CommandAnswer answer) {
    install_update_with(app, platform_installer_launcher(), std::move(answer));
}

}  // namespace pelorant
