// A host of the fake WebView2 runtime for its own test (tests/e2e/windows/fake_runtime.test.mjs): it loads
// WebView2Loader.dll from its folder as the client does, makes the environment, controller and web view on a
// window of its own, and answers what the test raises, so that each road of the control channel is seen working.
// It echoes string messages, cancels navigations to URLs holding "cancel", answers pelorant:// requests from
// memory (later, through a deferral, when the path holds "later"), denies permissions, handles F11, answers
// downloads, authentication requests, external schemes and save-as requests by their URLs or types, and ends
// when its window closes.
#include <initguid.h>

#include "WebView2.h"

// After the header that defines the IIDs.
#include <shlwapi.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>

namespace {

// A handler interface carried by a function.
template <typename Interface, typename... Args>
class Handler final : public Interface {
public:
    // The reference count starts at 1, so the pointer that handler() returns already carries one
    // reference, owned by whoever receives it.
    explicit Handler(std::function<HRESULT(Args...)> function) : function_(std::move(function)) {}
    // Returning this as IUnknown works because Interface derives from IUnknown through single
    // inheritance, so the object and its IUnknown share one address. Asking for the handler's own
    // interface IID gets E_NOINTERFACE.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // The fake never asks a handler for more than IUnknown.
        if (!IsEqualIID(iid, IID_IUnknown)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        AddRef();
        return S_OK;
    }
    // The count is atomic so that AddRef and Release stay consistent when a reference is dropped
    // on a thread other than the one that took it.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // The decremented value is kept in a local because the object may be deleted on the next line.
    // For example, a count of 1 becomes 0, the object deletes itself, and 0 is returned without
    // touching the member again.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    // Args must match the interface's Invoke parameters exactly, or override fails to compile. The
    // call forwards them unchanged and returns the function's HRESULT.
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function_(args...); }

private:
    std::function<HRESULT(Args...)> function_;
    std::atomic<ULONG> references_{1};
};

// Interface cannot be deduced and must be named, while Args is deduced from the std::function.
// That is why every caller wraps its lambda in std::function(...): a bare lambda would leave Args
// undeducible.
template <typename Interface, typename... Args>
Interface* handler(std::function<HRESULT(Args...)> function) {
    return new Handler<Interface, Args...>(std::move(function));
}

// Shared by the callbacks: window is set in main before the environment is created, environment by
// the first callback, and controller and web_view by controller_created. Each handler that reads
// them runs on the message-loop thread, after they are set.
HWND window = nullptr;
ICoreWebView2Environment* environment = nullptr;
ICoreWebView2Controller* controller = nullptr;
ICoreWebView2* web_view = nullptr;

// Takes ownership of a CoTaskMemAlloc'd string. It copies it, frees it, and turns null into an
// empty string; CoTaskMemFree accepts null, so an out-parameter left unset costs nothing.
std::wstring taken(LPWSTR text) {
    std::wstring value = text ? text : L"";
    CoTaskMemFree(text);
    return value;
}

// Exit code 3 sets a failure apart from the normal end, which returns 0 from main.
void fail(const char* what, HRESULT result) {
    std::fprintf(stderr, "fake host: %s failed (0x%08lx)\n", what, static_cast<unsigned long>(result));
    ExitProcess(3);
}

ICoreWebView2WebResourceResponse* answer(const std::wstring& uri) {
    const std::string body = "answer for " + std::string(uri.begin(), uri.end());
    IStream* content = SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size()));
    ICoreWebView2WebResourceResponse* response = nullptr;
    environment->CreateWebResourceResponse(content, 200, L"OK", L"Content-Type: text/html\r\nX-Test: one", &response);
    content->Release();
    return response;
}

void add_handlers() {
    // A single token is overwritten by each registration, since no handler is ever removed.
    EventRegistrationToken token;
    web_view->add_WebMessageReceived(
        handler<ICoreWebView2WebMessageReceivedEventHandler>(
            std::function([](ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
                LPWSTR text = nullptr;
                // TryGetWebMessageAsString fails for non-string messages, which takes them to the
                // JSON branch and sends them back unchanged. A string "hi" from page P comes back
                // as "echo hi from P".
                if (SUCCEEDED(args->TryGetWebMessageAsString(&text))) {
                    LPWSTR source = nullptr;
                    args->get_Source(&source);
                    sender->PostWebMessageAsString((L"echo " + taken(text) + L" from " + taken(source)).c_str());
                } else {
                    LPWSTR json = nullptr;
                    args->get_WebMessageAsJson(&json);
                    sender->PostWebMessageAsJson(taken(json).c_str());
                }
                return S_OK;
            })),
        &token);
    web_view->add_NavigationStarting(handler<ICoreWebView2NavigationStartingEventHandler>(std::function(
                                         [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                                             LPWSTR uri = nullptr;
                                             args->get_Uri(&uri);
                                             // The search is case-sensitive, so ".../cancel.html"
                                             // is cancelled and ".../Cancel.html" is not.
                                             if (taken(uri).find(L"cancel") != std::wstring::npos) {
                                                 args->put_Cancel(TRUE);
                                             }
                                             return S_OK;
                                         })),
                                     &token);
    web_view->add_WebResourceRequested(
        handler<ICoreWebView2WebResourceRequestedEventHandler>(
            std::function([](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
                ICoreWebView2WebResourceRequest* request = nullptr;
                args->get_Request(&request);
                LPWSTR raw = nullptr;
                request->get_Uri(&raw);
                // The request is released as soon as its URI is read, since only the string is
                // used after this.
                request->Release();
                const std::wstring uri = taken(raw);
                // A URI without "later" is answered before the handler returns. The local
                // reference to the response is dropped once put_Response has it.
                if (uri.find(L"later") == std::wstring::npos) {
                    ICoreWebView2WebResourceResponse* response = answer(uri);
                    args->put_Response(response);
                    response->Release();
                    return S_OK;
                }
                // Answered from another thread after a while, as a server of files would.
                ICoreWebView2Deferral* deferral = nullptr;
                args->GetDeferral(&deferral);
                // The deferral keeps the request open after the handler returns, and the extra
                // reference keeps args alive for the thread. The thread receives one reference to
                // each of the three objects and releases each one. Its response is put before
                // Complete, so the deferred request finishes with the answer in place.
                args->AddRef();
                ICoreWebView2WebResourceResponse* response = answer(uri);
                CreateThread(
                    nullptr, 0,
                    [](void* context) -> DWORD {
                        // A delay of 200 ms, after which the response is set from this worker
                        // thread instead of inside the handler.
                        Sleep(200);
                        auto** parts = static_cast<IUnknown**>(context);
                        auto* args = static_cast<ICoreWebView2WebResourceRequestedEventArgs*>(parts[0]);
                        auto* response = static_cast<ICoreWebView2WebResourceResponse*>(parts[1]);
                        auto* deferral = static_cast<ICoreWebView2Deferral*>(parts[2]);
                        args->put_Response(response);
                        deferral->Complete();
                        response->Release();
                        deferral->Release();
                        args->Release();
                        delete[] parts;
                        return 0;
                    },
                    new IUnknown* [3] { args, response, deferral }, 0, nullptr);
                return S_OK;
            })),
        &token);
    web_view->add_NewWindowRequested(handler<ICoreWebView2NewWindowRequestedEventHandler>(std::function(
                                         [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
                                             // Setting Handled without supplying a new web view
                                             // means no window opens for the request.
                                             args->put_Handled(TRUE);
                                             return S_OK;
                                         })),
                                     &token);
    web_view->add_ProcessFailed(handler<ICoreWebView2ProcessFailedEventHandler>(
                                    std::function([](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
                                        COREWEBVIEW2_PROCESS_FAILED_KIND kind;
                                        args->get_ProcessFailedKind(&kind);
                                        // What the host sees of a dead browser: the web view's methods fail.
                                        LPWSTR source = nullptr;
                                        // This reads through the global web_view rather than the
                                        // sender. The title then reads, for example, "process
                                        // failed 0, get_Source 0x..." with the HRESULT the dead
                                        // browser gave. The buffer of 80 wide characters bounds
                                        // it.
                                        const HRESULT result = web_view->get_Source(&source);
                                        CoTaskMemFree(source);
                                        wchar_t text[80];
                                        swprintf(text, 80, L"process failed %d, get_Source 0x%08lx",
                                                 static_cast<int>(kind), static_cast<unsigned long>(result));
                                        SetWindowTextW(window, text);
                                        return S_OK;
                                    })),
                                &token);
    web_view->add_PermissionRequested(handler<ICoreWebView2PermissionRequestedEventHandler>(std::function(
                                          [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
                                              // The handler returns put_State's HRESULT, so a
                                              // failure to deny the permission is reported back to
                                              // the web view.
                                              return args->put_State(COREWEBVIEW2_PERMISSION_STATE_DENY);
                                          })),
                                      &token);
    web_view->add_ContainsFullScreenElementChanged(
        handler<ICoreWebView2ContainsFullScreenElementChangedEventHandler>(
            std::function([](ICoreWebView2* sender, IUnknown*) {
                BOOL contains = FALSE;
                sender->get_ContainsFullScreenElement(&contains);
                // The title shows the state after each change, for the test to read.
                SetWindowTextW(window, contains ? L"full screen element" : L"no full screen element");
                return S_OK;
            })),
        &token);
    // The later interfaces, as the SDK's chain gives them: downloads of URLs holding "cancel" are cancelled, those
    // holding "quiet" keep the dialog away and go to another path; authentication requests of URLs holding
    // "cancel" are cancelled, those holding "login" answered.
    ICoreWebView2_4* web_view4 = nullptr;
    if (FAILED(web_view->QueryInterface(IID_ICoreWebView2_4, reinterpret_cast<void**>(&web_view4)))) {
        // Every lookup failure is reported as E_NOINTERFACE, whatever QueryInterface actually
        // returned.
        fail("QueryInterface(ICoreWebView2_4)", E_NOINTERFACE);
    }
    web_view4->add_DownloadStarting(handler<ICoreWebView2DownloadStartingEventHandler>(
                                        std::function([](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
                                            LPWSTR raw = nullptr;
                                            args->get_ResultFilePath(&raw);
                                            const std::wstring path = taken(raw);
                                            // "cancel" wins over "quiet". A quiet download hides
                                            // the dialog and is moved next to its path, so
                                            // "C:\d\quiet.zip" becomes "C:\d\quiet.zip.elsewhere".
                                            if (path.find(L"cancel") != std::wstring::npos)
                                                return args->put_Cancel(TRUE);
                                            if (path.find(L"quiet") != std::wstring::npos) {
                                                args->put_Handled(TRUE);
                                                args->put_ResultFilePath((path + L".elsewhere").c_str());
                                            }
                                            return S_OK;
                                        })),
                                    &token);
    // Only the local interface pointer is dropped here; the global web_view keeps its own
    // reference.
    web_view4->Release();
    ICoreWebView2_10* web_view10 = nullptr;
    if (FAILED(web_view->QueryInterface(IID_ICoreWebView2_10, reinterpret_cast<void**>(&web_view10)))) {
        fail("QueryInterface(ICoreWebView2_10)", E_NOINTERFACE);
    }
    web_view10->add_BasicAuthenticationRequested(
        handler<ICoreWebView2BasicAuthenticationRequestedEventHandler>(
            std::function([](ICoreWebView2*, ICoreWebView2BasicAuthenticationRequestedEventArgs* args) {
                LPWSTR raw = nullptr;
                args->get_Uri(&raw);
                const std::wstring uri = taken(raw);
                if (uri.find(L"cancel") != std::wstring::npos) return args->put_Cancel(TRUE);
                // A URI holding "login" is answered with the challenge text as the user name and a
                // fixed password. A URI holding neither word returns S_OK without touching args,
                // so the request goes on as the web view would handle it without a host.
                if (uri.find(L"login") != std::wstring::npos) {
                    ICoreWebView2BasicAuthenticationResponse* response = nullptr;
                    args->get_Response(&response);
                    LPWSTR challenge = nullptr;
                    args->get_Challenge(&challenge);
                    response->put_UserName(taken(challenge).c_str());
                    response->put_Password(L"clave");
                    response->Release();
                }
                return S_OK;
            })),
        &token);
    web_view10->Release();
    // External schemes of URLs holding "cancel" are cancelled; a save-as of a type holding "cancel" is cancelled,
    // one of a type holding "quiet" saved without the dialog to the folder C:\\fake-saved.
    ICoreWebView2_25* web_view25 = nullptr;
    if (FAILED(web_view->QueryInterface(IID_ICoreWebView2_25, reinterpret_cast<void**>(&web_view25)))) {
        fail("QueryInterface(ICoreWebView2_25)", E_NOINTERFACE);
    }
    web_view25->add_LaunchingExternalUriScheme(
        handler<ICoreWebView2LaunchingExternalUriSchemeEventHandler>(
            std::function([](ICoreWebView2*, ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) {
                LPWSTR raw = nullptr;
                args->get_Uri(&raw);
                return taken(raw).find(L"cancel") != std::wstring::npos ? args->put_Cancel(TRUE) : S_OK;
            })),
        &token);
    web_view25->add_SaveAsUIShowing(handler<ICoreWebView2SaveAsUIShowingEventHandler>(
                                        std::function([](ICoreWebView2*, ICoreWebView2SaveAsUIShowingEventArgs* args) {
                                            LPWSTR raw = nullptr;
                                            args->get_ContentMimeType(&raw);
                                            const std::wstring type = taken(raw);
                                            if (type.find(L"cancel") != std::wstring::npos)
                                                return args->put_Cancel(TRUE);
                                            if (type.find(L"quiet") != std::wstring::npos) {
                                                // A quiet save-as skips the dialog and writes to the
                                                // fixed path; a type with neither word leaves the
                                                // dialog as it is.
                                                args->put_SuppressDefaultDialog(TRUE);
                                                args->put_SaveAsFilePath(L"C:\\fake-saved\\page.html");
                                            }
                                            return S_OK;
                                        })),
                                    &token);
    web_view25->Release();
    controller->add_AcceleratorKeyPressed(
        handler<ICoreWebView2AcceleratorKeyPressedEventHandler>(
            std::function([](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                UINT key = 0;
                args->get_VirtualKey(&key);
                // GetKeyState is negative while a key is held. F11 alone, or Q with both Ctrl and
                // Shift, is handled, and the title becomes "key 122" for F11 or "key 81" for
                // Ctrl+Shift+Q.
                if (key == VK_F11 || (key == 'Q' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) < 0)) {
                    args->put_Handled(TRUE);
                    SetWindowTextW(window, (L"key " + std::to_wstring(key)).c_str());
                }
                return S_OK;
            })),
        &token);
}

void controller_created(ICoreWebView2Controller* created) {
    controller = created;
    controller->AddRef();
    if (const HRESULT result = controller->get_CoreWebView2(&web_view); FAILED(result))
        fail("get_CoreWebView2", result);
    ICoreWebView2Settings* settings = nullptr;
    web_view->get_Settings(&settings);
    settings->put_AreDevToolsEnabled(FALSE);
    ICoreWebView2Settings3* settings3 = nullptr;
    // ICoreWebView2Settings3 is optional here: when the query fails, only DevTools stay off.
    if (SUCCEEDED(settings->QueryInterface(IID_ICoreWebView2Settings3, reinterpret_cast<void**>(&settings3)))) {
        settings3->put_AreBrowserAcceleratorKeysEnabled(FALSE);
        settings3->Release();
    }
    settings->Release();
    add_handlers();
    web_view->AddWebResourceRequestedFilter(L"pelorant://*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    web_view->AddScriptToExecuteOnDocumentCreated(
        L"window.hosted = true;", handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                                      std::function([](HRESULT, LPCWSTR id) {
                                          // The script's id, as the fake gave it, goes into the title for the test to
                                          // see.
                                          SetWindowTextW(window, (std::wstring(L"script ") + id).c_str());
                                          return S_OK;
                                      })));
    RECT bounds;
    GetClientRect(window, &bounds);
    // The web view gets the window's client area once, at creation.
    controller->put_Bounds(bounds);
    controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    web_view->Navigate(L"pelorant://pelorant.invalid/index.html");
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY) {
        // Closing the controller before PostQuitMessage shuts the web view down while the message
        // loop is still running.
        if (controller) controller->Close();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

// WebView2 needs a single-threaded apartment, and every callback runs on this thread through the
// message loop below.
int main() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // Cutting after the last backslash keeps the folder with its separator: "C:\t\host.exe"
    // becomes "C:\t\".
    folder.resize(folder.find_last_of(L'\\') + 1);
    // Loading by full path takes the loader from the host's own folder, as the client does.
    const HMODULE loader = LoadLibraryExW((folder + L"WebView2Loader.dll").c_str(), nullptr, 0);
    if (!loader) fail("LoadLibraryExW", HRESULT_FROM_WIN32(GetLastError()));
    using Create = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                            ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
    // The detour through void* converts GetProcAddress's result to the typed function pointer
    // without a direct cast between unrelated function-pointer types.
    const auto create = reinterpret_cast<Create>(
        reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
    if (!create) fail("GetProcAddress", E_FAIL);

    WNDCLASSW window_class{};
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"FakeWebView2Host";
    RegisterClassW(&window_class);
    window = CreateWindowExW(0, window_class.lpszClassName, L"fake host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640,
                             480, nullptr, nullptr, window_class.hInstance, nullptr);

    // The user data folder sits beside the executable. The environment callback starts the
    // controller's creation on window and returns that call's HRESULT as its own.
    const HRESULT created =
        create(nullptr, (folder + L"user-data").c_str(), nullptr,
               handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
                   std::function([](HRESULT result, ICoreWebView2Environment* made) {
                       if (FAILED(result)) fail("environment", result);
                       environment = made;
                       environment->AddRef();
                       return environment->CreateCoreWebView2Controller(
                           window, handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                                       std::function([](HRESULT result, ICoreWebView2Controller* made) {
                                           if (FAILED(result)) fail("controller", result);
                                           controller_created(made);
                                           return S_OK;
                                       })));
                   })));
    // This catches failures reported by the call itself; failures reported later through the
    // callbacks end the process inside them.
    if (FAILED(created)) fail("CreateCoreWebView2EnvironmentWithOptions", created);

    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on error, so the loop ends on either, after the
    // window is destroyed.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
