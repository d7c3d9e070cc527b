#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/result.hpp"

namespace pelorant {

// What an accepted ping answer yields.
struct PingAnswer {
    std::string version;    // its "version" when that is a string, else empty
    std::uint64_t api = 1;  // its "api" when that is a non-negative integer, else 1
};

// The server that a search or save_server found.
struct FoundServer {
    std::string url;
    std::string server_version;
    bool too_old = false;
};

// The newest server interface this client speaks.
inline constexpr std::uint64_t newest_server_api = 1;
inline constexpr std::string_view ping_path = "/api/v1/ping";
inline constexpr std::size_t max_ping_body = 10'485'760;

// The checks of an answer's body (already gzip-decoded): one JSON object whose "app" is "pelorant".
std::optional<PingAnswer> read_ping_answer(std::string_view body);

// One probe of the address; blocks for at most about 3 seconds once connected. Every failure is no answer.
std::optional<PingAnswer> ping_server(std::string_view address);

FoundServer make_found_server(std::string_view address, const PingAnswer& answer);

// Probes every candidate at once, one thread each, and gives the first answering one in list order.
// Fails only when a probe thread cannot be started.
lib::Result<std::optional<FoundServer>> probe_candidates(std::vector<std::string> candidates);

// The only form in which a FoundServer leaves the native side.
nlohmann::ordered_json found_server_json(const FoundServer& found);

}  // namespace pelorant
