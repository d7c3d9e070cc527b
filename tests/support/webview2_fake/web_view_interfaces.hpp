/*
 * Declares WebViewInterfaces, a base for the fake web view that inherits the whole ICoreWebView2
 * chain through ICoreWebView2_25 and hands Com the IID of every version from ICoreWebView2 to
 * ICoreWebView2_25, so that one object stands for each of them. Each method declared here is an
 * override made by FAKE_WEBVIEW2_LOUD_METHOD, whose body is FAKE_WEBVIEW2_LOUD for that interface
 * and method. The methods of ICoreWebView2 itself and the event pairs that have no line here are
 * not declared in this class, so the class deriving from it has to provide them.
 */
#pragma once

// The web view's later interfaces, each derived from the one before as the SDK declares them, up to the last that
// the backend asks for. A host gets every one of them from QueryInterface; their methods fail loudly, except the
// events that the web view (web_view.hpp) implements.
#include "tests/support/webview2_fake/com.hpp"

// A method that fails loudly: stderr, an `unimplemented` record, E_NOTIMPL.
#define FAKE_WEBVIEW2_LOUD_METHOD(interface, method, parameters) \
    HRESULT STDMETHODCALLTYPE method parameters override FAKE_WEBVIEW2_LOUD(interface, method)

namespace fake_webview2 {

// Each ICoreWebView2_N derives from the version before it, so deriving from ICoreWebView2_25 alone
// yields one vtable that starts with every earlier version's methods. That is why a single object
// can be handed out for any IID in the list. The list has to name every version down to the base
// interface, because it, not the inheritance, is what Com is given.
class WebViewInterfaces
    : public Com<ICoreWebView2_25, IID_ICoreWebView2, IID_ICoreWebView2_2, IID_ICoreWebView2_3, IID_ICoreWebView2_4,
                 IID_ICoreWebView2_5, IID_ICoreWebView2_6, IID_ICoreWebView2_7, IID_ICoreWebView2_8,
                 IID_ICoreWebView2_9, IID_ICoreWebView2_10, IID_ICoreWebView2_11, IID_ICoreWebView2_12,
                 IID_ICoreWebView2_13, IID_ICoreWebView2_14, IID_ICoreWebView2_15, IID_ICoreWebView2_16,
                 IID_ICoreWebView2_17, IID_ICoreWebView2_18, IID_ICoreWebView2_19, IID_ICoreWebView2_20,
                 IID_ICoreWebView2_21, IID_ICoreWebView2_22, IID_ICoreWebView2_23, IID_ICoreWebView2_24,
                 IID_ICoreWebView2_25> {
public:
    // clang-format off
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_2, add_WebResourceResponseReceived,
                              (ICoreWebView2WebResourceResponseReceivedEventHandler*, EventRegistrationToken*));
    // The first argument names the interface that first declares the method, for the loud record.
    // Each parameter list must match the SDK's exactly, because override turns a mismatch into a
    // compile error instead of an unreachable new method.
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_2, remove_WebResourceResponseReceived, (EventRegistrationToken));
    // Navigating with a custom request is not faked, so a caller using it gets the loud failure
    // and no load. Plain Navigate belongs to ICoreWebView2 and is not stubbed here.
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_2, NavigateWithWebResourceRequest, (ICoreWebView2WebResourceRequest*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_2, add_DOMContentLoaded,
                              (ICoreWebView2DOMContentLoadedEventHandler*, EventRegistrationToken*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_2, remove_DOMContentLoaded, (EventRegistrationToken));
    // Getters with out-pointers are stubbed as well. Only FAKE_WEBVIEW2_LOUD's body decides what,
    // if anything, lands in the out-parameter, so callers must check the HRESULT before reading
    // it.
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_2, get_CookieManager, (ICoreWebView2CookieManager**));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_2, get_Environment, (ICoreWebView2Environment**));

    // ICoreWebView2_3 adds no events, so each of its methods is stubbed here.
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_3, TrySuspend, (ICoreWebView2TrySuspendCompletedHandler*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_3, Resume, ());
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_3, get_IsSuspended, (BOOL*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_3, SetVirtualHostNameToFolderMapping,
                              (LPCWSTR, LPCWSTR, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_3, ClearVirtualHostNameToFolderMapping, (LPCWSTR));

    // Only the FrameCreated pair of ICoreWebView2_4 is stubbed. Its DownloadStarting pair has no
    // line here and is left to the web view, which is the pair the host subscribes to through
    // ICoreWebView2_4.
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

    // The download dialog's open, close, corner and margin accessors all fail. Keeping the dialog
    // away still works through DownloadStarting's Handled flag, which is not part of this
    // interface.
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

    // ICoreWebView2_10 has no lines: its only additions, the BasicAuthenticationRequested pair,
    // are left to the web view, and the host subscribes to them through ICoreWebView2_10.
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_11, CallDevToolsProtocolMethodForSession, (LPCWSTR, LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_11, add_ContextMenuRequested, (ICoreWebView2ContextMenuRequestedEventHandler*, EventRegistrationToken*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_11, remove_ContextMenuRequested, (EventRegistrationToken));

    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_12, add_StatusBarTextChanged, (ICoreWebView2StatusBarTextChangedEventHandler*, EventRegistrationToken*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_12, remove_StatusBarTextChanged, (EventRegistrationToken));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_12, get_StatusBarText, (LPWSTR*));

    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_13, get_Profile, (ICoreWebView2Profile**));

    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_14, add_ServerCertificateErrorDetected, (ICoreWebView2ServerCertificateErrorDetectedEventHandler*, EventRegistrationToken*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_14, remove_ServerCertificateErrorDetected, (EventRegistrationToken));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_14, ClearServerCertificateErrorActions, (ICoreWebView2ClearServerCertificateErrorActionsCompletedHandler*));

    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_15, add_FaviconChanged, (ICoreWebView2FaviconChangedEventHandler*, EventRegistrationToken*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_15, remove_FaviconChanged, (EventRegistrationToken));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_15, get_FaviconUri, (LPWSTR*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_15, GetFavicon, (COREWEBVIEW2_FAVICON_IMAGE_FORMAT, ICoreWebView2GetFaviconCompletedHandler*));

    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_16, Print, (ICoreWebView2PrintSettings*, ICoreWebView2PrintCompletedHandler*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_16, ShowPrintUI, (COREWEBVIEW2_PRINT_DIALOG_KIND));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_16, PrintToPdfStream, (ICoreWebView2PrintSettings*, ICoreWebView2PrintToPdfStreamCompletedHandler*));

    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_17, PostSharedBufferToScript, (ICoreWebView2SharedBuffer*, COREWEBVIEW2_SHARED_BUFFER_ACCESS, LPCWSTR));

    // ICoreWebView2_18 has no line, since its LaunchingExternalUriScheme pair is left to the web
    // view. The chain still passes through it, because ICoreWebView2_19 derives from it and its
    // IID is in the class's list.
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_19, get_MemoryUsageTargetLevel, (COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_19, put_MemoryUsageTargetLevel, (COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL));

    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_20, get_FrameId, (UINT32*));

    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_21, ExecuteScriptWithResult, (LPCWSTR, ICoreWebView2ExecuteScriptWithResultCompletedHandler*));

    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_22, AddWebResourceRequestedFilterWithRequestSourceKinds, (LPCWSTR, COREWEBVIEW2_WEB_RESOURCE_CONTEXT, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_22, RemoveWebResourceRequestedFilterWithRequestSourceKinds, (LPCWSTR, COREWEBVIEW2_WEB_RESOURCE_CONTEXT, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS));

    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_23, PostWebMessageAsJsonWithAdditionalObjects, (LPCWSTR, ICoreWebView2ObjectCollectionView*));

    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_24, add_NotificationReceived, (ICoreWebView2NotificationReceivedEventHandler*, EventRegistrationToken*));
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_24, remove_NotificationReceived, (EventRegistrationToken));

    // From ICoreWebView2_25 only ShowSaveAsUI is stubbed. The SaveAsUIShowing pair, which the host
    // subscribes to, is left to the web view, so a test can raise that event but a call that opens
    // the dialog fails.
    FAKE_WEBVIEW2_LOUD_METHOD(ICoreWebView2_25, ShowSaveAsUI, (ICoreWebView2ShowSaveAsUICompletedHandler*));
    // clang-format on
};

}  // namespace fake_webview2
