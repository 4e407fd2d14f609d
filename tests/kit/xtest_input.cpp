/*
 * Drives a program through the X server as a user would, and looks at the result. One connection,
 * opened by the constructor and closed by the destructor, serves the synthetic pointer, button and
 * key events, the search for a window by process id and the screen grabs. Input methods send an
 * event and then go through flush(), which waits for the server and gives the program time to read
 * it; send_together leaves that time out on purpose. Events go to whatever has the focus or lies
 * under the pointer, so focus_window_of belongs before the input.
 */
#include "kit/xtest_input.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <bit>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace q::kit {

namespace {

Display* as_display(void* d) {
  return static_cast<Display*>(d);
}

// Time for the program to read one event before the next arrives.
void pause() {
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
}

// The first window at or below `w` whose _NET_WM_PID is the pid.
Window window_of_pid(Display* d, Window w, Atom pid_atom, unsigned long pid) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data != nullptr) {
    const unsigned long value = count == 1 && format == 32 ? *reinterpret_cast<unsigned long*>(data) : 0;
    XFree(data);
    if (value == pid) return w;
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) found = window_of_pid(d, children[i], pid_atom, pid);
  // Freed only after the loop, which reads the list between the recursive calls.
  if (children != nullptr) XFree(children);
  return found;
}

// A window destroyed between the tree query and the property read (the game
// restarting, a window closing) is no error of the test; Xlib's default
// handler would end the test process.
int ignore_errors(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

bool XTestInput::focus_window_of(int pid) {
  if (!ok()) return false;
  Display* d = as_display(display_);
  // True asks only for an atom that exists already. None means that no client has ever named the
  // property, so no window can carry it and the search is spared.
  const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", True);
  if (pid_atom == None) return false;
  const Window w = window_of_pid(d, DefaultRootWindow(d), pid_atom, static_cast<unsigned long>(pid));
  if (w == 0) return false;
  XRaiseWindow(d, w);
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  // The program gets time to take the focus before the caller's next event. The true returned
  // below says that the request was made, not that the server granted it.
  flush();
  return true;
}

std::optional<XTestInput::WindowRect> XTestInput::window_rect_of(int pid) {
  if (!ok()) return std::nullopt;
  Display* d = as_display(display_);
  const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", True);
  if (pid_atom == None) return std::nullopt;
  const Window root = DefaultRootWindow(d);
  const Window w = window_of_pid(d, root, pid_atom, static_cast<unsigned long>(pid));
  if (w == 0) return std::nullopt;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(d, w, &attributes)) return std::nullopt;
  int x = 0, y = 0;
  Window child = 0;
  // The position in the attributes is relative to the parent, which may be a window manager's
  // frame. Translating the window's own corner (0, 0) to the root gives screen coordinates.
  if (!XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child)) return std::nullopt;
  return WindowRect{x, y, attributes.width, attributes.height};
}

std::optional<XTestInput::WindowRect> XTestInput::wait_for_window_rect(int pid, std::chrono::milliseconds timeout) {
  std::optional<WindowRect> window;
  for (const auto give_up = std::chrono::steady_clock::now() + timeout;
       !window && std::chrono::steady_clock::now() < give_up;) {
    // The sleep comes before each look, so a zero timeout returns nothing without looking, and the
    // last look may fall up to 100 ms or so after the deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    window = window_rect_of(pid);
  }
  return window;
}

XTestInput::XTestInput() {
  // The X server refuses connections for a moment while it resets (when its
  // last client has gone, between two tests).
  Display* d = XOpenDisplay(nullptr);
  // At most ten more tries, about two seconds in all. Without DISPLAY there is no server to wait
  // for, and the constructor gives up at once.
  for (int attempt = 0; d == nullptr && attempt < 10 && std::getenv("DISPLAY") != nullptr; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    d = XOpenDisplay(nullptr);
  }
  if (d == nullptr) return;
  XSetErrorHandler(ignore_errors);
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(d);
    return;
  }
  // Stored only when both the connection and the XTEST extension are there; on the early returns
  // above nothing is left open.
  display_ = d;
}

XTestInput::~XTestInput() {
  if (display_ != nullptr) XCloseDisplay(as_display(display_));
}

// Uses the connection unchecked, so callers test ok() first. XSync returns once the server has
// handled the requests, and the pause then leaves the program its time.
void XTestInput::flush() {
  XSync(as_display(display_), False);
  pause();
}

void XTestInput::move_pointer(int x, int y) {
  if (!ok()) return;
  // Screen -1 means the screen the pointer is on; x and y are absolute positions on it.
  XTestFakeMotionEvent(as_display(display_), -1, x, y, CurrentTime);
  flush();
}

// The pointer's move, the press and the release are each flushed, so the button stays down for at
// least 60 ms and a program that polls its input can see it.
void XTestInput::click(int x, int y, unsigned button) {
  if (!ok()) return;
  move_pointer(x, y);
  XTestFakeButtonEvent(as_display(display_), button, True, CurrentTime);
  flush();
  XTestFakeButtonEvent(as_display(display_), button, False, CurrentTime);
  flush();
}

void XTestInput::button(unsigned button, bool down) {
  if (!ok()) return;
  XTestFakeButtonEvent(as_display(display_), button, down ? True : False, CurrentTime);
  flush();
}

void XTestInput::drag(int from_x, int from_y, int to_x, int to_y, int steps, unsigned button_number) {
  if (!ok()) return;
  move_pointer(from_x, from_y);
  button(button_number, true);
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing keeps the rounding from adding up, and the last step lands
    // exactly on the target: from 0 to 10 in 4 steps gives 2, 5, 7, 10. With no steps the loop is
    // skipped, and the button goes down and up at the start point.
    move_pointer(from_x + (to_x - from_x) * i / steps, from_y + (to_y - from_y) * i / steps);
  }
  button(button_number, false);
}

void XTestInput::key(const std::string& keysym_name, bool down) {
  if (!ok()) return;
  const KeySym sym = XStringToKeysym(keysym_name.c_str());
  const KeyCode code = XKeysymToKeycode(as_display(display_), sym);
  // An unknown name or a key that the keyboard map lacks ends up as code 0, and nothing is sent.
  // The code names a physical key, so a capital letter needs its Shift pressed separately.
  if (code == 0) return;
  XTestFakeKeyEvent(as_display(display_), code, down ? True : False, CurrentTime);
  flush();
}

// Sends the strokes in order with no pause between them, so the program can find several in its
// queue at one reading. An empty keysym name marks a button stroke; a key without a code is
// skipped and the rest still go out.
void XTestInput::send_together(const std::vector<Stroke>& strokes) {
  if (!ok()) return;
  Display* d = as_display(display_);
  for (const Stroke& s : strokes) {
    if (s.keysym_name.empty()) {
      XTestFakeButtonEvent(d, s.button, s.down ? True : False, CurrentTime);
      continue;
    }
    const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(s.keysym_name.c_str()));
    if (code != 0) XTestFakeKeyEvent(d, code, s.down ? True : False, CurrentTime);
  }
  XSync(d, False);
}

std::optional<Screenshot> XTestInput::grab_screen() {
  if (!ok()) return std::nullopt;
  Display* d = as_display(display_);
  const Window root = DefaultRootWindow(d);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(d, root, &attributes)) return std::nullopt;
  XImage* image = XGetImage(d, root, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  const auto channel = [](unsigned long pixel, unsigned long mask) {
    // A mask of 0 has no lowest bit to shift to and would make the divisor below zero.
    if (mask == 0) return std::uint8_t{0};
    const int shift = std::countr_zero(mask);
    // Scales a channel of any width to 0-255. With a five-bit red mask 0xF800 the shift is 11 and
    // the maximum 31, so 31 becomes 255 and 16 becomes 131; an eight-bit channel stays as it is.
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / (mask >> shift));
  };
  Screenshot s;
  s.width = static_cast<std::uint32_t>(image->width);
  s.height = static_cast<std::uint32_t>(image->height);
  s.rgba.resize(std::size_t{s.width} * s.height * 4);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      // XGetPixel takes care of the image's byte order and row padding, so the copy is tightly
      // packed, four bytes a pixel, row by row from the top.
      const unsigned long p = XGetPixel(image, x, y);
      const std::size_t o = (static_cast<std::size_t>(y) * s.width + static_cast<std::size_t>(x)) * 4;
      s.rgba[o] = channel(p, image->red_mask);
      s.rgba[o + 1] = channel(p, image->green_mask);
      s.rgba[o + 2] = channel(p, image->blue_mask);
      s.rgba[o + 3] = 255;
    }
  }
  XDestroyImage(image);
  return s;
}

// The modifier goes down first and comes up last, so it is held for the key's whole press. Each
// call to key() flushes, which keeps the program from seeing them out of step.
void XTestInput::tap_key(const std::string& keysym_name, const std::string& modifier) {
  if (!modifier.empty()) key(modifier, true);
  key(keysym_name, true);
  key(keysym_name, false);
  if (!modifier.empty()) key(modifier, false);
}

}  // namespace q::kit
