/*
 * Drives a headless game through the gallery's content pages and checks what they build, how they
 * answer input and what they store or write to disk. The tests open a page by content id through a
 * scene switch, send presses, moves, releases and keys, then advance the clock in steps of about
 * 16.67 ms. A page turn or a return to the grid is read as a pending fade request, which no test
 * lets go through, so the page stays open for further checks. The saving tests work on real files,
 * so they point HOME at a temporary folder before they save.
 */
#include "game/gallery/page.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <span>

#include "data/tables.hpp"
#include "game/focus.hpp"
#include "game/gallery/fixture.hpp"
#include "game/play/state.hpp"
#include "kit/image_writer.hpp"
#include "kit/portable_folder.hpp"
#include "kit/temp_folder.hpp"
#include "kit/xml_writer.hpp"
#include "node/node_arena.hpp"
#include "platform/web_link.hpp"

namespace q {
namespace {

namespace fs = std::filesystem;
using test::faded_target;
using test::GalleryHarness;

// Width of the 16:9 screen in units, for a height of 320 (320 * 16 / 9). Positions set from the
// right edge are written as kW minus a distance.
constexpr float kW = 568.888916015625f;

// The reference g is initialised from h, so h has to stay declared before it. No page is open
// until a test calls open().
struct Page : ::testing::Test {
  GalleryHarness h;
  Game& g = h.g();
  // Switches straight to the page, without a fade, so it can be inspected at once. The returned
  // reference belongs to this page; after another open(), use the new one or p(), which looks the
  // page up at each call.
  GalleryPageScene& open(std::int32_t id) {
    switch_scene(g, SceneTarget{Scene::GalleryPage, false, id});
    return *shown_gallery_page(g);
  }
  GalleryPageScene& p() { return *shown_gallery_page(g); }
  std::optional<NodeHandle> on_page(std::int32_t tag) { return child_by_tag(g.nodes, p().page_layer, tag); }
  // True when the three control nodes are all visible. A false result therefore proves just that
  // one of them is hidden, which is why some tests also check a position.
  bool controls_shown() {
    for (const std::int32_t tag : {998, 999, 39312}) {
      if (!h.node(*on_page(tag)).visible) return false;
    }
    return true;
  }
};

// One row per kind of page: picture, sky picture, animation, music and voice, plus a picture that
// is not earned. Content 2 has no scene of its own, because its page lies over a run.
TEST_F(Page, EachContentTypeBuildsItsPage) {
  struct Case {
    std::int32_t id;
    bool own_scene;
    bool save;
    std::size_t scene_buttons;  // of the page's own Menu (tag 9998)
    bool banner;
    std::optional<Color4> sky;  // upper colour of the background
    const char* picture;        // the centred picture
    bool season;                // a seasonal background over the gradient
  } cases[] = {
      {0, true, true, 0, false, Color4{128, 208, 253, 255}, "gi/pic00.png", false},
      {1, true, false, 0, false, Color4{255, 255, 255, 255}, "gi/sky.jpg", false},
      {2, false, false, 0, false, std::nullopt, nullptr, false},
      {3, true, false, 1, true, Color4{128, 208, 253, 255}, nullptr, true},
      {4, true, false, 7, false, Color4{255, 255, 255, 255}, "gi/voice04.png", false},
      // Pages do not ask for the earned mark.
      {6, true, true, 0, false, Color4{128, 208, 253, 255}, "gi/pic06.png", false},
  };
  for (const Case& c : cases) {
    GalleryPageScene& page = open(c.id);
    EXPECT_EQ(scene_kind(g), c.own_scene ? Scene::GalleryPage : Scene::Run) << c.id;
    EXPECT_EQ(page.content_id, c.id);
    EXPECT_TRUE(page.back_enabled);
    EXPECT_EQ(page.banner.has_value(), c.banner) << c.id;
    const NodeHandle controls = *on_page(39312);
    ASSERT_TRUE(child_by_tag(g.nodes, controls, 1)) << c.id;  // BACK
    EXPECT_EQ(h.node(*child_by_tag(g.nodes, controls, 1)).position, (Vec2{55.0f, 27.0f}));
    // The SAVE button has tag 2 in the controls' menu and is there for the picture contents 0 and
    // 6, not for the other rows.
    EXPECT_EQ(child_by_tag(g.nodes, controls, 2).has_value(), c.save) << c.id;
    EXPECT_EQ(h.node(*on_page(998)).position, (Vec2{0.0f, 290.0f}));
    EXPECT_FLOAT_EQ(h.node(*on_page(999)).position.x, kW - 55.0f);
    const auto scene_menu = on_page(9998);
    // A page without its own Menu counts as having 0 buttons, so the same comparison serves the
    // rows that have none.
    EXPECT_EQ(scene_menu ? h.node(*scene_menu).children.size() : 0u, c.scene_buttons) << c.id;
    const auto background = on_page(10);
    ASSERT_EQ(background.has_value(), c.sky.has_value()) << c.id;
    if (c.sky) {
      // Corner 0 is checked as the lower colour, white on these pages, and corner 3 as the upper
      // one.
      const auto& corners = std::get<ColorLayerContent>(h.node(*background).node_content).corner_colors;
      EXPECT_EQ(corners[0], (Color4{255, 255, 255, 255}));
      EXPECT_EQ(corners[3], *c.sky) << c.id;
    }
    const auto picture = on_page(11);
    ASSERT_EQ(picture.has_value(), c.picture != nullptr) << c.id;
    if (c.picture) {
      const SharedName* name =
          texture_source_name(std::get<SpriteContent>(h.node(*picture).node_content).texture_source);
      // Both the pointer and the shared name it points to can be empty, so both are tested before
      // the double dereference below.
      ASSERT_TRUE(name && *name) << c.id;
      EXPECT_EQ(**name, c.picture);
    }
    ASSERT_EQ(page.background.has_value(), c.season) << c.id;
    if (c.season) {
      // At z-order 1: drawn after the page layer itself, right after the
      // gradient and before every other node of the page.
      EXPECT_EQ(h.node(page.background->root).z_order, 1);
      // The gradient is child 0 and the seasonal background child 1. A split of 1 means that one
      // child, the gradient, comes before the layer's own turn in the drawing order.
      const DrawOrder order = drawing_order(g.nodes, page.page_layer);
      ASSERT_GE(order.children.size(), 3u);
      EXPECT_EQ(order.children[0], *background);
      EXPECT_EQ(order.children[1], page.background->root);
      EXPECT_EQ(order.split, 1u);
    }
  }
}

// The number is padded to at least two digits and is not clamped to the total: id 8 gives 09, id
// 99 gives 100 and id -1 gives 00.
TEST(PageCounter, TwoDigitsOfTheIdPlusOne) {
  const std::pair<std::int32_t, const char*> cases[] = {{0, "01/31"},  {8, "09/31"},   {9, "10/31"},
                                                        {30, "31/31"}, {99, "100/31"}, {-1, "00/31"}};
  for (const auto& [id, text] : cases) EXPECT_EQ(page_counter_text(id), text) << id;
}

TEST_F(Page, ControlsSlideAwayAndASingleTapBringsThemBack) {
  open(0);
  // 148 steps are 2,467 ms, just short of the 2.5 s timer. The 2 steps that follow reach 2,500 ms,
  // and 40 more (667 ms) outlast the half-second slide.
  h.ticks(148);
  EXPECT_TRUE(controls_shown());
  h.ticks(2 + 40);  // the slide-out at 2.5 s, half a second long
  EXPECT_FALSE(controls_shown());
  EXPECT_FLOAT_EQ(h.node(*on_page(998)).position.y, 320.0f);

  h.tap(300.0f, 150.0f);
  // A single tap takes effect only after a wait in which a second tap could still follow. It is
  // still pending after 14 steps and done after the 15th, at 250 ms.
  h.ticks(14);  // 233 ms: the tap still waits
  EXPECT_FALSE(controls_shown());
  h.ticks(1);
  EXPECT_TRUE(controls_shown());
  EXPECT_EQ(h.node(*on_page(998)).position, (Vec2{0.0f, 290.0f}));
  // The tap started a fresh 2.5 s timer, so the same step counts hold again from the moment the
  // controls came back.
  h.ticks(148);
  EXPECT_TRUE(controls_shown());
  h.ticks(2 + 40);
  EXPECT_FALSE(controls_shown());

  h.tap(300.0f, 150.0f);
  // The second tap comes 83 ms after the first, inside the wait. The pair cancels the re-show and
  // the count returns to 0, so a later tap starts afresh.
  h.ticks(5);
  h.tap(300.0f, 150.0f);  // a double tap
  h.ticks(30);
  EXPECT_FALSE(controls_shown());
  EXPECT_EQ(p().tap_count, 0);
}

// Two timers overlap here. The tap at step 60 takes effect at step 75 and starts its own timer,
// while the one set at the build still fires at step 150. The second fires at about step 225 and
// its slide ends near step 255, well before the last check at step 290.
TEST_F(Page, ATapBeforeTheFirstSlideOutDoesNotDelayIt) {
  open(0);
  h.ticks(60);
  h.tap(300.0f, 150.0f);
  h.ticks(20);
  EXPECT_TRUE(controls_shown());
  h.ticks(70 + 40);  // 2.5 s after the build, plus the slide
  EXPECT_FALSE(controls_shown());
  h.ticks(100);  // the re-show's own timer slides them out once more
  EXPECT_FALSE(controls_shown());
}

// The rules the table pins down: a release within half a second that went further than 30 % of the
// width turns the page, and one further than 30 % of the height does nothing. What remains is a
// tap if the press lasted less than 2 s. When both distances pass their limits and are equal, as
// with 200 and 200, neither direction wins and it is a tap.
TEST_F(Page, SwipesTurnPagesAndOtherMovesAreTapsOrNothing) {
  struct Case {
    const char* name;
    Vec2 from, to;
    int steps;  // game steps between press and release
    std::optional<std::int32_t> turned_to;
    bool tap_waits;
  } cases[] = {
      {"quick leftward swipe: next", {400, 150}, {200, 150}, 24, 1, false},
      {"quick rightward swipe: previous, around the start", {200, 150}, {400, 150}, 24, 5, false},
      {"too slow for a swipe: a tap that moved", {400, 150}, {200, 150}, 36, std::nullopt, true},
      {"too short: a tap", {400, 150}, {300, 150}, 10, std::nullopt, true},
      {"quick vertical swipe: nothing", {300, 50}, {300, 200}, 10, std::nullopt, false},
      // 120 steps of 16.666668 ms add up to 1999.998 ms in single precision.
      {"a press held 2 s: nothing", {300, 150}, {300, 150}, 121, std::nullopt, false},
      {"a press held just under 2 s: a tap", {300, 150}, {300, 150}, 120, std::nullopt, true},
      // 30 steps are 499.9999 ms, 31 are 516.67.
      {"a swipe just under half a second: next", {400, 150}, {200, 150}, 30, 1, false},
      {"a swipe just over half a second: a tap that moved", {400, 150}, {200, 150}, 31, std::nullopt, true},
      {"vertical just under half a second: nothing", {300, 50}, {300, 200}, 30, std::nullopt, false},
      {"vertical just over half a second: a tap", {300, 50}, {300, 200}, 31, std::nullopt, true},
      // 30 % of the width is 170.67 units, of the height 96.
      {"170 units across: a tap", {400, 150}, {230, 150}, 10, std::nullopt, true},
      {"171 units across: next", {400, 150}, {229, 150}, 10, 1, false},
      {"95 units up: a tap", {300, 50}, {300, 145}, 10, std::nullopt, true},
      {"97 units up: nothing", {300, 50}, {300, 147}, 10, std::nullopt, false},
      {"as far across as up: a tap", {400, 60}, {200, 260}, 10, std::nullopt, true},
  };
  // Page 0 is opened anew for each row, so no tap or timer is carried over. Going back from 0
  // leads to 5 because the harness has contents 0 to 5 earned.
  for (const Case& c : cases) {
    open(0);
    h.press(c.from.x, c.from.y);
    // The steps pass while the pointer is down, so they set the length of the press; the whole
    // movement then comes in one move just before the release.
    h.ticks(c.steps);
    h.move(c.to.x, c.to.y);
    h.release(c.to.x, c.to.y);
    if (c.turned_to) {
      ASSERT_TRUE(faded_target(g)) << c.name;
      EXPECT_EQ(faded_target(g)->scene, Scene::GalleryPage);
      EXPECT_EQ(faded_target(g)->variant, *c.turned_to) << c.name;
    } else {
      EXPECT_FALSE(g.scene_request) << c.name;
    }
    EXPECT_EQ(p().tap_deadline.has_value(), c.tap_waits) << c.name;
    // Drops the request that a swipe left, or the next row would find it and take it for its own.
    g.scene_request.reset();
  }
  // The slow swipe's tap moved 20 units or more: it leaves the controls hidden.
  open(0);
  // 200 steps are 3.33 s, past the 2.5 s timer and the half-second slide, so the controls are
  // hidden before the press.
  h.ticks(200);
  h.press(400, 150);
  h.ticks(36);
  h.move(200, 150);
  h.release(200, 150);
  // 20 steps are 333 ms, longer than the 250 ms for which a tap waits, so the tap has been dealt
  // with by now.
  h.ticks(20);
  EXPECT_FALSE(controls_shown());
  // A tap that moved just under 20 units still brings them back.
  for (const auto& [moved, shown] : {std::pair{19.9f, true}, std::pair{20.0f, false}}) {
    // The limit is exclusive: a movement of 19.9 units still counts as a tap that shows the
    // controls, while exactly 20 does not.
    open(0);
    h.ticks(200);
    h.press(300, 150);
    h.move(300 + moved, 150);
    h.release(300 + moved, 150);
    h.ticks(20);
    EXPECT_EQ(controls_shown(), shown) << moved;
  }
}

// Turning follows the ids and not the order in the cache: with ACH3,ACH0 the page after 0 is 3,
// and so is the one before it. There is no turn when the shown content is the only earned one or
// is not earned itself.
TEST(PageTurning, TheEarnedContentsInIdOrderAroundBothEnds) {
  struct Case {
    const char* cache;
    std::int32_t from;
    std::optional<std::int32_t> next, previous;
  } cases[] = {
      {"0:ACH0", 0, std::nullopt, std::nullopt},  // one earned content
      {"0:ACH3,ACH0", 0, 3, 3},                   // two: both lead to the other
      {"0:ACH0,ACH1,ACH2,ACH3,ACH4,ACH5", 0, 1, 5},
      {"0:ACH0,ACH1,ACH2,ACH3,ACH4,ACH5", 5, 0, 4},
      {"0:ACH0,ACH1", 6, std::nullopt, std::nullopt},  // the page shown is not earned
  };
  for (const Case& c : cases) {
    for (const bool forward : {true, false}) {
      // The earned cache enters the save store before the game is built, so each cache and
      // direction needs a game of its own.
      GalleryHarness h(c.cache);
      Game& g = h.g();
      switch_scene(g, SceneTarget{Scene::GalleryPage, false, c.from});
      // The arrow keys turn the page while nothing is focused.
      g.key_down(forward ? Key::Right : Key::Left, {}, false);
      const std::optional<std::int32_t> expected = forward ? c.next : c.previous;
      ASSERT_EQ(faded_target(g).has_value(), expected.has_value()) << c.cache << " " << c.from << " " << forward;
      if (expected) {
        EXPECT_EQ(faded_target(g)->variant, *expected);
      }
      EXPECT_EQ(g.focus.kind, FocusKind::None);
    }
  }
}

TEST_F(Page, TheBannerOpensTheMakersAddressWithOneArgument) {
  std::vector<std::vector<std::string>> opened;
  // The opener records one inner vector for each call, so the tests below can check both the
  // number of calls and their arguments. It refers to the local vector, so it has to be reset
  // before this test returns.
  set_url_opener([&](std::span<const std::string> args) { opened.emplace_back(args.begin(), args.end()); });
  g.string_table["url_zembrilos"] = "https://example.org/maker";
  open(3);
  const Node& banner = h.node(*p().banner);
  // 160 x 60 pixels: 80 x 30 units, centred 30 units from the right edge.
  EXPECT_FLOAT_EQ(banner.position.x, kW - 70.0f);
  EXPECT_EQ(banner.position.y, 180.0f);
  const float bx = banner.position.x;
  h.press(bx, 180.0f);
  // A press on the banner puts a marker value in tap_count, which keeps the page's drag, tap and
  // swipe handling out of this press.
  EXPECT_EQ(p().tap_count, kBannerPressed);
  h.move(bx - 100.0f, 100.0f);
  EXPECT_FALSE(p().dragged);  // a banner press is never a drag, tap or swipe
  h.release(bx - 100.0f, 100.0f);
  // 20 steps outlast both the 0.1 s delay of the banner's action and the 250 ms wait of a tap, so
  // nothing can still be pending when the checks run.
  h.ticks(20);
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(g.scene_request);
  EXPECT_FALSE(p().tap_deadline);
  EXPECT_EQ(h.node(*p().banner).scale, (Vec2{1.0f, 1.0f}));

  h.press(bx, 180.0f);
  // The banner reaches 40 units to each side and 15 up and down, so 10 across and 5 up is still a
  // release on it.
  h.release(bx + 10.0f, 185.0f);
  h.ticks(5);
  EXPECT_TRUE(opened.empty());  // 0.1 s later
  h.ticks(2);
  EXPECT_EQ(opened, (std::vector<std::vector<std::string>>{{"https://example.org/maker"}}));

  // The banner is the page's focus item; focused, it keeps Left and Right from
  // turning, and activating it opens the address at once.
  opened.clear();
  // Left and Right turn the page only while nothing is focused, so focusing the banner takes them
  // over.
  EXPECT_EQ(gallery_page_focusables(g), (std::vector<NodeHandle>{*p().banner}));
  set_focus(g, FocusItem{FocusKind::SceneItemActivated, *p().banner});
  move_focus(g, FocusDirection::Right);
  EXPECT_FALSE(g.scene_request);
  // No steps are run before the check: activation skips the 0.1 s delay that a tap has.
  on_activate(g);
  EXPECT_EQ(opened.size(), 1u);
  reset_url_opener();
}

TEST_F(Page, MusicAndVoiceButtonsPlayTheirSounds) {
  open(3);
  h.tap(kW - 130.0f, 80.0f);  // PLAY
  EXPECT_TRUE(h.playing("bgmogg/gallery_song.ogg"));
  EXPECT_FALSE(h.playing("bgmogg/bgm1.ogg"));

  // Contents 8 and 9 loop from 6.1 s and 24.049 s (single precision, times
  // the song's 22,050 Hz), every other song from its start.
  for (const std::int32_t id : {8, 9}) {
    // The package has no contents 8 and 9, so copies of song 3 stand under those ids. The copy is
    // taken by value before push_back, which may move the table's elements.
    GalleryContent song = *find_gallery_content(g.gallery_table, 3);
    song.id = id;
    g.gallery_table.push_back(song);
  }
  // The values are compared exactly, so the single-precision rounding has to be kept: 6.1 s times
  // 22,050 Hz would be 134,505 in double precision, but 6.1f gives 134,504.9979.
  for (const auto& [id, loop_point] : {std::pair{3, 0.0}, {8, 134504.99789714813}, {9, 530280.4452896118}}) {
    open(id);
    h.tap(kW - 130.0f, 80.0f);
    std::optional<double> looped_from;
    for (const Voice& v : g.audio.mixer->voices()) {
      if (v.is_music) looped_from = v.loop_point;
    }
    ASSERT_TRUE(looped_from) << id;
    EXPECT_EQ(*looped_from, loop_point) << id;
  }

  // Content 26 offers voices 4 to 7 and leaves 1 to 3 disabled. The buttons stand in two columns,
  // odd numbers on the left, with rows 50 units apart: number 5 is in the third row, at 220 - 2 *
  // 50 = 120.
  open(26);
  const NodeHandle menu = *on_page(9998);
  struct Case {
    std::int32_t n;
    float x, y;
    bool enabled;
    const char* sound;
  } cases[] = {{1, kW - 200, 220, false, nullptr},
               {2, kW - 70, 220, false, nullptr},
               {3, kW - 200, 170, false, nullptr},
               {4, kW - 70, 170, true, "spvoiceogg/miki_voice04.ogg"},
               {5, kW - 200, 120, true, "spvoiceogg/miki_voice05.ogg"},
               {6, kW - 70, 120, true, "spvoiceogg/miki_voice06.ogg"},
               {7, kW - 200, 70, true, "spvoiceogg/miki_last.ogg"}};
  for (const Case& c : cases) {
    const NodeHandle button = *child_by_tag(g.nodes, menu, c.n);
    const Node& b = h.node(button);
    EXPECT_FLOAT_EQ(b.position.x, c.x) << c.n;
    EXPECT_EQ(b.position.y, c.y) << c.n;
    EXPECT_EQ(std::get<ButtonContent>(b.node_content).enabled, c.enabled) << c.n;
    // A disabled button stays visible, dimmed to half brightness.
    EXPECT_EQ(b.displayed_color, c.enabled ? (Color3{255, 255, 255}) : (Color3{127, 127, 127})) << c.n;
    h.tap(c.x, c.y);
    if (c.sound) {
      EXPECT_TRUE(h.playing(c.sound)) << c.n;
    }
  }
  // Each voice stops the one before; the voice page of content 4 offers all seven.
  EXPECT_FALSE(h.playing("spvoiceogg/miki_voice06.ogg"));
  // Button 1 was disabled on the page of content 26; at the same place it now plays its voice.
  open(4);
  h.tap(kW - 200, 220);
  EXPECT_TRUE(h.playing("spvoiceogg/miki_voice01.ogg"));
}

TEST_F(Page, BackReturnsToTheGridRememberingTheContent) {
  struct Case {
    std::int32_t id;
    bool click_sound;
  } cases[] = {{0, false}, {1, false}, {3, true}, {4, true}, {2, true}};
  for (const Case& c : cases) {
    open(c.id);
    // Silences the click left by an earlier row, so that what plays after the tap comes from this
    // row's BACK button.
    stop_effects(g.audio);
    h.tap(55.0f, 27.0f);
    ASSERT_TRUE(faded_target(g)) << c.id;
    EXPECT_EQ(faded_target(g)->scene, Scene::Gallery);
    EXPECT_EQ(save_number(g.save_store, "positon_gallery"), c.id);
    EXPECT_EQ(h.playing("seogg/se01.ogg"), c.click_sound) << c.id;
    g.scene_request.reset();
    // Erasing the position that the tap stored makes the next check prove that the back action
    // writes it itself. The grid's own back action, by contrast, stores nothing.
    g.save_store.values.erase("positon_gallery");
    on_back(g);  // the back action does the same
    ASSERT_TRUE(faded_target(g)) << c.id;
    EXPECT_EQ(save_number(g.save_store, "positon_gallery"), c.id);
    g.scene_request.reset();
  }
}

// Content 2 has no layer of its own: its nodes hang from the run's root, and the run's steps and
// touches have to be passed on to the page for its clock and swipes to work.
TEST_F(Page, AnAnimationPageOverARunTakesTheRunsTouchesAndSteps) {
  open(2);
  ASSERT_EQ(scene_kind(g), Scene::Run);
  EXPECT_EQ(p().page_layer, play_scene(g).play_root);
  EXPECT_EQ(play_scene(g).demonstration_name, "Kiri");
  h.ticks(3);
  // The clock counts milliseconds and grows by one step's length per tick; the float comparison
  // allows for the rounding of the additions.
  EXPECT_FLOAT_EQ(p().clock, 3 * 16.666668f);
  h.press(400, 150);
  h.ticks(24);
  // No move is sent before this release, so the swipe has to be measured from the release point
  // itself: 200 units in 400 ms, which turns from content 2 to 3.
  h.release(200, 150);
  ASSERT_TRUE(faded_target(g));
  EXPECT_EQ(faded_target(g)->variant, 3);
}

// The fixture has opened no page at this point, and p() must not be used here because there is no
// page to dereference.
TEST_F(Page, PageOperationsWithoutAPageAreFatal) {
  EXPECT_DEATH(press_in_gallery_page(g, 0.0f, 0.0f), "aucune page de la galerie n'est affichée");
  EXPECT_DEATH(turn_gallery_page(g, true), "aucune page de la galerie n'est affichée");
}

// ---- Saving a picture ----

TEST(PictureFileName, LastComponentOrNone) {
  // 255 characters is the longest name accepted; one more gives no name. Both kinds of slash
  // separate folders, percent sequences are kept undecoded, and control characters, including a
  // zero byte, refuse the name. The row with the zero byte passes its length, as the string would
  // otherwise end there.
  const std::string longest(255, 'a');
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {"gi/pic00.png", "pic00.png"},
      {"pic.png", "pic.png"},
      {"a/b/c/d.jpg", "d.jpg"},
      {"gi\\win\\x.png", "x.png"},
      {"gi/mixed\\y.png", "y.png"},
      {"/etc/passwd", "passwd"},
      {"..%2f..%2fx", "..%2f..%2fx"},
      {"gi/" + longest, longest},
      {"gi/" + longest + "a", std::nullopt},
      {"", std::nullopt},
      {"gi/", std::nullopt},
      {"gi\\", std::nullopt},
      {".", std::nullopt},
      {"gi/..", std::nullopt},
      {"..\\..", std::nullopt},
      {"gi/a\nb.png", std::nullopt},
      {"gi/a\tb.png", std::nullopt},
      {std::string("gi/a\0b.png", 10), std::nullopt},
      {"gi/a\x7f.png", std::nullopt},
  };
  for (const auto& [hint, name] : cases) EXPECT_EQ(picture_file_name(hint), name) << hint;
}

// HOME and XDG_CONFIG_HOME pointed at a fresh folder for one test.
class Home {
 public:
  // The old values are read in the initialiser list, before the body changes them. With
  // XDG_CONFIG_HOME unset, the configuration folder falls back to .config under the new HOME.
  Home() : old_home_(getenv_or("HOME")), old_config_(getenv_or("XDG_CONFIG_HOME")) {
    ::setenv("HOME", folder_.path().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
  }
  // The variables are restored in the body, before the members are destroyed, so HOME no longer
  // points at the temporary folder when that is removed.
  ~Home() {
    restore("HOME", old_home_);
    restore("XDG_CONFIG_HOME", old_config_);
  }
  fs::path path() const { return folder_.path(); }
  fs::path saved(const std::string& name) const { return path() / "Pictures" / "Quistral Android" / name; }

 private:
  // Copies the value, since the pointer from getenv may become invalid at the next setenv. An
  // unset variable gives nullopt and so stays distinct from an empty one, which lets restore unset
  // it again.
  static std::optional<std::string> getenv_or(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  }
  // Declared first, so it exists before the constructor's body takes its path and is destroyed
  // after the saved values.
  kit::TempFolder folder_;
  std::optional<std::string> old_home_, old_config_;
};

std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  const std::string text = kit::read_text_file(path);
  return {text.begin(), text.end()};
}

TEST(PictureSave, TheSavedFileHoldsThePackagesBytes) {
  Home home;
  GalleryHarness h;
  Game& g = h.g();
  const GalleryContent picture = *find_gallery_content(g.gallery_table, 0);
  ASSERT_TRUE(save_picture_to_pictures_folder(g, picture));
  EXPECT_EQ(file_bytes(home.saved("pic00.png")), *read_asset(*g.assets, "gi/pic00.png"));
  // Saving twice overwrites the same file.
  kit::write_text_file(home.saved("pic00.png"), "older");
  ASSERT_TRUE(save_picture_to_pictures_folder(g, picture));
  EXPECT_EQ(file_bytes(home.saved("pic00.png")), *read_asset(*g.assets, "gi/pic00.png"));
  // The "hd/" variant is the one saved, under the picture's own name.
  ASSERT_TRUE(save_picture_to_pictures_folder(g, *find_gallery_content(g.gallery_table, 5)));
  // The package holds this picture twice, and the next check makes sure that the two differ;
  // otherwise this comparison could not tell which one was saved.
  EXPECT_EQ(file_bytes(home.saved("pic05.png")), *read_asset(*g.assets, "hd/gi/pic05.png"));
  EXPECT_NE(*read_asset(*g.assets, "hd/gi/pic05.png"), *read_asset(*g.assets, "gi/pic05.png"));
  // Nothing but the two pictures is left in the folder.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(home.saved(""))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // An exact list also proves that saving leaves no temporary file beside the pictures.
  EXPECT_EQ(names, (std::vector<std::string>{"pic00.png", "pic05.png"}));
}

TEST(PictureSave, TheUserDirsFileNamesThePicturesFolder) {
  Home home;
  // The file has to be read past its comment line, with the quotes removed, $HOME expanded and the
  // space in the folder's name kept.
  kit::write_text_file(home.path() / ".config" / "user-dirs.dirs", "# a comment\nXDG_PICTURES_DIR=\"$HOME/My Pics\"\n");
  GalleryHarness h;
  ASSERT_TRUE(save_picture_to_pictures_folder(h.g(), *find_gallery_content(h.g().gallery_table, 0)));
  EXPECT_TRUE(fs::is_regular_file(home.path() / "My Pics" / "Quistral Android" / "pic00.png"));
}

// In each row saving has to report failure, leave whatever stands at the target in place and add
// nothing to the folder. The prepare step runs once the fresh HOME is set and before the game is
// built.
TEST(PictureSave, FailuresTable) {
  struct Case {
    const char* name;
    std::function<void(const Home&)> prepare;
    std::string hint;
  } cases[] = {
      {"no Pictures folder (no home)", [](const Home&) { ::unsetenv("HOME"); }, "gi/pic00.png"},
      {"the Pictures folder is a file",
       [](const Home& home) { kit::write_text_file(home.path() / "Pictures", "file"); }, "gi/pic00.png"},
      {"a folder at the target", [](const Home& home) { fs::create_directories(home.saved("pic00.png")); },
       "gi/pic00.png"},
      {"a link at the target",
       [](const Home& home) {
         fs::create_directories(home.saved(""));
         kit::write_text_file(home.path() / "elsewhere", "keep");
         fs::create_symlink(home.path() / "elsewhere", home.saved("pic00.png"));
       },
       "gi/pic00.png"},
      {"a dangling link at the target",
       [](const Home& home) {
         fs::create_directories(home.saved(""));
         fs::create_symlink(home.path() / "nothing", home.saved("pic00.png"));
       },
       "gi/pic00.png"},
      {"an asset the package lacks", [](const Home&) {}, "gi/none.png"},
      {"an unreadable entry", [](const Home&) {}, "gi/unreadable.png"},
      {"no file name", [](const Home&) {}, "gi/"},
      {"a name of dots", [](const Home&) {}, ".."},
  };
  for (const Case& c : cases) {
    Home home;
    c.prepare(home);
    kit::ZipWriter w;
    kit::add_game_assets(w);
    kit::ZipEntrySpec unreadable;  // a compression method the reader does not know
    unreadable.name = "assets/gi/unreadable.png";
    unreadable.data = kit::png_solid(4, 4);
    unreadable.method = 12;
    w.add(unreadable);
    // These two entries exist in the package under the very hints that give no file name, so those
    // rows fail because of the name and not because the asset is absent.
    w.add_asset("..", kit::png_solid(4, 4));
    w.add_asset("gi/", kit::png_solid(4, 4));
    GalleryHarness h(kit::earned_gallery_cache(), w.finish());
    GalleryContent content;
    content.id = 0;
    content.hint = c.hint;
    EXPECT_FALSE(save_picture_to_pictures_folder(h.g(), content)) << c.name;
    ::setenv("HOME", home.path().c_str(), 1);
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it and report on the file behind it.
    // A link or folder put there by the row must still be one.
    if (::lstat(home.saved("pic00.png").c_str(), &st) == 0) {
      EXPECT_FALSE(S_ISREG(st.st_mode)) << c.name << ": the target was replaced";
    }
    // Only the link row creates this file. Its unchanged text shows that the save did not write
    // through the link.
    if (fs::exists(home.path() / "elsewhere")) {
      EXPECT_EQ(kit::read_text_file(home.path() / "elsewhere"), "keep");
    }
    if (fs::is_directory(home.saved(""))) {
      // The one entry allowed is the obstacle that the row itself placed; another name would be a
      // partly written file left by the failed save.
      for (const auto& e : fs::directory_iterator(home.saved(""))) {
        EXPECT_EQ(e.path().filename(), "pic00.png") << c.name << ": left behind";
      }
    }
  }
}

TEST_F(Page, SaveShowsItsNoticeForTwoSeconds) {
  // The fixture built its game before this folder existed, so the test relies on HOME being looked
  // up at the time of saving.
  Home home;
  g.string_table["SAVE_IMAGE_TO_CAMERAROLL"] = "SAVED";
  g.string_table["SAVE_IMAGE_TO_CAMERAROLL_FAILED"] = "NOT SAVED AT ALL";
  // The notice is a picture with no text to read back, so the expected text is rendered in the
  // same style and the pixels are compared.
  const auto notice_pixels = [&](const char* text) {
    TextStyle style{"Arial", 190.0f, 40.0f, 14.0f, TextAlignment::Center, VerticalAlignment::Middle};
    return render_truetype_picture(text, style, g.truetype_fallback).pixels;
  };
  // Finds the notice among the page layer's children by its z-order of 10000 and returns the
  // pixels of its label, or an empty vector when no notice is up.
  const auto shown_notice = [&]() -> std::vector<std::uint8_t> {
    for (const NodeHandle child : h.node(p().page_layer).children) {
      if (h.node(child).z_order != 10000) continue;
      const NodeHandle label = *child_by_tag(g.nodes, child, 1);
      const auto& source = std::get<SpriteContent>(h.node(label).node_content).texture_source;
      return (*texture_source_image(source))->pixels;
    }
    return {};
  };
  open(0);
  h.tap(145.0f, 27.0f);  // SAVE
  EXPECT_EQ(shown_notice(), notice_pixels("SAVED"));
  EXPECT_TRUE(fs::is_regular_file(home.saved("pic00.png")));
  h.ticks(125);  // 2 s and a few steps
  EXPECT_TRUE(shown_notice().empty());
  ::unsetenv("HOME");
  // Only 125 steps, about 2.08 s, have passed since the page opened, so the controls have not
  // begun to slide out at 2.5 s and SAVE is still in its place.
  h.tap(145.0f, 27.0f);
  EXPECT_EQ(shown_notice(), notice_pixels("NOT SAVED AT ALL"));
}

}  // namespace
}  // namespace q
