#pragma once
// Waits of the end-to-end tests for what the real binary's window shows:
// screenshots polled until a test holds, until the window moves or until
// it stands still. Each returns as soon as its condition holds, so a
// generous limit costs nothing when the game is quick.
#include <chrono>
#include <functional>
#include <string>

#include "kit/process.hpp"
#include "kit/screen_map.hpp"
#include "kit/xtest_input.hpp"
#include "kit/xwd_reader.hpp"

namespace q::kit {

// The part of the screen between two logical points of the game, in the
// form the pixel counts take for a window.
XTestInput::WindowRect screen_rect(const ScreenMap& map, float x0, float y0, float x1, float y1);

using ScreenTest = std::function<bool(const Screenshot&)>;

// Screenshots until the test holds for one, handing each one that fails it
// to `nudge` (when given); false at the limit, when no screenshot can be
// taken or when the game (if given) has ended. On false the last screenshot
// is written to `name` (when not empty).
bool wait_for_screen(const ScreenTest& test, std::chrono::milliseconds limit, RunningProcess* game = nullptr,
                     const std::string& name = "", const std::function<void(const Screenshot&)>& nudge = {});

// Clicks (through `click`) while a screenshot passes `from`, again each
// `every` that the screen still passes it (a click during an animation may
// be lost), until a screenshot passes `to`. A click is only made on a screen
// that passes `from`, and `every` outlasts any change of screen, so a click
// taken late cannot land on the next screen. False as wait_for_screen.
bool click_until(const std::function<void()>& click, const ScreenTest& from, const ScreenTest& to,
                 std::chrono::milliseconds limit, std::chrono::milliseconds every, RunningProcess* game = nullptr,
                 const std::string& name = "");

// Pixels of the window that changed between two screenshots `apart` from
// each other; -1 when one could not be taken. The second is written to
// `name` (when not empty).
int window_changes(const XTestInput::WindowRect& window, std::chrono::milliseconds apart, const std::string& name = "");

// Pairs of screenshots `apart` until one shows the window moving; false at
// the limit or when the game (if given) has ended.
bool wait_moving(const XTestInput::WindowRect& window, std::chrono::milliseconds limit, RunningProcess* game = nullptr,
                 std::chrono::milliseconds apart = std::chrono::milliseconds(300), const std::string& name = "");

// Pairs of screenshots `apart` until one shows the window standing still;
// false at the limit.
bool wait_still(const XTestInput::WindowRect& window, std::chrono::milliseconds limit,
                std::chrono::milliseconds apart = std::chrono::milliseconds(500), const std::string& name = "");

// How long a watched window has stood still, in the game's own time: once
// the wall time since the last change reaches the limit, the stand-still
// counts only when the game has also used that much processor time since
// (a game starved on a loaded machine moves little but is not stuck), or
// when twenty times the limit have passed. Without a game, wall time alone.
class StandStill {
 public:
  StandStill(RunningProcess* game, std::chrono::milliseconds limit);
  // The window changed.
  void moved();
  bool over() const;

 private:
  double game_seconds() const;

  RunningProcess* game_;
  std::chrono::milliseconds limit_;
  std::chrono::steady_clock::time_point changed_at_;
  double game_seconds_at_change_ = 0.0;
};

// Polls `done` while the window keeps changing: true once it holds; false
// once the window has stood still for `still_limit` (a StandStill), at
// `limit`, when no
// screenshot can be taken or when the game (if given) has ended. What comes
// at the end of something that moves on screen (a flight's result) is then
// waited for as long as the machine takes to show it, and a stand-still ends
// the wait when it never comes. On false the last screenshot is written to
// `name` (when not empty).
bool wait_while_moving(const std::function<bool()>& done, const XTestInput::WindowRect& window,
                       std::chrono::milliseconds still_limit, std::chrono::milliseconds limit,
                       RunningProcess* game = nullptr, const std::string& name = "");

}  // namespace q::kit
