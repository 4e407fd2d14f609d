#include "kit/game_clock.hpp"

#include <signal.h>

#include <optional>
#include <thread>

#include "kit/screen_map.hpp"

namespace q::kit {

namespace {

using Clock = std::chrono::steady_clock;

// A stop comes within a frame of the game's; a loaded machine's frame is
// long.
constexpr std::chrono::milliseconds kStopLimit{60000};

}  // namespace

StoppedGame::StoppedGame(RunningProcess& game) : game_(game) {
  game_.signal(SIGSTOP);
  stopped_ = game_.wait_for_stop(kStopLimit);
}

StoppedGame::~StoppedGame() {
  game_.signal(SIGCONT);
}

bool watch_stopped(RunningProcess& game, const std::function<bool(const Screenshot&)>& look,
                   std::chrono::milliseconds limit, const std::string& name, std::chrono::milliseconds between) {
  std::optional<Screenshot> shot;
  for (const auto give_up = Clock::now() + limit; Clock::now() < give_up;) {
    {
      const StoppedGame stopped(game);
      if (!stopped) break;
      shot = take_root_screenshot();
      if (!shot) break;
      if (look(*shot)) return true;
    }
    std::this_thread::sleep_for(between);
  }
  if (shot && !name.empty()) save_png(*shot, name);
  return false;
}

std::function<void(const Screenshot&)> tap_then_click(const std::function<bool(const Screenshot&)>& page,
                                                      const std::function<bool(const Screenshot&)>& controls_up,
                                                      const std::function<void()>& tap,
                                                      const std::function<void()>& click) {
  return [=, tapped = Clock::time_point{}, clicked = Clock::time_point{}](const Screenshot& s) mutable {
    const auto now = Clock::now();
    if (!page(s) || now - clicked < std::chrono::seconds(15)) return;
    if (controls_up(s)) {
      click();
      clicked = now;
    } else if (now - tapped >= std::chrono::seconds(3)) {
      tap();
      tapped = now;
    }
  };
}

HeldClock::HeldClock(RunningProcess& game) : game_(game) {
  game_.signal(SIGUSR1);
  // The first stop comes after a frame's input that the window does not
  // show yet; the next frame draws it.
  held_ = game_.wait_for_stop(kStopLimit) && frame();
}

HeldClock::~HeldClock() {
  game_.signal(SIGUSR1);
  game_.signal(SIGCONT);
}

bool HeldClock::frame() {
  return next_frame(false);
}

bool HeldClock::step() {
  return next_frame(true);
}

bool HeldClock::next_frame(bool with_step) {
  if (with_step) game_.signal(SIGUSR2);
  game_.signal(SIGCONT);
  held_ = game_.wait_for_stop(kStopLimit);
  return held_;
}

}  // namespace q::kit
