/*
 * Implements the fake web view's COM methods, plus the operations that take a Done callback and
 * report their outcome as JSON. A navigation passes through navigate, load, commit and complete,
 * with each later step posted to the UI thread. current_navigation_ lets a newer top-level
 * navigation turn an older one into an OPERATION_CANCELED completion. Request-style operations
 * raise their event with a fresh args object. answer_when_settled then gives done a JSON answer
 * once the handlers' deferrals settle. Name tables translate between SDK enum values and their
 * constant suffixes for the recorded JSON.
 */
#include "tests/support/webview2_fake/web_view.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/webview2_fake/control_channel.hpp"
#include "tests/support/webview2_fake/event_args.hpp"
#include "tests/support/webview2_fake/page_requests.hpp"
#include "tests/support/webview2_fake/ui_thread.hpp"

namespace fake_webview2 {

namespace {

using Done = std::function<void(nlohmann::json)>;

// One table row: an enum value and its constant name without the prefix, for example "TIMEOUT" for
// COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT.
template <typename Enum>
struct Named {
    const char* name;
    Enum value;
};

// Builds both halves of a row from one token, turning the suffix into a string and pasting it onto
// the prefix, so the name and the value cannot drift apart.
#define FAKE_WEBVIEW2_NAMED(prefix, name) \
    { #name, prefix##name }
constexpr Named<COREWEBVIEW2_WEB_ERROR_STATUS> web_error_statuses[] = {
#define S(name) FAKE_WEBVIEW2_NAMED(COREWEBVIEW2_WEB_ERROR_STATUS_, name)
    S(UNKNOWN),
    S(CERTIFICATE_COMMON_NAME_IS_INCORRECT),
    S(CERTIFICATE_EXPIRED),
    S(CLIENT_CERTIFICATE_CONTAINS_ERRORS),
    S(CERTIFICATE_REVOKED),
    S(CERTIFICATE_IS_INVALID),
    S(SERVER_UNREACHABLE),
    S(TIMEOUT),
    S(ERROR_HTTP_INVALID_SERVER_RESPONSE),
    S(CONNECTION_ABORTED),
    S(CONNECTION_RESET),
    S(DISCONNECTED),
    S(CANNOT_CONNECT),
    S(HOST_NAME_NOT_RESOLVED),
    S(OPERATION_CANCELED),
    S(REDIRECT_FAILED),
    S(UNEXPECTED_ERROR),
    S(VALID_AUTHENTICATION_CREDENTIALS_REQUIRED),
    S(VALID_PROXY_AUTHENTICATION_REQUIRED),
#undef S
};
// Looked up by name only, through process_failed_kind_named.
constexpr Named<COREWEBVIEW2_PROCESS_FAILED_KIND> process_failed_kinds[] = {
#define K(name) FAKE_WEBVIEW2_NAMED(COREWEBVIEW2_PROCESS_FAILED_KIND_, name)
    K(BROWSER_PROCESS_EXITED),      K(RENDER_PROCESS_EXITED),       K(RENDER_PROCESS_UNRESPONSIVE),
    K(FRAME_RENDER_PROCESS_EXITED), K(UTILITY_PROCESS_EXITED),      K(SANDBOX_HELPER_PROCESS_EXITED),
    K(GPU_PROCESS_EXITED),          K(PPAPI_PLUGIN_PROCESS_EXITED), K(PPAPI_BROKER_PROCESS_EXITED),
    K(UNKNOWN_PROCESS_EXITED),
#undef K
};
// Used both ways: by name to read a context from a command, and by value to name a filter's
// context in the recorded JSON.
constexpr Named<COREWEBVIEW2_WEB_RESOURCE_CONTEXT> resource_contexts[] = {
#define C(name) FAKE_WEBVIEW2_NAMED(COREWEBVIEW2_WEB_RESOURCE_CONTEXT_, name)
    C(ALL),          C(DOCUMENT),
    C(STYLESHEET),   C(IMAGE),
    C(MEDIA),        C(FONT),
    C(SCRIPT),       C(XML_HTTP_REQUEST),
    C(FETCH),        C(TEXT_TRACK),
    C(EVENT_SOURCE), C(WEBSOCKET),
    C(MANIFEST),     C(SIGNED_EXCHANGE),
    C(PING),         C(CSP_VIOLATION_REPORT),
    C(OTHER),
#undef C
};
constexpr Named<COREWEBVIEW2_PERMISSION_KIND> permission_kinds[] = {
#define P(name) FAKE_WEBVIEW2_NAMED(COREWEBVIEW2_PERMISSION_KIND_, name)
    P(UNKNOWN_PERMISSION), P(MICROPHONE),    P(CAMERA),         P(GEOLOCATION),
    P(NOTIFICATIONS),      P(OTHER_SENSORS), P(CLIPBOARD_READ), P(MULTIPLE_AUTOMATIC_DOWNLOADS),
    P(FILE_READ_WRITE),    P(AUTOPLAY),      P(LOCAL_FONTS),    P(MIDI_SYSTEM_EXCLUSIVE_MESSAGES),
    P(WINDOW_MANAGEMENT),
#undef P
};
// Only converted to names, through permission_state_name, for the permission answer.
constexpr Named<COREWEBVIEW2_PERMISSION_STATE> permission_states[] = {
    FAKE_WEBVIEW2_NAMED(COREWEBVIEW2_PERMISSION_STATE_, DEFAULT),
    FAKE_WEBVIEW2_NAMED(COREWEBVIEW2_PERMISSION_STATE_, ALLOW),
    FAKE_WEBVIEW2_NAMED(COREWEBVIEW2_PERMISSION_STATE_, DENY),
};
constexpr Named<COREWEBVIEW2_SCRIPT_DIALOG_KIND> script_dialog_kinds[] = {
    FAKE_WEBVIEW2_NAMED(COREWEBVIEW2_SCRIPT_DIALOG_KIND_, ALERT),
    FAKE_WEBVIEW2_NAMED(COREWEBVIEW2_SCRIPT_DIALOG_KIND_, CONFIRM),
    FAKE_WEBVIEW2_NAMED(COREWEBVIEW2_SCRIPT_DIALOG_KIND_, PROMPT),
    FAKE_WEBVIEW2_NAMED(COREWEBVIEW2_SCRIPT_DIALOG_KIND_, BEFOREUNLOAD),
};
#undef FAKE_WEBVIEW2_NAMED

// Linear search with an exact, case-sensitive comparison. An unknown name gives nullopt and leaves
// rejecting it to the caller.
template <typename Enum, std::size_t size>
std::optional<Enum> value_named(const Named<Enum> (&table)[size], std::string_view name) {
    for (const auto& entry : table) {
        if (name == entry.name) return entry.value;
    }
    return std::nullopt;
}

// A value that has no row falls back to its decimal number, so the value 42 is written as "42".
template <typename Enum, std::size_t size>
std::string name_of(const Named<Enum> (&table)[size], Enum value) {
    for (const auto& entry : table) {
        if (value == entry.value) return entry.name;
    }
    return std::to_string(static_cast<int>(value));
}

// The filters' wildcards: "*" any run of characters, "?" one.
bool wildcard_matches(std::wstring_view pattern, std::wstring_view text) {
    std::size_t p = 0;
    std::size_t t = 0;
    std::size_t star = std::wstring_view::npos;
    std::size_t resume = 0;
    // Greedy matching with one backtrack point. After a mismatch, the latest '*' is retried
    // covering one more character. For example, "*.png" against "a.b.png": the '*' first covers
    // nothing and fails at 'a', then grows until it covers "a.b". Character comparison is exact,
    // so case matters.
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            resume = t;
        } else if (star != std::wstring_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

// An absolute URL at least names its scheme.
bool has_scheme(std::wstring_view url) {
    const auto colon = url.find(L':');
    if (colon == 0 || colon == std::wstring_view::npos || !iswalpha(url[0])) return false;
    for (const wchar_t c : url.substr(0, colon)) {
        if (!iswalnum(c) && c != L'+' && c != L'-' && c != L'.') return false;
    }
    return true;
}

// Gives `done` the answer once the handlers' deferrals are completed, marking one that waited in vain.
template <typename Args, typename Answer>
void answer_when_settled(const Ref<Args>& args, const Done& done, Answer answer) {
    // args is captured by value so the answer can still read the object after the method that
    // raised the event has returned.
    args->deferrals().when_settled(args.get(), [args, done, answer](bool timed_out) {
        nlohmann::json fields = answer(*args.get());
        // timed_out is added only when true, so its absence means the handlers finished in time.
        if (timed_out) fields["timed_out"] = true;
        done(fields);
    });
}

}  // namespace

std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> web_error_status_named(std::string_view name) {
    return value_named(web_error_statuses, name);
}
std::optional<COREWEBVIEW2_PROCESS_FAILED_KIND> process_failed_kind_named(std::string_view name) {
    return value_named(process_failed_kinds, name);
}
std::optional<COREWEBVIEW2_WEB_RESOURCE_CONTEXT> resource_context_named(std::string_view name) {
    return value_named(resource_contexts, name);
}
// Also used to name filter contexts in state() and in the resource_filter record.
std::string resource_context_name(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    return name_of(resource_contexts, context);
}

std::optional<COREWEBVIEW2_PERMISSION_KIND> permission_kind_named(std::string_view name) {
    return value_named(permission_kinds, name);
}
// Used for the permission answer's state.
std::string permission_state_name(COREWEBVIEW2_PERMISSION_STATE state) { return name_of(permission_states, state); }
std::optional<COREWEBVIEW2_SCRIPT_DIALOG_KIND> script_dialog_kind_named(std::string_view name) {
    return value_named(script_dialog_kinds, name);
}

// A filter with context ALL matches every context; otherwise the contexts must be equal. The first
// match returns true, so duplicate filters change nothing.
bool WebView::filtered(const std::wstring& url, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) const {
    for (const auto& filter : filters_) {
        if ((filter.context == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL || filter.context == context) &&
            wildcard_matches(filter.pattern, url)) {
            return true;
        }
    }
    return false;
}

void WebView::navigate(Navigation navigation, Done done) {
    // Reads source_ when the lambda is called, not when it is made, so each answer reports the
    // source at that moment.
    const auto answer = [this](bool cancelled) {
        return nlohmann::json{{"cancelled", cancelled}, {"source", utf8(source_)}};
    };
    // A closed or dead web view raises nothing and answers "not cancelled" with the current
    // source.
    if (!life_->usable()) {
        done(answer(false));
        return;
    }
    // Ids start at 1 and are shared between top-level and frame navigations.
    const UINT64 id = ++last_navigation_;
    const auto args = Ref<NavigationStartingArgs>::adopt(
        new NavigationStartingArgs(navigation.url, navigation.user_initiated, navigation.redirected, id));
    (navigation.in_frame ? frame_navigation_starting_ : navigation_starting_)
        .raise(static_cast<ICoreWebView2*>(this), args.get());
    // Read as soon as raise returns, with no wait on deferrals.
    const bool cancelled = args->cancelled();
    channel::record(
        "navigation_starting",
        {{"id", id}, {"url", utf8(navigation.url)}, {"cancelled", cancelled}, {"in_frame", navigation.in_frame}});
    // A cancelled frame navigation ends here, with no completion event.
    if (cancelled && navigation.in_frame) {
        done(answer(true));
        return;
    }
    if (cancelled) {
        // The runtime ends a cancelled navigation with a failed NavigationCompleted.
        ui::post([self = Ref<WebView>(this), navigation, id, done] {
            // Passes cancelled as true, so done reports the cancel even though the completion
            // event is still raised.
            self->complete(navigation, id, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, done, true);
        });
        return;
    }
    // Only top-level navigations become current. If navigations 1 and 2 both start before 1 loads,
    // load(1) finds that 2 is current and completes 1 as OPERATION_CANCELED.
    if (!navigation.in_frame) current_navigation_ = id;
    // Loading is posted, so handlers of NavigationStarting return before any further event is
    // raised.
    ui::post([self = Ref<WebView>(this), navigation, id, done] { self->load(navigation, id, done); });
}

void WebView::load(Navigation navigation, UINT64 id, Done done) {
    if (!navigation.in_frame && current_navigation_ != id) {
        complete(navigation, id, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, done, false);
        return;
    }
    // A navigation set to fail never requests its document. Otherwise, a matching DOCUMENT or ALL
    // filter raises WebResourceRequested. The commit follows once the deferrals settle, whatever
    // the handlers answered.
    if (!navigation.failure && filtered(navigation.url, COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT)) {
        request_resource(navigation.url, L"GET", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT,
                         [self = Ref<WebView>(this), navigation, id, done](nlohmann::json answer) {
                             answer["url"] = utf8(navigation.url);
                             channel::record("resource_answer", answer);
                             ui::post([self, navigation, id, done] { self->commit(navigation, id, done); });
                         });
        return;
    }
    // With no filter involved, the commit runs directly inside this posted step.
    commit(std::move(navigation), id, std::move(done));
}

void WebView::commit(Navigation navigation, UINT64 id, Done done) {
    // Frame navigations leave source_ alone and raise no SourceChanged, ContentLoading or
    // NavigationCompleted.
    if (!life_->usable() || navigation.in_frame) {
        done({{"cancelled", false}, {"source", utf8(source_)}});
        return;
    }
    // A newer navigation may have started while the resource answer was pending.
    if (current_navigation_ != id) {
        complete(navigation, id, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED, done, false);
        return;
    }
    source_ = navigation.url;
    hung_ = false;
    // The held handlers are released without ever being invoked.
    held_scripts_.clear();
    // Repaints the host window, if one is set, for the new document.
    if (view_window_) InvalidateRect(view_window_, nullptr, TRUE);
    // The scripts the new document starts with: those added before it came.
    nlohmann::json scripts = nlohmann::json::array();
    // Lists scripts in the order they were added, so a script removed before this point is left
    // out.
    for (const auto& script : scripts_) scripts.push_back(utf8(script.first));
    channel::record("document_created", {{"id", id}, {"url", utf8(navigation.url)}, {"scripts", scripts}});
    const auto changed = Ref<SourceChangedArgs>::adopt(new SourceChangedArgs(true));
    source_changed_.raise(static_cast<ICoreWebView2*>(this), changed.get());
    // ContentLoading and NavigationCompleted are each raised from their own posted message. If the
    // view dies in between, ContentLoading is skipped but complete still runs, so done is always
    // called.
    ui::post([self = Ref<WebView>(this), navigation, id, done] {
        if (self->life_->usable()) {
            const auto loading =
                Ref<ContentLoadingArgs>::adopt(new ContentLoadingArgs(navigation.failure.has_value(), id));
            self->content_loading_.raise(static_cast<ICoreWebView2*>(self.get()), loading.get());
        }
        ui::post([self, navigation, id, done] { self->complete(navigation, id, navigation.failure, done, false); });
    });
}

void WebView::complete(const Navigation& navigation, UINT64 id, std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> failure,
                       const Done& done, bool cancelled) {
    // An unusable view raises and records nothing, but done still answers the waiting command.
    if (life_->usable()) {
        const auto args = Ref<NavigationCompletedArgs>::adopt(
            new NavigationCompletedArgs(failure.value_or(COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN), !failure, id));
        navigation_completed_.raise(static_cast<ICoreWebView2*>(this), args.get());
        nlohmann::json fields = {{"id", id}, {"url", utf8(navigation.url)}, {"success", !failure}};
        if (failure) fields["error"] = name_of(web_error_statuses, *failure);
        channel::record("navigation_completed", fields);
    }
    done({{"cancelled", cancelled}, {"source", utf8(source_)}});
}

// Starts the navigation from the message loop, so NavigationStarting comes after the COM call has
// returned. The outcome of this navigation is discarded.
void WebView::navigate_posted(std::wstring url) {
    Navigation navigation;
    navigation.url = std::move(url);
    ui::post([self = Ref<WebView>(this), navigation] { self->navigate(navigation, [](nlohmann::json) {}); });
}

bool WebView::receive_message(std::optional<std::wstring> text, std::wstring json, std::optional<std::wstring> source) {
    // Web messages and script must both be enabled. Both settings are read when the message
    // arrives, so a put_ made just before it takes effect. If either is off, no event is raised
    // and false is returned.
    if (!life_->usable() || !settings_->flag("IsWebMessageEnabled") || !settings_->flag("IsScriptEnabled")) {
        return false;
    }
    const auto args = Ref<WebMessageReceivedArgs>::adopt(
        new WebMessageReceivedArgs(source.value_or(source_), std::move(text), std::move(json)));
    web_message_received_.raise(static_cast<ICoreWebView2*>(this), args.get());
    return true;
}

void WebView::request_resource(std::wstring url, std::wstring method, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
                               Done done) {
    // A request that matches no filter raises no event and answers as unmatched.
    if (!life_->usable() || !filtered(url, context)) {
        done({{"matched", false}, {"handled", false}});
        return;
    }
    const auto args =
        Ref<WebResourceRequestedArgs>::adopt(new WebResourceRequestedArgs(std::move(url), std::move(method), context));
    web_resource_requested_.raise(static_cast<ICoreWebView2*>(this), args.get());
    answer_when_settled(args, done, [](WebResourceRequestedArgs& settled) {
        // handled means a handler set a response. describe_response's fields are merged into the
        // same object, replacing keys of the same name.
        nlohmann::json answer = {{"matched", true}, {"handled", settled.response() != nullptr}};
        if (settled.response()) answer.update(describe_response(settled.response()));
        return answer;
    });
}

void WebView::request_new_window(std::wstring url, bool user_initiated, Done done) {
    // Raised with no life check. The answer reports whether handlers marked the request handled
    // and whether they set a new window.
    const auto args = Ref<NewWindowRequestedArgs>::adopt(new NewWindowRequestedArgs(std::move(url), user_initiated));
    new_window_requested_.raise(static_cast<ICoreWebView2*>(this), args.get());
    answer_when_settled(args, done, [](NewWindowRequestedArgs& settled) {
        return nlohmann::json{{"handled", settled.handled()}, {"new_window_set", settled.new_window_set()}};
    });
}

void WebView::fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    // Only a browser-process exit marks the shared Browser, which makes every object sharing it
    // unusable. Other kinds raise the event and leave the view working.
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) life_->browser->exited = true;
    const auto args = Ref<ProcessFailedArgs>::adopt(new ProcessFailedArgs(kind));
    // The exit is marked before raising, so a handler that calls back into an object during
    // ProcessFailed already gets ERROR_INVALID_STATE.
    process_failed_.raise(static_cast<ICoreWebView2*>(this), args.get());
}

void WebView::request_permission(std::wstring url, COREWEBVIEW2_PERMISSION_KIND kind, bool user_initiated, Done done) {
    const auto args =
        Ref<PermissionRequestedArgs>::adopt(new PermissionRequestedArgs(std::move(url), kind, user_initiated));
    permission_requested_.raise(static_cast<ICoreWebView2*>(this), args.get());
    answer_when_settled(args, done, [](PermissionRequestedArgs& settled) {
        return nlohmann::json{{"state", permission_state_name(settled.state())}};
    });
}

void WebView::start_download(std::wstring url, std::wstring path, std::string content, Done done) {
    // done returns void, so this calls it and then returns.
    if (!life_->usable()) return done({{"raised", false}});
    const auto args = Ref<DownloadStartingArgs>::adopt(new DownloadStartingArgs(std::move(path)));
    download_starting_.raise(static_cast<ICoreWebView2*>(this), args.get());
    answer_when_settled(args, done, [url, content](DownloadStartingArgs& settled) {
        // As the runtime: a cancelled download is not saved and shows no dialog; else it is saved where the
        // handlers left the path (its folder made), with the default dialog unless they handled it.
        bool saved = false;
        if (!settled.cancelled()) {
            // An error from creating the folder is ignored. If the folder is missing, opening the
            // file fails and saved stays false.
            std::error_code failed;
            const std::filesystem::path file(settled.path());
            std::filesystem::create_directories(file.parent_path(), failed);
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            // True only when the file opened and the whole content was written. An empty path or a
            // folder that cannot be made gives false.
            saved = static_cast<bool>(out << content);
        }
        nlohmann::json answer = {{"raised", true},
                                 {"url", utf8(url)},
                                 {"cancelled", settled.cancelled()},
                                 {"handled", settled.handled()},
                                 {"result_file_path", utf8(settled.path())},
                                 {"dialog", !settled.cancelled() && !settled.handled()},
                                 {"saved", saved}};
        channel::record("download_answer", answer);
        return answer;
    });
}

void WebView::request_authentication(std::wstring url, std::wstring challenge, Done done) {
    if (!life_->usable()) return done({{"raised", false}});
    const auto args =
        Ref<BasicAuthenticationRequestedArgs>::adopt(new BasicAuthenticationRequestedArgs(url, std::move(challenge)));
    basic_authentication_requested_.raise(static_cast<ICoreWebView2*>(this), args.get());
    answer_when_settled(args, done, [url](BasicAuthenticationRequestedArgs& settled) {
        const auto& response = settled.response();
        // Either field being non-empty counts. A user name with an empty password is sent, not
        // asked for.
        const bool credentials = !response.user_name().empty() || !response.password().empty();
        // As the runtime: cancelled, the response is ignored; not cancelled and without credentials, the runtime's
        // own dialog asks for them.
        nlohmann::json answer = {{"raised", true},
                                 {"url", utf8(url)},
                                 {"cancelled", settled.cancelled()},
                                 {"user_name", utf8(response.user_name())},
                                 {"password", utf8(response.password())},
                                 {"dialog", !settled.cancelled() && !credentials},
                                 {"sent", !settled.cancelled() && credentials}};
        channel::record("authentication_answer", answer);
        return answer;
    });
}

void WebView::show_save_as(std::wstring mime_type, std::wstring path, Done done) {
    if (!life_->usable()) return done({{"raised", false}});
    const auto args = Ref<SaveAsUIShowingArgs>::adopt(new SaveAsUIShowingArgs(std::move(mime_type), std::move(path)));
    save_as_ui_showing_.raise(static_cast<ICoreWebView2*>(this), args.get());
    answer_when_settled(args, done, [](SaveAsUIShowingArgs& settled) {
        // As the runtime: cancelled, nothing is saved and no dialog shows; else the system dialog shows unless
        // the handlers suppressed it, and then the document goes to their path.
        nlohmann::json answer = {{"raised", true},
                                 {"cancelled", settled.cancelled()},
                                 {"suppress_default_dialog", settled.suppressed()},
                                 {"save_as_file_path", utf8(settled.path())},
                                 {"dialog", !settled.cancelled() && !settled.suppressed()},
                                 {"saved", !settled.cancelled() && settled.suppressed()}};
        channel::record("save_as_answer", answer);
        return answer;
    });
}

void WebView::launch_external_scheme(std::wstring url, std::wstring origin, bool user_initiated, Done done) {
    if (!life_->usable()) return done({{"raised", false}});
    const auto args = Ref<LaunchingExternalUriSchemeArgs>::adopt(
        new LaunchingExternalUriSchemeArgs(url, std::move(origin), user_initiated));
    launching_external_uri_scheme_.raise(static_cast<ICoreWebView2*>(this), args.get());
    answer_when_settled(args, done, [url](LaunchingExternalUriSchemeArgs& settled) {
        // As the runtime: cancelled, no dialog and no program; else its dialog offers to start the program.
        nlohmann::json answer = {
            {"raised", true}, {"url", utf8(url)}, {"cancelled", settled.cancelled()}, {"dialog", !settled.cancelled()}};
        channel::record("external_scheme_answer", answer);
        return answer;
    });
}

// Lists, in a fixed order, the toolbar items whose bits are clear in the hidden mask. Hiding SAVE
// and PRINT leaves the other eleven.
nlohmann::json WebView::pdf_toolbar() const {
    static const std::pair<COREWEBVIEW2_PDF_TOOLBAR_ITEMS, const char*> items[] = {
        {COREWEBVIEW2_PDF_TOOLBAR_ITEMS_SAVE, "SAVE"},
        {COREWEBVIEW2_PDF_TOOLBAR_ITEMS_PRINT, "PRINT"},
        {COREWEBVIEW2_PDF_TOOLBAR_ITEMS_SAVE_AS, "SAVE_AS"},
        {COREWEBVIEW2_PDF_TOOLBAR_ITEMS_ZOOM_IN, "ZOOM_IN"},
        {COREWEBVIEW2_PDF_TOOLBAR_ITEMS_ZOOM_OUT, "ZOOM_OUT"},
        {COREWEBVIEW2_PDF_TOOLBAR_ITEMS_ROTATE, "ROTATE"},
        {COREWEBVIEW2_PDF_TOOLBAR_ITEMS_FIT_PAGE, "FIT_PAGE"},
        {COREWEBVIEW2_PDF_TOOLBAR_ITEMS_PAGE_LAYOUT, "PAGE_LAYOUT"},
        {COREWEBVIEW2_PDF_TOOLBAR_ITEMS_BOOKMARKS, "BOOKMARKS"},
        {COREWEBVIEW2_PDF_TOOLBAR_ITEMS_PAGE_SELECTOR, "PAGE_SELECTOR"},
        {COREWEBVIEW2_PDF_TOOLBAR_ITEMS_SEARCH, "SEARCH"},
        {COREWEBVIEW2_PDF_TOOLBAR_ITEMS_FULL_SCREEN, "FULL_SCREEN"},
        {COREWEBVIEW2_PDF_TOOLBAR_ITEMS_MORE_SETTINGS, "MORE_SETTINGS"},
    };
    const auto hidden = settings_->hidden_pdf_toolbar_items();
    nlohmann::json shown = nlohmann::json::array();
    for (const auto& [item, name] : items) {
        if ((hidden & item) == 0) shown.push_back(name);
    }
    return shown;
}

void WebView::open_script_dialog(COREWEBVIEW2_SCRIPT_DIALOG_KIND kind, std::wstring message, std::wstring default_text,
                                 Done done) {
    // The event is raised only when the default dialogs are disabled. With them enabled, done gets
    // raised false at once.
    if (settings_->flag("AreDefaultScriptDialogsEnabled")) {
        done({{"raised", false}});
        return;
    }
    const auto args = Ref<ScriptDialogOpeningArgs>::adopt(
        new ScriptDialogOpeningArgs(source_, kind, std::move(message), std::move(default_text)));
    script_dialog_opening_.raise(static_cast<ICoreWebView2*>(this), args.get());
    answer_when_settled(args, done, [](ScriptDialogOpeningArgs& settled) {
        return nlohmann::json{
            {"raised", true}, {"accepted", settled.accepted()}, {"result_text", utf8(settled.result_text())}};
    });
}

void WebView::set_full_screen_element(bool contains) {
    // Raises the event only on a change, so setting the same value twice sends one event. The
    // event carries no args object.
    if (contains == contains_full_screen_element_) return;
    contains_full_screen_element_ = contains;
    contains_full_screen_element_changed_.raise(static_cast<ICoreWebView2*>(this), nullptr);
}

void WebView::request_window_close() { window_close_requested_.raise(static_cast<ICoreWebView2*>(this), nullptr); }

// A snapshot of the view: scripts and filters in the order they were added, duplicate filters
// included.
nlohmann::json WebView::state() const {
    nlohmann::json scripts = nlohmann::json::array();
    for (const auto& [id, script] : scripts_) scripts.push_back({{"id", utf8(id)}, {"script", utf8(script)}});
    nlohmann::json filters = nlohmann::json::array();
    for (const auto& filter : filters_) {
        filters.push_back({{"pattern", utf8(filter.pattern)}, {"context", resource_context_name(filter.context)}});
    }
    return {{"source", utf8(source_)},
            {"settings", settings_->to_json()},
            {"scripts", scripts},
            {"filters", filters},
            {"full_screen_element", contains_full_screen_element_}};
}

HRESULT WebView::get_Settings(ICoreWebView2Settings** settings) {
    // Fails before any work when called off the UI thread, or after Close or a browser exit.
    FAKE_WEBVIEW2_ENTER(life_->usable());
    return settings_.copy_to(settings);
}

HRESULT WebView::get_Source(LPWSTR* uri) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    return out_string(uri, source_);
}

HRESULT WebView::Navigate(LPCWSTR uri) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    // A URL without a scheme, such as "example.com", is refused with E_INVALIDARG and nothing is
    // recorded.
    if (uri == nullptr || !has_scheme(uri)) return E_INVALIDARG;
    channel::record("navigate", {{"url", utf8(uri)}});
    navigate_posted(uri);
    return S_OK;
}

HRESULT WebView::NavigateToString(LPCWSTR html) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    if (html == nullptr) return E_INVALIDARG;
    channel::record("navigate_to_string", {{"html", utf8(html)}});
    // The HTML is only recorded. The navigation that follows goes to about:blank, which then
    // becomes the source.
    navigate_posted(L"about:blank");
    return S_OK;
}

HRESULT WebView::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    if (script == nullptr) return E_INVALIDARG;
    channel::record("execute_script", {{"script", utf8(script)}, {"ran", !hung_}});
    // A page that hangs runs no script and never answers; a new document drops what waited.
    if (hung_) {
        // Handlers are held only while the page hangs; a null handler is simply not kept.
        if (handler) held_scripts_.push_back(Ref(handler));
        return S_OK;
    }
    // The fake runs no script: each one's result is null.
    if (handler) ui::post([handler = Ref(handler)] { handler->Invoke(S_OK, L"null"); });
    return S_OK;
}

HRESULT WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    if (script == nullptr) return E_INVALIDARG;
    // Ids are decimal counters starting at "1" and are never reused. Adding, removing "1" and
    // adding again gives "2".
    const std::wstring id = std::to_wstring(++last_script_);
    scripts_.emplace_back(id, script);
    channel::record("script_added", {{"id", utf8(id)}, {"script", utf8(script)}});
    if (handler) ui::post([handler = Ref(handler), id] { handler->Invoke(S_OK, id.c_str()); });
    return S_OK;
}

HRESULT WebView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    if (id == nullptr) return E_INVALIDARG;
    // An unknown id removes nothing and is still recorded, without error.
    std::erase_if(scripts_, [&](const auto& script) { return script.first == id; });
    channel::record("script_removed", {{"id", utf8(id)}});
    return S_OK;
}

HRESULT WebView::PostWebMessageAsJson(LPCWSTR json) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    if (json == nullptr) return E_INVALIDARG;
    const std::string text = utf8(json);
    // Validates the text without building a value. Text that is not JSON is refused and not
    // recorded.
    if (!nlohmann::json::accept(text)) {
        std::fprintf(stderr, "fake WebView2: PostWebMessageAsJson with text that is no JSON\n");
        return E_INVALIDARG;
    }
    channel::record("post_message_json", {{"json", text}});
    return S_OK;
}

HRESULT WebView::PostWebMessageAsString(LPCWSTR text) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    if (text == nullptr) return E_INVALIDARG;
    channel::record("post_message", {{"text", utf8(text)}});
    return S_OK;
}

HRESULT WebView::Reload() {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    channel::record("reload");
    // Reloads the current source through the full navigation path, so every navigation event
    // repeats. After NavigateToString, that source is about:blank.
    navigate_posted(source_);
    return S_OK;
}

HRESULT WebView::Stop() {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    // Only recorded; no navigation state changes.
    channel::record("stop");
    return S_OK;
}

HRESULT WebView::CallDevToolsProtocolMethod(LPCWSTR method, LPCWSTR parameters,
                                            ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    if (method == nullptr || parameters == nullptr) return E_INVALIDARG;
    // Page.crash is the only method modelled. Any other goes to unimplemented, with the method
    // name in the message.
    if (std::wstring_view(method) != L"Page.crash") {
        return unimplemented(("ICoreWebView2::CallDevToolsProtocolMethod(" + utf8(method) + ")").c_str());
    }
    channel::record("devtools", {{"method", utf8(method)}, {"params", utf8(parameters)}});
    // After the call returns, the crash is simulated as a render-process exit, which leaves the
    // view usable. The handler then gets an empty JSON object.
    ui::post([self = Ref<WebView>(this), handler = Ref(handler)] {
        self->fail_process(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED);
        if (handler) handler->Invoke(S_OK, L"{}");
    });
    return S_OK;
}

HRESULT WebView::get_BrowserProcessId(UINT32* id) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    // No separate browser process exists, so the host process's own id is reported.
    return out_value(id, GetCurrentProcessId());
}

HRESULT WebView::AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    if (uri == nullptr) return E_INVALIDARG;
    // Filters are appended, never merged, so a duplicate is stored and reported twice.
    filters_.push_back({uri, context});
    channel::record("resource_filter", {{"pattern", utf8(uri)}, {"context", resource_context_name(context)}});
    return S_OK;
}

HRESULT WebView::get_ContainsFullScreenElement(BOOL* contains) {
    FAKE_WEBVIEW2_ENTER(life_->usable());
    return out_bool(contains, contains_full_screen_element_);
}

}  // namespace fake_webview2
