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

// The message box's panel ("mblayer.png" of the kit), above its label.
constexpr std::array<std::uint8_t, 3> kPanel{20, 40, 160};
constexpr std::array<float, 2> kPanelPoint{284.0f, 313.0f};
// The interlude's "seeyou.png" at the bottom right.
constexpr std::array<std::uint8_t, 3> kSeeYou = kit::kSeeYouColour;
constexpr std::array<float, 2> kSeeYouPoint{kLogicalWidth - 12.0f, 8.0f};
// Long enough for any of the kit's texts to be typed out (under a second of
// game time) on a loaded machine; a click while a text types is ignored.
constexpr auto kTyping = 2500ms;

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
  for (int i = 0; i < 2; ++i) {
    std::this_thread::sleep_for(kTyping);
    click(200.0f, 150.0f);
  }
  std::this_thread::sleep_for(kTyping);
  click(200.0f, 150.0f);
  ASSERT_TRUE(wait_for(kPanelPoint, kPanel, false, "tutorial_step2.png", 60s)) << "the box stayed up";
  // The launch (press and release), 1.5 s of ready sequence, 1.5 s of flight,
  // then the verdict in the box again.
  std::this_thread::sleep_for(300ms);
  click(200.0f, 150.0f);
  ASSERT_TRUE(wait_for(kPanelPoint, kPanel, true, "tutorial_verdict.png", 60s)) << "no verdict";

  // SKIP now takes taps: the farewell, two texts, then the interlude.
  std::this_thread::sleep_for(kTyping);
  click(kLogicalWidth - 60.0f, 20.0f);
  std::this_thread::sleep_for(kTyping);
  click(200.0f, 150.0f);
  std::this_thread::sleep_for(kTyping);
  click(200.0f, 150.0f);
  EXPECT_TRUE(wait_for(kSeeYouPoint, kSeeYou, true, "tutorial_interlude.png", 60s)) << "no interlude picture";
  EXPECT_TRUE(game_->running());
  EXPECT_EQ(game_->terminate(), 0);
}

}  // namespace
}  // namespace q
