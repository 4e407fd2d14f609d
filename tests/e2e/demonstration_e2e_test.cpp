// The real binary under Xvfb: an earned animation content of the gallery
// (hint "Kiri") opens its demonstration over a run. The column of buttons is
// offered over a still run; NORMAL slides it off and the run moves with the
// flyer in the air; after the demonstration's 2 s the column is back and the
// run holds still again; the page's BACK returns to the gallery grid.
// Screenshots of each stage are written beside the test
// ("demonstration_*.png").
//
// It needs the title's GALLERY button at (30, 140) of the logical screen and
// the synthetic package's gallery, whose content 2 is kiri's animation.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "kit/game_clock.hpp"
#include "kit/game_package.hpp"
#include "kit/portable_folder.hpp"
#include "kit/process.hpp"
#include "kit/screen_map.hpp"
#include "kit/screen_wait.hpp"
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

  bool shows(const kit::Screenshot& shot, float x, float y, std::array<std::uint8_t, 3> colour) const {
    const auto [px, py] = map_(x, y);
    return near_colour(shot.pixel(px, py), colour, 6);
  }

  // Polls screenshots until `test` holds, handing each one that fails it to
  // `nudge`; on failure the last one is written as `name`.
  bool wait_until(const kit::ScreenTest& test, std::chrono::seconds timeout, const std::string& name,
                  const std::function<void(const kit::Screenshot&)>& nudge = {}) {
    return kit::wait_for_screen(test, timeout, nullptr, name, nudge);
  }

  // Polls screenshots until the logical point shows (or, with `absent`,
  // stops showing) the colour; the last one is written as `name`.
  bool wait_for(float x, float y, std::array<std::uint8_t, 3> colour, bool absent, std::chrono::seconds timeout,
                const std::string& name) {
    return wait_until([&](const kit::Screenshot& s) { return shows(s, x, y, colour) != absent; }, timeout, name);
  }

  // Clicks the point on a screen that passes `from`, again each `every` that
  // the screen still passes it (a click during an animation may be lost),
  // until the screen passes `to`. The pause between clicks outlasts any
  // change of screen, so a click taken late cannot land on the next one.
  bool click_until(float x, float y, const kit::ScreenTest& from, const kit::ScreenTest& to,
                   std::chrono::seconds timeout, const std::string& name, std::chrono::seconds every = 10s) {
    return kit::click_until([&] { click(x, y); }, from, to, timeout, every, nullptr, name);
  }

  // The pixels of the run around the flyer that differ between two shots.
  int changes_between(const kit::Screenshot& first, const kit::Screenshot& second) const {
    constexpr kit::LogicalArea area = kit::kDemonstrationRunArea;
    const auto [left, top] = map_(area.left, area.top);
    const auto [right, bottom] = map_(area.right, area.bottom);
    return changed_window_pixels(first, second, kit::XTestInput::WindowRect{left, top, right - left, bottom - top});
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
  options.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=dummy", "HOME=" + home.path().string(), "XDG_CONFIG_HOME",
                 "QUISTRAL_TEST_CLOCK_HOLD=1"};
  kit::RunningProcess game(folder.exe(), options);
  const std::optional<kit::XTestInput::WindowRect> window = input.wait_for_window_rect(game.pid(), 120s);
  ASSERT_TRUE(window) << "the game window did not appear";
  Screen screen(input, game, *window);

  // Cell 0 of the grid, and cell 2: the animation content.
  const auto title_shows = [&](const kit::Screenshot& s) {
    // Below the menu and left of the heroine: the background of the school
    // skin.
    return screen.shows(s, 422.0f, 30.0f, kit::title_background_colours()[0].second);
  };
  const auto grid_shows = [&](const kit::Screenshot& s) {
    return screen.shows(s, 36.0f, 258.0f, rgb(kit::gallery_asset_colour("gicon00.png")));
  };
  const auto thumbnail_shows = [&](const kit::Screenshot& s) {
    return screen.shows(s, kA2, 180.0f, rgb(kit::gallery_asset_colour("gthumbanim.png")));
  };
  const auto column_shows = [&](const kit::Screenshot& s) { return screen.shows(s, kColumnX, kColumnY, kButtonFrame); };
  ASSERT_TRUE(screen.click_until(50.0f, 146.0f, title_shows, grid_shows, 120s, "demonstration_gallery.png"))
      << "the gallery did not open from the title's GALLERY button";
  std::this_thread::sleep_for(600ms);
  ASSERT_TRUE(screen.click_until(108.0f, 258.0f, grid_shows, thumbnail_shows, 60s, "demonstration_thumbnail.png", 5s))
      << "cell 2 did not show its thumbnail";

  // The page over the run: the demonstration's column of buttons, the run
  // frozen behind it.
  ASSERT_TRUE(screen.click_until(kA2, 180.0f, thumbnail_shows, column_shows, 120s, "demonstration_offered.png"))
      << "the demonstration's buttons did not show";
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(screen.changes_over(500ms, "demonstration_frozen.png"), 0) << "the offered demonstration moves";

  // NORMAL: the column slides off the screen and the flight runs. Shots of
  // the game stopped follow each other from the click (a quarter second of
  // game time apart at most, however slow the machine) until one, the
  // column gone, differs from the one before, or one from the column's
  // going on differs from the frozen run (the flight ends elsewhere than it
  // starts), or the column is back (the demonstration over).
  const std::optional<kit::Screenshot> frozen = kit::take_root_screenshot();
  ASSERT_TRUE(frozen);
  screen.click(kit::kDemonstrationNormal[0], kit::kDemonstrationNormal[1]);
  {
    bool gone = false;
    bool back = false;
    int moved = 0;
    std::optional<kit::Screenshot> last;
    kit::watch_stopped(
        game,
        [&](const kit::Screenshot& shot) {
          const bool column = column_shows(shot);
          if (gone || !column) moved = std::max(moved, screen.changes_between(*frozen, shot));
          if (gone && !column && last) moved = std::max(moved, screen.changes_between(*last, shot));
          back = gone && column;
          gone = gone || !column;
          last = shot;
          return gone && (moved > 500 || back);
        },
        60s);
    if (last) save_png(*last, "demonstration_flying.png");
    EXPECT_TRUE(gone) << "the column did not slide away";
    EXPECT_GT(moved, 500) << "the demonstration's run stands still";
  }

  // Its 2 s over: the column comes back and the run holds still.
  EXPECT_TRUE(screen.wait_for(kColumnX, kColumnY, kButtonFrame, false, 60s, "demonstration_returned.png"))
      << "the column did not come back at the demonstration's end";
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(screen.changes_over(500ms, "demonstration_ended.png"), 0) << "the ended demonstration moves";
  ASSERT_TRUE(game.running());

  // BACK (the controls come back with a tap once they have slid away,
  // for 2.5 s): answered with the game's clock held, so that the controls
  // cannot slide away between a screenshot and the click; again only while
  // the page shows (BACK on the grid would leave it), and only once an
  // earlier BACK has had time to leave the page, nor a tap that would make
  // two taps of one.
  const auto controls_up = [&](const kit::Screenshot& s) { return screen.shows(s, 15.0f, 27.0f, kButtonFrame); };
  EXPECT_TRUE(kit::tap_then_click_held(
      game, column_shows, controls_up, [&] { screen.click(kit::kDemonstrationTap[0], kit::kDemonstrationTap[1]); },
      [&] { screen.click(55.0f, 27.0f); }, grid_shows, 300s, "demonstration_back.png"))
      << "BACK did not return to the gallery";
  EXPECT_TRUE(game.running());
}

}  // namespace
}  // namespace q
