// The real binary's first game under Xvfb: START on the title leads into the
// tutorial; synthetic clicks go through the launch lesson and its practice
// launch, SKIP leads to the farewell, and its end shows the interlude
// picture. Seen in screenshots and in the save file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "game/game.hpp"
#include "kit/game_package.hpp"
#include "kit/image_writer.hpp"
#include "kit/portable_folder.hpp"
#include "kit/process.hpp"
#include "kit/run_package.hpp"
#include "kit/screen_map.hpp"
#include "kit/screen_wait.hpp"
#include "kit/title_start.hpp"
#include "kit/xtest_input.hpp"
#include "kit/xwd_reader.hpp"

namespace q {
namespace {

using namespace std::chrono_literals;
using kit::near_colour;
using kit::save_png;
using kit::ScreenMap;

// The message box's panel ("mblayer.png" of the kit), above its label.
constexpr std::array<std::uint8_t, 3> kPanel{20, 40, 160};
constexpr std::array<float, 2> kPanelPoint{284.0f, 313.0f};
// The interlude's "seeyou.png" at the bottom right.
constexpr std::array<std::uint8_t, 3> kSeeYou = kit::kSeeYouColour;
constexpr std::array<float, 2> kSeeYouPoint{kLogicalWidth - 12.0f, 8.0f};
// The box's dagger ("dagger.png"), shown once its text is typed out (a
// click while a text types is ignored): 380 from the left of the 400 wide
// box and 20 above its bottom, which sits at 0.6 or 0.8 of the height. The
// region holds both places and nothing else of the run's colour.
constexpr std::array<float, 4> kDaggerRegion{(kLogicalWidth - 400.0f) / 2.0f + 350.0f, 175.0f,
                                             (kLogicalWidth - 400.0f) / 2.0f + 410.0f, 300.0f};
// The top of the box's text, left of the dagger, in both of the box's
// places (0.6 of the height and 125 high, 0.8 and 60 high): the panel
// covers it whole.
constexpr std::array<float, 4> kTextRegion{(kLogicalWidth - 400.0f) / 2.0f + 10.0f, 262.0f,
                                           (kLogicalWidth - 400.0f) / 2.0f + 356.0f, 312.0f};

class TutorialE2E : public ::testing::Test {
 protected:
  // Polls screenshots until the colour shows (or stops showing) at the
  // logical point; the last screenshot is saved under the name.
  bool wait_for(std::array<float, 2> point, std::array<std::uint8_t, 3> colour, bool shown, const std::string& name,
                std::chrono::seconds limit = 20s) {
    std::optional<kit::Screenshot> shot;
    bool matched = false;
    for (auto give_up = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < give_up;) {
      if (!game_->running()) break;
      shot = kit::take_root_screenshot();
      if (!shot) break;
      const auto [x, y] = (*map_)(point[0], point[1]);
      matched = near_colour(shot->pixel(x, y), colour, 12) == shown;
      if (matched) break;
      std::this_thread::sleep_for(100ms);
    }
    if (shot) save_png(*shot, name);
    return matched;
  }
  void click(float x, float y) {
    ASSERT_TRUE(input_.focus_window_of(game_->pid()));
    const auto [sx, sy] = (*map_)(x, y);
    input_.click(sx, sy);
  }
  bool dagger_shows(const kit::Screenshot& s) const {
    const auto c = kit::run_asset_colour("dagger.png");
    const kit::XTestInput::WindowRect region =
        kit::screen_rect(*map_, kDaggerRegion[0], kDaggerRegion[1], kDaggerRegion[2], kDaggerRegion[3]);
    return kit::colour_pixels(s, region, {c[0], c[1], c[2]}, 8) > 10;
  }
  // Once the box's text is typed out (its dagger shows), a click at the
  // point, and the wait for the box's text to change from what it showed
  // (the next text types, or the box goes). A short text may be typed out
  // again before the next screenshot, so the dagger's going is not waited
  // for.
  void click_on_text(float x, float y, const std::string& name) {
    std::optional<kit::Screenshot> before;
    ASSERT_TRUE(kit::wait_for_screen(
        [&](const kit::Screenshot& s) {
          if (!dagger_shows(s)) return false;
          before = s;
          return true;
        },
        120s, game_.get(), name + "_typed.png"))
        << name << ": the text was not typed out";
    click(x, y);
    const kit::XTestInput::WindowRect text =
        kit::screen_rect(*map_, kTextRegion[0], kTextRegion[1], kTextRegion[2], kTextRegion[3]);
    ASSERT_TRUE(
        kit::wait_for_screen([&](const kit::Screenshot& s) { return kit::changed_window_pixels(*before, s, text) > 0; },
                             120s, game_.get(), name + "_next.png"))
        << name << ": the click did not move the box on";
  }

  kit::XTestInput input_;
  std::unique_ptr<kit::RunningProcess> game_;
  std::optional<ScreenMap> map_;
};

TEST_F(TutorialE2E, FirstGameGoesThroughTheTutorialAndSkipsToTheInterlude) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
  ASSERT_TRUE(input_.ok()) << "no XTest on the display";
  kit::PortableFolder folder(kit::game_package());
  kit::ProcessOptions options;
  options.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=dummy"};
  game_ = std::make_unique<kit::RunningProcess>(folder.exe(), options);

  const std::optional<kit::XTestInput::WindowRect> window = input_.wait_for_window_rect(game_->pid(), 120s);
  ASSERT_TRUE(window) << "the game window did not appear";
  map_ = ScreenMap{*window};

  // The title's menu (its top background below it), then START, again while
  // the title stays.
  const std::array<std::uint8_t, 3> background = kit::title_background_colours()[2].second;
  ASSERT_TRUE(wait_for(kit::kTitleBackgroundPoint, background, true, "tutorial_title.png", 120s));
  ASSERT_TRUE(kit::leave_title(input_, *game_, *map_)) << "START did not leave the title";

  // The launch lesson's box pops up about a second after the run is built.
  ASSERT_TRUE(wait_for(kPanelPoint, kPanel, true, "tutorial_step1.png", 120s)) << "no message box";
  EXPECT_NE(kit::read_text_file(folder.save_file()).find("\"is_first_game\": false"), std::string::npos);
  // Two texts on, the third click starts the practice launch: the box hides.
  for (int i = 0; i < 3; ++i) {
    ASSERT_NO_FATAL_FAILURE(click_on_text(200.0f, 150.0f, "tutorial_text" + std::to_string(i + 1)));
  }
  ASSERT_TRUE(wait_for(kPanelPoint, kPanel, false, "tutorial_step2.png", 60s)) << "the box stayed up";
  // The launch (press and release), 1.5 s of ready sequence, 1.5 s of flight,
  // then the verdict in the box again.
  std::this_thread::sleep_for(300ms);
  click(200.0f, 150.0f);
  ASSERT_TRUE(wait_for(kPanelPoint, kPanel, true, "tutorial_verdict.png", 60s)) << "no verdict";

  // SKIP now takes taps: the farewell, two texts, then the interlude.
  ASSERT_NO_FATAL_FAILURE(click_on_text(kLogicalWidth - 60.0f, 20.0f, "tutorial_skip"));
  ASSERT_NO_FATAL_FAILURE(click_on_text(200.0f, 150.0f, "tutorial_farewell1"));
  ASSERT_NO_FATAL_FAILURE(click_on_text(200.0f, 150.0f, "tutorial_farewell2"));
  // The interlude shows for a moment before the first real run: a loaded
  // machine's screenshots may see only that run's launch meter.
  EXPECT_TRUE(kit::wait_for_screen(
      [&](const kit::Screenshot& s) {
        const auto [x, y] = (*map_)(kSeeYouPoint[0], kSeeYouPoint[1]);
        return near_colour(s.pixel(x, y), kSeeYou, 12) || kit::launch_meter_shows(s, *map_);
      },
      120s, game_.get(), "tutorial_interlude.png"))
      << "no interlude picture";
  EXPECT_TRUE(game_->running());
  EXPECT_EQ(game_->terminate(), 0);
}

}  // namespace
}  // namespace q
