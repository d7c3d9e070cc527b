#include <chrono>

#include "src/watch.hpp"

namespace {

// Tests that set up the main window start a real connection watch on a fake App that ends with the test.
// Such a watch must never wake while the test program runs; the watch's own tests shorten the pause.
const bool quiet_watch = (pelorant::set_watch_pause(std::chrono::hours(24 * 365)), true);

}  // namespace
