#include "shell/gtk/page_requests.hpp"

#include <utility>

namespace shell::gtk {

namespace {

using Allows = std::function<bool(PageRequest)>;

constexpr char allows_key[] = "pelorant-page-requests";

bool allowed(WebKitWebView* view, PageRequest request) {
    const auto* allows = static_cast<const Allows*>(g_object_get_data(G_OBJECT(view), allows_key));
    return !allows || !*allows || (*allows)(request);
}

gboolean on_file_chooser(WebKitWebView* view, WebKitFileChooserRequest* request, gpointer) {
    if (allowed(view, PageRequest::FileChooser)) return FALSE;
    // The page's input sees the same as when the user closed the dialog without a choice.
    webkit_file_chooser_request_cancel(request);
    return TRUE;
}

gboolean on_authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer) {
    if (allowed(view, PageRequest::Authentication)) return FALSE;
    // The load goes on without credentials: the server's own answer to a refused login is shown.
    webkit_authentication_request_cancel(request);
    return TRUE;
}

bool attachment(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    g_autofree char* disposition = nullptr;
    return headers && soup_message_headers_get_content_disposition(headers, &disposition, nullptr) &&
           g_ascii_strcasecmp(disposition, "attachment") == 0;
}

// Handled without a destination: the download waits for one that never comes, should the cancel not have
// stopped it first.
gboolean on_refused_destination(WebKitDownload* download, gchar*, gpointer) {
    webkit_download_cancel(download);
    return TRUE;
}

// Every download of the context passes here: links with `download`, the context menu's, and whatever else
// the view saves.
void on_download(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    if (webkit_download_get_web_view(download) != view || allowed(view, PageRequest::Download)) return;
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_refused_destination), nullptr);
    webkit_download_cancel(download);
}

// Files come from outside the process as a list of URIs; a drag within the page has the view as its source.
bool refused_drop(WebKitWebView* view, GdkDragContext* context) {
    if (gtk_drag_get_source_widget(context) != nullptr) return false;
    bool files = false;
    for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
        g_autofree char* name = gdk_atom_name(GDK_POINTER_TO_ATOM(target->data));
        files = files || g_strcmp0(name, "text/uri-list") == 0;
    }
    return files && !allowed(view, PageRequest::FileDrop);
}

gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
    if (!refused_drop(WEBKIT_WEB_VIEW(widget), context)) return FALSE;
    // No action: the source shows that nothing may be dropped here, and drops nothing.
    gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
    return TRUE;
}

gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
    if (!refused_drop(WEBKIT_WEB_VIEW(widget), context)) return FALSE;
    gtk_drag_finish(context, FALSE, FALSE, time);
    return TRUE;
}

void on_drag_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData*, guint, guint time,
                  gpointer) {
    if (!refused_drop(WEBKIT_WEB_VIEW(widget), context)) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    gtk_drag_finish(context, FALSE, FALSE, time);
}

}  // namespace

bool saves_response(WebKitResponsePolicyDecision* decision) {
    return !webkit_response_policy_decision_is_mime_type_supported(decision) ||
           attachment(webkit_response_policy_decision_get_response(decision));
}

void connect_page_requests(WebKitWebView* view, WebKitWebContext* context, std::function<bool(PageRequest)> allows) {
    g_object_set_data_full(G_OBJECT(view), allows_key, new Allows(std::move(allows)),
                           [](gpointer data) { delete static_cast<Allows*>(data); });
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_file_chooser), nullptr);
    g_signal_connect(view, "authenticate", G_CALLBACK(on_authenticate), nullptr);
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data), nullptr);
    // The context outlives the view: the handler goes when the view does.
    g_signal_connect_object(context, "download-started", G_CALLBACK(on_download), view, static_cast<GConnectFlags>(0));
}

}  // namespace shell::gtk
