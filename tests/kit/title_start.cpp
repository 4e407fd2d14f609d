#include "kit/title_start.hpp"

#include <chrono>
#include <optional>
#include <thread>

#include "kit/game_package.hpp"
#include "kit/xwd_reader.hpp"

namespace q::kit {

using namespace std::chrono_literals;

bool title_shows(const ScreenMap& map) {
  const std::optional<Screenshot> shot = take_root_screenshot();
  if (!shot) return false;
  // Below the menu and left of the heroine: the background whatever the
  // menu's items are.
  const auto [cx, cy] = map(422.0f, 30.0f);
  return near_colour(shot->pixel(cx, cy), title_background_colours()[2].second, 12);
}

bool start_run_from_title(XTestInput& input, RunningProcess& game, const ScreenMap& map) {
  bool menu_up = false;
  for (auto give_up = std::chrono::steady_clock::now() + 60s; !menu_up && std::chrono::steady_clock::now() < give_up;) {
    if (!game.running()) return false;
    menu_up = title_shows(map);
    if (!menu_up) std::this_thread::sleep_for(200ms);
  }
  if (!menu_up) {
    if (const std::optional<Screenshot> shot = take_root_screenshot()) save_png(*shot, "title_start_missing.png");
    return false;
  }
  std::this_thread::sleep_for(1500ms);
  if (!input.focus_window_of(game.pid())) return false;
  const auto [sx, sy] = map(50.0f, 186.0f);
  input.click(sx, sy);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (title_shows(map) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(200ms);
  if (title_shows(map)) return false;
  std::this_thread::sleep_for(12s);
  return game.running();
}

}  // namespace q::kit
