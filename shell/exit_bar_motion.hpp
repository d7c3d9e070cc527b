#pragma once

#include <chrono>
#include <optional>

namespace shell {

// When the exit bar's panel shows, hides and carries its hint, and where it is while it slides; the same on every
// window backend. The backend feeds it the pointer and focus events of the bar and the clock's time, runs
// `advance` when `next_due` comes, and draws the panel at `position`. Everything runs on one thread; the times
// are given by the caller, so that it can be tested on a fake clock.
class ExitBarMotion {
public:
    using Clock = std::chrono::steady_clock;
    using Time = Clock::time_point;

    static constexpr std::chrono::milliseconds slide{180};
    static constexpr std::chrono::milliseconds hide_delay{700};
    static constexpr std::chrono::milliseconds hint_time{4500};

    // The pointer entered or moved over the hot zone, entered the panel, or the keyboard focus entered the panel:
    // the panel slides down and a pending hide is dropped.
    void show(Time now);
    // The pointer left the panel: it slides up `hide_delay` later, unless a show comes in between.
    void pointer_left(Time now);
    // The first display: the panel shows at once with its hint, and `hint_time` later hides as when the pointer
    // leaves it, wherever the pointer is then.
    void show_hint(Time now);
    // Carries out what has come due by `now`. The other calls do so first themselves.
    void advance(Time now);

    // When `advance` has something to do next; none while nothing waits.
    std::optional<Time> next_due() const;
    // Whether the panel is shown or on its way down (as opposed to hidden or on its way up).
    bool shown() const { return target_ == 1.0; }
    // The hint is shown from `show_hint` until the next hide that comes due.
    bool hint_shown() const { return hint_; }
    // How far the panel has come down at `now`: 0 is fully above the top edge, 1 fully shown.
    double position(Time now) const;
    // Whether the panel is still on its way at `now`, so that the backend keeps drawing it.
    bool sliding(Time now) const { return now < slide_end_; }

private:
    void slide_to(double target, Time now);
    void hide(Time now);

    double target_ = 0.0;
    // The slide under way: from where, since when, until when.
    double from_ = 0.0;
    Time slide_start_{};
    Time slide_end_{};
    bool hint_ = false;
    std::optional<Time> hide_at_;
    std::optional<Time> hint_hide_at_;
};

}  // namespace shell
