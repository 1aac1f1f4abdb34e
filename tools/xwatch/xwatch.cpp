// Starts a program on the X display and reports when its first window of a given size is first drawn
// (the X server's first Expose of it), then closes the window, signals the program or kills it, and
// reports how the program ended. The start-up benchmark and the program's own test use it.
//
//   lv_xwatch [--size WxH] [--close | --signal N | --kill] [--timeout S] -- PROGRAM [ARGS...]
//
// Output, one line each: "expose_ms <ms from spawn to the first Expose>", "window <id>", then
// "exit <code>" or "signal <number>". Exit status: 0 when the window was drawn, 1 when the program ended
// before, 2 on a time-out, 3 on a usage or display error.
#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace
{
enum class After { Kill, Close, Signal };

struct Options {
    int width = 602;
    int height = 452;
    After after = After::Kill;
    int signal = SIGTERM;
    double timeout = 60;
    std::vector<char *> argv;
};

double nowMs()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int usage()
{
    std::fprintf(
        stderr, "usage: lv_xwatch [--size WxH] [--close | --signal N | --kill] [--timeout S] -- PROGRAM [ARGS...]\n");
    return 3;
}

bool parse(int argc, char **argv, Options &o)
{
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--close") {
            o.after = After::Close;
        } else if (a == "--kill") {
            o.after = After::Kill;
        } else if (a == "--signal" && i + 1 < argc) {
            o.after = After::Signal;
            o.signal = std::atoi(argv[++i]);
        } else if (a == "--size" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2)
                return false;
        } else if (a == "--timeout" && i + 1 < argc) {
            o.timeout = std::atof(argv[++i]);
        } else {
            return false;
        }
    }
    for (; i < argc; ++i)
        o.argv.push_back(argv[i]);
    o.argv.push_back(nullptr);
    return o.argv.size() > 1;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// Asks the window to close as a window manager would: the program runs its own closing path.
void sendDelete(xcb_connection_t *c, xcb_window_t window)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(c, "WM_PROTOCOLS");
    event.data.data32[0] = atom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
    xcb_flush(c);
}

// Waits for the child until the deadline; prints how it ended. False on a time-out.
bool reap(pid_t child, double deadline)
{
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR)
            return false;
        if (nowMs() > deadline)
            return false;
        usleep(2000);
    }
    if (WIFSIGNALED(status))
        std::printf("signal %d\n", WTERMSIG(status));
    else
        std::printf("exit %d\n", WEXITSTATUS(status));
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    Options o;
    if (!parse(argc, argv, o))
        return usage();
    int screenNumber = 0;
    // A server that has just told its display number may not take connections yet: a few tries, 2 s at most.
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    for (int tries = 0; xcb_connection_has_error(c) && tries < 100; ++tries) {
        xcb_disconnect(c);
        usleep(20000);
        c = xcb_connect(nullptr, &screenNumber);
    }
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "lv_xwatch: cannot open the display\n");
        return 3;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
    xcb_flush(c);

    const double start = nowMs();
    pid_t child = 0;
    if (posix_spawnp(&child, o.argv[0], nullptr, nullptr, o.argv.data(), environ) != 0) {
        std::fprintf(stderr, "lv_xwatch: cannot start %s\n", o.argv[0]);
        return 3;
    }
    const double deadline = start + o.timeout * 1000;

    // Sizes of the top-level windows the program made, by window.
    std::unordered_map<xcb_window_t, std::pair<int, int>> sizes;
    auto matches = [&](xcb_window_t w) {
        const auto it = sizes.find(w);
        return it != sizes.end() && it->second.first == o.width && it->second.second == o.height;
    };
    xcb_window_t shown = XCB_WINDOW_NONE;
    double exposedAt = 0;
    pollfd fd { xcb_get_file_descriptor(c), POLLIN, 0 };
    while (shown == XCB_WINDOW_NONE) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::printf(WIFSIGNALED(status) ? "signal %d\n" : "exit %d\n",
                WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
            return 1;
        }
        if (nowMs() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            std::fprintf(stderr, "lv_xwatch: no window of %dx%d in time\n", o.width, o.height);
            return 2;
        }
        poll(&fd, 1, 20);
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            const double at = nowMs();
            switch (event->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                const auto *e = reinterpret_cast<xcb_create_notify_event_t *>(event);
                if (e->parent != root)
                    break;
                sizes[e->window] = { e->width, e->height };
                const uint32_t mask = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                xcb_change_window_attributes(c, e->window, XCB_CW_EVENT_MASK, &mask);
                // A window mapped before the mask took effect sends us no Expose: count it as drawn now.
                xcb_get_window_attributes_reply_t *a
                    = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, e->window), nullptr);
                if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && matches(e->window)) {
                    shown = e->window;
                    exposedAt = nowMs();
                }
                std::free(a);
                break;
            }
            case XCB_CONFIGURE_NOTIFY: {
                const auto *e = reinterpret_cast<xcb_configure_notify_event_t *>(event);
                if (sizes.count(e->window))
                    sizes[e->window] = { e->width, e->height };
                break;
            }
            case XCB_EXPOSE: {
                const auto *e = reinterpret_cast<xcb_expose_event_t *>(event);
                if (shown == XCB_WINDOW_NONE && matches(e->window)) {
                    shown = e->window;
                    exposedAt = at;
                }
                break;
            }
            default:
                break;
            }
            std::free(event);
        }
    }
    std::printf("expose_ms %.1f\nwindow %u\n", exposedAt - start, unsigned(shown));
    std::fflush(stdout);

    switch (o.after) {
    case After::Close:
        sendDelete(c, shown);
        break;
    case After::Signal:
        kill(child, o.signal);
        break;
    case After::Kill:
        kill(child, SIGKILL);
        break;
    }
    const bool ended = reap(child, nowMs() + o.timeout * 1000);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::fprintf(stderr, "lv_xwatch: the program did not end in time\n");
    }
    xcb_disconnect(c);
    return ended ? 0 : 2;
}
