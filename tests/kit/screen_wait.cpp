/*
 * Polls root screenshots against a steady clock until a condition holds, the limit passes or a
 * screenshot fails. Clicking is built on the general wait as its nudge, while the movement waits
 * compare pairs of screenshots through one counting function whose negative result means failure.
 * StandStill adds the game's processor time to the wall time, and must be told of each change for
 * its verdict to mean anything.
 */
#include "kit/screen_wait.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <thread>

#include "kit/proc_stats.hpp"

namespace q::kit {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

XTestInput::WindowRect screen_rect(const ScreenMap& map, float x0, float y0, float x1, float y1) {
  const auto [ax, ay] = map(x0, y0);
  const auto [bx, by] = map(x1, y1);
  // The map flips y, so the lower logical corner has the larger screen y; minimum and absolute
  // difference accept the corners in either order.
  return {std::min(ax, bx), std::min(ay, by), std::abs(bx - ax), std::abs(by - ay)};
}

bool wait_for_screen(const ScreenTest& test, std::chrono::milliseconds limit, RunningProcess* game,
                     const std::string& name, const std::function<void(const Screenshot&)>& nudge) {
  std::optional<Screenshot> shot;
  // The deadline is checked only between rounds: a limit of zero takes no screenshot and returns
  // false, and a slow round can overrun it.
  for (const auto give_up = Clock::now() + limit; Clock::now() < give_up;) {
    if (game && !game->running()) break;
    shot = take_root_screenshot();
    // A failed attempt has also emptied `shot`, so nothing is saved below in that case.
    if (!shot) break;
    if (test(*shot)) return true;
    if (nudge) nudge(*shot);
    std::this_thread::sleep_for(150ms);
  }
  if (shot && !name.empty()) save_png(*shot, name);
  return false;
}

bool click_until(const std::function<void()>& click, const ScreenTest& from, const ScreenTest& to,
                 std::chrono::milliseconds limit, std::chrono::milliseconds every, RunningProcess* game,
                 const std::string& name) {
  // Empty until the first click, which therefore need not wait for `every`.
  std::optional<Clock::time_point> last;
  return wait_for_screen(to, limit, game, name, [&](const Screenshot& s) {
    // The interval is checked first, so `from` runs only when a click is due. The wait has already
    // tested `to` on this same screenshot, so a screen that passes it is not clicked.
    if ((last && Clock::now() - *last < every) || !from(s)) return;
    click();
    last = Clock::now();
  });
}

int window_changes(const XTestInput::WindowRect& window, std::chrono::milliseconds apart, const std::string& name) {
  const std::optional<Screenshot> first = take_root_screenshot();
  std::this_thread::sleep_for(apart);
  const std::optional<Screenshot> second = take_root_screenshot();
  if (!first || !second) return -1;
  if (!name.empty()) save_png(*second, name);
  return changed_window_pixels(*first, *second, window);
}

bool wait_moving(const XTestInput::WindowRect& window, std::chrono::milliseconds limit, RunningProcess* game,
                 std::chrono::milliseconds apart, const std::string& name) {
  for (const auto give_up = Clock::now() + limit; Clock::now() < give_up;) {
    if (game && !game->running()) return false;
    // Each round overwrites the picture under `name`, so it shows the latest pair even on success.
    const int changed = window_changes(window, apart, name);
    if (changed < 0) return false;
    if (changed > 0) return true;
  }
  return false;
}

StandStill::StandStill(RunningProcess* game, std::chrono::milliseconds limit) : game_(game), limit_(limit) {
  moved();
}

double StandStill::game_seconds() const {
  if (!game_) return 0.0;
  const std::optional<ProcStats> stats = proc_stats(game_->pid());
  // Unreadable statistics repeat the stored value, so no work is counted and only the twentyfold
  // wall limit can end the stand-still.
  return stats ? stats->cpu_seconds : game_seconds_at_change_;
}

void StandStill::moved() {
  changed_at_ = Clock::now();
  game_seconds_at_change_ = game_seconds();
}

bool StandStill::over() const {
  const auto still_for = Clock::now() - changed_at_;
  if (still_for < limit_) return false;
  // With a limit of 3 s, a game that used 1 s of processor time after 3 s is still waited for; 3 s
  // of work or 60 s of wall time ends it.
  if (!game_ || still_for >= 20 * limit_) return true;
  const std::chrono::duration<double> worked(game_seconds() - game_seconds_at_change_);
  return worked >= limit_;
}

bool wait_while_moving(const std::function<bool()>& done, const XTestInput::WindowRect& window,
                       std::chrono::milliseconds still_limit, std::chrono::milliseconds limit, RunningProcess* game,
                       const std::string& name) {
  StandStill still(game, still_limit);
  for (const auto give_up = Clock::now() + limit; Clock::now() < give_up;) {
    // Asked before the process check, so a result that is already there counts even if the game
    // has just ended.
    if (done()) return true;
    if (game && !game->running()) break;
    const int changed = window_changes(window, std::chrono::milliseconds(500));
    if (changed < 0) break;
    if (changed > 0) {
      still.moved();
    } else if (still.over()) {
      break;
    }
  }
  // The condition may have come true during the last pair of screenshots, so it is asked once more
  // before failing.
  if (done()) return true;
  if (!name.empty()) {
    if (const std::optional<Screenshot> shot = take_root_screenshot()) save_png(*shot, name);
  }
  return false;
}

bool wait_still(const XTestInput::WindowRect& window, std::chrono::milliseconds limit, std::chrono::milliseconds apart,
                const std::string& name) {
  for (const auto give_up = Clock::now() + limit; Clock::now() < give_up;) {
    const int changed = window_changes(window, apart, name);
    if (changed < 0) return false;
    if (changed == 0) return true;
  }
  return false;
}

}  // namespace q::kit
