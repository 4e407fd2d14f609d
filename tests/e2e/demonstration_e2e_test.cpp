// The real binary under Xvfb: an earned animation content of the gallery
// opens its demonstration over a run, whose button column is offered, slides
// off when a button is pressed and leaves the flight running; the page's
// BACK returns to the gallery grid. Screenshots of each stage are written
// beside the test ("demonstration_*.png").
//
// It needs the title's GALLERY button at (30, 140) of the logical screen and
// the synthetic package's gallery, whose content 2 is an animation.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "data/save_store.hpp"
#include "kit/game_package.hpp"
#include "kit/image_writer.hpp"
#include "kit/portable_folder.hpp"
#include "kit/process.hpp"
#include "kit/temp_folder.hpp"
#include "kit/xtest_input.hpp"
#include "kit/xwd_reader.hpp"
#include "platform/files.hpp"

namespace q {
namespace {

using namespace std::chrono_literals;

struct Pixel {
  int x;
  int y;
};
// The window fills the 1280 x 720 screen: 2.25 pixels per logical unit, y down.
Pixel screen(float x, float y) {
  return Pixel{static_cast<int>(std::lround(x * 2.25f)), static_cast<int>(std::lround((320.0f - y) * 2.25f))};
}

constexpr float kA2 = 400.44446f;
// The frame of every menu button in the synthetic package.
constexpr std::array<std::uint8_t, 4> kButtonFrame{30, 160, 90, 255};
// Left in the first button of the demonstration's column (centre (75, 263)).
constexpr float kColumnX = 10.0f;
constexpr float kColumnY = 263.0f;

bool near(std::array<std::uint8_t, 4> a, std::array<std::uint8_t, 4> b) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::abs(int{a[i]} - int{b[i]}) > 6) return false;
  }
  return true;
}

void save_png(const kit::Screenshot& shot, const std::string& name) {
  const kit::Bytes png = kit::png_rgba(shot.width, shot.height, shot.rgba);
  kit::write_text_file(name, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

// Polls screenshots until the point shows (or, with `absent`, stops showing)
// the colour; the last one is written as `name`.
bool wait_for(float x, float y, std::array<std::uint8_t, 4> colour, bool absent, std::chrono::seconds timeout,
              const std::string& name, const std::function<void()>& nudge = {}) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::optional<kit::Screenshot> shot;
  const Pixel p = screen(x, y);
  bool seen = false;
  while (!seen && std::chrono::steady_clock::now() < deadline) {
    if (nudge) nudge();
    std::this_thread::sleep_for(300ms);
    shot = kit::take_root_screenshot();
    seen =
        shot && near(shot->pixel(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y)), colour) != absent;
  }
  if (shot) save_png(*shot, name);
  return seen;
}

TEST(DemonstrationE2E, AnAnimationPagePlaysItsDemonstrationAndReturns) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
  kit::XTestInput input;
  ASSERT_TRUE(input.ok()) << "no XTest on the display";
  kit::PortableFolder folder(kit::game_package());
  {
    SaveStore store = load_save_store(system_files(), folder.save_file());
    store.values["achievement_cache"] = SaveValue::of_string(kit::earned_gallery_cache());
    store.values["is_first_game"] = SaveValue::of_bool(false);
    ASSERT_TRUE(write_save_file(store));
  }
  kit::TempFolder home;
  kit::ProcessOptions options;
  options.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=dummy", "HOME=" + home.path().string(), "XDG_CONFIG_HOME"};
  kit::RunningProcess game(folder.exe(), options);
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(game.running());
  const auto click = [&](float x, float y) {
    input.focus_window_of(game.pid());
    const Pixel p = screen(x, y);
    input.click(p.x, p.y);
  };
  // Cell 0 of the grid, and cell 2: the animation content.
  ASSERT_TRUE(wait_for(36.0f, 258.0f, kit::gallery_asset_colour("gicon00.png"), false, 40s, "demonstration_gallery.png",
                       [&] { click(50.0f, 146.0f); }))
      << "the gallery did not open from the title's GALLERY button";
  std::this_thread::sleep_for(600ms);
  click(108.0f, 258.0f);
  std::this_thread::sleep_for(600ms);

  // The page over the run: the demonstration's column of buttons.
  ASSERT_TRUE(wait_for(kColumnX, kColumnY, kButtonFrame, false, 20s, "demonstration_offered.png", [&] {
    click(kA2, 180.0f);
  })) << "the demonstration's buttons did not show";
  const auto shown = std::chrono::steady_clock::now();

  // Its first button: the column slides off the screen, the flight runs on.
  click(75.0f, kColumnY);
  EXPECT_TRUE(wait_for(kColumnX, kColumnY, kButtonFrame, true, 5s, "demonstration_running.png"))
      << "the column did not slide away";
  ASSERT_TRUE(game.running());

  // BACK (the controls come back with a tap once they have slid away).
  std::this_thread::sleep_until(shown + 3500ms);
  click(300.0f, 150.0f);
  std::this_thread::sleep_for(600ms);
  click(55.0f, 27.0f);
  EXPECT_TRUE(wait_for(36.0f, 258.0f, kit::gallery_asset_colour("gicon00.png"), false, 15s, "demonstration_back.png"))
      << "BACK did not return to the gallery";
  EXPECT_TRUE(game.running());
}

}  // namespace
}  // namespace q
