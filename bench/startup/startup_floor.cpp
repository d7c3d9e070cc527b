// The floor of the start-up benchmark: one GTK window with one WebKitGTK web view, full screen like the
// client's, whose built-in page pings the server and replaces itself by the server's start page. Nothing else,
// so that the client's start-up can be compared with what the stack itself costs.
//
//   startup_floor SERVER     (SERVER like http://127.0.0.1:8080, without a trailing "/")
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

std::string js_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string page(const std::string& server) {
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>floor</title></head><body><p>…</p><script>"
           "var server = " +
           js_string(server) +
           ";\n"
           "(function ping() {\n"
           "  fetch(server + '/api/v1/ping').then(function (r) { return r.json(); }).then(function (answer) {\n"
           "    if (answer.app === 'pelorant') location.replace(server + '/'); else setTimeout(ping, 1000);\n"
           "  }, function () { setTimeout(ping, 1000); });\n"
           "})();\n"
           "</script></body></html>";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: startup_floor SERVER\n");
        return 2;
    }
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "floor");
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 760);
    gtk_window_fullscreen(GTK_WINDOW(window));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* view = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page(argv[1]).c_str(), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
