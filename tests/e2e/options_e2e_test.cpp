// The real binary under Xvfb with synthetic mouse and keys: the options
// reached from the title's OPTION button, the music slider dragged, another
// skin chosen and BACK pressed; after a restart the save file and the screen
// show them, and a slider change left by Escape is not kept.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "data/json.hpp"
#include "kit/game_package.hpp"
#include "kit/image_writer.hpp"
#include "kit/kept_pictures.hpp"
#include "kit/option_assets.hpp"
#include "kit/portable_folder.hpp"
#include "kit/process.hpp"
#include "kit/xtest_input.hpp"
#include "kit/xwd_reader.hpp"

namespace q {
namespace {

using namespace std::chrono_literals;
using Rgb = std::array<std::uint8_t, 3>;

// The 1280 x 720 window fills the 1280 x 720 screen: 2.25 pixels per
// logical unit, y counted down from the top.
struct ScreenPoint {
  int x;
  int y;
};
ScreenPoint on_screen(float x, float y) {
  return {static_cast<int>(std::lround(x * 2.25f)), static_cast<int>(std::lround(720.0f - y * 2.25f))};
}

constexpr float W = 568.888916015625f;
// The title's OPTION button: its lower-left corner at (30, 100).
constexpr float kOptionX = 40.0f;
constexpr float kOptionY = 106.0f;
// The options' BACK button, and slider 1: its track from x = W - 230 to
// W - 80 at y 135 (the middle of its 20-unit box under y 150).
constexpr float kBackX = 55.0f;
constexpr float kBackY = 27.0f;
constexpr float kTrackLeft = W - 230.0f;
constexpr float kSliderY = 140.0f;
// A skin picture's centre: x = 10 + list x + 170 i + 85 at y 220; the list
// stands at -85 x the current skin.
float skin_picture_x(int current, int index) {
  return 10.0f - 85.0f * static_cast<float>(current) + 170.0f * static_cast<float>(index) + 85.0f;
}
constexpr float kSkinY = 220.0f;
// A point of the season background's sky, clear of the scene's nodes.
constexpr float kSkyX = 300.0f;
constexpr float kSkyY = 310.0f;

Rgb rgb_of(const std::array<std::uint8_t, 4>& c) {
  return {c[0], c[1], c[2]};
}

struct Session {
  kit::XTestInput& input;
  kit::RunningProcess game;

  Session(kit::XTestInput& in, const kit::PortableFolder& folder) : input(in), game(folder.exe(), options()) {}

  static kit::ProcessOptions options() {
    kit::ProcessOptions o;
    o.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=dummy"};
    return o;
  }

  std::optional<kit::Screenshot> shot() { return kit::take_root_screenshot(); }

  Rgb pixel_at(const kit::Screenshot& s, float x, float y) {
    const ScreenPoint p = on_screen(x, y);
    return rgb_of(s.pixel(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y)));
  }

  // Waits until the logical point shows the colour; false after the timeout.
  bool wait_for_colour(float x, float y, Rgb colour, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
      if (const auto s = shot(); s && pixel_at(*s, x, y) == colour) return true;
      std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  // Waits until the logical point no longer shows the colour.
  bool wait_while_colour(float x, float y, Rgb colour, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
      if (const auto s = shot(); s && pixel_at(*s, x, y) != colour) return true;
      std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  void click(float x, float y) {
    const ScreenPoint p = on_screen(x, y);
    input.click(p.x, p.y);
  }
  void drag(float from_x, float from_y, float to_x, float to_y) {
    const ScreenPoint a = on_screen(from_x, from_y);
    const ScreenPoint b = on_screen(to_x, to_y);
    input.drag(a.x, a.y, b.x, b.y);
  }

  // From the title's main menu to the options, whose current skin's picture
  // shows at full colour once they are drawn. OPTION again while they do not
  // show (a click during the title's animations may be lost), each click
  // given long enough on a loaded machine that one taken late cannot land
  // on the options.
  bool open_options(int current_skin) {
    const auto colour = rgb_of(kit::kSkinPictureColours[static_cast<std::size_t>(current_skin)]);
    const float picture_x = skin_picture_x(current_skin, current_skin);
    const auto deadline = std::chrono::steady_clock::now() + 180s;
    while (std::chrono::steady_clock::now() < deadline) {
      if (!input.focus_window_of(game.pid())) {
        std::this_thread::sleep_for(500ms);
        continue;
      }
      click(kOptionX, kOptionY);
      if (wait_for_colour(picture_x, kSkinY, colour, 20s)) return true;
    }
    return false;
  }

  // The slider's thumb is drawn opaque once the options' loading is done.
  bool wait_until_unlocked(float value) {
    return wait_for_colour(kTrackLeft + 150.0f * value, kSliderY, rgb_of(kit::kSliderThumbColour), 60s);
  }

  // The middle of the magenta thumb on slider 1's row, as a slider value.
  // The thumb's value once two screenshots in a row agree on it (a loaded
  // machine may not have drawn the last input yet), polled until it is
  // within 0.02 of the expected value; the last agreed value when it is not
  // within 60 s, none when no thumb shows.
  std::optional<float> thumb_value(float expected) {
    std::optional<float> last;
    std::optional<float> agreed;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::optional<float> now = thumb_value_once();
      if (now && last && *now == *last) {
        agreed = now;
        if (std::abs(*now - expected) <= 0.02f) return now;
      }
      last = now;
      std::this_thread::sleep_for(200ms);
    }
    return agreed;
  }

  std::optional<float> thumb_value_once() {
    const auto s = shot();
    if (!s) return std::nullopt;
    const int row = on_screen(0, kSliderY).y;
    const int first = on_screen(kTrackLeft - 20.0f, 0).x;
    const int last = on_screen(kTrackLeft + 170.0f, 0).x;
    int low = -1;
    int high = -1;
    for (int x = first; x <= last; ++x) {
      if (rgb_of(s->pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(row))) ==
          rgb_of(kit::kSliderThumbColour)) {
        if (low < 0) low = x;
        high = x;
      }
    }
    if (low < 0) return std::nullopt;
    return ((static_cast<float>(low + high) / 2.0f) / 2.25f - kTrackLeft) / 150.0f;
  }
};

// The number under the key of the save file's settings, or none.
std::optional<double> saved_setting(const kit::PortableFolder& folder, const std::string& key) {
  const std::string text = kit::read_text_file(folder.save_file());
  const JsonDocument doc = parse_json(text);
  if (!doc || !doc->is_object()) return std::nullopt;
  const JsonMember* settings = doc->object.find("settings");
  if (settings == doc->object.end() || !settings->value.is_object()) return std::nullopt;
  const JsonObject& values = settings->value.object;
  const JsonMember* value = values.find(key);
  if (value == values.end() || !value->value.is_number()) return std::nullopt;
  return value->value.number;
}

// Waits until the setting satisfies the test; its last value.
std::optional<double> wait_for_setting(const kit::PortableFolder& folder, const std::string& key,
                                       const std::function<bool(double)>& wanted) {
  std::optional<double> value;
  for (const auto give_up = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < give_up;) {
    value = saved_setting(folder, key);
    if (value && wanted(*value)) break;
    std::this_thread::sleep_for(100ms);
  }
  return value;
}

void keep_screenshot(const char* name) {
  if (const auto s = kit::take_root_screenshot()) {
    const kit::Bytes png = kit::png_rgba(s->width, s->height, s->rgba);
    kit::write_text_file(kit::kept_picture_path(name),
                         std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  }
}

TEST(OptionsE2E, VolumeAndSkinChosenInTheOptionsLastAcrossARestart) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
  kit::XTestInput input;
  ASSERT_TRUE(input.ok()) << "no XTest on the display";
  ASSERT_TRUE(kit::take_root_screenshot()) << "no screenshot (xwd -root)";
  kit::PortableFolder folder(kit::game_package());
  Rgb firework_sky{};
  {
    Session session(input, folder);
    // No skin is stored: the options open on firework_show (skin 2).
    ASSERT_TRUE(session.open_options(2)) << "the title's OPTION button at (30, 100) did not lead to the options";
    ASSERT_TRUE(session.wait_until_unlocked(0.5f));
    keep_screenshot("options_first_entry.png");
    const auto first = session.shot();
    ASSERT_TRUE(first);
    firework_sky = session.pixel_at(*first, kSkyX, kSkyY);
    // The music slider from its middle to 0.8 of its track.
    session.drag(kTrackLeft + 75.0f, kSliderY, kTrackLeft + 120.0f, kSliderY);
    const std::optional<float> dragged = session.thumb_value(0.8f);
    ASSERT_TRUE(dragged);
    EXPECT_NEAR(*dragged, 0.8f, 0.02f);
    // last_summer, the picture left of the current one.
    session.click(skin_picture_x(2, 1), kSkinY);
    ASSERT_TRUE(session.wait_for_colour(skin_picture_x(1, 1), kSkinY, rgb_of(kit::kSkinPictureColours[1]), 60s));
    ASSERT_TRUE(session.wait_until_unlocked(*dragged));
    session.click(kBackX, kBackY);
    const auto skin = wait_for_setting(folder, "skin_selected", [](double v) { return v == 1.0; });
    const auto volume = wait_for_setting(folder, "sound_volume", [](double v) { return v > 0.7; });
    ASSERT_TRUE(skin);
    EXPECT_EQ(*skin, 1.0);
    ASSERT_TRUE(volume);
    EXPECT_NEAR(*volume, 0.8, 0.02);
    EXPECT_EQ(session.game.terminate(), 0);
  }
  const double kept = saved_setting(folder, "sound_volume").value_or(-1.0);
  {
    Session session(input, folder);
    ASSERT_TRUE(session.open_options(1)) << "the options did not open on the chosen skin";
    ASSERT_TRUE(session.wait_until_unlocked(static_cast<float>(kept)));
    keep_screenshot("options_after_restart.png");
    const std::optional<float> shown = session.thumb_value(static_cast<float>(kept));
    ASSERT_TRUE(shown);
    EXPECT_NEAR(*shown, kept, 0.02);
    // last_summer's background in place of the firework show's night sky.
    const auto s = session.shot();
    ASSERT_TRUE(s);
    EXPECT_NE(session.pixel_at(*s, kSkyX, kSkyY), firework_sky);
    // A change left by Escape is dropped.
    session.drag(kTrackLeft + 150.0f * static_cast<float>(kept), kSliderY, kTrackLeft + 30.0f, kSliderY);
    const std::optional<float> lowered = session.thumb_value(0.2f);
    ASSERT_TRUE(lowered);
    EXPECT_NEAR(*lowered, 0.2f, 0.02f);
    ASSERT_TRUE(input.focus_window_of(session.game.pid()));
    input.tap_key("Escape");
    // Back on the title: the options' thumb is gone from its place.
    EXPECT_TRUE(session.wait_while_colour(kTrackLeft + 30.0f, kSliderY, rgb_of(kit::kSliderThumbColour), 60s));
    EXPECT_EQ(session.game.terminate(), 0);
  }
  EXPECT_EQ(saved_setting(folder, "sound_volume"), kept);
  EXPECT_EQ(saved_setting(folder, "skin_selected"), 1.0);
}

}  // namespace
}  // namespace q
