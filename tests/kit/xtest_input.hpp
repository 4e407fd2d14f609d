#pragma once
// Synthetic keyboard and mouse input on the X display of $DISPLAY through
// the XTest extension, as a user at the screen would give it.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/xwd_reader.hpp"

namespace q::kit {

class XTestInput {
 public:
  // Connects to $DISPLAY; ok() is false without a display or without XTest.
  XTestInput();
  ~XTestInput();
  XTestInput(const XTestInput&) = delete;
  XTestInput& operator=(const XTestInput&) = delete;

  bool ok() const { return display_ != nullptr; }
  // Raises the top-level window of the process (by its _NET_WM_PID) and gives
  // it the keyboard focus, so keys reach it whatever other windows are up;
  // false when the process has no window yet.
  bool focus_window_of(int pid);
  // Where the process's top-level window lies on the screen, in pixels from
  // the screen's top left; none when the process has no window yet.
  struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
  };
  std::optional<WindowRect> window_rect_of(int pid);
  // The same, polled until the window appears or the timeout passes.
  std::optional<WindowRect> wait_for_window_rect(int pid, std::chrono::milliseconds timeout);
  // Screen coordinates, pixels from the top left.
  void move_pointer(int x, int y);
  // Button 1 is the left button.
  void click(int x, int y, unsigned button = 1);
  // A mouse button down or up where the pointer is.
  void button(unsigned button, bool down);
  // A press at the start, moves in `steps` equal steps to the end, a release there.
  void drag(int from_x, int from_y, int to_x, int to_y, int steps = 8, unsigned button = 1);
  // A key by its X key-sym name ("F11", "Return", "Alt_L"), down or up.
  void key(const std::string& keysym_name, bool down);
  // Down and up, with the modifier (a key-sym name, or empty) held around it.
  void tap_key(const std::string& keysym_name, const std::string& modifier = "");
  // Keys and mouse buttons sent in one request without the pauses between
  // them, so that the window reads them in one go.
  struct Stroke {
    std::string keysym_name;  // a key, or empty for the mouse button
    unsigned button = 1;
    bool down = true;
  };
  void send_together(const std::vector<Stroke>& strokes);
  // The whole screen read over this connection (XGetImage): far quicker than
  // take_root_screenshot, for a test that looks at every frame; none when
  // it cannot be read.
  std::optional<Screenshot> grab_screen();

 private:
  void flush();
  void* display_ = nullptr;
};

}  // namespace q::kit
