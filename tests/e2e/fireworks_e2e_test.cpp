// The real binary under Xvfb in the skin "firework_show": a run launched
// from the title, whose taps in flight launch fireworks; screenshots of the
// flight show the rockets' yellow streaks and their bursts' colours, which
// the launch meter's screen lacks ("fireworks_*.png" beside the test).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include "data/save_store.hpp"
#include "game/game.hpp"
#include "kit/game_package.hpp"
#include "kit/portable_folder.hpp"
#include "kit/process.hpp"
#include "kit/screen_map.hpp"
#include "kit/title_start.hpp"
#include "kit/xtest_input.hpp"
#include "kit/xwd_reader.hpp"
#include "platform/files.hpp"

namespace q {
namespace {

using namespace std::chrono_literals;
using kit::colour_pixels;
using kit::save_png;
using kit::ScreenMap;

// The rockets' streak and the colours of the four palettes of a launched
// firework (opaque where a particle's alpha reaches 1).
constexpr std::array<std::array<std::uint8_t, 3>, 12> kFireworkColours{{{255, 255, 0},
                                                                        {255, 255, 51},
                                                                        {255, 204, 0},
                                                                        {255, 102, 0},
                                                                        {255, 26, 0},
                                                                        {204, 255, 0},
                                                                        {0, 204, 0},
                                                                        {0, 255, 0},
                                                                        {255, 255, 204},
                                                                        {204, 255, 153},
                                                                        {128, 204, 204},
                                                                        {255, 255, 102}}};

int firework_pixels(const kit::Screenshot& shot, const kit::XTestInput::WindowRect& window) {
  int count = 0;
  for (const auto& colour : kFireworkColours) count += colour_pixels(shot, window, colour, 4);
  return count;
}

TEST(FireworksE2E, TapsInFlightLaunchFireworksOfTheirColours) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
  kit::XTestInput input;
  ASSERT_TRUE(input.ok()) << "no XTest on the display";
  kit::PortableFolder folder(kit::game_package());
  {
    SaveStore store = load_save_store(system_files(), folder.save_file());
    store.values["is_first_game"] = SaveValue::of_bool(false);
    store.values["game_version"] = SaveValue::of_number(12);
    store.values["skin_selected"] = SaveValue::of_number(2);
    ASSERT_TRUE(write_save_file(store));
  }
  kit::ProcessOptions options;
  options.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=dummy"};
  kit::RunningProcess game(folder.exe(), options);
  const std::optional<kit::XTestInput::WindowRect> window = input.wait_for_window_rect(game.pid(), 30s);
  ASSERT_TRUE(window) << "the game window did not appear";
  const ScreenMap map{*window};

  ASSERT_TRUE(kit::start_run_from_title(input, game, map)) << "the title's menu did not show or did not go";

  // The launch meter: no fireworks yet.
  const std::optional<kit::Screenshot> meter = kit::take_root_screenshot();
  ASSERT_TRUE(meter);
  save_png(*meter, "fireworks_meter.png");
  const int before = firework_pixels(*meter, *window);

  // A long press and release: a strong launch; then taps in flight, each
  // launching a firework, and screenshots while they climb and burst.
  const auto [px, py] = map(100.0f, 250.0f);
  input.move_pointer(px, py);
  input.button(1, true);
  std::this_thread::sleep_for(400ms);
  input.button(1, false);
  std::this_thread::sleep_for(2500ms);
  int most = 0;
  std::optional<kit::Screenshot> best;
  for (int tap = 0; tap < 12; ++tap) {
    input.click(px, py);
    std::this_thread::sleep_for(250ms);
    std::optional<kit::Screenshot> shot = kit::take_root_screenshot();
    ASSERT_TRUE(shot);
    const int seen = firework_pixels(*shot, *window);
    if (seen > most) {
      most = seen;
      best = std::move(shot);
    }
  }
  ASSERT_TRUE(best);
  save_png(*best, "fireworks_flight.png");
  EXPECT_GT(most, before + 200) << "no fireworks in flight (fireworks_flight.png, fireworks_meter.png)";
  EXPECT_TRUE(game.running());
  EXPECT_EQ(game.terminate(), 0);
}

}  // namespace
}  // namespace q
