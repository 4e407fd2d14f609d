/*
 * Finds another program's window by the process id it publishes, and asks such a window to close.
 * The search polls: each round walks the window tree from the root and reads the pid property of
 * the windows it meets, until one matches or the deadline passes. Both public functions open a
 * display connection of their own and close it on return, so only the plain window id passes
 * between them. Both also replace Xlib's error handler, which is one for the whole process and
 * stays replaced afterwards.
 */
#include "kit/x11_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>
#include <thread>
#include <vector>

namespace q::kit {

namespace {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A window without the property still yields Success, but with no type and no data, so the type,
// format and count are checked before the value is read. The result is then empty, which equals no
// pid in find_by_pid.
std::optional<unsigned long> pid_of(Display* d, Window w, Atom pid_atom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) != Success) {
    return std::nullopt;
  }
  std::optional<unsigned long> pid;
  if (data != nullptr && type == XA_CARDINAL && format == 32 && count == 1) {
    pid = *reinterpret_cast<unsigned long*>(data);  // 32-bit items arrive as longs
  }
  if (data != nullptr) XFree(data);
  return pid;
}

// Depth-first below `w`; a window manager may put frames between the root
// and the client.
std::optional<Window> find_by_pid(Display* d, Window w, Atom pid_atom, unsigned long pid) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(d, w, &root, &parent, &children, &count) == 0) return std::nullopt;
  // Copied so that Xlib's list can be freed before the recursion, whatever way the loop is left.
  std::vector<Window> list(children, children + count);
  if (children != nullptr) XFree(children);
  for (const Window c : list) {
    if (pid_of(d, c, pid_atom) == pid) return c;
    if (const auto below = find_by_pid(d, c, pid_atom, pid)) return below;
  }
  return std::nullopt;
}

// A window destroyed between the query and the property read is no error
// of the test.
int ignore_errors(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

std::optional<unsigned long> wait_for_window_of(int pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A busy X server may refuse a connection for a moment.
  DisplayPtr d(XOpenDisplay(nullptr));
  while (!d && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    d.reset(XOpenDisplay(nullptr));
  }
  if (!d) return std::nullopt;
  XSetErrorHandler(ignore_errors);
  // False creates the atom if nobody has yet, so the search can start before the program has set
  // its property.
  const Atom pid_atom = XInternAtom(d.get(), "_NET_WM_PID", False);
  for (;;) {
    const auto found = find_by_pid(d.get(), DefaultRootWindow(d.get()), pid_atom, static_cast<unsigned long>(pid));
    if (found) return *found;
    // Checked after the search, so an opened display is searched at least once, even with a zero
    // timeout.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// True means that the request was sent, not that the window has closed; the program decides what
// to do with it.
bool request_window_close(unsigned long window) {
  DisplayPtr d(XOpenDisplay(nullptr));
  if (!d) return false;
  XSetErrorHandler(ignore_errors);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d.get(), "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d.get(), "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events it selected.
  XSendEvent(d.get(), window, False, NoEventMask, &e);
  XSync(d.get(), False);
  return true;
}

}  // namespace q::kit
