// first_frame: the time from exec to the first frame a program shows, as the X server sees it. The
// program is started; the first damage to a window that carries its process id ends the wait, and the
// program is told to end. Prints the time in milliseconds.
// Usage: first_frame COMMAND [ARGUMENTS...]   (in DISPLAY, with a window manager running)
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
// The wait for a frame ends after this; the program is then stopped and 1 returned.
constexpr auto Patience = std::chrono::seconds(30);

// xcb hands out its replies in memory that the caller frees with free; a Reply frees its own as it
// leaves scope, also on a null reply.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Reply = std::unique_ptr<T, Free>;

// Interns without only-if-exists, so the server creates the atom where it has none; a failed
// request gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The process id that the window's owner gave it, or 0.
pid_t windowPid(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // The property must be one 32-bit CARDINAL, four bytes: a window without it, or with another
    // type, gives 0, which matches no child.
    if (!reply || xcb_get_property_value_length(reply.get()) != 4)
        return 0;
    return static_cast<pid_t>(*static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())));
}

pid_t start(char* argv[])
{
    // The child runs the command; where exec fails it reports why and ends at once with 127,
    // skipping the parent's exit handlers and stdio buffers.
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv);
        std::fprintf(stderr, "first_frame: cannot run %s: %s\n", argv[0], std::strerror(errno));
        _exit(127);
    }
    return child;
}

void stop(pid_t child)
{
    // The program is asked to end, then reaped, so no zombie is left behind.
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fputs("usage: first_frame COMMAND [ARGUMENTS...]\n", stderr);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection even where it fails, so the failure is asked of it.
    if (xcb_connection_has_error(connection)) {
        std::fputs("first_frame: no X display\n", stderr);
        return 1;
    }
    // The version query comes first, as the DAMAGE protocol asks before any other of its requests.
    const Reply<xcb_damage_query_version_reply_t> damage(xcb_damage_query_version_reply(
        connection, xcb_damage_query_version(connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION), nullptr));
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_damage_id);
    if (!damage || !extension || !extension->present) {
        std::fputs("first_frame: the X server has no DAMAGE extension\n", stderr);
        return 1;
    }
    const xcb_atom_t pidAtom = atom(connection, "_NET_WM_PID");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // every new top-level window is reported, the program's and the window manager's frames alike
    const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &events);
    // Flushed before the child starts, so no window of it can be created before the root reports
    // new windows.
    xcb_flush(connection);

    // Taken before the fork, so the time includes starting the process.
    const auto started = Clock::now();
    const pid_t child = start(argv + 1);
    const int fd = xcb_get_file_descriptor(connection);
    while (Clock::now() - started < Patience) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        // With no event pending, select waits at most 100 ms for the socket, so the patience is
        // checked at least ten times a second.
        if (!event) {
            if (xcb_connection_has_error(connection))
                break;
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(fd, &readable);
            timeval wait{0, 100000};
            select(fd + 1, &readable, nullptr, nullptr, &wait);
            continue;
        }
        // The high bit marks an event sent by another client; masked off, such an event counts as
        // the server's own.
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            // Every new window gets a damage object; the non-empty level reports once when its
            // damage first appears, and nothing here clears it again.
            xcb_damage_create(connection, xcb_generate_id(connection), created->window,
                              XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
            xcb_flush(connection);
        } else if (type == extension->first_event + XCB_DAMAGE_NOTIFY) {
            // The time is taken before the process id's round trip, so that lookup is not counted.
            const auto shown = Clock::now();
            const auto* damaged = reinterpret_cast<xcb_damage_notify_event_t*>(event);
            // Damage to windows of other processes, such as the window manager's frames, has
            // another id or none and is passed over.
            if (windowPid(connection, damaged->drawable, pidAtom) == child) {
                std::free(event);
                std::printf("%.1f\n", std::chrono::duration<double, std::milli>(shown - started).count());
                stop(child);
                xcb_disconnect(connection);
                return 0;
            }
        }
        std::free(event);
    }
    // Reached when the patience runs out or the connection breaks.
    std::fputs("first_frame: no frame of the program's window within 30 s\n", stderr);
    stop(child);
    xcb_disconnect(connection);
    return 1;
}
