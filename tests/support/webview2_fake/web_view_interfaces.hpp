#pragma once

// The web view's later interfaces, each derived from the one before as the SDK declares them, up to the last that
// the backend asks for. A host gets every one of them from QueryInterface; their methods fail loudly, except the
// events that the web view (web_view.hpp) implements.
#include "tests/support/webview2_fake/com.hpp"

// A method that fails loudly: stderr, an `unimplemented` record, E_NOTIMPL.
#define FAKE_WEBVIEW2_LOUD_METHOD(interface, method, parameters) \
    HRESULT STDMETHODCALLTYPE method parameters override FAKE_WEBVIEW2_LOUD(interface, method)

namespace fake_webview2 {

class WebViewInterfaces : public Com<ICoreWebView2_10, IID_ICoreWebView2, IID_ICoreWebView2_2, IID_ICoreWebView2_3,
                                     IID_ICoreWebView2_4, IID_ICoreWebView2_5, IID_ICoreWebView2_6, IID_ICoreWebView2_7,
                                     IID_ICoreWebView2_8, IID_ICoreWebView2_9, IID_ICoreWebView2_10> {
public:
    // clang-format off
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_2, add_WebResourceResponseReceived,
                              (ICoreWebView2WebResourceResponseReceivedEventHandler*, EventRegistrationToken*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_2, remove_WebResourceResponseReceived, (EventRegistrationToken));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_2, NavigateWithWebResourceRequest, (ICoreWebView2WebResourceRequest*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_2, add_DOMContentLoaded,
                              (ICoreWebView2DOMContentLoadedEventHandler*, EventRegistrationToken*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_2, remove_DOMContentLoaded, (EventRegistrationToken));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_2, get_CookieManager, (ICoreWebView2CookieManager**));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_2, get_Environment, (ICoreWebView2Environment**));

    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_3, TrySuspend, (ICoreWebView2TrySuspendCompletedHandler*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_3, Resume, ());
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_3, get_IsSuspended, (BOOL*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_3, SetVirtualHostNameToFolderMapping,
                              (LPCWSTR, LPCWSTR, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_3, ClearVirtualHostNameToFolderMapping, (LPCWSTR));

    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_4, add_FrameCreated,
                              (ICoreWebView2FrameCreatedEventHandler*, EventRegistrationToken*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_4, remove_FrameCreated, (EventRegistrationToken));

    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_5, add_ClientCertificateRequested,
                              (ICoreWebView2ClientCertificateRequestedEventHandler*, EventRegistrationToken*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_5, remove_ClientCertificateRequested, (EventRegistrationToken));

    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_6, OpenTaskManagerWindow, ());

    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_7, PrintToPdf,
                              (LPCWSTR, ICoreWebView2PrintSettings*, ICoreWebView2PrintToPdfCompletedHandler*));

    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_8, add_IsMutedChanged,
                              (ICoreWebView2IsMutedChangedEventHandler*, EventRegistrationToken*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_8, remove_IsMutedChanged, (EventRegistrationToken));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_8, get_IsMuted, (BOOL*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_8, put_IsMuted, (BOOL));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_8, add_IsDocumentPlayingAudioChanged,
                              (ICoreWebView2IsDocumentPlayingAudioChangedEventHandler*, EventRegistrationToken*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_8, remove_IsDocumentPlayingAudioChanged, (EventRegistrationToken));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_8, get_IsDocumentPlayingAudio, (BOOL*));

    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_9, add_IsDefaultDownloadDialogOpenChanged,
                              (ICoreWebView2IsDefaultDownloadDialogOpenChangedEventHandler*, EventRegistrationToken*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_9, remove_IsDefaultDownloadDialogOpenChanged, (EventRegistrationToken));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_9, get_IsDefaultDownloadDialogOpen, (BOOL*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_9, OpenDefaultDownloadDialog, ());
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_9, CloseDefaultDownloadDialog, ());
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_9, get_DefaultDownloadDialogCornerAlignment,
                              (COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_9, put_DefaultDownloadDialogCornerAlignment,
                              (COREWEBVIEW2_DEFAULT_DOWNLOAD_DIALOG_CORNER_ALIGNMENT));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_9, get_DefaultDownloadDialogMargin, (POINT*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_9, put_DefaultDownloadDialogMargin, (POINT));
    // clang-format on
};

}  // namespace fake_webview2
