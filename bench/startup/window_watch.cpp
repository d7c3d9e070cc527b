// Prints a line "map PID MS" when a top-level window is mapped on the display (and another when the window
// manager maps its frame), PID from the window's _NET_WM_PID (0 when it has none) and MS the wall-clock time in
// milliseconds. The start-up benchmark reads it
// for "window mapped"; it runs until its standard input closes or the display goes away.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace {

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

unsigned long window_pid(Display* display, Window window) {
    static const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    unsigned long pid = 0;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data) {
        if (format == 32 && count == 1) pid = *reinterpret_cast<unsigned long*>(data);
        XFree(data);
    }
    return pid;
}

// The first window at or below `window` (a few levels down) that names its process.
unsigned long pid_below(Display* display, Window window, int depth) {
    if (unsigned long pid = window_pid(display, window)) return pid;
    if (depth == 0) return 0;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    unsigned long pid = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !pid; ++i) pid = pid_below(display, children[i], depth - 1);
        if (children) XFree(children);
    }
    return pid;
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_watch: cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            // A client's window is created on the root and reparented into the window manager's frame before it
            // is mapped, so it is watched on its own from its creation.
            if (event.type == CreateNotify && event.xcreatewindow.parent == root &&
                !event.xcreatewindow.override_redirect) {
                XSelectInput(display, event.xcreatewindow.window, StructureNotifyMask);
            } else if (event.type == MapNotify && event.xmap.event == event.xmap.window &&
                       !event.xmap.override_redirect) {
                std::printf("map %lu %.3f\n", window_pid(display, event.xmap.window), now_ms());
                std::fflush(stdout);
            } else if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect) {
                // The window manager's frame: when this watch was too slow to follow the client's window from
                // its creation, the frame's mapping is the nearest later moment. The first line per process
                // counts.
                std::printf("map %lu %.3f\n", pid_below(display, event.xmap.window, 3), now_ms());
                std::fflush(stdout);
            }
        }
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char buffer[64];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
        }
        if (fds[0].revents & (POLLERR | POLLHUP)) break;
    }
    XCloseDisplay(display);
    return 0;
}
