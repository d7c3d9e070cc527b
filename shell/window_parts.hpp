/*
 * Collects what a window needs before it exists and hands it over in one piece. PartsBuilder
 * records options, init scripts and hooks into a WindowParts, and build() passes that record to
 * the backend's Build function, which makes the window.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/window.hpp"

namespace shell {

// What a window builder collected before the build.
struct WindowParts {
    WindowOptions options;
    std::vector<std::string> init_scripts;
    std::function<void(Window&, const PageLoad&)> page_load;
    std::function<bool(const Navigation&)> navigation;
    std::function<bool(Window&, const KeyPress&)> key;
    std::function<bool(PageRequest)> page_request;

    // Without a hook every request is allowed.
    bool allows(PageRequest request) const { return !page_request || page_request(request); }
};

// A window builder that collects the parts and hands them to a backend's build.
class PartsBuilder : public WindowBuilder {
public:
    using Build = std::function<lib::Result<std::shared_ptr<Window>>(const WindowParts&)>;

    PartsBuilder(WindowOptions options, Build build) : build_(std::move(build)) { parts_.options = std::move(options); }

    // Scripts accumulate in call order. Each on_* setter below replaces any hook set before it, so
    // only the last hook of a kind reaches the build.
    void add_init_script(std::string script) override { parts_.init_scripts.push_back(std::move(script)); }
    void on_page_load(std::function<void(Window&, const PageLoad&)> hook) override {
        parts_.page_load = std::move(hook);
    }
    void on_navigation(std::function<bool(const Navigation&)> hook) override { parts_.navigation = std::move(hook); }
    void on_key(std::function<bool(Window&, const KeyPress&)> hook) override { parts_.key = std::move(hook); }
    void on_page_request(std::function<bool(PageRequest)> hook) override { parts_.page_request = std::move(hook); }
    // Passes the collected parts by reference without clearing them, so a second build gets the
    // same parts.
    lib::Result<std::shared_ptr<Window>> build() override { return build_(parts_); }

private:
    WindowParts parts_;
    Build build_;
};

}  // namespace shell
