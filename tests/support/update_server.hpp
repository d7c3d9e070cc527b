#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "config/update_settings.hpp"
#include "shell/page_call.hpp"
#include "src/net.hpp"
#include "tests/support/fake_shell.hpp"
#include "tests/support/loopback_server.hpp"

// A classroom server on 127.0.0.1 that serves an update manifest at the manifest path and an installer at
// "/installer", and a fake shell whose Net and updater settings point at it.
class UpdateServerTest : public testing::Test {
protected:
    UpdateServerTest();
    ~UpdateServerTest() override;

    void serve_manifest(int status, std::string body, std::string content_type = "application/json");
    void serve_manifest(const shell::Json& manifest) { serve_manifest(200, manifest.dump()); }
    // Sends the manifest's first bytes and then one byte every half second, for 20 seconds.
    void serve_manifest_slowly();
    void serve_installer(int status, std::string bytes);
    // Sends half of the installer and then nothing for 20 seconds.
    void stall_installer();

    // A manifest offering `version` with the installer's address and the signature's base64 text.
    shell::Json manifest_for(const std::string& version, const std::string& signature_file) const;
    std::string installer_url() const { return server.address() + "/installer"; }
    void choose_server() { net->set_chosen_server(server.address()); }
    // Requests the server has seen for a path.
    std::vector<loopback::Server::Seen> requests(const std::string& path) const;

    fake::App app;
    std::shared_ptr<pelorant::Net> net = std::make_shared<pelorant::Net>();
    std::shared_ptr<pelorant::UpdaterConfig> config = std::make_shared<pelorant::UpdaterConfig>();

private:
    // Whole: the body at once. Drip: one blank every half second for 20 seconds. Stall: half of the body,
    // then nothing for 20 seconds.
    enum class Pace { Whole, Drip, Stall };
    struct Answer {
        int status = 404;
        std::string body;
        std::string content_type = "application/octet-stream";
        Pace pace = Pace::Whole;
    };
    mutable std::mutex mutex_;
    Answer manifest_;
    Answer installer_;

protected:
    loopback::Server server;  // last: stopped before the answers it reads go
};
