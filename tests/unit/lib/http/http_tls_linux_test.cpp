#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "lib/http/http.hpp"

namespace {

using namespace std::chrono_literals;

const std::filesystem::path fixtures = std::filesystem::path(PELORANT_SOURCE_DIR) / "tests" / "fixtures";

// An https server on 127.0.0.1 with the self-signed fixture certificate, which no trust store holds.
class TlsServer {
public:
    // The certificate and key load from the fixtures folder in the source tree. If they fail to
    // load, the server stays invalid, no thread starts and running() reports false.
    TlsServer() : server_((fixtures / "loopback_tls.crt").c_str(), (fixtures / "loopback_tls.key").c_str()) {
        server_.Get("/x", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("secure", "text/plain");
        });
        if (!server_.is_valid()) return;
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits up to about 5 seconds, 1 ms at a time, for the listening thread to start before
        // the test uses the port.
        for (int i = 0; i < 5000 && !server_.is_running(); ++i) std::this_thread::sleep_for(1ms);
    }
    ~TlsServer() {
        // Only a started server has a thread to stop and join; an invalid one is left alone.
        if (!thread_.joinable()) return;
        server_.stop();
        thread_.join();
    }
    bool running() const { return port_ > 0 && server_.is_running(); }
    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/x"; }

private:
    httplib::SSLServer server_;
    std::thread thread_;
    int port_ = -1;
};

TEST(HttpGetTls, RefusesACertificateThatNothingTrustsUnlessTheCheckIsOff) {
    TlsServer server;
    ASSERT_TRUE(server.running()) << "the fixture certificate and key load";
    lib::http::Request request;
    request.url = server.url();
    request.timeout = 10s;

    auto refused = lib::http::get(request);
    ASSERT_FALSE(refused.ok()) << "a default request checks the certificate";
    // The error message must name the certificate so that the cause is visible.
    EXPECT_NE(refused.error().message.find("certificate"), std::string::npos) << refused.error().message;

    // The name matches the certificate, so only its chain is at fault.
    request.verify_host_name = false;
    EXPECT_FALSE(lib::http::get(request).ok());

    request.verify_certificate = false;
    auto answered = lib::http::get(request);
    ASSERT_TRUE(answered.ok()) << answered.error().message;
    EXPECT_EQ(answered->status, 200);
    EXPECT_EQ(answered->body, "secure");
}

}  // namespace
