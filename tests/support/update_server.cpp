/*
 * Builds the fixture: an updater config that allows plain HTTP and carries the fixture key, a fake
 * app that manages Net and that config, and a loopback server with two routes. Each route reads
 * its Answer under mutex_ at request time, so the serve_ and stall_ methods change what the next
 * request gets while the server runs. requests filters the server's recorded requests by path.
 */
#include "tests/support/update_server.hpp"

#include "tests/support/minisign_tool.hpp"

using namespace std::chrono_literals;

UpdateServerTest::UpdateServerTest() {
    config->allow_plain_http = true;
    // The key file's bytes are base64-encoded before they are stored, the same form manifest_for
    // uses for signatures.
    config->public_key = minisign_tool::base64(minisign_tool::read(minisign_tool::fixture_key().public_key));
    app.manage(net);
    app.manage(config);
    app.set_args({"/usr/bin/pelorant"});
    std::filesystem::create_directories(*app.paths().temp_dir());

    // serve takes a pointer to a member, so one lambda builds the handler for either manifest_ or
    // installer_. The Answer is copied under the lock, so one response works from one consistent
    // snapshot even if the test changes it meanwhile.
    const auto serve = [this](Answer UpdateServerTest::*which) {
        return [this, which](const loopback::Request&, loopback::Response& response) {
            Answer answer;
            {
                std::lock_guard lock(mutex_);
                answer = this->*which;
            }
            response.status = answer.status;
            if (answer.pace == Pace::Whole) {
                response.set_content(answer.body, answer.content_type);
                return;
            }
            response.set_chunked_content_provider(
                answer.content_type, [this, answer](std::size_t offset, loopback::DataSink& sink) {
                    // Drip writes one blank per call after a half-second pause until offset
                    // reaches 40, so 40 calls of 500ms make the 20 seconds. A false from pause or
                    // write ends the stream.
                    if (answer.pace == Pace::Drip) return offset < 40 && server.pause(500ms) && sink.write(" ", 1);
                    // Stall falls through to here: the first call writes the first half of the
                    // body, e.g. 5 of 11 bytes.
                    if (offset == 0) return sink.write(answer.body.data(), answer.body.size() / 2);
                    // Later calls wait 20 seconds and then return false whatever pause returns, so
                    // the rest of the body is never sent.
                    return server.pause(20s) && false;
                });
        };
    };
    server.get("/api/v1/desktop/latest.json", serve(&UpdateServerTest::manifest_));
    server.get("/installer", serve(&UpdateServerTest::installer_));
    server.start();
}

UpdateServerTest::~UpdateServerTest() { server.stop(); }

void UpdateServerTest::serve_manifest(int status, std::string body, std::string content_type) {
    std::lock_guard lock(mutex_);
    manifest_ = Answer{status, std::move(body), std::move(content_type), Pace::Whole};
}

void UpdateServerTest::serve_manifest_slowly() {
    std::lock_guard lock(mutex_);
    manifest_ = Answer{200, "", "application/json", Pace::Drip};
}

void UpdateServerTest::serve_installer(int status, std::string bytes) {
    std::lock_guard lock(mutex_);
    installer_ = Answer{status, std::move(bytes), "application/octet-stream", Pace::Whole};
}

void UpdateServerTest::stall_installer() {
    std::lock_guard lock(mutex_);
    // Only the pace changes, so the status and bytes from an earlier serve_installer stay in use.
    installer_.pace = Pace::Stall;
}

shell::Json UpdateServerTest::manifest_for(const std::string& version, const std::string& signature_file) const {
    return {
        {"version", version},
        {"platforms",
         {{"windows-x86_64-msi", {{"url", installer_url()}, {"signature", minisign_tool::base64(signature_file)}}}}}};
}

std::vector<loopback::Server::Seen> UpdateServerTest::requests(const std::string& path) const {
    std::vector<loopback::Server::Seen> found;
    for (auto& seen : server.seen()) {
        if (seen.path == path) found.push_back(std::move(seen));
    }
    return found;
}
