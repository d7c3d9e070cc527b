// N protected commands with a wrong or no password are in flight, then the right password follows 50 ms later:
// how long the right one takes to answer, how many threads the process holds when it has answered, and when the
// last wrong one answers. Each round runs on a task runtime of its own; the median of three rounds is shown.
// Then the same with N `check_update` calls in flight against a server that answers slowly, followed by a
// `kiosk_active` and the right password.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/update_settings.hpp"
#include "shell/task_pool.hpp"
#include "src/dispatcher.hpp"
#include "src/net.hpp"
#include "tests/support/fake_shell.hpp"
#include "tests/support/loopback_server.hpp"
#include "tests/support/program_data.hpp"

namespace {

using Clock = std::chrono::steady_clock;

class RuntimeApp : public fake::App {
public:
    shell::Tasks& tasks() override { return runtime; }
    shell::ThreadTasks runtime;
};

// Counts answers and keeps the time of the last one.
class Answers {
public:
    shell::Reply reply(std::string expected) {
        return shell::Reply([this, expected = std::move(expected)](bool, std::string json) {
            std::lock_guard lock(mutex_);
            ++count_;
            if (json != expected) ++unexpected_;
            last_ = Clock::now();
            changed_.notify_all();
        });
    }
    void wait_for(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return count_ >= count; });
    }
    Clock::time_point last() {
        std::lock_guard lock(mutex_);
        return last_;
    }
    int unexpected() {
        std::lock_guard lock(mutex_);
        return unexpected_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
    int unexpected_ = 0;
    Clock::time_point last_;
};

void dispatch(shell::App& app, std::string command, shell::Json args, shell::Reply reply) {
    pelorant::AdmittedCall call{
        std::move(command), std::move(args), false, pelorant::Caller{"http://aula.local/", "main", "main"},
        std::move(reply),   std::nullopt};
    (void)pelorant::dispatch_command(app, std::move(call));
}

void dispatch(shell::App& app, const shell::Json& password, shell::Reply reply) {
    dispatch(app, "toggle_fullscreen", shell::Json{{"password", password}}, std::move(reply));
}

std::size_t process_threads() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

double ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

struct Round {
    double right_ms = 0;
    std::size_t threads = 0;
    double last_wrong_ms = 0;
    bool unexpected = false;
};

Round round(int wrong, const shell::Json& wrong_password) {
    RuntimeApp app;
    app.add_window();
    Answers wrong_answers;
    Answers right_answer;
    const auto start = Clock::now();
    for (int i = 0; i < wrong; ++i) dispatch(app, wrong_password, wrong_answers.reply(R"("Clave incorrecta")"));
    std::this_thread::sleep_until(start + std::chrono::milliseconds(50));
    const auto sent = Clock::now();
    dispatch(app, "clave", right_answer.reply("null"));
    right_answer.wait_for(1);
    Round result;
    result.right_ms = ms(right_answer.last() - sent);
    result.threads = process_threads();
    wrong_answers.wait_for(wrong);
    result.last_wrong_ms = wrong ? ms(wrong_answers.last() - start) : 0.0;
    result.unexpected = wrong_answers.unexpected() + right_answer.unexpected() > 0;
    return result;
}

// The round with the median time of the right password out of `repeats`.
void report(int wrong, const shell::Json& wrong_password, int repeats) {
    std::vector<Round> rounds;
    for (int i = 0; i < repeats; ++i) rounds.push_back(round(wrong, wrong_password));
    std::sort(rounds.begin(), rounds.end(), [](const Round& a, const Round& b) { return a.right_ms < b.right_ms; });
    const Round& median = rounds[rounds.size() / 2];
    const bool unexpected = std::any_of(rounds.begin(), rounds.end(), [](const Round& r) { return r.unexpected; });
    std::printf("%-9s %6d %11.1f %8zu %16.1f%s\n", wrong_password.is_null() ? "none" : "wrong", wrong, median.right_ms,
                median.threads, median.last_wrong_ms, unexpected ? "  UNEXPECTED ANSWERS" : "");
    std::fflush(stdout);
}

// A classroom server whose update manifest comes after two seconds (no update then); the lookup gives up at 5.
class SlowServer {
public:
    SlowServer() {
        server_.get("/api/v1/desktop/latest.json", [this](const loopback::Request&, loopback::Response& response) {
            (void)server_.pause(std::chrono::seconds(2));
            response.status = 204;
        });
        server_.start();
    }
    ~SlowServer() { server_.stop(); }
    std::string address() const { return server_.address(); }

private:
    loopback::Server server_;
};

struct UpdateRound {
    double kiosk_ms = 0;
    double right_ms = 0;
    std::size_t threads = 0;
    double last_check_ms = 0;
};

UpdateRound update_round(int checks, const SlowServer& server) {
    RuntimeApp app;
    app.add_window();
    auto net = std::make_shared<pelorant::Net>();
    net->set_chosen_server(server.address());
    app.manage(net);
    auto config = std::make_shared<pelorant::UpdaterConfig>();
    config->allow_plain_http = true;
    app.manage(config);
    Answers check_answers;
    Answers kiosk_answer;
    Answers right_answer;
    const auto start = Clock::now();
    // A lookup that waits for the server answers null; one that gives up answers its failure: both count.
    for (int i = 0; i < checks; ++i) dispatch(app, "check_update", shell::Json::object(), check_answers.reply(""));
    std::this_thread::sleep_until(start + std::chrono::milliseconds(50));
    const auto sent = Clock::now();
    dispatch(app, "kiosk_active", shell::Json::object(), kiosk_answer.reply("true"));
    dispatch(app, "clave", right_answer.reply("null"));
    kiosk_answer.wait_for(1);
    right_answer.wait_for(1);
    UpdateRound result;
    result.kiosk_ms = ms(kiosk_answer.last() - sent);
    result.right_ms = ms(right_answer.last() - sent);
    result.threads = process_threads();
    check_answers.wait_for(checks);
    result.last_check_ms = checks ? ms(check_answers.last() - start) : 0.0;
    return result;
}

void report_updates(int checks, const SlowServer& server, int repeats) {
    std::vector<UpdateRound> rounds;
    for (int i = 0; i < repeats; ++i) rounds.push_back(update_round(checks, server));
    std::sort(rounds.begin(), rounds.end(),
              [](const UpdateRound& a, const UpdateRound& b) { return a.right_ms < b.right_ms; });
    const UpdateRound& median = rounds[rounds.size() / 2];
    std::printf("%6d %12.1f %11.1f %8zu %16.1f\n", checks, median.kiosk_ms, median.right_ms, median.threads,
                median.last_check_ms);
    std::fflush(stdout);
}

}  // namespace

// Arguments: the numbers of wrong passwords in flight, one round each (default 0 100 300 1000).
int main(int argc, char** argv) {
    std::vector<int> counts = {0, 100, 300, 1000};
    if (argc > 1) {
        counts.clear();
        for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
    }
    constexpr int repeats = 3;
    fake::ProgramData program_data;
    program_data.lock_with("clave");
    std::printf("%-9s %6s %11s %8s %16s\n", "password", "wrong", "right (ms)", "threads", "last wrong (ms)");
    // No password costs no hash, so those rounds show the waits alone; a wrong one also costs its hash, which
    // the right one shares the processors with. Hashed rounds stop at 300, which already costs seconds.
    for (int count : counts) report(count, nullptr, repeats);
    for (int count : counts) {
        if (count <= 300) report(count, "mala", repeats);
    }
    SlowServer server;
    std::printf("\n%6s %12s %11s %8s %16s\n", "checks", "kiosk (ms)", "right (ms)", "threads", "last check (ms)");
    for (int count : counts) report_updates(count, server, repeats);
    return 0;
}
