// The real binary opens on the title under Xvfb: once the menu is up, a
// click on the sound switch writes the save file and a click on START leaves
// the title, both given as synthetic mouse events (XTest) and seen in the
// save file and in screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "game/game.hpp"
#include "kit/game_package.hpp"
#include "kit/image_writer.hpp"
#include "kit/portable_folder.hpp"
#include "kit/process.hpp"
#include "kit/screen_map.hpp"
#include "kit/title_start.hpp"
#include "kit/xtest_input.hpp"
#include "kit/xwd_reader.hpp"

namespace q {
namespace {

using namespace std::chrono_literals;
using kit::near_colour;
using kit::save_png;
using kit::ScreenMap;

// How many points of a 9 x 5 grid over the game area show the colour.
int grid_points_of(const kit::Screenshot& shot, const ScreenMap& map, std::array<std::uint8_t, 3> colour) {
  int count = 0;
  for (int i = 1; i <= 9; ++i) {
    for (int j = 1; j <= 5; ++j) {
      const auto [x, y] =
          map(kLogicalWidth * static_cast<float>(i) / 10.0f, kLogicalHeight * static_cast<float>(j) / 6.0f);
      if (x < 0 || y < 0 || x >= static_cast<int>(shot.width) || y >= static_cast<int>(shot.height)) continue;
      count += near_colour(shot.pixel(x, y), colour, 12) ? 1 : 0;
    }
  }
  return count;
}

TEST(TitleE2E, ClicksOnTheSoundSwitchAndStartOfTheRealBinary) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
  kit::XTestInput input;
  ASSERT_TRUE(input.ok()) << "no XTest on the display";
  kit::PortableFolder folder(kit::game_package());
  kit::ProcessOptions options;
  options.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=dummy"};
  kit::RunningProcess game(folder.exe(), options);

  const std::optional<kit::XTestInput::WindowRect> window = input.wait_for_window_rect(game.pid(), 30s);
  ASSERT_TRUE(window) << "the game window did not appear";
  ASSERT_GT(window->width, 0);
  const ScreenMap map{*window};
  // The default skin's top background ("firework_show").
  const std::array<std::uint8_t, 3> background = kit::title_background_colours()[2].second;

  // The menu is up once the top background shows below it: after the
  // loading display (about 3.4 s of game time) and the start of its reveal.
  std::optional<kit::Screenshot> shot;
  bool menu_up = false;
  for (auto give_up = std::chrono::steady_clock::now() + 120s;
       !menu_up && std::chrono::steady_clock::now() < give_up;) {
    ASSERT_TRUE(game.running());
    shot = kit::take_root_screenshot();
    ASSERT_TRUE(shot) << "no screenshot (xwd -root)";
    const auto [cx, cy] = map(kit::kTitleBackgroundPoint[0], kit::kTitleBackgroundPoint[1]);
    menu_up = near_colour(shot->pixel(cx, cy), background, 12);
    if (!menu_up) std::this_thread::sleep_for(200ms);
  }
  save_png(*shot, "title_menu.png");
  ASSERT_TRUE(menu_up) << "the title's menu did not show (title_menu.png)";
  // The reveal finishes, and the background fills the game area: most of
  // the grid, the heroine, the frames and the menu cover the rest.
  int background_points = 0;
  for (auto give_up = std::chrono::steady_clock::now() + 60s;
       background_points < 15 && std::chrono::steady_clock::now() < give_up;) {
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(game.running());
    shot = kit::take_root_screenshot();
    ASSERT_TRUE(shot);
    background_points = grid_points_of(*shot, map, background);
  }
  save_png(*shot, "title_menu_revealed.png");
  EXPECT_GE(background_points, 15) << "the top background does not show (title_menu_revealed.png)";

  // The sound switch, its lower-left corner at (30, 60), 64 x 12 units in the
  // placeholder font: off, stored at once.
  ASSERT_TRUE(input.focus_window_of(game.pid()));
  const auto [sx, sy] = map(62.0f, 66.0f);
  input.click(sx, sy);
  std::string save;
  for (auto give_up = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < give_up;) {
    save = kit::read_text_file(folder.save_file());
    if (save.find("\"sound_volume\": 0\n") != std::string::npos) break;
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_NE(save.find("\"effect_volume\": 0,"), std::string::npos) << save;
  EXPECT_NE(save.find("\"sound_volume\": 0\n"), std::string::npos) << save;

  // START, 40 x 12 units at (30, 180): it zooms for 0.666 s, then the run
  // (which draws nothing of the title) replaces the title. A click during
  // the title's own animations may be lost: START again while the title
  // stays, each given long enough on a loaded machine that a click taken
  // late cannot land on the run.
  const auto [px, py] = map(50.0f, 186.0f);
  int left = background_points;
  for (int attempt = 0; attempt < 3 && left > 0; ++attempt) {
    ASSERT_TRUE(input.focus_window_of(game.pid()));
    input.click(px, py);
    for (auto give_up = std::chrono::steady_clock::now() + 30s;
         left > 0 && std::chrono::steady_clock::now() < give_up;) {
      std::this_thread::sleep_for(250ms);
      ASSERT_TRUE(game.running());
      shot = kit::take_root_screenshot();
      ASSERT_TRUE(shot);
      left = grid_points_of(*shot, map, background) + grid_points_of(*shot, map, {255, 255, 255});
    }
  }
  save_png(*shot, "title_after_start.png");
  EXPECT_EQ(left, 0) << "the title still shows after START (title_after_start.png)";
  // The first game: the statistic is stored as false on the way.
  EXPECT_NE(kit::read_text_file(folder.save_file()).find("\"is_first_game\": false"), std::string::npos);
  EXPECT_TRUE(game.running());
  EXPECT_EQ(game.terminate(), 0);
}

}  // namespace
}  // namespace q
