#pragma once
// Holds the real binary's clock while a test looks at its window, so that
// nothing the game shows for a limited time (controls that slide away, a
// burst's first moments, one step of a swing) can pass between a screenshot
// and the test's answer to it, however slow the machine.
#include <chrono>
#include <functional>
#include <string>

#include "kit/process.hpp"
#include "kit/xwd_reader.hpp"

namespace q::kit {

// The game stopped (SIGSTOP) while this lives, going on (SIGCONT) when it
// goes. The window keeps the last frame drawn and input waits for the game.
// On going on, the first frame's update counts at most a quarter second of
// the time stopped (update_game's catch-up cap), and input is read before it.
class StoppedGame {
 public:
  explicit StoppedGame(RunningProcess& game);
  ~StoppedGame();
  StoppedGame(const StoppedGame&) = delete;
  StoppedGame& operator=(const StoppedGame&) = delete;
  // False when the game could not be stopped (it has ended).
  explicit operator bool() const { return stopped_; }

 private:
  RunningProcess& game_;
  bool stopped_ = false;
};

// Screenshots of the game stopped, each handed to `look` while it stays
// stopped (input that `look` sends is read as the game goes on, within a
// quarter second of game time of what the screenshot shows), the game
// running for `between` after each, until `look` returns true; false at the
// limit, when no screenshot can be taken or when the game has ended, and the
// last screenshot is then written to `name` (when not empty).
bool watch_stopped(RunningProcess& game, const std::function<bool(const Screenshot&)>& look,
                   std::chrono::milliseconds limit, const std::string& name = "",
                   std::chrono::milliseconds between = std::chrono::milliseconds(100));

// The game's clock held through its test hook (the game started with
// "QUISTRAL_TEST_CLOCK_HOLD" set, to "held" for a clock held from its first
// frame on): the game stops once a frame, after the frame's
// input and before its steps, and runs a step only when asked. Between two
// frames the window shows what every step so far has made; input given
// there is read in the next frame, before that frame's step. The clock goes
// on from where it was held when this goes.
class HeldClock {
 public:
  // How the hold comes: asked for now, or there from the first frame on
  // (the game started with the variable set to "held").
  enum class Start { Now, FromTheFirstFrame };
  // Holds the clock and lets one frame draw the held state.
  explicit HeldClock(RunningProcess& game, Start start = Start::Now);
  ~HeldClock();
  HeldClock(const HeldClock&) = delete;
  HeldClock& operator=(const HeldClock&) = delete;
  // False when the game did not stop (it ended, or has no hook).
  explicit operator bool() const { return held_; }
  // One frame without a step: input given since the last frame is read,
  // and the frame drawn shows what the input before it changed.
  bool frame();
  // One frame with one step.
  bool step();

 private:
  bool next_frame(bool with_step);
  RunningProcess& game_;
  bool held_ = false;
};

// A page whose controls slide away a while after a tap has brought them
// back, answered with the game's clock held: the game steps, and every few
// steps a screenshot is handed to `done` (true ends it) and, where it passes
// `page`, `click` (on a control) follows when `controls_up` holds for it,
// else `tap` (which brings the controls back). Taps and clicks are spaced in
// the game's own steps, however slow the machine: a tap comes half a second
// after the last (two within a quarter second are a double tap, which brings
// nothing back), a click again only when the page still shows its controls
// two and a half seconds after the last. False at the limit, when no
// screenshot can be taken or when the game has ended, and the last
// screenshot is then written to `name` (when not empty).
bool tap_then_click_held(RunningProcess& game, const std::function<bool(const Screenshot&)>& page,
                         const std::function<bool(const Screenshot&)>& controls_up, const std::function<void()>& tap,
                         const std::function<void()>& click, const std::function<bool(const Screenshot&)>& done,
                         std::chrono::milliseconds limit, const std::string& name = "");

}  // namespace q::kit
