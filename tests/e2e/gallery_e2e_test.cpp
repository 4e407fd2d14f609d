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
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <thread>

#include "assets/apk_archive.hpp"
#include "assets/asset_store.hpp"
#include "data/save_store.hpp"
#include "kit/audio_capture.hpp"
#include "kit/demonstration_page.hpp"
#include "kit/game_clock.hpp"
#include "kit/game_package.hpp"
#include "kit/image_writer.hpp"
#include "kit/portable_folder.hpp"
#include "kit/process.hpp"
#include "kit/screen_wait.hpp"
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

bool shows(const kit::Screenshot& shot, float x, float y, std::array<std::uint8_t, 4> colour) {
  const Pixel p = screen(x, y);
  return near(shot.pixel(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y)), colour);
}

// Polls screenshots until `test` holds, handing each one that fails it to
// `nudge`; false after the timeout. The last picture is written beside the
// test for a look at a failure.
bool wait_for_screen(const kit::ScreenTest& test, std::chrono::seconds timeout,
                     const std::function<void(const kit::Screenshot&)>& nudge = {}) {
  return kit::wait_for_screen(test, timeout, nullptr, "gallery_e2e_last.png", nudge);
}

bool wait_for_colour(float x, float y, std::array<std::uint8_t, 4> colour, std::chrono::seconds timeout) {
  return wait_for_screen([&](const kit::Screenshot& s) { return shows(s, x, y, colour); }, timeout);
}

// Waits until the capture holds `bytes` more than at `from` (the output
// stream runs on its own thread, which a loaded machine can hold back).
bool wait_for_capture(const fs::path& capture, std::uintmax_t from, std::uintmax_t bytes,
                      std::chrono::seconds timeout = 60s) {
  for (const auto deadline = std::chrono::steady_clock::now() + timeout; kit::capture_size(capture) < from + bytes;) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Sign changes per sample: proportional to the frequency of a lone tone.
double crossing_rate(const std::vector<float>& s) {
  std::size_t changes = 0;
  for (std::size_t i = 1; i < s.size(); ++i) changes += (s[i - 1] < 0.0f) != (s[i] < 0.0f) ? 1 : 0;
  return s.empty() ? 0.0 : static_cast<double>(changes) / static_cast<double>(s.size());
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
  options.env = {"TAVISA_SEED=7",
                 "SDL_AUDIODRIVER=disk",
                 "SDL_DISKAUDIOFILE=" + capture.string(),
                 "HOME=" + home.path().string(),
                 "XDG_CONFIG_HOME",
                 "QUISTRAL_TEST_CLOCK_HOLD=1"};
  kit::RunningProcess game(folder.exe(), options);
  ASSERT_TRUE(input.wait_for_window_rect(game.pid(), 120s)) << "the game window did not appear";
  ASSERT_TRUE(game.running());
  const auto click = [&](float x, float y) {
    input.focus_window_of(game.pid());
    const Pixel p = screen(x, y);
    input.click(p.x, p.y);
  };
  const auto cell = [](int i) {
    return std::array<float, 2>{36.0f + 36.0f * static_cast<float>(i % 6), 258.0f - 36.0f * static_cast<float>(i / 6)};
  };
  const auto icon_shows = [&](int i, const char* icon) {
    return [&, i, icon](const kit::Screenshot& s) {
      return shows(s, cell(i)[0], cell(i)[1], kit::gallery_asset_colour(icon));
    };
  };
  // Clicks the point while the screen passes `from`, again each `every` that
  // it still passes it (a click during an animation may be lost), until the
  // screen passes `to`. A click is only made on a screen that passes `from`,
  // and the pause between clicks outlasts any change of screen, so a click
  // taken late cannot land on the next screen.
  const auto click_until = [&](float x, float y, const kit::ScreenTest& from, const kit::ScreenTest& to,
                               std::chrono::seconds timeout, std::chrono::seconds every = 10s) {
    return kit::click_until([&] { click(x, y); }, from, to, timeout, every, nullptr, "gallery_e2e_last.png");
  };
  // The title's background below the menu and left of the heroine (the
  // skin of a fresh save file).
  const auto title_shows = [&](const kit::Screenshot& s) {
    const auto c = kit::title_background_colours()[2].second;
    return shows(s, 422.0f, 30.0f, {c[0], c[1], c[2], 255});
  };
  const auto thumbnail_shows = [&](const char* frame) {
    return [&, frame](const kit::Screenshot& s) { return shows(s, kA2, 180.0f, kit::gallery_asset_colour(frame)); };
  };
  const auto page_shows = [&](float x, float y, const char* picture) {
    return [&, x, y, picture](const kit::Screenshot& s) { return shows(s, x, y, kit::gallery_asset_colour(picture)); };
  };
  // The page's controls are up while BACK's frame (clear of its label) shows.
  const auto controls_up = [&](const kit::Screenshot& s) {
    return shows(s, 15.0f, 27.0f, {kit::kMenuButtonFrame[0], kit::kMenuButtonFrame[1], kit::kMenuButtonFrame[2], 255});
  };

  // The title's GALLERY button, until the grid shows the icon of content 0.
  ASSERT_TRUE(click_until(50.0f, 146.0f, title_shows, icon_shows(0, "gicon00.png"), 120s))
      << "the gallery did not open from the title's GALLERY button";
  EXPECT_TRUE(wait_for_colour(cell(5)[0], cell(5)[1], kit::gallery_asset_colour("gicon05.png"), 60s));

  // Content 0, its large thumbnail, then its picture page.
  const auto on_grid = icon_shows(0, "gicon00.png");
  std::this_thread::sleep_for(600ms);
  ASSERT_TRUE(click_until(cell(0)[0], cell(0)[1], on_grid, thumbnail_shows("gthumb_pic00.png"), 60s, 5s));
  const auto picture_page = page_shows(kW / 2.0f, 160.0f, "gi/pic00.png");
  ASSERT_TRUE(click_until(kA2, 180.0f, thumbnail_shows("gthumb_pic00.png"), picture_page, 60s));
  // SAVE while the controls are up: they slide away 2.5 s after the build,
  // and a tap brings them back. Answered with the game's clock held, so that
  // the controls cannot slide away between a screenshot and the click. Again
  // until the file comes.
  const fs::path saved = home.path() / "Pictures" / "Quistral Android" / "pic00.png";
  // The tap, or the click on a control once the tap has brought the
  // controls back, until `done`.
  const auto tap_or_click = [&](const kit::ScreenTest& page, float x, float y, const kit::ScreenTest& done) {
    return kit::tap_then_click_held(
        game, page, controls_up, [&] { click(300.0f, 200.0f); }, [&, x, y] { click(x, y); }, done, 300s,
        "gallery_e2e_last.png");
  };
  tap_or_click(picture_page, 145.0f, 27.0f, [&](const kit::Screenshot&) { return fs::exists(saved); });
  ASSERT_TRUE(fs::exists(saved));
  {
    auto archive = build_zip_index(package);
    AssetStore assets(std::move(*archive.archive));
    const std::string text = kit::read_text_file(saved);
    EXPECT_EQ(std::vector<std::uint8_t>(text.begin(), text.end()), *read_asset(assets, "gi/pic00.png"));
  }

  // BACK to the grid: once the controls have slid away, a single tap brings
  // them back for 2.5 s, and BACK answers. Again only while the page shows
  // (BACK on the grid would leave it), and only once an earlier BACK has had
  // time to leave the page.
  const auto back = [&](const kit::ScreenTest& page, const kit::ScreenTest& grid) {
    wait_for_screen([&](const kit::Screenshot& s) { return !controls_up(s); }, 60s);
    return tap_or_click(page, 55.0f, 27.0f, grid);
  };
  const auto grid_after_picture = icon_shows(3, "gicon03.png");
  ASSERT_TRUE(back(picture_page, grid_after_picture));
  std::this_thread::sleep_for(600ms);

  // The music page: PLAY changes the tone that reaches the output.
  ASSERT_TRUE(click_until(cell(3)[0], cell(3)[1], grid_after_picture, thumbnail_shows("gthumbmusic.png"), 60s, 5s));
  const auto music_page = page_shows(kW - 70.0f, 180.0f, "zembrilo_banner.png");
  ASSERT_TRUE(click_until(kA2, 180.0f, thumbnail_shows("gthumbmusic.png"), music_page, 60s));
  std::this_thread::sleep_for(1s);
  // Each stretch of the output looked at is at least half a second and at
  // least 4,000 samples long.
  constexpr std::uintmax_t kStretch = 16000;
  const auto stretch_from = [&](std::uintmax_t from) {
    std::this_thread::sleep_for(500ms);
    wait_for_capture(capture, from, kStretch);
    return kit::capture_samples_since(capture, from);
  };
  const std::vector<float> gallery_music = stretch_from(kit::capture_size(capture));
  ASSERT_GT(gallery_music.size(), 1000u) << "the output stream did not run";
  // After PLAY the page's 1,500 Hz tone sounds: loud, and with a crossing rate
  // far from what sounded before (a lower tone, or near silence once the
  // grid's short music has ended). Stretches after the click are looked at
  // until one holds it (PLAY again every 10 s: it starts the tone afresh).
  const double before = crossing_rate(gallery_music);
  const auto tone_sounds = [&](const std::vector<float>& s) {
    const double after = crossing_rate(s);
    return kit::peak(s) > 0.05f && std::max(before, after) > 2.0 * std::min(before, after);
  };
  std::vector<float> page_music;
  {
    auto played = std::chrono::steady_clock::time_point{};
    for (const auto give_up = std::chrono::steady_clock::now() + 60s;
         !tone_sounds(page_music) && std::chrono::steady_clock::now() < give_up;) {
      if (std::chrono::steady_clock::now() - played >= 10s) {
        click(kW - 130.0f, 80.0f);
        played = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(500ms);
      }
      page_music = stretch_from(kit::capture_size(capture));
    }
  }
  ASSERT_GT(page_music.size(), 1000u);
  EXPECT_GT(kit::peak(page_music), 0.05f);
  const double after = crossing_rate(page_music);
  EXPECT_GT(std::max(before, after), 2.0 * std::min(before, after)) << before << " " << after;

  // The voice page: its first button adds a louder tone to the music.
  const auto grid_after_music = icon_shows(4, "gicon04.png");
  ASSERT_TRUE(back(music_page, grid_after_music));
  std::this_thread::sleep_for(600ms);
  ASSERT_TRUE(click_until(cell(4)[0], cell(4)[1], grid_after_music, thumbnail_shows("gthumbvoice.png"), 60s, 5s));
  const auto voice_page = page_shows(kW / 2.0f, 160.0f, "gi/voice04.png");
  ASSERT_TRUE(click_until(kA2, 180.0f, thumbnail_shows("gthumbvoice.png"), voice_page, 60s));
  std::this_thread::sleep_for(1s);
  const std::uintmax_t before_voice = kit::capture_size(capture);
  std::this_thread::sleep_for(400ms);
  ASSERT_TRUE(wait_for_capture(capture, before_voice, kStretch));
  const float quiet = kit::peak(kit::capture_samples_since(capture, before_voice));
  // The voice's stretch grows from the click until it is louder (the button
  // again every 10 s: it starts the voice afresh).
  const std::uintmax_t at_voice = kit::capture_size(capture);
  float with_voice = 0.0f;
  {
    auto pressed = std::chrono::steady_clock::time_point{};
    for (const auto give_up = std::chrono::steady_clock::now() + 60s;
         !(with_voice > quiet * 1.5f) && std::chrono::steady_clock::now() < give_up;) {
      if (std::chrono::steady_clock::now() - pressed >= 10s) {
        click(kW - 200.0f, 220.0f);
        pressed = std::chrono::steady_clock::now();
      }
      std::this_thread::sleep_for(200ms);
      with_voice = kit::peak(kit::capture_samples_since(capture, at_voice));
    }
  }
  EXPECT_GT(with_voice, quiet * 1.5f) << with_voice << " " << quiet;

  // BACK to the grid, then BACK to the title: the grid's icons are gone.
  ASSERT_TRUE(back(voice_page, on_grid));
  std::this_thread::sleep_for(1s);
  std::optional<kit::Screenshot> title;
  ASSERT_TRUE(click_until(
      55.0f, 27.0f, on_grid,
      [&](const kit::Screenshot& s) {
        title = s;
        return !on_grid(s);
      },
      60s))
      << "BACK did not leave the grid";
  ASSERT_TRUE(title);
  const Pixel p = screen(cell(0)[0], cell(0)[1]);
  EXPECT_FALSE(near(title->pixel(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y)),
                    kit::gallery_asset_colour("gicon00.png")));
  // The grid's selection reaches the save file as the grid is left.
  for (const auto give_up = std::chrono::steady_clock::now() + 60s;
       kit::read_text_file(folder.save_file()).find("\"positon_gallery\": 4") == std::string::npos &&
       std::chrono::steady_clock::now() < give_up;) {
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_NE(kit::read_text_file(folder.save_file()).find("\"positon_gallery\": 4"), std::string::npos);
  ASSERT_TRUE(game.running());
  EXPECT_EQ(game.terminate(), 0);
}

}  // namespace
}  // namespace q
