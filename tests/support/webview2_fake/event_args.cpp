/*
 * Implements the header helpers, deferral bookkeeping and event-argument getters declared
 * alongside. Header lists are plain name/value vectors: parse_header_lines builds them from CRLF
 * text, the lookup helpers search them without regard to case, and HeaderIterator walks its own
 * copy. A handler's GetDeferral goes through Deferrals::hand_out. Deferral::Complete posts
 * Deferrals::completed back to the UI thread, and when_settled runs its continuation once the
 * pending count reaches zero or a ten-second timer fires, whichever comes first. describe_response
 * reads a host-built response back through its COM interfaces into JSON, encoding the body as
 * base64.
 */
#include "tests/support/webview2_fake/event_args.hpp"

#include <wincrypt.h>

#include <cstdio>

#include "tests/support/webview2_fake/ui_thread.hpp"

namespace fake_webview2 {

namespace {

// Ten seconds, the limit the message in when_settled reports when deferrals are still outstanding.
constexpr UINT deferral_wait_ms = 10000;

// Ordinal comparison that ignores case, with explicit lengths so neither view needs a terminating
// null; "Content-Type" matches "content-type".
bool same_name(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// Strips only spaces and tabs from both ends; an all-blank view becomes empty.
std::wstring_view trimmed(std::wstring_view text) {
    while (!text.empty() && (text.front() == L' ' || text.front() == L'\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t')) text.remove_suffix(1);
    return text;
}

// Two-call pattern: the first call reports the size including the terminating null and the second
// reports the length without it, which the resize keeps. For "abc" the first call gives 5 and the
// output "YWJj" has 4. Empty input and any failure both yield an empty string.
std::string base64(const std::string& bytes) {
    if (bytes.empty()) return {};
    constexpr DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    DWORD size = 0;
    if (!CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), flags, nullptr, &size)) return {};
    std::string text(size, '\0');
    if (!CryptBinaryToStringA(data, static_cast<DWORD>(bytes.size()), flags, text.data(), &size)) return {};
    text.resize(size);
    return text;
}

// Reads 64 KiB chunks from the stream's current position until a read fails or returns nothing;
// bytes from a failing read are still kept. S_FALSE is not a failure, so a short last read loops
// once more and stops on the empty read.
std::string read_all(IStream* stream) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ULONG got = 0;
        const HRESULT result = stream->Read(buffer, sizeof buffer, &got);
        bytes.append(buffer, got);
        if (FAILED(result) || got == 0) break;
    }
    return bytes;
}

}  // namespace

// Splits on CRLF only, so a bare LF stays inside a line. Each line is cut at its first colon:
// "X-A: b:c" gives name "X-A" and value "b:c". Lines with no colon, or starting with one, are
// dropped.
HeaderList parse_header_lines(std::wstring_view text) {
    HeaderList headers;
    while (!text.empty()) {
        auto end = text.find(L"\r\n");
        const auto line = text.substr(0, end);
        // With no CRLF left, the whole rest is consumed, so the loop ends after this line.
        text.remove_prefix(end == std::wstring_view::npos ? text.size() : end + 2);
        const auto colon = line.find(L':');
        if (colon == std::wstring_view::npos || colon == 0) continue;
        headers.emplace_back(std::wstring(trimmed(line.substr(0, colon))),
                             std::wstring(trimmed(line.substr(colon + 1))));
    }
    return headers;
}

// Keys match exactly here, unlike the lookups, so "Set-Cookie" and "set-cookie" stay separate
// keys. "Accept: a" then "Accept: b" become {"Accept": "a, b"} in list order.
nlohmann::json headers_json(const HeaderList& headers) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [name, value] : headers) {
        const std::string key = utf8(name);
        if (object.contains(key)) {
            object[key] = object[key].get<std::string>() + ", " + utf8(value);
        } else {
            object[key] = utf8(value);
        }
    }
    return object;
}

// The count rises before the deferral is returned; both this and completed() run on the UI thread,
// so pending_ needs no atomic.
HRESULT Deferrals::hand_out(IUnknown* owner, ICoreWebView2Deferral** deferral) {
    if (deferral == nullptr) return E_POINTER;
    if (!on_ui_thread()) return wrong_thread("GetDeferral");
    ++pending_;
    *deferral = new Deferral(owner, this);
    return S_OK;
}

// If every deferral was already completed, completed() found no continuation and returned, so the
// continuation runs here at once with false. Otherwise it is stored and the timer armed; whichever
// of the last completion or the timer comes first runs it, and the other does nothing.
void Deferrals::when_settled(IUnknown* owner, std::function<void(bool)> then) {
    if (pending_ == 0) {
        settled_ = true;
        then(false);
        return;
    }
    then_ = std::move(then);
    // The timer keeps a reference to the owner, so the args and this Deferrals inside them outlive
    // the wait.
    ui::after(deferral_wait_ms, [this, keep = Ref<IUnknown>(owner)] {
        if (settled_) return;
        std::fprintf(stderr, "fake WebView2: a deferral was not completed within ten seconds\n");
        settled_ = true;
        // exchange empties then_ before the call, so the continuation cannot run twice.
        std::exchange(then_, nullptr)(true);
    });
}

// Example: two deferrals taken and when_settled called. The first completion leaves pending_ at 1
// and returns; the second brings it to 0 and runs the continuation with false. A completion after
// the timeout only lowers the count.
void Deferrals::completed() {
    --pending_;
    if (pending_ > 0 || settled_ || !then_) return;
    settled_ = true;
    std::exchange(then_, nullptr)(false);
}

HRESULT Deferral::Complete() {
    // The atomic exchange lets only the first call through, even when threads race; later calls
    // leave the count alone.
    if (completed_.exchange(true)) {
        std::fprintf(stderr, "fake WebView2: ICoreWebView2Deferral::Complete called twice\n");
        return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    // Copying owner_ into the task keeps the args alive until completed() runs, since deferrals_
    // points into them.
    ui::post([owner = owner_, deferrals = deferrals_] { deferrals->completed(); });
    return S_OK;
}

HRESULT HeaderIterator::GetCurrentHeader(LPWSTR* name, LPWSTR* value) {
    if (name == nullptr || value == nullptr) return E_POINTER;
    // at_ equal to the size means past the last header, which includes an empty list.
    if (at_ >= headers_.size()) return HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);
    if (const HRESULT result = out_string(name, headers_[at_].first); FAILED(result)) return result;
    return out_string(value, headers_[at_].second);
}

HRESULT HeaderIterator::get_HasCurrentHeader(BOOL* has_current) { return out_bool(has_current, at_ < headers_.size()); }

HRESULT HeaderIterator::MoveNext(BOOL* has_next) {
    // At the end the position stays put, so repeated calls keep answering FALSE.
    if (at_ < headers_.size()) ++at_;
    return out_bool(has_next, at_ < headers_.size());
}

// Returns only the first match; later duplicates are reached through headers_named. On no match
// the out value is nulled as well.
HRESULT get_header(const HeaderList& headers, LPCWSTR name, LPWSTR* value) {
    if (name == nullptr || value == nullptr) return E_POINTER;
    for (const auto& header : headers) {
        if (same_name(header.first, name)) return out_string(value, header.second);
    }
    *value = nullptr;
    return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
}

HRESULT contains_header(const HeaderList& headers, LPCWSTR name, BOOL* value) {
    if (name == nullptr) return E_POINTER;
    bool found = false;
    for (const auto& header : headers) found = found || same_name(header.first, name);
    return out_bool(value, found);
}

// A null name yields an empty list, not an error.
HeaderList headers_named(const HeaderList& headers, LPCWSTR name) {
    HeaderList named;
    for (const auto& header : headers) {
        if (name != nullptr && same_name(header.first, name)) named.push_back(header);
    }
    return named;
}

// The iterator owns the list passed in, so later AppendHeader calls do not reach an iterator
// already handed out.
HRESULT header_iterator(HeaderList headers, ICoreWebView2HttpHeadersCollectionIterator** iterator) {
    if (iterator == nullptr) return E_POINTER;
    *iterator = new HeaderIterator(std::move(headers));
    return S_OK;
}

// Appends without replacing, so a name may repeat; get_header sees the first, headers_json joins
// them all.
HRESULT ResponseHeaders::AppendHeader(LPCWSTR name, LPCWSTR value) {
    if (name == nullptr || value == nullptr) return E_POINTER;
    headers_.emplace_back(name, value);
    return S_OK;
}

WebResourceResponse::WebResourceResponse(IStream* content, int status, std::wstring reason, HeaderList headers)
    : content_(content),
      status_(status),
      reason_(std::move(reason)),
      headers_(Ref<ResponseHeaders>::adopt(new ResponseHeaders(std::move(headers)))) {}

HRESULT WebResourceResponse::put_Content(IStream* content) {
    content_ = content;
    return S_OK;
}

HRESULT WebResourceResponse::get_StatusCode(int* status) { return out_value(status, status_); }

HRESULT WebResourceResponse::put_StatusCode(int status) {
    status_ = status;
    return S_OK;
}

HRESULT WebResourceResponse::put_ReasonPhrase(LPCWSTR reason) {
    reason_ = wide_or_empty(reason);
    return S_OK;
}

// A failing getter leaves its default: status 0, no headers, an empty body. Iteration stops at the
// first GetCurrentHeader failure and keeps what was read.
nlohmann::json describe_response(ICoreWebView2WebResourceResponse* response) {
    int status = 0;
    response->get_StatusCode(&status);
    LPWSTR reason = nullptr;
    response->get_ReasonPhrase(&reason);
    HeaderList headers;
    Ref<ICoreWebView2HttpResponseHeaders> header_object;
    ICoreWebView2HttpHeadersCollectionIterator* raw_iterator = nullptr;
    {
        ICoreWebView2HttpResponseHeaders* raw = nullptr;
        if (SUCCEEDED(response->get_Headers(&raw)) && raw)
            header_object = Ref<ICoreWebView2HttpResponseHeaders>::adopt(raw);
    }
    if (header_object && SUCCEEDED(header_object->GetIterator(&raw_iterator)) && raw_iterator) {
        const auto iterator = Ref<ICoreWebView2HttpHeadersCollectionIterator>::adopt(raw_iterator);
        BOOL has = FALSE;
        for (iterator->get_HasCurrentHeader(&has); has; iterator->MoveNext(&has)) {
            LPWSTR name = nullptr;
            LPWSTR value = nullptr;
            if (FAILED(iterator->GetCurrentHeader(&name, &value))) break;
            headers.emplace_back(taken_string(name), taken_string(value));
        }
    }
    std::string body;
    IStream* raw_content = nullptr;
    if (SUCCEEDED(response->get_Content(&raw_content)) && raw_content) {
        body = read_all(Ref<IStream>::adopt(raw_content).get());
    }
    return {{"status", status},
            {"reason", utf8(taken_string(reason))},
            {"headers", headers_json(headers)},
            {"body_base64", base64(body)}};
}

HRESULT WebResourceRequestedArgs::get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) {
    return out_value(context, context_);
}

HRESULT NavigationStartingArgs::get_IsUserInitiated(BOOL* value) { return out_bool(value, user_initiated_); }
HRESULT NavigationStartingArgs::get_IsRedirected(BOOL* value) { return out_bool(value, redirected_); }
HRESULT NavigationStartingArgs::get_Cancel(BOOL* cancel) { return out_bool(cancel, cancel_); }
HRESULT NavigationStartingArgs::get_NavigationId(UINT64* id) { return out_value(id, id_); }

HRESULT ContentLoadingArgs::get_IsErrorPage(BOOL* value) { return out_bool(value, error_page_); }
HRESULT ContentLoadingArgs::get_NavigationId(UINT64* id) { return out_value(id, id_); }

HRESULT SourceChangedArgs::get_IsNewDocument(BOOL* value) { return out_bool(value, new_document_); }

HRESULT NavigationCompletedArgs::get_IsSuccess(BOOL* value) { return out_bool(value, success_); }
HRESULT NavigationCompletedArgs::get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) {
    return out_value(status, status_);
}
HRESULT NavigationCompletedArgs::get_NavigationId(UINT64* id) { return out_value(id, id_); }

// A message without a string form has no text_, so this gives E_INVALIDARG and a null out value.
HRESULT WebMessageReceivedArgs::TryGetWebMessageAsString(LPWSTR* text) {
    if (text == nullptr) return E_POINTER;
    if (!text_) {
        *text = nullptr;
        return E_INVALIDARG;
    }
    return out_string(text, *text_);
}

HRESULT NewWindowRequestedArgs::get_Handled(BOOL* handled) { return out_bool(handled, handled_); }
HRESULT NewWindowRequestedArgs::get_IsUserInitiated(BOOL* value) { return out_bool(value, user_initiated_); }

HRESULT PermissionRequestedArgs::get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* kind) {
    return out_value(kind, kind_);
}
HRESULT PermissionRequestedArgs::get_IsUserInitiated(BOOL* value) { return out_bool(value, user_initiated_); }
HRESULT PermissionRequestedArgs::get_State(COREWEBVIEW2_PERMISSION_STATE* state) { return out_value(state, state_); }

HRESULT ScriptDialogOpeningArgs::get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND* kind) { return out_value(kind, kind_); }

HRESULT ProcessFailedArgs::get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) {
    return out_value(kind, kind_);
}

HRESULT AcceleratorKeyPressedArgs::get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) {
    return out_value(kind, kind_);
}
HRESULT AcceleratorKeyPressedArgs::get_VirtualKey(UINT* virtual_key) { return out_value(virtual_key, virtual_key_); }
HRESULT AcceleratorKeyPressedArgs::get_KeyEventLParam(INT* lparam) { return out_value(lparam, lparam_); }
HRESULT AcceleratorKeyPressedArgs::get_Handled(BOOL* handled) { return out_bool(handled, handled_); }

// Decodes the keyboard-message lParam: bits 0-15 repeat count, 16-23 scan code, 24 extended key,
// 29 Alt down, 30 previous state, 31 transition. The UINT32 cast keeps shifts logical for a
// negative INT. Example: 0xC01E0001 gives repeat 1, scan code 0x1E, WasKeyDown 1 and IsKeyReleased
// 1.
HRESULT AcceleratorKeyPressedArgs::get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) {
    if (status == nullptr) return E_POINTER;
    const auto bits = static_cast<UINT32>(lparam_);
    status->RepeatCount = bits & 0xffff;
    status->ScanCode = (bits >> 16) & 0xff;
    status->IsExtendedKey = (bits >> 24) & 1;
    status->IsMenuKeyDown = (bits >> 29) & 1;
    status->WasKeyDown = (bits >> 30) & 1;
    status->IsKeyReleased = (bits >> 31) & 1;
    return S_OK;
}

}  // namespace fake_webview2
