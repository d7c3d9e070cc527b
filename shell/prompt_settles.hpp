#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "shell/window.hpp"

namespace shell {

// Where the answers to a native password prompt's submits go. Each submit's settle may come from any thread;
// it runs on the loop, for the prompt that was open when the submit came and for no later one, and not at all
// once the prompt has gone. Everything but the settles themselves runs on the loop.
class PromptSettles {
public:
    using OnLoop = bool (*)();
    using Post = void (*)(std::function<void()>);
    using Target = std::function<void(const std::optional<std::string>& failure)>;

    PromptSettles(OnLoop on_loop, Post post) : on_loop_(on_loop), post_(post) {}
    ~PromptSettles() { *alive_ = false; }
    PromptSettles(const PromptSettles&) = delete;
    PromptSettles& operator=(const PromptSettles&) = delete;

    // A prompt opened or closed: the settles handed out before do nothing from now on.
    void next() { ++generation_; }

    // The settle of one submit: `target` runs on the loop with the answer while the prompt is the same.
    PasswordPrompt::Settle settle(Target target) {
        std::weak_ptr<bool> alive = alive_;
        return [this, alive, generation = generation_, on_loop = on_loop_, post = post_,
                target = std::move(target)](std::optional<std::string> failure) {
            auto run = [this, alive, generation, target, failure = std::move(failure)] {
                auto held = alive.lock();
                if (held && *held && generation == generation_) target(failure);
            };
            if (on_loop()) {
                run();
            } else {
                post(std::move(run));
            }
        };
    }

private:
    OnLoop on_loop_;
    Post post_;
    unsigned generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Hands a prompt to the window's loop: at once when called there (from the key hook, so that it opens ahead of
// whatever the loop has queued), else posted. `open` gives false when the window has gone, and the prompt's
// `closed` runs then.
inline void show_prompt_on_loop(PromptSettles::OnLoop on_loop, PromptSettles::Post post, PasswordPrompt prompt,
                                std::function<bool(PasswordPrompt&)> open) {
    auto show = [prompt = std::move(prompt), open = std::move(open)]() mutable {
        if (open(prompt)) return;
        if (prompt.closed) prompt.closed();
    };
    if (on_loop()) {
        show();
    } else {
        post(std::move(show));
    }
}

}  // namespace shell
