#pragma once
// The window shell: one resizable OpenGL 3.3 core window whose loop hands
// input to a WindowEvents handler and calls update and draw once per pass.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace q {

// Keys the game tells apart; everything else arrives as Other.
enum class Key : std::uint8_t { Other, F11, Enter, KeypadEnter, Space, Left, Right, Up, Down, Escape, P };

struct KeyModifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool logo = false;
};

enum class TouchPhase : std::uint8_t { Began, Moved, Ended, Cancelled };

// The operations the shell calls on its handler, in the order of their slots.
// Slots the game leaves empty keep these no-op defaults.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void update() {}
  virtual void draw() {}
  virtual void resize(int /*width*/, int /*height*/) {}
  virtual void pointer_move(float /*x*/, float /*y*/) {}
  virtual void wheel(float /*dx*/, float /*dy*/) {}
  virtual void pointer_down(int /*button*/, float /*x*/, float /*y*/) {}
  virtual void pointer_up(int /*button*/, float /*x*/, float /*y*/) {}
  virtual void character(std::uint32_t /*code_point*/) {}
  virtual void key_down(Key /*key*/, KeyModifiers /*mods*/, bool /*repeat*/) {}
  virtual void key_up(Key /*key*/, KeyModifiers /*mods*/) {}
  // Window point in pixels, y downwards.
  virtual void touch(TouchPhase /*phase*/, std::uint64_t /*id*/, float /*x*/, float /*y*/) {}
  virtual void raw_mouse_motion(float /*dx*/, float /*dy*/) {}
  virtual void minimized() {}
  virtual void restored() {}
  virtual void quit_requested() {}
  virtual void files_dropped(const std::vector<std::string>& /*paths*/) {}
};

// One square window icon, raw straight RGBA rows from the top.
struct WindowIcon {
  int size = 0;
  const std::uint8_t* rgba = nullptr;
};

struct WindowConfig {
  std::string title;
  int width = 1280;
  int height = 720;
  bool resizable = true;
  bool fullscreen = false;
  bool high_dpi = true;
  int samples = 4;
  int swap_interval = 1;
  std::vector<WindowIcon> icons;
};

class WindowShell;

// Builds the handler once the window and its GL context exist.
using EventsFactory = std::function<std::unique_ptr<WindowEvents>(WindowShell&)>;

// What the handler may ask of the shell while the loop runs.
class WindowShell {
 public:
  virtual ~WindowShell() = default;
  // Drawable size in pixels (differs from the window size on high-DPI screens).
  virtual std::array<float, 2> drawable_size() const = 0;
  // Ends the event loop after the current pass.
  virtual void request_quit() = 0;
};

// The GL attributes of the game's window: OpenGL 3.3 core, double-buffered
// RGB8 with an 8-bit stencil, `samples` per pixel (0: no multisampling). Set
// them before creating a window; tests and benchmarks use them too.
void set_gl_window_attributes(int samples);

// Opens the window, builds the handler and runs the loop until the window is
// closed or the handler asks to quit; the handler is destroyed with its GL
// context current, and the window system is shut down before returning.
// Returns false, after showing why under the config's title, when no video
// driver that shows a window can start: SDL's windowless drivers
// ("offscreen", "dummy") are taken only when SDL_VIDEODRIVER names them. A
// window or context that cannot be made is a fatal error of the shell.
bool run_window(const WindowConfig& config, const EventsFactory& factory);

// Keeps a loop at the display's rate when presenting a frame does not wait
// for it: no swap interval, or one that is accepted but not in effect (as with
// software drivers and servers without a vertical blank), which the measured
// frame time shows. The clock is seconds from any fixed origin.
class FramePacer {
 public:
  // Frames whose time was under half the period, in a row, that show the swap
  // interval is not in effect.
  static constexpr int kFastFramesToPace = 8;

  FramePacer(double refresh_hz, bool swap_waits, double now);
  // The refresh rate of the window's display; 0 or less: unknown (60 Hz).
  void set_refresh_rate(double refresh_hz);
  // After a frame is presented at `now`: how long to sleep before the next
  // one (0 when it is due already).
  double frame_presented(double now);
  bool pacing() const { return pacing_; }
  double period() const { return period_; }

 private:
  double period_;
  bool pacing_;
  int fast_frames_ = 0;
  double last_ = 0.0;  // when the last frame was presented
  double next_ = 0.0;  // when the next frame is due, while pacing
};

}  // namespace q
