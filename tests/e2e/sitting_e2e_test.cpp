// A whole sitting of the real binary under Xvfb, played with synthetic mouse
// and key events (XTest) from a fresh save folder: the first start through
// the tutorial, two runs with a pause and resume, AGAIN and QUIT, the
// options (music volume, skin, speedometer); then a second start that finds
// the first one's save file, the gallery (a picture page saved, a music
// page, an animation page's demonstration), full screen on and off, and the window closed. Every wait is on
// something observable (screenshot colours, the save file, the captured
// sound), so a slow build only takes longer.
//
// Game pads cannot be given to the real process here (SDL opens only
// devices of the system, and this machine has no uinput); the pad edges,
// the pad's pause and the quit chord are played in the headless sitting
// replay instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "assets/apk_archive.hpp"
#include "assets/asset_store.hpp"
#include "data/save_store.hpp"
#include "game/game.hpp"
#include "kit/audio_capture.hpp"
#include "kit/demonstration_page.hpp"
#include "kit/game_clock.hpp"
#include "kit/game_package.hpp"
#include "kit/option_assets.hpp"
#include "kit/portable_folder.hpp"
#include "kit/process.hpp"
#include "kit/run_package.hpp"
#include "kit/screen_map.hpp"
#include "kit/screen_wait.hpp"
#include "kit/temp_folder.hpp"
#include "kit/title_start.hpp"
#include "kit/x11_window.hpp"
#include "kit/xtest_input.hpp"
#include "kit/xwd_reader.hpp"
#include "platform/files.hpp"

namespace q {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Rgb = std::array<std::uint8_t, 3>;

constexpr float W = kLogicalWidth;
constexpr float H = kLogicalHeight;

Rgb rgb(std::array<std::uint8_t, 4> c) {
  return {c[0], c[1], c[2]};
}

// Where the menus' buttons stand (logical units, origin bottom left).
constexpr std::array<float, 2> kStart{50.0f, 186.0f};
constexpr std::array<float, 2> kGallery{50.0f, 146.0f};
constexpr std::array<float, 2> kOption{40.0f, 106.0f};
constexpr std::array<float, 2> kAgain{75.0f, 293.0f};
constexpr std::array<float, 2> kQuit{75.0f, 253.0f};
constexpr std::array<float, 2> kBack{55.0f, 27.0f};
// A point of BACK's frame clear of its label.
constexpr std::array<float, 2> kBackFrame{15.0f, 27.0f};
// A point of the title's top background that the main menu leaves free
// when it is entered back from the options or the gallery.
constexpr std::array<float, 2> kTitleCorner{W - 150.0f, 30.0f};
// The tutorial's message box panel ("mblayer.png"), SKIP, and the
// interlude's "seeyou.png".
constexpr Rgb kPanel{20, 40, 160};
constexpr std::array<float, 2> kPanelPoint{284.0f, 313.0f};
constexpr std::array<float, 2> kSkip{W - 60.0f, 20.0f};
constexpr Rgb kSeeYou = kit::kSeeYouColour;
constexpr std::array<float, 2> kSeeYouPoint{W - 12.0f, 8.0f};
// The options: slider 1's track, the skin pictures, the speedometer button
// and its dialog (a square of 300 x 300 at the centre, choice n at
// (W / 2, 196 - 45 n)).
constexpr float kTrackLeft = W - 230.0f;
constexpr float kSliderY = 140.0f;
constexpr float kSkinY = 220.0f;
float skin_picture_x(int current, int index) {
  return 10.0f - 85.0f * static_cast<float>(current) + 170.0f * static_cast<float>(index) + 85.0f;
}
constexpr std::array<float, 2> kSpeedometer{95.0f, 80.0f};
constexpr std::array<float, 2> kDialogPoint{(W - 300.0f) / 2.0f + 12.0f, 60.0f};
constexpr std::array<float, 2> kSpeedometerChoice1{W / 2.0f, 151.0f};
// The gallery: grid cell i, the large thumbnail, a picture page's SAVE, a
// music page's banner and PLAY.
std::array<float, 2> cell(int i) {
  return {36.0f + 36.0f * static_cast<float>(i % 6), 258.0f - 36.0f * static_cast<float>(i / 6)};
}
constexpr std::array<float, 2> kThumbnail{400.44446f, 180.0f};
constexpr std::array<float, 2> kSavePicture{145.0f, 27.0f};
constexpr std::array<float, 2> kBanner{W - 70.0f, 180.0f};
constexpr std::array<float, 2> kPlay{W - 130.0f, 80.0f};

// The region a logical rectangle covers on the screen.
using Region = kit::LogicalArea;
constexpr Region kWhole{0.0f, 0.0f, W, H};
constexpr Region kMessageBox{20.0f, 240.0f, W - 20.0f, H - 2.0f};

class SittingE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
    ASSERT_TRUE(input_.ok()) << "no XTest on the display";
    ASSERT_TRUE(kit::take_root_screenshot()) << "no screenshot (xwd -root)";
    started_ = Clock::now();
  }

  // Starts the binary with its sound captured; waits for its window.
  void start() {
    kit::ProcessOptions options;
    options.env = {"TAVISA_SEED=7",
                   "SDL_AUDIODRIVER=disk",
                   "SDL_DISKAUDIOFILE=" + capture().string(),
                   "HOME=" + home_.path().string(),
                   "XDG_CONFIG_HOME",
                   "QUISTRAL_TEST_CLOCK_HOLD=1"};
    game_ = std::make_unique<kit::RunningProcess>(folder_.exe(), options);
    const auto window = input_.wait_for_window_rect(game_->pid(), 120s);
    ASSERT_TRUE(window) << "the game window did not appear";
    map_ = kit::ScreenMap{*window};
    const auto id = kit::wait_for_window_of(game_->pid(), 10s);
    ASSERT_TRUE(id);
    window_id_ = *id;
  }

  // Closes the window as a window manager does: the process ends at once.
  void close_window() {
    ASSERT_TRUE(kit::request_window_close(window_id_));
    const std::optional<int> status = game_->wait_for_exit_while_working(30s);
    ASSERT_TRUE(status) << "closing the window did not end the game";
    EXPECT_EQ(*status, 0);
    game_.reset();
  }

  fs::path capture() const { return capture_dir_.path() / ("capture" + std::to_string(session_) + ".raw"); }

  std::array<int, 2> at(std::array<float, 2> p) const { return (*map_)(p[0], p[1]); }

  // Pixels of the region within the tolerance of the colour.
  int count(const kit::Screenshot& s, Rgb colour, Region r = kWhole, int tolerance = 8) const {
    const auto [x0, y0] = (*map_)(r.left, r.top);
    const auto [x1, y1] = (*map_)(r.right, r.bottom);
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min<int>(y1, static_cast<int>(s.height)); ++y) {
      for (int x = std::max(x0, 0); x < std::min<int>(x1, static_cast<int>(s.width)); ++x) {
        n += kit::near_colour(s.pixel(x, y), colour, tolerance) ? 1 : 0;
      }
    }
    return n;
  }

  bool shows(const kit::Screenshot& s, std::array<float, 2> p, Rgb colour, int tolerance = 12) const {
    const auto [x, y] = at(p);
    if (x < 0 || y < 0 || x >= static_cast<int>(s.width) || y >= static_cast<int>(s.height)) return false;
    return kit::near_colour(s.pixel(x, y), colour, tolerance);
  }

  // Polls screenshots until the test holds (running `nudge` before each look
  // when given); the last one is saved under the name.
  bool wait_for(const std::function<bool(const kit::Screenshot&)>& test, const std::string& name,
                std::chrono::seconds limit, const std::function<void()>& nudge = {}) {
    std::optional<kit::Screenshot> shot;
    bool held = false;
    for (const auto give_up = Clock::now() + limit; !held && Clock::now() < give_up;) {
      if (!game_->running()) break;
      if (nudge) nudge();
      shot = kit::take_root_screenshot();
      if (!shot) break;
      held = test(*shot);
      if (!held) std::this_thread::sleep_for(150ms);
    }
    if (shot) kit::save_png(*shot, "sitting_" + name + ".png");
    return held;
  }
  bool wait_for_colour(std::array<float, 2> p, Rgb colour, bool shown, const std::string& name,
                       std::chrono::seconds limit = 180s) {
    return wait_for([&](const kit::Screenshot& s) { return shows(s, p, colour) == shown; }, name, limit);
  }

  // Pixels of the region that differ between two screenshots.
  int changed_in(const kit::Screenshot& a, const kit::Screenshot& b, Region r) const {
    return kit::changed_window_pixels(a, b, kit::screen_rect(*map_, r.left, r.top, r.right, r.bottom));
  }
  // Pixels of the region that change over `apart`.
  int changes(Region r, std::chrono::milliseconds apart = 400ms) const {
    const std::optional<kit::Screenshot> a = kit::take_root_screenshot();
    std::this_thread::sleep_for(apart);
    const std::optional<kit::Screenshot> b = kit::take_root_screenshot();
    if (!a || !b) return -1;
    return changed_in(*a, *b, r);
  }
  // Until the region stands still (a text has been typed out, a menu has
  // dropped in); false when it still moves at the limit.
  bool wait_still(Region r, std::chrono::seconds limit = 20s, std::chrono::milliseconds apart = 400ms) {
    for (const auto give_up = Clock::now() + limit; Clock::now() < give_up;) {
      if (changes(r, apart) == 0) return true;
    }
    return false;
  }
  // A tutorial text typed out: any of the kit's texts within a second of
  // game time, and then the box still over a span longer than a loaded
  // machine's frame (a click while a text types is ignored).
  bool text_typed() {
    std::this_thread::sleep_for(2500ms);
    return wait_still(kMessageBox, 60s, 1500ms);
  }
  bool wait_moving(Region r, std::chrono::seconds limit = 120s) {
    for (const auto give_up = Clock::now() + limit; Clock::now() < give_up;) {
      if (!game_->running()) return false;
      if (changes(r) > 0) return true;
    }
    return false;
  }

  void click(std::array<float, 2> p) {
    ASSERT_TRUE(input_.focus_window_of(game_->pid()));
    const auto [x, y] = at(p);
    input_.click(x, y);
  }
  // Clicks at the point, again while the test does not hold for a
  // screenshot: a click during an animation may be lost. Each click is given
  // `gap`, long enough on a loaded machine that a click taken late cannot
  // land on the next screen.
  bool click_until(std::array<float, 2> p, const kit::ScreenTest& test, const std::string& name,
                   std::chrono::seconds gap = 30s) {
    const auto any_screen = [](const kit::Screenshot&) { return true; };
    return kit::click_until([&] { click(p); }, any_screen, test, 3 * gap, gap, game_.get(), "sitting_" + name + ".png");
  }
  void key(const std::string& name, const std::string& modifier = "") {
    ASSERT_TRUE(input_.focus_window_of(game_->pid()));
    input_.tap_key(name, modifier);
  }
  // The press fixes the angle; held for 9 steps of the game, the release
  // fixes the power (37.5 %).
  void launch() { ASSERT_TRUE(kit::launch_from_meter(input_, *game_, *map_, 9)) << "the launch meter took no press"; }

  SaveStore saved() const { return load_save_store(system_files(), folder_.save_file()); }
  std::optional<double> number(std::string_view key) const { return save_number(saved(), key); }
  // Polls the save file until the test holds for the value under the key.
  std::optional<SaveValue> wait_for_value(std::string_view key, const std::function<bool(const SaveValue&)>& test,
                                          std::chrono::seconds limit = 120s) {
    for (const auto give_up = Clock::now() + limit; Clock::now() < give_up;) {
      const SaveStore store = saved();
      if (const auto it = store.values.find(key); it != store.values.end() && test(it->second)) return it->second;
      if (!game_->running()) break;
      std::this_thread::sleep_for(150ms);
    }
    // What the game showed instead, for the reader of a failure.
    if (const std::optional<kit::Screenshot> shot = kit::take_root_screenshot()) {
      kit::save_png(*shot, "sitting_no_" + std::string(key) + ".png");
    }
    return std::nullopt;
  }
  // A flight that the cast kicks far goes on for minutes of a slow build.
  // A flight's result under the key: a number other than `old`, waited for
  // while the run moves on screen (the cast carries a flight on for minutes,
  // longer on a loaded machine); a window that stood still for a minute has
  // ended the flight without it.
  std::optional<double> wait_for_number_other_than(std::string_view key, std::optional<double> old) {
    std::optional<double> v;
    kit::wait_while_moving(
        [&] {
          v = number(key);
          return v && v != old;
        },
        map_->window, 60s, 900s, game_.get(), "sitting_no_" + std::string(key) + ".png");
    return v && v != old ? v : std::nullopt;
  }

  // Waits until the capture holds a sample above the level, from byte `from`
  // on (by default from its size now); the loudest seen.
  float wait_for_sound(float level, std::chrono::seconds limit = 180s, std::optional<std::uintmax_t> from = {}) {
    return kit::wait_for_loud_capture(capture(), level, from ? *from : kit::capture_size(capture()), limit,
                                      [&] { return game_->running(); });
  }

  void mark(const char* stage) {
    std::cout << "sitting: " << stage << " after "
              << std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started_).count() << " s\n";
  }

  kit::XTestInput input_;
  kit::PortableFolder folder_{kit::game_package()};
  kit::TempFolder home_;
  kit::TempFolder capture_dir_;
  int session_ = 1;
  std::unique_ptr<kit::RunningProcess> game_;
  std::optional<kit::ScreenMap> map_;
  unsigned long window_id_ = 0;
  Clock::time_point started_;
};

TEST_F(SittingE2E, AWholeSittingFromAFreshSaveFolder) {
  const Rgb firework_title = kit::title_background_colours()[2].second;
  const Rgb summer_title = kit::title_background_colours()[1].second;
  const Rgb pause_button = rgb(kit::run_asset_colour("pause.png"));
  const std::array<float, 2> below_menu = kit::kTitleBackgroundPoint;

  // ---- First start: the title on the default skin, its music heard.
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(wait_for_colour(below_menu, firework_title, true, "title")) << "the title's menu did not show";
  // The whole capture of this start: the title's music and its call may
  // have begun before a loaded machine's screenshot showed the title.
  EXPECT_GE(wait_for_sound(0.05f, 180s, 0), 0.05f) << "the title music is not heard in the capture";
  mark("title");

  // ---- START on a first game: the tutorial's launch lesson, its practice
  // launch, its verdict, SKIP and the farewell, then the interlude.
  ASSERT_TRUE(wait_for([&](const kit::Screenshot& s) { return shows(s, kPanelPoint, kPanel); }, "tutorial_lesson", 120s,
                       [&, clicked = false]() mutable {
                         if (!clicked) click(kStart);
                         clicked = true;
                       }))
      << "START did not lead to the tutorial's message box";
  EXPECT_EQ(wait_for_value("is_first_game", [](const SaveValue& v) { return !v.boolean; }).has_value(), true);
  // A click while a text types is ignored: each waits for the box to stand
  // still. Two texts on, the third click starts the practice launch.
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(text_typed()) << "text " << i << " keeps moving";
    click({200.0f, 150.0f});
  }
  ASSERT_TRUE(wait_for_colour(kPanelPoint, kPanel, false, "tutorial_practice")) << "the box stayed up";
  std::this_thread::sleep_for(300ms);
  click({200.0f, 150.0f});
  ASSERT_TRUE(wait_for_colour(kPanelPoint, kPanel, true, "tutorial_verdict")) << "no verdict after the practice";
  EXPECT_TRUE(text_typed());
  click(kSkip);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(text_typed());
    click({200.0f, 150.0f});
  }
  // The interlude shows for a moment before the first run: a loaded
  // machine's screenshots may see only that run's launch meter.
  const auto run_shows = [&](const kit::Screenshot& s) { return kit::launch_meter_shows(s, *map_); };
  const auto interlude_or_run = [&](const kit::Screenshot& s) {
    return shows(s, kSeeYouPoint, kSeeYou) || run_shows(s);
  };
  ASSERT_TRUE(wait_for(interlude_or_run, "interlude", 180s)) << "no interlude after the farewell";
  mark("tutorial");

  // ---- The first run follows the interlude: its launch meter swings.
  ASSERT_TRUE(wait_for(run_shows, "run1", 180s)) << "the first run's launch meter did not show";
  ASSERT_TRUE(wait_moving(kWhole)) << "the launch meter does not swing";
  // P pauses: nothing moves; P again: it swings on.
  key("p");
  EXPECT_TRUE(wait_still(kWhole)) << "the paused run still moves";
  EXPECT_EQ(changes(kWhole, 800ms), 0);
  key("p");
  EXPECT_TRUE(wait_moving(kWhole, 60s)) << "the run stands still after the resume";
  ASSERT_NO_FATAL_FAILURE(launch());
  const std::optional<double> first = wait_for_number_other_than("best_record", std::nullopt);
  ASSERT_TRUE(first) << "no result: the save file holds no best distance (sitting_no_best_record.png)";
  EXPECT_GT(*first, 0.0);
  // The result may store the total in a later write than the best.
  EXPECT_EQ(wait_for_number_other_than("stat_total_distance", std::nullopt), first);
  // The result hides the pause button; its menu drops in.
  EXPECT_TRUE(wait_for([&](const kit::Screenshot& s) { return count(s, pause_button) == 0; }, "result1", 30s));
  wait_still({0.0f, 220.0f, 160.0f, 320.0f}, 10s);
  std::this_thread::sleep_for(500ms);
  mark("first run");

  // ---- AGAIN: the interlude, a second run, a second result that adds to
  // the total.
  ASSERT_TRUE(click_until(kAgain, interlude_or_run, "interlude2")) << "AGAIN did not leave the run";
  ASSERT_TRUE(wait_for(run_shows, "run2", 180s)) << "the second run's launch meter did not show";
  ASSERT_TRUE(wait_moving(kWhole));
  ASSERT_NO_FATAL_FAILURE(launch());
  const std::optional<double> total = wait_for_number_other_than("stat_total_distance", first);
  ASSERT_TRUE(total) << "AGAIN did not lead to a second result";
  EXPECT_GT(*total, *first);
  const double second = static_cast<double>(static_cast<float>(*total) - static_cast<float>(*first));
  EXPECT_TRUE(wait_for([&](const kit::Screenshot& s) { return count(s, pause_button) == 0; }, "result2", 30s));
  wait_still({0.0f, 220.0f, 160.0f, 320.0f}, 10s);
  std::this_thread::sleep_for(500ms);
  mark("second run");

  // ---- QUIT: back to the title.
  ASSERT_TRUE(click_until(
      kQuit, [&](const kit::Screenshot& s) { return shows(s, below_menu, firework_title); }, "title_after_quit"))
      << "QUIT did not reach the title";
  std::this_thread::sleep_for(1500ms);

  // ---- The options: music to 0.8, last_summer, the second speedometer.
  const Rgb thumb = rgb(kit::kSliderThumbColour);
  // OPTION, again every few seconds until the current skin's picture shows
  // (a click during the title's own animations may be lost).
  ASSERT_TRUE(wait_for(
      [&](const kit::Screenshot& s) {
        return shows(s, {skin_picture_x(2, 2), kSkinY}, rgb(kit::kSkinPictureColours[2]));
      },
      "options", 120s,
      [&, last = Clock::time_point{}]() mutable {
        if (Clock::now() - last < 4s) return;
        click(kOption);
        last = Clock::now();
      }))
      << "OPTION did not lead to the options";
  mark("options");
  ASSERT_TRUE(wait_for_colour({kTrackLeft + 75.0f, kSliderY}, thumb, true, "options_unlocked", 120s));
  {
    ASSERT_TRUE(input_.focus_window_of(game_->pid()));
    const auto [ax, ay] = at({kTrackLeft + 75.0f, kSliderY});
    const auto [bx, by] = at({kTrackLeft + 120.0f, kSliderY});
    input_.drag(ax, ay, bx, by);
  }
  ASSERT_TRUE(wait_for_colour({kTrackLeft + 120.0f, kSliderY}, thumb, true, "options_volume", 60s));
  click({skin_picture_x(2, 1), kSkinY});
  ASSERT_TRUE(wait_for_colour({skin_picture_x(1, 1), kSkinY}, rgb(kit::kSkinPictureColours[1]), true, "options_skin"));
  // The skin's armatures load again; then the menu answers.
  ASSERT_TRUE(wait_for_colour({kTrackLeft + 120.0f, kSliderY}, thumb, true, "options_reloaded", 120s));
  // The dialog covers the options' background where it opens, and uncovers
  // it when it closes.
  const std::optional<kit::Screenshot> before_dialog = kit::take_root_screenshot();
  ASSERT_TRUE(before_dialog);
  const Rgb under_dialog = rgb(before_dialog->pixel(at(kDialogPoint)[0], at(kDialogPoint)[1]));
  ASSERT_TRUE(wait_for([&](const kit::Screenshot& s) { return !shows(s, kDialogPoint, under_dialog, 4); },
                       "options_dialog", 30s,
                       [&, clicked = false]() mutable {
                         if (!clicked) click(kSpeedometer);
                         clicked = true;
                       }))
      << "the speedometer dialog did not open";
  wait_still({(W - 300.0f) / 2.0f, 10.0f, (W + 300.0f) / 2.0f, H - 10.0f}, 10s);
  click(kSpeedometerChoice1);
  EXPECT_TRUE(wait_for_value("speedmeter_state", [](const SaveValue& v) { return v.number == 1.0; }));
  ASSERT_TRUE(wait_for_colour(kDialogPoint, under_dialog, true, "options_dialog_closed", 60s));
  std::this_thread::sleep_for(500ms);
  click(kBack);
  EXPECT_TRUE(wait_for_value("skin_selected", [](const SaveValue& v) { return v.number == 1.0; }));
  const auto volume = wait_for_value("sound_volume", [](const SaveValue& v) { return v.number > 0.7; });
  ASSERT_TRUE(volume);
  EXPECT_NEAR(volume->number, 0.8, 0.02);
  ASSERT_TRUE(wait_for_colour(kTitleCorner, summer_title, true, "title_last_summer")) << "BACK did not reach the title";
  mark("options done");
  ASSERT_NO_FATAL_FAILURE(close_window());

  // ---- Second start: the first start's save file is read back. Music and an
  // animation of the gallery earned in other sittings are added to what this
  // one earned.
  const SaveStore after_first = saved();
  const std::vector<std::string> earned = read_achievement_cache(after_first.values);
  EXPECT_NE(std::find(earned.begin(), earned.end(), "ACH0"), earned.end()) << "the runs' ready state earns 0";
  {
    SaveStore store = after_first;
    std::vector<std::string> codes = earned;
    for (const char* code : {"ACH2", "ACH3"}) {
      if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
    std::string cache = "0:";
    for (std::size_t i = 0; i < codes.size(); ++i) cache += (i ? "," : "") + codes[i];
    store.values["achievement_cache"] = SaveValue::of_string(cache);
    ASSERT_TRUE(write_save_file(store));
  }
  session_ = 2;
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(wait_for_colour(kTitleCorner, summer_title, true, "title_second_start"))
      << "the title's menu did not show";
  std::this_thread::sleep_for(1500ms);

  // ---- The gallery: the picture page of content 0 and its SAVE.
  ASSERT_TRUE(wait_for(
      [&](const kit::Screenshot& s) { return shows(s, cell(0), rgb(kit::gallery_asset_colour("gicon00.png")), 6); },
      "gallery", 120s, [&] { click(kGallery); }))
      << "GALLERY did not lead to the grid";
  mark("gallery");
  std::this_thread::sleep_for(600ms);
  click(cell(0));
  ASSERT_TRUE(
      wait_for_colour(kThumbnail, rgb(kit::gallery_asset_colour("gthumb_pic00.png")), true, "gallery_thumb", 60s));
  click(kThumbnail);
  ASSERT_TRUE(
      wait_for_colour({W / 2.0f, 160.0f}, rgb(kit::gallery_asset_colour("gi/pic00.png")), true, "picture_page", 60s));
  const fs::path picture = home_.path() / "Pictures" / "Quistral Android" / "pic00.png";
  // SAVE while the page's controls are up (they slide in with the page and
  // away after a while; a tap brings them back), answered with the game's
  // clock held, so that the controls cannot slide away between a screenshot
  // and the click: again until the file comes.
  const Rgb button = kit::kMenuButtonFrame;
  const auto controls_up = [&](const kit::Screenshot& s) { return shows(s, kBackFrame, button); };
  const auto on_page = [&](std::array<float, 2> page_point, Rgb page_colour) {
    return [&, page_point, page_colour](const kit::Screenshot& s) { return shows(s, page_point, page_colour); };
  };
  // The tap, or the click on a control once the tap has brought the
  // controls back, until `done`.
  const auto tap_or_click = [&](const kit::ScreenTest& page, std::array<float, 2> tap_at, std::array<float, 2> control,
                                const kit::ScreenTest& done, const std::string& name) {
    return kit::tap_then_click_held(
        *game_, page, controls_up, [&, tap_at] { click(tap_at); }, [&, control] { click(control); }, done, 300s, name);
  };
  tap_or_click(
      on_page({W / 2.0f, 160.0f}, rgb(kit::gallery_asset_colour("gi/pic00.png"))), {300.0f, 200.0f}, kSavePicture,
      [&](const kit::Screenshot&) { return fs::exists(picture); }, "sitting_picture_save.png");
  ASSERT_TRUE(fs::exists(picture)) << "SAVE wrote no picture; " << [&] {
    std::string found;
    for (const auto& e : fs::recursive_directory_iterator(home_.path())) found += e.path().string() + " ";
    return found;
  }();
  {
    auto archive = build_zip_index(kit::game_package());
    AssetStore assets(std::move(*archive.archive));
    const std::string text = kit::read_text_file(picture);
    EXPECT_EQ(std::vector<std::uint8_t>(text.begin(), text.end()), *read_asset(assets, "gi/pic00.png"));
  }
  // BACK: the page's controls (up now, after the last tap) slide away a
  // while after it; a tap brings them back, and then BACK answers. Answered
  // with the game's clock held, and only while the page shows (BACK on the
  // grid would leave it).
  const auto back_to_grid = [&](int icon_cell, const char* icon, std::array<float, 2> page_point, Rgb page_colour) {
    wait_for_colour(kBackFrame, button, false, "page_controls_gone", 60s);
    return tap_or_click(
        on_page(page_point, page_colour), {300.0f, 200.0f}, kBack,
        [&](const kit::Screenshot& s) { return shows(s, cell(icon_cell), rgb(kit::gallery_asset_colour(icon)), 6); },
        "sitting_gallery_back.png");
  };
  ASSERT_TRUE(back_to_grid(3, "gicon03.png", {W / 2.0f, 160.0f}, rgb(kit::gallery_asset_colour("gi/pic00.png"))))
      << "BACK did not return to the grid";
  std::this_thread::sleep_for(600ms);

  // ---- The music page of content 3: PLAY, and its tone is heard.
  click(cell(3));
  std::this_thread::sleep_for(600ms);
  click(kThumbnail);
  ASSERT_TRUE(wait_for_colour(kBanner, rgb(kit::gallery_asset_colour("zembrilo_banner.png")), true, "music_page", 60s));
  std::this_thread::sleep_for(500ms);
  click(kPlay);
  EXPECT_GE(wait_for_sound(0.05f), 0.05f) << "the music page's tone is not heard";
  mark("music page");

  ASSERT_TRUE(back_to_grid(0, "gicon00.png", kBanner, rgb(kit::gallery_asset_colour("zembrilo_banner.png"))));
  std::this_thread::sleep_for(600ms);

  // ---- The animation page of content 2: its column of demonstrations
  // over a still run; NORMAL slides the column off and the run moves; at
  // the demonstration's end the column is back and the run still again.
  click(cell(2));
  std::this_thread::sleep_for(600ms);
  ASSERT_TRUE(wait_for([&](const kit::Screenshot& s) { return shows(s, kit::kDemonstrationColumnPoint, button, 6); },
                       "demonstration_offered", 30s,
                       [&, last = Clock::time_point{}]() mutable {
                         if (Clock::now() - last < 2s) return;
                         click(kThumbnail);
                         last = Clock::now();
                       }))
      << "the animation page's demonstrations did not show";
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(changes(kit::kDemonstrationRunArea, 500ms), 0) << "the offered demonstration moves";
  const std::optional<kit::Screenshot> frozen = kit::take_root_screenshot();
  ASSERT_TRUE(frozen);
  click(kit::kDemonstrationNormal);
  // Shots of the game stopped, a quarter second of game time apart at most
  // however slow the machine: the column gone, then one that shows the run
  // moved from the frozen one (the flight ends elsewhere than it starts), or
  // a pair of them that shows it moving, within the demonstration's 2 s.
  const auto column_up = [&](const kit::Screenshot& s) { return shows(s, kit::kDemonstrationColumnPoint, button); };
  EXPECT_TRUE(kit::watch_stopped(
      *game_, [&](const kit::Screenshot& s) { return !column_up(s); }, 60s, "sitting_demonstration_running.png"))
      << "the column did not slide away";
  bool flying = false;
  {
    std::optional<kit::Screenshot> last;
    kit::watch_stopped(
        *game_,
        [&](const kit::Screenshot& s) {
          flying = changed_in(*frozen, s, kit::kDemonstrationRunArea) > 500 ||
                   (last && changed_in(*last, s, kit::kDemonstrationRunArea) > 500);
          last = s;
          return flying || column_up(s);
        },
        60s);
  }
  EXPECT_TRUE(flying) << "the demonstration's run stands still";
  EXPECT_TRUE(wait_for_colour(kit::kDemonstrationColumnPoint, button, true, "demonstration_returned", 60s))
      << "the column did not come back at the demonstration's end";
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(changes(kit::kDemonstrationRunArea, 500ms), 0) << "the ended demonstration moves";
  mark("demonstration page");
  // BACK, once a tap has brought the page's slid away controls back,
  // answered with the game's clock held; again only while the page shows
  // (BACK on the grid would leave it).
  {
    ASSERT_TRUE(tap_or_click(
        column_up, kit::kDemonstrationTap, kBack,
        [&](const kit::Screenshot& s) { return shows(s, cell(0), rgb(kit::gallery_asset_colour("gicon00.png")), 6); },
        "sitting_demonstration_back.png"))
        << "BACK did not return from the animation page to the grid";
  }
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(wait_for([&](const kit::Screenshot& s) { return shows(s, kTitleCorner, summer_title); },
                       "title_after_gallery", 40s,
                       [&, clicked = false]() mutable {
                         if (!clicked) click(kBack);
                         clicked = true;
                       }))
      << "BACK did not leave the gallery";

  // ---- Full screen on (F11) and off (Alt+Return).
  key("F11");
  EXPECT_TRUE(wait_for_value("displaysetting", [](const SaveValue& v) { return v.string == "borderless"; }));
  if (const auto rect = input_.window_rect_of(game_->pid())) map_ = kit::ScreenMap{*rect};
  EXPECT_TRUE(wait_for_colour(kTitleCorner, summer_title, true, "full_screen", 60s));
  key("Return", "Alt_L");
  EXPECT_TRUE(wait_for_value("displaysetting", [](const SaveValue& v) { return v.string == "window"; }));
  if (const auto rect = input_.window_rect_of(game_->pid())) map_ = kit::ScreenMap{*rect};
  EXPECT_TRUE(wait_for_colour(kTitleCorner, summer_title, true, "windowed", 60s));
  mark("display modes");
  ASSERT_NO_FATAL_FAILURE(close_window());

  // ---- The save file at the end.
  const SaveStore end = saved();
  const auto value = [&](std::string_view key) -> std::optional<SaveValue> {
    const auto it = end.values.find(key);
    if (it == end.values.end()) return std::nullopt;
    return it->second;
  };
  // Settings.
  EXPECT_NEAR(save_number(end, "sound_volume").value_or(-1.0), 0.8, 0.02);
  EXPECT_EQ(save_number(end, "effect_volume").value_or(0.5), 0.5);
  EXPECT_EQ(save_number(end, "skin_selected"), 1.0);
  EXPECT_EQ(save_number(end, "speedmeter_state"), 1.0);
  ASSERT_TRUE(value("displaysetting"));
  EXPECT_EQ(value("displaysetting")->string, "window");
  // Records and statistics: the best of the two runs, their sum (the
  // second run is known only as the sum less the first, within a rounding).
  EXPECT_NEAR(save_number(end, "best_record").value_or(-1.0), std::max(*first, second), 1e-3)
      << "first " << *first << ", second " << second;
  EXPECT_EQ(save_number(end, "stat_total_distance"), total);
  ASSERT_TRUE(value("is_first_game"));
  EXPECT_FALSE(value("is_first_game")->boolean);
  // The grid's selection when it was left: the animation page's content,
  // the last page opened.
  EXPECT_EQ(save_number(end, "positon_gallery"), 2.0);
  // Achievements: 0 from the runs' ready states (the tutorial's practice
  // launch earns none), 2 and 3 as given; 1, 4 and 5 exactly when the best
  // run reached 1500, 15000 and 42195 m (the cast can carry a short launch
  // far); 6, a vertical launch at full power, is out of reach of the
  // launches made here.
  const std::vector<std::string> codes = read_achievement_cache(end.values);
  const auto earned_code = [&](std::string_view code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  };
  EXPECT_TRUE(earned_code("ACH0"));
  EXPECT_TRUE(earned_code("ACH2"));
  EXPECT_TRUE(earned_code("ACH3"));
  const double best = save_number(end, "best_record").value_or(-1.0);
  constexpr std::pair<const char*, double> kDistanceCodes[] = {{"ACH1", 1500.0}, {"ACH4", 15000.0}, {"ACH5", 42195.0}};
  for (const auto& [code, metres] : kDistanceCodes) {
    EXPECT_EQ(earned_code(code), best >= metres) << code << " with a best run of " << best << " m";
  }
  EXPECT_FALSE(earned_code("ACH6"));
  std::cout << kit::read_text_file(folder_.save_file());
}

}  // namespace
}  // namespace q
