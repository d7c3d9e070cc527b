/*
 * Checks on a pthread system that run_on_setup_thread runs its body on another thread, named
 * setup_thread_name and with an 8 MiB stack, and returns after the body. Also checks that
 * run_setup_thread hands back a record holding the product version, the given page scripts and one
 * window.
 */
#include "src/setup_thread.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <thread>

namespace {

TEST(RunOnSetupThread, RunsTheBodyOnANamedThreadWithAnEightMebibyteStackAndWaits) {
    std::size_t stack_size = 0;
    std::string name;
    std::thread::id runner;
    auto started = pelorant::run_on_setup_thread([&] {
        pthread_attr_t attributes;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
        pthread_attr_getstacksize(&attributes, &stack_size);
        pthread_attr_destroy(&attributes);
        // Sixteen bytes is the Linux limit for a thread name, counting the terminating null.
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        runner = std::this_thread::get_id();
    });
    ASSERT_TRUE(started.ok()) << started.error();
    EXPECT_EQ(stack_size, 8u * 1024 * 1024);
    EXPECT_EQ(name, pelorant::setup_thread_name);
    EXPECT_NE(runner, std::this_thread::get_id());
}

TEST(RunSetupThread, HandsBackTheBuiltRecord) {
    // The two strings come back unchanged as page_scripts.
    auto setup = pelorant::run_setup_thread(nullptr, std::vector<std::string>{"a", "b"});
    ASSERT_TRUE(setup.ok()) << setup.error();
    EXPECT_EQ(lib::semver::to_string(setup->product.version), "0.1.3");
    EXPECT_EQ(setup->page_scripts, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(setup->settings.window_list.size(), 1u);
}

}  // namespace
