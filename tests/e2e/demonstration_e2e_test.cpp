// The real binary under Xvfb: an earned animation content of the gallery
// (hint "Kiri") opens its demonstration over a run. The column of buttons is
// offered over a still run; NORMAL slides it off and the run moves with the
// flyer in the air; after the demonstration's 2 s the column is back and the
// run holds still again; the page's BACK returns to the gallery grid.
// Screenshots of each stage are written beside the test
// ("demonstration_*.png").
//
// It needs the title's GALLERY button at (30, 140) of the logical screen and
// the synthetic package's gallery, whose content 2 is the animation.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "data/save_store.hpp"
#include "game/game.hpp"
#include "kit/demonstration_page.hpp"
#include "kit/game_package.hpp"
#include "kit/portable_folder.hpp"
#include "kit/process.hpp"
#include "kit/screen_map.hpp"
#include "kit/temp_folder.hpp"
#include "kit/xtest_input.hpp"
#include "kit/xwd_reader.hpp"
#include "platform/files.hpp"

namespace q {
namespace {

using namespace std::chrono_literals;
using kit::changed_window_pixels;
using kit::near_colour;
using kit::save_png;
using kit::ScreenMap;

constexpr float kA2 = 400.44446f;
constexpr std::array<std::uint8_t, 3> kButtonFrame = kit::kMenuButtonFrame;
constexpr float kColumnX = kit::kDemonstrationColumnPoint[0];
constexpr float kColumnY = kit::kDemonstrationColumnPoint[1];

std::array<std::uint8_t, 3> rgb(std::array<std::uint8_t, 4> c) {
  return {c[0], c[1], c[2]};
}

class Screen {
 public:
  Screen(kit::XTestInput& input, const kit::RunningProcess& game, const kit::XTestInput::WindowRect& window)
      : input_(input), game_(game), map_{window} {}

  void click(float x, float y) {
    input_.focus_window_of(game_.pid());
    const auto [px, py] = map_(x, y);
    input_.click(px, py);
  }

  // Polls screenshots until the logical point shows (or, with `absent`,
  // stops showing) the colour, running `nudge` before each look; the last
  // one is written as `name`.
  bool wait_for(float x, float y, std::array<std::uint8_t, 3> colour, bool absent, std::chrono::seconds timeout,
                const std::string& name, const std::function<void()>& nudge = {}) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<kit::Screenshot> shot;
    const auto [px, py] = map_(x, y);
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < deadline) {
      if (nudge) nudge();
      std::this_thread::sleep_for(300ms);
      shot = kit::take_root_screenshot();
      seen = shot && near_colour(shot->pixel(px, py), colour, 6) != absent;
    }
    if (shot) save_png(*shot, name);
    return seen;
  }

  // The pixels of the run around the flyer that change over `apart`; -1
  // without a shot.
  int changes_over(std::chrono::milliseconds apart, const std::string& name) {
    const std::optional<kit::Screenshot> first = kit::take_root_screenshot();
    std::this_thread::sleep_for(apart);
    const std::optional<kit::Screenshot> second = kit::take_root_screenshot();
    if (!first || !second) return -1;
    save_png(*second, name);
    constexpr kit::LogicalArea area = kit::kDemonstrationRunArea;
    const auto [left, top] = map_(area.left, area.top);
    const auto [right, bottom] = map_(area.right, area.bottom);
    return changed_window_pixels(*first, *second, kit::XTestInput::WindowRect{left, top, right - left, bottom - top});
  }

 private:
  kit::XTestInput& input_;
  const kit::RunningProcess& game_;
  ScreenMap map_;
};

TEST(DemonstrationE2E, AnAnimationPagePlaysItsDemonstrationOverARunAndReturns) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
  kit::XTestInput input;
  ASSERT_TRUE(input.ok()) << "no XTest on the display";
  kit::PortableFolder folder(kit::game_package());
  {
    // The school skin: no fireworks move the picture of a frozen run.
    SaveStore store = load_save_store(system_files(), folder.save_file());
    store.values["achievement_cache"] = SaveValue::of_string(kit::earned_gallery_cache());
    store.values["is_first_game"] = SaveValue::of_bool(false);
    store.values["game_version"] = SaveValue::of_number(12);
    store.values["skin_selected"] = SaveValue::of_number(0);
    ASSERT_TRUE(write_save_file(store));
  }
  kit::TempFolder home;
  kit::ProcessOptions options;
  options.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=dummy", "HOME=" + home.path().string(), "XDG_CONFIG_HOME"};
  kit::RunningProcess game(folder.exe(), options);
  const std::optional<kit::XTestInput::WindowRect> window = input.wait_for_window_rect(game.pid(), 30s);
  ASSERT_TRUE(window) << "the game window did not appear";
  Screen screen(input, game, *window);

  // Cell 0 of the grid, and cell 2: the animation content.
  ASSERT_TRUE(screen.wait_for(36.0f, 258.0f, rgb(kit::gallery_asset_colour("gicon00.png")), false, 60s,
                              "demonstration_gallery.png", [&] { screen.click(50.0f, 146.0f); }))
      << "the gallery did not open from the title's GALLERY button";
  std::this_thread::sleep_for(600ms);
  screen.click(108.0f, 258.0f);
  std::this_thread::sleep_for(600ms);

  // The page over the run: the demonstration's column of buttons, the run
  // frozen behind it.
  ASSERT_TRUE(screen.wait_for(kColumnX, kColumnY, kButtonFrame, false, 30s, "demonstration_offered.png", [&] {
    screen.click(kA2, 180.0f);
  })) << "the demonstration's buttons did not show";
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(screen.changes_over(500ms, "demonstration_frozen.png"), 0) << "the offered demonstration moves";

  // NORMAL: the column slides off the screen and the flight runs.
  screen.click(kit::kDemonstrationNormal[0], kit::kDemonstrationNormal[1]);
  EXPECT_TRUE(screen.wait_for(kColumnX, kColumnY, kButtonFrame, true, 5s, "demonstration_running.png"))
      << "the column did not slide away";
  EXPECT_GT(screen.changes_over(200ms, "demonstration_flying.png"), 500) << "the demonstration's run stands still";

  // Its 2 s over: the column comes back and the run holds still.
  EXPECT_TRUE(screen.wait_for(kColumnX, kColumnY, kButtonFrame, false, 10s, "demonstration_returned.png"))
      << "the column did not come back at the demonstration's end";
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(screen.changes_over(500ms, "demonstration_ended.png"), 0) << "the ended demonstration moves";
  ASSERT_TRUE(game.running());

  // BACK (the controls come back with a tap once they have slid away).
  screen.click(kit::kDemonstrationTap[0], kit::kDemonstrationTap[1]);
  std::this_thread::sleep_for(600ms);
  screen.click(55.0f, 27.0f);
  EXPECT_TRUE(screen.wait_for(36.0f, 258.0f, rgb(kit::gallery_asset_colour("gicon00.png")), false, 15s,
                              "demonstration_back.png"))
      << "BACK did not return to the gallery";
  EXPECT_TRUE(game.running());
}

}  // namespace
}  // namespace q
