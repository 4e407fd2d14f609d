// The real binary under Xvfb with a save file that has earned gallery
// contents: from the title's GALLERY button into the grid, a picture page
// whose SAVE writes the package's picture into the Pictures folder, a music
// page whose PLAY and a voice page whose first button reach the audio output
// (SDL's disk driver), and BACK to the grid and to the title.
//
// It needs the title's main menu, whose GALLERY button's lower-left corner
// stands at (30, 140) of the logical screen.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>

#include "assets/apk_archive.hpp"
#include "assets/asset_store.hpp"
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

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The window fills the 1280 x 720 screen: 2.25 pixels per logical unit, y down.
struct Pixel {
  int x;
  int y;
};
Pixel screen(float x, float y) {
  return Pixel{static_cast<int>(std::lround(x * 2.25f)), static_cast<int>(std::lround((320.0f - y) * 2.25f))};
}

constexpr float kW = 568.888916015625f;
constexpr float kA2 = 400.44446f;

bool near(std::array<std::uint8_t, 4> a, std::array<std::uint8_t, 4> b) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(int{a[static_cast<std::size_t>(i)]} - int{b[static_cast<std::size_t>(i)]}) > 6) return false;
  }
  return true;
}

// Polls screenshots until the logical point shows the colour, running
// `nudge` before each look; false after the timeout. The last picture is
// written beside the test for a look at a failure.
bool wait_for_colour(float x, float y, std::array<std::uint8_t, 4> colour, std::chrono::seconds timeout,
                     const std::function<void()>& nudge = {}) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::optional<kit::Screenshot> shot;
  const Pixel p = screen(x, y);
  while (std::chrono::steady_clock::now() < deadline) {
    if (nudge) nudge();
    std::this_thread::sleep_for(300ms);
    shot = kit::take_root_screenshot();
    if (shot && near(shot->pixel(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y)), colour)) {
      return true;
    }
  }
  if (shot) {
    const kit::Bytes png = kit::png_rgba(shot->width, shot->height, shot->rgba);
    kit::write_text_file("gallery_e2e_last.png",
                         std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  }
  return false;
}

// The float samples the disk driver wrote from `from` (bytes) to the end.
std::vector<float> samples_since(const fs::path& capture, std::uintmax_t from) {
  const std::string bytes = kit::read_text_file(capture);
  std::vector<float> out;
  for (std::size_t at = static_cast<std::size_t>(from) & ~std::size_t{3}; at + 4 <= bytes.size(); at += 4) {
    float v;
    std::memcpy(&v, bytes.data() + at, 4);
    out.push_back(v);
  }
  return out;
}

std::uintmax_t size_of(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

// Sign changes per sample: proportional to the frequency of a lone tone.
double crossing_rate(const std::vector<float>& s) {
  std::size_t changes = 0;
  for (std::size_t i = 1; i < s.size(); ++i) changes += (s[i - 1] < 0.0f) != (s[i] < 0.0f) ? 1 : 0;
  return s.empty() ? 0.0 : static_cast<double>(changes) / static_cast<double>(s.size());
}

float peak(const std::vector<float>& s) {
  float m = 0.0f;
  for (const float v : s) m = std::max(m, std::fabs(v));
  return m;
}

TEST(GalleryE2E, EarnedContentsThroughTheRealBinary) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
  kit::XTestInput input;
  ASSERT_TRUE(input.ok()) << "no XTest on the display";
  const kit::Bytes package = kit::game_package();
  kit::PortableFolder folder(package);
  {
    SaveStore store = load_save_store(system_files(), folder.save_file());
    store.values["achievement_cache"] = SaveValue::of_string(kit::earned_gallery_cache());
    store.values["is_first_game"] = SaveValue::of_bool(false);
    ASSERT_TRUE(write_save_file(store));
  }
  kit::TempFolder home;
  kit::TempFolder capture_dir;
  const fs::path capture = capture_dir.path() / "capture.raw";
  kit::ProcessOptions options;
  options.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture.string(),
                 "HOME=" + home.path().string(), "XDG_CONFIG_HOME"};
  kit::RunningProcess game(folder.exe(), options);
  std::this_thread::sleep_for(2s);
  ASSERT_TRUE(game.running());
  const auto click = [&](float x, float y) {
    input.focus_window_of(game.pid());
    const Pixel p = screen(x, y);
    input.click(p.x, p.y);
  };
  const auto cell = [](int i) {
    return std::array<float, 2>{36.0f + 36.0f * static_cast<float>(i % 6), 258.0f - 36.0f * static_cast<float>(i / 6)};
  };

  // The title's GALLERY button, until the grid shows the icon of content 0.
  ASSERT_TRUE(wait_for_colour(cell(0)[0], cell(0)[1], kit::gallery_asset_colour("gicon00.png"), 40s, [&] {
    click(50.0f, 146.0f);
  })) << "the gallery did not open from the title's GALLERY button";
  EXPECT_TRUE(wait_for_colour(cell(5)[0], cell(5)[1], kit::gallery_asset_colour("gicon05.png"), 5s));

  // Content 0, its large thumbnail, then its picture page.
  click(cell(0)[0], cell(0)[1]);
  ASSERT_TRUE(wait_for_colour(kA2, 180.0f, kit::gallery_asset_colour("gthumb_pic00.png"), 5s));
  click(kA2, 180.0f);
  ASSERT_TRUE(wait_for_colour(kW / 2.0f, 160.0f, kit::gallery_asset_colour("gi/pic00.png"), 10s));
  auto page_shown = std::chrono::steady_clock::now();
  // SAVE, while the controls are still up: they slide away 2.5 s after the build.
  const fs::path saved = home.path() / "Pictures" / "Quistral Android" / "pic00.png";
  click(145.0f, 27.0f);
  for (int i = 0; i < 20 && !fs::exists(saved); ++i) std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(fs::exists(saved));
  {
    auto archive = build_zip_index(package);
    AssetStore assets(std::move(*archive.archive));
    const std::string text = kit::read_text_file(saved);
    EXPECT_EQ(std::vector<std::uint8_t>(text.begin(), text.end()), *read_asset(assets, "gi/pic00.png"));
  }

  // BACK to the grid: once the controls have slid away, a single tap brings
  // them back for 2.5 s.
  const auto back = [&] {
    std::this_thread::sleep_until(page_shown + 3500ms);
    click(300.0f, 200.0f);
    std::this_thread::sleep_for(600ms);
    click(55.0f, 27.0f);
  };
  back();
  ASSERT_TRUE(wait_for_colour(cell(3)[0], cell(3)[1], kit::gallery_asset_colour("gicon03.png"), 15s));
  std::this_thread::sleep_for(600ms);

  // The music page: PLAY changes the tone that reaches the output.
  click(cell(3)[0], cell(3)[1]);
  std::this_thread::sleep_for(500ms);
  click(kA2, 180.0f);
  ASSERT_TRUE(wait_for_colour(kW - 70.0f, 180.0f, kit::gallery_asset_colour("zembrilo_banner.png"), 10s));
  page_shown = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(1s);
  const std::uintmax_t before_play = size_of(capture);
  std::this_thread::sleep_for(500ms);
  const std::vector<float> gallery_music = samples_since(capture, before_play);
  click(kW - 130.0f, 80.0f);
  std::this_thread::sleep_for(500ms);
  const std::uintmax_t after_play = size_of(capture);
  std::this_thread::sleep_for(500ms);
  const std::vector<float> page_music = samples_since(capture, after_play);
  ASSERT_GT(gallery_music.size(), 1000u) << "the output stream did not run";
  ASSERT_GT(page_music.size(), 1000u);
  // After PLAY the page's 1,500 Hz tone sounds: loud, and with a crossing rate
  // far from what sounded before (a lower tone, or near silence once the
  // grid's short music has ended).
  EXPECT_GT(peak(page_music), 0.05f);
  const double before = crossing_rate(gallery_music);
  const double after = crossing_rate(page_music);
  EXPECT_GT(std::max(before, after), 2.0 * std::min(before, after)) << before << " " << after;

  // The voice page: its first button adds a louder tone to the music.
  back();
  ASSERT_TRUE(wait_for_colour(cell(4)[0], cell(4)[1], kit::gallery_asset_colour("gicon04.png"), 15s));
  std::this_thread::sleep_for(600ms);
  click(cell(4)[0], cell(4)[1]);
  std::this_thread::sleep_for(500ms);
  click(kA2, 180.0f);
  ASSERT_TRUE(wait_for_colour(kW / 2.0f, 160.0f, kit::gallery_asset_colour("gi/voice04.png"), 10s));
  page_shown = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(1s);
  const std::uintmax_t before_voice = size_of(capture);
  std::this_thread::sleep_for(400ms);
  const float quiet = peak(samples_since(capture, before_voice));
  const std::uintmax_t at_voice = size_of(capture);
  click(kW - 200.0f, 220.0f);
  std::this_thread::sleep_for(600ms);
  const float with_voice = peak(samples_since(capture, at_voice));
  EXPECT_GT(with_voice, quiet * 1.5f) << with_voice << " " << quiet;

  // BACK to the grid, then BACK to the title: the grid's icons are gone.
  back();
  ASSERT_TRUE(wait_for_colour(cell(0)[0], cell(0)[1], kit::gallery_asset_colour("gicon00.png"), 15s));
  std::this_thread::sleep_for(1s);
  click(55.0f, 27.0f);
  std::this_thread::sleep_for(2s);
  const std::optional<kit::Screenshot> title = kit::take_root_screenshot();
  ASSERT_TRUE(title);
  const Pixel p = screen(cell(0)[0], cell(0)[1]);
  EXPECT_FALSE(near(title->pixel(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y)),
                    kit::gallery_asset_colour("gicon00.png")));
  EXPECT_NE(kit::read_text_file(folder.save_file()).find("\"positon_gallery\": 4"), std::string::npos);
  ASSERT_TRUE(game.running());
  EXPECT_EQ(game.terminate(), 0);
}

}  // namespace
}  // namespace q
