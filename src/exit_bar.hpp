#pragma once

#include <mutex>
#include <set>
#include <string>

#include "shell/app.hpp"
#include "shell/window.hpp"

namespace pelorant {

// The client's exit bar, for users who do not know the keys: "Cerrar Pelorant" and "Pantalla completa" take the
// road of the shortcut keys, through the teacher's prompt while the lock is on.
shell::ExitBar client_exit_bar(shell::App& app);

// Which pages of one window have the exit bar: every page of the main frame but the local screen, which has its
// own quit button. The first page of each server origin in a run of the client shows the bar once, with its hint.
class ExitBarPages {
public:
    // The window's page-load hook: the bar comes or goes as a load starts, its hint once the page has loaded.
    void on_page_load(shell::App& app, shell::Window& window, const shell::PageLoad& load);

private:
    std::mutex mutex_;
    bool laid_ = false;
    std::set<std::string> hinted_origins_;
};

}  // namespace pelorant
