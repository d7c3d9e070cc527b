#include "shell/exit_bar_motion.hpp"

#include <algorithm>
#include <cmath>

namespace shell {

namespace {

// The web's "ease" curve, cubic-bezier(.25, .1, .25, 1): the share of the way done after the share `x` of the time.
double ease(double x) {
    constexpr double x1 = 0.25, y1 = 0.1, x2 = 0.25, y2 = 1.0;
    if (x <= 0 || x >= 1) return x <= 0 ? 0 : 1;
    auto bezier = [](double t, double p1, double p2) {
        const double u = 1 - t;
        return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
    };
    // The curve's x grows with t, so halving finds the t of `x`; 40 steps are far below a pixel.
    double low = 0, high = 1;
    for (int step = 0; step < 40; ++step) {
        const double middle = (low + high) / 2;
        (bezier(middle, x1, x2) < x ? low : high) = middle;
    }
    return bezier((low + high) / 2, y1, y2);
}

}  // namespace

void ExitBarMotion::show(Time now) {
    advance(now);
    hide_at_.reset();
    slide_to(1.0, now);
}

void ExitBarMotion::pointer_left(Time now) {
    advance(now);
    hide(now);
}

void ExitBarMotion::show_hint(Time now) {
    advance(now);
    hint_ = true;
    show(now);
    hint_hide_at_ = now + hint_time;
}

void ExitBarMotion::advance(Time now) {
    // In the order they came due, each at its own time, so that a late call changes nothing.
    for (;;) {
        const bool hint_first = hint_hide_at_ && (!hide_at_ || *hint_hide_at_ < *hide_at_);
        std::optional<Time>& due = hint_first ? hint_hide_at_ : hide_at_;
        if (!due || *due > now) return;
        const Time at = *due;
        due.reset();
        if (hint_first) {
            hide(at);
        } else {
            hint_ = false;
            slide_to(0.0, at);
        }
    }
}

void ExitBarMotion::hide(Time now) { hide_at_ = now + hide_delay; }

std::optional<ExitBarMotion::Time> ExitBarMotion::next_due() const {
    if (hide_at_ && hint_hide_at_) return std::min(*hide_at_, *hint_hide_at_);
    return hide_at_ ? hide_at_ : hint_hide_at_;
}

double ExitBarMotion::position(Time now) const {
    if (now >= slide_end_) return target_;
    const double done = std::chrono::duration<double>(now - slide_start_) / (slide_end_ - slide_start_);
    return from_ + (target_ - from_) * ease(std::clamp(done, 0.0, 1.0));
}

void ExitBarMotion::slide_to(double target, Time now) {
    if (target == target_) return;
    // A slide turned back on its way takes as much of the time as it has way to go.
    from_ = position(now);
    target_ = target;
    slide_start_ = now;
    slide_end_ = now + std::chrono::duration_cast<Clock::duration>(slide * std::abs(target - from_));
}

}  // namespace shell
