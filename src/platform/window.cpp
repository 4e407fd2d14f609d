/*
 * Opens the SDL window with its OpenGL context and runs the game's loop in it. run_window starts
 * SDL, creates window and context and has the factory build the handler. Each pass then sends the
 * pending events through dispatch, which turns them into handler calls, lets the handler update
 * and draw, and swaps the buffers. SdlShell carries the handler's quit request back to the loop
 * and scales mouse points to pixels, while FramePacer works out how long to sleep when the swap
 * does not wait. Teardown goes backwards: handler, context, window, SDL.
 */
#include "platform/window.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "base/fatal.hpp"
#include "platform/display_mode.hpp"
#include "platform/files.hpp"
#include "platform/gamepad.hpp"
#include "platform/system.hpp"

namespace q {

namespace {

// Keycodes follow the keyboard layout, so P is the key that types p, wherever it sits.
Key translate_key(SDL_Keycode k) {
  switch (k) {
    case SDLK_F11:
      return Key::F11;
    case SDLK_RETURN:
      return Key::Enter;
    case SDLK_KP_ENTER:
      return Key::KeypadEnter;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_p:
      return Key::P;
    default:
      return Key::Other;
  }
}

// Each KMOD mask covers the left and the right key, so either one sets the flag.
KeyModifiers translate_mods(Uint16 m) {
  KeyModifiers mods;
  mods.shift = (m & KMOD_SHIFT) != 0;
  mods.control = (m & KMOD_CTRL) != 0;
  mods.alt = (m & KMOD_ALT) != 0;
  mods.logo = (m & KMOD_GUI) != 0;
  return mods;
}

// SDL counts left, middle and right as 1, 2 and 3; handlers get 0, 1 and 2. Further buttons share
// the number 3 and cannot be told apart.
int translate_button(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_MIDDLE:
      return 1;
    case SDL_BUTTON_RIGHT:
      return 2;
    default:
      return 3;
  }
}

// Borrows the window, which must outlive it. A quit request only sets a flag that the loop reads
// after the swap, so the current pass is still updated, drawn and presented.
class SdlShell final : public WindowShell {
 public:
  explicit SdlShell(SDL_Window* w) : window_(w) {}

  std::array<float, 2> drawable_size() const override {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
  }
  void request_quit() override { quit_ = true; }
  bool quit() const { return quit_; }

  // A point in window coordinates (which differ from pixels on high-DPI
  // screens) in drawable pixels.
  std::array<float, 2> to_drawable(int x, int y) const {
    // A window 1280 wide with 2560 pixels gives a factor of 2, so x = 100 becomes 200. A window
    // size of 0 gives a factor of 1 instead of a division by zero.
    const auto [dw, dh] = drawable_size();
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const float sx = ww > 0 ? dw / static_cast<float>(ww) : 1.0f;
    const float sy = wh > 0 ? dh / static_cast<float>(wh) : 1.0f;
    return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
  }

 private:
  SDL_Window* window_;
  bool quit_ = false;
};

}  // namespace

void set_gl_window_attributes(int samples) {
  // SDL keeps these attributes between calls; the reset makes a second attempt start from its
  // defaults.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
}

// Pacing begins at once when swaps do not wait; otherwise frame_presented may turn it on later.
// The 60 Hz period is only a start value that the body replaces.
FramePacer::FramePacer(double refresh_hz, bool swap_waits, double now)
    : period_(1.0 / 60.0), pacing_(!swap_waits), last_(now), next_(now) {
  set_refresh_rate(refresh_hz);
}

void FramePacer::set_refresh_rate(double refresh_hz) {
  period_ = refresh_hz > 0.0 ? 1.0 / refresh_hz : 1.0 / 60.0;
}

// While swaps are trusted to wait, the answer is 0 and only the frame times are watched. At 60 Hz
// the period is about 16.7 ms, so a frame under 8.3 ms counts as fast. One slower frame sets the
// count back to 0; the eighth fast one in a row turns pacing on, and it stays on.
double FramePacer::frame_presented(double now) {
  if (!pacing_) {
    fast_frames_ = now - last_ < period_ / 2.0 ? fast_frames_ + 1 : 0;
    last_ = now;
    if (fast_frames_ < kFastFramesToPace) return 0.0;
    pacing_ = true;
    // The schedule starts from this frame, so the first wait is one whole period.
    next_ = now;
  }
  last_ = now;
  // A frame that came late moves the schedule instead of being made up for
  // by a burst of frames.
  next_ = std::max(next_ + period_, now);
  // Not negative, since next_ is now at least `now`. At 60 Hz with next_ at 10.000, a frame
  // presented at 10.005 makes the next one due at 10.0167 and waits 11.7 ms; one presented at
  // 10.050 waits 0.
  return next_ - now;
}

namespace {

// SDL's video drivers that put nothing on a screen.
bool shows_windows(std::string_view driver) {
  return driver != "offscreen" && driver != "dummy";
}

// True when SDL_VIDEODRIVER is set: SDL then tries only the drivers it names.
bool driver_named_by_user() {
  // SDL_GetHint also looks at the environment variable of the hint's name. An empty value counts
  // as not set.
  const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  return hint != nullptr && hint[0] != '\0';
}

std::string no_window_text(std::string_view reason) {
  const auto display = environment_variable("DISPLAY");
  std::string text = "The game window cannot be shown: ";
  text += reason;
  text += display ? " (DISPLAY is \"" + *display + "\")." : " (DISPLAY is not set).";
  text += "\n\nTo run without a visible window, name a video driver in SDL_VIDEODRIVER.";
  return text;
}

// Gives 0 when the display or its mode cannot be read, which FramePacer takes as 60 Hz.
double refresh_rate_of(SDL_Window* window) {
  SDL_DisplayMode mode{};
  const int index = SDL_GetWindowDisplayIndex(window);
  if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0) return 0.0;
  return mode.refresh_rate;
}

// A steady clock, so that setting the system's time cannot stretch or shrink a frame's wait.
double seconds_now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Hands one event to the handler; false when it ends the loop.
bool dispatch(const SDL_Event& e, WindowEvents& events, const SdlShell& shell, FramePacer& pacer, SDL_Window* window) {
  switch (e.type) {
    // Events queued behind the quit are not handled, and no further update or draw follows.
    case SDL_QUIT:
      events.quit_requested();
      return false;
    case SDL_WINDOWEVENT:
      // These two numbers are in window coordinates; the size in pixels comes from drawable_size.
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) events.resize(e.window.data1, e.window.data2);
      if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) events.minimized();
      if (e.window.event == SDL_WINDOWEVENT_RESTORED) events.restored();
      if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) pacer.set_refresh_rate(refresh_rate_of(window));
      break;
    case SDL_MOUSEMOTION:
      // Without this test one finger would reach the handler both as a touch and as a pointer.
      if (e.motion.which != SDL_TOUCH_MOUSEID) {
        const auto [x, y] = shell.to_drawable(e.motion.x, e.motion.y);
        events.pointer_move(x, y);
      }
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID) {
        const auto [x, y] = shell.to_drawable(e.button.x, e.button.y);
        if (e.type == SDL_MOUSEBUTTONDOWN)
          events.pointer_down(translate_button(e.button.button), x, y);
        else
          events.pointer_up(translate_button(e.button.button), x, y);
      }
      break;
    case SDL_MOUSEWHEEL:
      events.wheel(e.wheel.preciseX, e.wheel.preciseY);
      break;
    case SDL_KEYDOWN:
      events.key_down(translate_key(e.key.keysym.sym), translate_mods(e.key.keysym.mod), e.key.repeat != 0);
      break;
    case SDL_KEYUP:
      events.key_up(translate_key(e.key.keysym.sym), translate_mods(e.key.keysym.mod));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // SDL gives finger positions as fractions of the window: 0.5 across a drawable 1920 wide is
      // pixel 960.
      const auto [dw, dh] = shell.drawable_size();
      const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                               : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                        : TouchPhase::Moved;
      events.touch(phase, static_cast<std::uint64_t>(e.tfinger.fingerId), e.tfinger.x * dw, e.tfinger.y * dh);
      break;
    }
    case SDL_DROPFILE:
      // The receiver of the event owns the path, so it is freed here, after the copy for the
      // handler. Each event carries one file, so several dropped together arrive in separate
      // calls.
      if (e.drop.file != nullptr) {
        events.files_dropped({std::string(e.drop.file)});
        SDL_free(e.drop.file);
      }
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

bool run_window(const WindowConfig& config, const EventsFactory& factory) {
  configure_game_pads();
  // Touches arrive as fingers; the mouse events SDL makes of them are dropped
  // below, and the mouse makes no touches.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    // Copied before SDL_Quit, as SDL_GetError points into a buffer of SDL's own.
    const std::string reason = std::string("the window system cannot start: ") + SDL_GetError();
    SDL_Quit();
    show_error_message(config.title, no_window_text(reason));
    return false;
  }
  const std::string driver = SDL_GetCurrentVideoDriver() != nullptr ? SDL_GetCurrentVideoDriver() : "";
  if (!shows_windows(driver) && !driver_named_by_user()) {
    SDL_Quit();
    show_error_message(
        config.title, no_window_text("no display can be opened, and SDL's \"" + driver + "\" video driver shows none"));
    return false;
  }
  // A swap on a windowless driver presents nothing and ends no frame in the
  // GL driver, which then keeps every frame's commands and buffer copies.
  const bool swap_presents = shows_windows(driver);
  // Nor is there a shown edge to smooth: multisampling would only cost a
  // software rasterizer its time.
  const int samples_wanted = swap_presents ? config.samples : 0;
  Uint32 flags = SDL_WINDOW_OPENGL;
  if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (config.high_dpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // Multisampling first; a system that refuses it gets a plain framebuffer.
  for (const int samples : {samples_wanted, 0}) {
    // Must come before the window is created, because the attributes choose its pixel format.
    set_gl_window_attributes(samples);
    window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                              config.height, flags);
    if (window != nullptr) {
      context = SDL_GL_CreateContext(window);
      if (context != nullptr) break;
      // The window goes along with the failed context, since the next attempt needs a window made
      // with other attributes.
      SDL_DestroyWindow(window);
      window = nullptr;
    }
    // When 0 samples were wanted, the second attempt would only repeat the first.
    if (samples == 0) break;
  }
  if (window == nullptr || context == nullptr) {
    fatal_error(std::string("the game window cannot be created: ") + SDL_GetError());
  }
  SDL_GL_MakeCurrent(window, context);
  // Swaps count as waiting only if an interval was asked for, was accepted, reads back as non-zero
  // and the driver shows windows. If one of these fails, the pacer sleeps from the first frame on.
  const bool swap_waits = config.swap_interval != 0 && SDL_GL_SetSwapInterval(config.swap_interval) == 0 &&
                          SDL_GL_GetSwapInterval() != 0 && swap_presents;
  // SDL takes one icon: the largest.
  const WindowIcon* best = nullptr;
  for (const WindowIcon& icon : config.icons) {
    if (best == nullptr || icon.size > best->size) best = &icon;
  }
  if (best != nullptr) {
    // The surface borrows the icon's pixels, with rows of size * 4 bytes (128 for a size of 32).
    // SDL_SetWindowIcon makes its own copy, so the surface can be freed right after.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(best->rgba), best->size,
                                                              best->size, 32, best->size * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) {
      SDL_SetWindowIcon(window, surface);
      SDL_FreeSurface(surface);
    }
  }
  {
    SdlShell shell(window);
    set_display_window(window);
    std::unique_ptr<WindowEvents> events = factory(shell);
    // Made after the handler, so the time the factory takes does not count as part of the first
    // frame.
    FramePacer pacer(refresh_rate_of(window), swap_waits, seconds_now());
    // A factory that returns no handler skips the loop, but the teardown below still runs and the
    // result is true.
    bool running = events != nullptr;
    while (running) {
      SDL_Event e;
      while (running && SDL_PollEvent(&e)) running = dispatch(e, *events, shell, pacer, window);
      if (!running) break;
      events->update();
      events->draw();
      SDL_GL_SwapWindow(window);
      if (!swap_presents) glFlush();
      if (shell.quit()) break;
      // The clock is read after the swap, so time spent blocked in it counts towards the frame;
      // that is how the pacer sees whether swaps wait.
      const double wait = pacer.frame_presented(seconds_now());
      if (wait > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    // The handler's GL objects go while their context is current.
    events.reset();
    set_display_window(nullptr);
    close_game_pads();
  }
  // Everything queued in the GL driver is done before its context goes.
  glFinish();
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return true;
}

}  // namespace q
