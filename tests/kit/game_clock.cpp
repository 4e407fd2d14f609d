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

HeldClock::HeldClock(RunningProcess& game, Start start) : game_(game) {
  if (start == Start::Now) game_.signal(SIGUSR1);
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

bool tap_then_click_held(RunningProcess& game, const std::function<bool(const Screenshot&)>& page,
                         const std::function<bool(const Screenshot&)>& controls_up, const std::function<void()>& tap,
                         const std::function<void()>& click, const std::function<bool(const Screenshot&)>& done,
                         std::chrono::milliseconds limit, const std::string& name) {
  // In steps of 1/60 s: the controls show a quarter second after a tap and
  // stay two and a half seconds, so a look every few steps cannot miss them.
  constexpr int kLookEvery = 5;
  constexpr int kTapGap = 30;
  constexpr int kClickGap = 150;
  HeldClock clock(game);
  if (!clock) return false;
  std::optional<Screenshot> shot;
  int since_tap = kTapGap;
  int since_click = kClickGap;
  for (const auto give_up = Clock::now() + limit; Clock::now() < give_up;) {
    shot = take_root_screenshot();
    if (!shot) break;
    if (done(*shot)) return true;
    if (page(*shot)) {
      if (controls_up(*shot)) {
        if (since_click >= kClickGap) {
          click();
          since_click = 0;
        }
      } else if (since_tap >= kTapGap) {
        tap();
        since_tap = 0;
      }
    }
    bool stepping = true;
    for (int i = 0; i < kLookEvery && stepping; ++i) stepping = clock.step();
    if (!stepping) break;
    since_tap += kLookEvery;
    since_click += kLookEvery;
  }
  if (shot && !name.empty()) save_png(*shot, name);
  return false;
}

}  // namespace q::kit
