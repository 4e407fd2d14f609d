#include "kit/xtest_input.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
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

}  // namespace

XTestInput::XTestInput() {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(d);
    return;
  }
  display_ = d;
}

XTestInput::~XTestInput() {
  if (display_ != nullptr) XCloseDisplay(as_display(display_));
}

void XTestInput::flush() {
  XSync(as_display(display_), False);
  pause();
}

void XTestInput::move_pointer(int x, int y) {
  if (!ok()) return;
  XTestFakeMotionEvent(as_display(display_), -1, x, y, CurrentTime);
  flush();
}

void XTestInput::click(int x, int y, unsigned button) {
  if (!ok()) return;
  move_pointer(x, y);
  XTestFakeButtonEvent(as_display(display_), button, True, CurrentTime);
  flush();
  XTestFakeButtonEvent(as_display(display_), button, False, CurrentTime);
  flush();
}

void XTestInput::key(const std::string& keysym_name, bool down) {
  if (!ok()) return;
  const KeySym sym = XStringToKeysym(keysym_name.c_str());
  const KeyCode code = XKeysymToKeycode(as_display(display_), sym);
  if (code == 0) return;
  XTestFakeKeyEvent(as_display(display_), code, down ? True : False, CurrentTime);
  flush();
}

void XTestInput::tap_key(const std::string& keysym_name, const std::string& modifier) {
  if (!modifier.empty()) key(modifier, true);
  key(keysym_name, true);
  key(keysym_name, false);
  if (!modifier.empty()) key(modifier, false);
}

}  // namespace q::kit
