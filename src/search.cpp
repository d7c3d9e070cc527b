#include "src/search.hpp"

#include <exception>
#include <memory>
#include <thread>

#include "lib/http/http.hpp"
#include "lib/text/utf8.hpp"

namespace pelorant {
namespace {

using Json = nlohmann::json;

// Reads the members of the top-level object straight from the parser's events, without building the
// document: a 10 MiB body of nested arrays then costs nothing, and the number events tell the raw token
// apart. The parser reports a number as unsigned only when it is written without sign, fraction or
// exponent and fits 64 bits; "2.0", "2e0", "-0" and "18446744073709551616" all come as other kinds.
class PingReader : public nlohmann::json_sax<Json> {
public:
    bool top_is_object = false;
    std::optional<std::string> app;
    std::string version;
    std::uint64_t api = 1;

    bool null() override { return take_other(); }
    bool boolean(bool) override { return take_other(); }
    bool number_integer(number_integer_t) override { return take_other(); }
    bool number_float(number_float_t, const string_t&) override { return take_other(); }
    bool binary(binary_t&) override { return take_other(); }
    bool number_unsigned(number_unsigned_t value) override {
        if (depth_ == 1 && pending_ == Member::Api) {
            api = value;
            pending_ = Member::None;
            return true;
        }
        return take_other();
    }
    bool string(string_t& value) override {
        if (depth_ == 1 && (pending_ == Member::App || pending_ == Member::Version)) {
            if (pending_ == Member::App) app = value;
            if (pending_ == Member::Version) version = value;
            pending_ = Member::None;
            return true;
        }
        return take_other();
    }
    bool start_object(std::size_t) override {
        if (depth_ == 0) top_is_object = true;
        if (depth_ == 1) take_other();
        ++depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 0) return false;
        if (depth_ == 1) take_other();
        ++depth_;
        return true;
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        if (depth_ != 1) return true;
        pending_ = name == "app"       ? Member::App
                   : name == "version" ? Member::Version
                   : name == "api"     ? Member::Api
                                       : Member::None;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    enum class Member { None, App, Version, Api };

    // A member value of a kind that does not count: a later duplicate key replaces an earlier one.
    bool take_other() {
        if (depth_ == 0) return false;  // a scalar document is no object
        if (depth_ == 1) {
            if (pending_ == Member::App) app.reset();
            if (pending_ == Member::Version) version.clear();
            if (pending_ == Member::Api) api = 1;
            pending_ = Member::None;
        }
        return true;
    }

    bool close() {
        --depth_;
        return true;
    }

    int depth_ = 0;
    Member pending_ = Member::None;
};

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

struct ProbeResult {
    std::optional<FoundServer> found;
};

// The body of one probe thread: it owns its address and its result slot, so a thread left running after
// the search has its winner touches nothing of the search.
void probe_worker(std::string address, std::shared_ptr<ProbeResult> result) {
    try {
        if (auto answer = ping_server(address)) result->found = make_found_server(address, *answer);
    } catch (const std::exception&) {
        // A probe that ends abnormally is no answer.
    }
}

struct Probe {
    std::thread thread;
    std::shared_ptr<ProbeResult> result;
};

// Starts every probe at once and keeps them in list order. When a thread cannot be started, those already
// running are left to finish on their own.
lib::Result<std::vector<Probe>> spawn_probes(const std::vector<std::string>& candidates) {
    std::vector<Probe> probes;
    try {
        probes.reserve(candidates.size());
        for (const auto& address : candidates) {
            auto result = std::make_shared<ProbeResult>();
            std::thread thread(probe_worker, address, result);
            probes.push_back(Probe{std::move(thread), std::move(result)});
        }
    } catch (const std::exception& error) {
        for (auto& probe : probes) probe.thread.detach();
        return lib::fail(std::string("failed to spawn thread: ") + error.what());
    }
    return probes;
}

}  // namespace

std::optional<PingAnswer> read_ping_answer(std::string_view body) {
    const std::string text = lib::text::to_valid_utf8(body);
    // The JSON reader would take a NUL byte for the end of the input and skip a byte-order mark; neither may
    // stand around the one value.
    if (has_nul(text) || text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    PingReader reader;
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text, &reader, nlohmann::json::input_format_t::json, true, false);
    } catch (const std::exception&) {
        parsed = false;
    }
    if (!parsed || !reader.top_is_object || reader.app != "pelorant") return std::nullopt;
    return PingAnswer{reader.version, reader.api};
}

std::optional<PingAnswer> ping_server(std::string_view address) {
    lib::http::Request request;
    request.url = std::string(address) + std::string(ping_path);
    request.timeout = std::chrono::seconds(3);
    request.connect_timeout = std::chrono::seconds(30);
    request.max_body = max_ping_body;
    request.accept_gzip = true;
    request.follow_redirects = false;
    auto response = lib::http::get(request);
    if (!response || response->status >= 400) return std::nullopt;
    return read_ping_answer(response->body);
}

FoundServer make_found_server(std::string_view address, const PingAnswer& answer) {
    return FoundServer{std::string(address), answer.version, answer.api > newest_server_api};
}

lib::Result<std::optional<FoundServer>> probe_candidates(std::vector<std::string> candidates) {
    auto probes = spawn_probes(candidates);
    if (!probes) return lib::fail(std::move(probes).error());

    // The first answer in list order wins, not the first to arrive; later probes finish on their own.
    std::optional<FoundServer> winner;
    for (auto& probe : probes.value()) {
        if (winner) {
            probe.thread.detach();
            continue;
        }
        probe.thread.join();
        if (probe.result->found) winner = std::move(probe.result->found);
    }
    return winner;
}

nlohmann::ordered_json found_server_json(const FoundServer& found) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["url"] = found.url;
    json["server_version"] = found.server_version;
    json["too_old"] = found.too_old;
    return json;
}

}  // namespace pelorant
