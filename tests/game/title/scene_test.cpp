// The title scene on the placeholder package, driven through the frame loop:
// the start-up timeline, the entry variants, the random draws, the best
// distance, the sound switch, START and the ways to the options and gallery.
#include "game/title/scene.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/focus.hpp"
#include "game/play/state.hpp"
#include "game/pointer_dispatch.hpp"
#include "game/scene_services.hpp"
#include "game/title/harness.hpp"
#include "kit/fnt_writer.hpp"
#include "kit/ogg_writer.hpp"

namespace q {
namespace {

using test::draws_between;
using test::TitleHarness;

constexpr float kW = 568.888916015625f;
constexpr float kH = 320.0f;

// Centres of the menu's buttons in the placeholder font (letters advancing 8
// units, rows 12 high): START 5 letters at (30, 180), GALLERY 7 at (30, 140),
// OPTION 6 at (30, 100), "SOUND:ON" 8 at (30, 60).
constexpr Vec2 kStartCentre{50.0f, 186.0f};
constexpr Vec2 kGalleryCentre{58.0f, 146.0f};
constexpr Vec2 kOptionCentre{54.0f, 106.0f};
constexpr Vec2 kSoundCentre{62.0f, 66.0f};

void tap(Game& game, Vec2 point) {
  on_pointer_press(game, point.x, point.y);
  on_pointer_release(game, point.x, point.y);
}

bool music_playing(Game& game) {
  return is_music_playing(game.audio);
}

struct Timeline {
  int loading_complete = 0;
  int fly_out = 0;
  int menu = 0;
  int intro_done = 0;
  int music = 0;
  // Draws made by the entry, by the menu's build and by the intro's end.
  std::optional<int> entry_draws;
  std::optional<int> menu_draws;
  std::optional<int> end_draws;
  std::vector<std::string> voices_at_end;
};

// Runs the start-up title until the intro is over (or 400 steps), noting the
// step at which each thing first holds. `at_step` may change the game.
Timeline start_up_timeline(TitleHarness& h, std::uint64_t seed_state, const std::function<void(int)>& at_step = {}) {
  Timeline t;
  std::uint64_t previous_rng = seed_state;
  t.entry_draws = draws_between(seed_state, h.g().rng);
  previous_rng = h.g().rng;
  for (int tick = 1; tick <= 400 && t.music == 0; ++tick) {
    if (at_step) at_step(tick);
    h.step();
    TitleScene& title = h.title();
    if (!t.loading_complete && title.loading_complete) t.loading_complete = tick;
    if (!t.fly_out && title.state == TitlePhase::LoadingDone) t.fly_out = tick;
    if (!t.menu && h.layer_child(100)) {
      t.menu = tick;
      t.menu_draws = draws_between(previous_rng, h.g().rng);
      previous_rng = h.g().rng;
    }
    if (!t.intro_done && title.intro_done) t.intro_done = tick;
    if (!t.music && music_playing(h.g())) {
      t.music = tick;
      t.end_draws = draws_between(previous_rng, h.g().rng);
      t.voices_at_end = h.voice_paths(test::title_sounds());
    }
  }
  return t;
}

// The generator's state as build_game leaves it before the title draws: the
// seed "2024" with its lowest bit set.
constexpr std::uint64_t kSeedState = 2024u | 1u;

// Loading completes after the 54th sound step (9 + 54 = 63); the bounce's
// cycles end every 60 steps, so the fly-out starts at 120; it lasts 81 steps
// and the 82nd builds the menu (202); the fly-in takes 11 + 40 calls and the
// call that answers false comes 51 steps later (253) with the music and one
// title call. The loading label draws 11 x 4, the menu 2 per letter of START,
// GALLERY, OPTION, "SOUND:ON", "QUISTRAL!!", "BEST RECORD:" and "    0.00m"
// (57 letters), the end one.
TEST(TitleScene, StartUpTimelineThroughTheFrameLoop) {
  struct Case {
    const char* name;
    std::function<void(TitleHarness&, int)> change;
    int loading_complete, fly_out, menu, intro_done;
  };
  const Case cases[] = {
      {"as built", {}, 63, 120, 202, 253},
      // Letters that are gone still count their hops and flights.
      {"glyph nodes removed",
       [](TitleHarness& h, int tick) {
         if (tick != 10) return;
         for (const LoadingGlyph& r : h.title().glyph_records) remove_node_tree(h.g().nodes, r.node);
       },
       63, 120, 202, 253},
      // Loading complete early: the fly-out still waits for the cycle's end.
      {"complete early",
       [](TitleHarness& h, int tick) {
         if (tick == 5) h.title().loading_complete = true;
       },
       5, 60, 142, 193},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TitleHarness h;
    const Timeline t = start_up_timeline(h, kSeedState, [&](int tick) {
      if (c.change) c.change(h, tick);
    });
    EXPECT_EQ(t.loading_complete, c.loading_complete);
    EXPECT_EQ(t.fly_out, c.fly_out);
    EXPECT_EQ(t.menu, c.menu);
    EXPECT_EQ(t.intro_done, c.intro_done);
    EXPECT_EQ(t.music, c.intro_done);
    EXPECT_EQ(t.entry_draws, 44);
    EXPECT_EQ(t.menu_draws, 114);
    EXPECT_EQ(t.end_draws, 1);
    // The heroine's arrival, the music, the title call.
    ASSERT_EQ(t.voices_at_end.size(), 3u);
    EXPECT_EQ(t.voices_at_end[0], "seogg/se01.ogg");
    EXPECT_EQ(t.voices_at_end[1], "bgmogg/bgm0.ogg");
    EXPECT_TRUE(t.voices_at_end[2].starts_with("spvoiceogg/titlecall0")) << t.voices_at_end[2];
  }
}

// A package whose title font has no glyphs: the loading display leaves at the
// next cycle's end (120), the flight out ends at once (121), and an intro
// without letters ends in the next title step with the music (122).
TEST(TitleScene, EmptyLoadingGlyphsAndEmptyIntroDoNotHang) {
  kit::ZipWriter package;
  kit::FntSpec font;
  font.page_file = "impact48t_0.png";
  package.add_asset("impact48t.fnt", kit::bitmap_font_fnt(font));
  package.add_asset("bgmogg/bgm0.ogg", kit::sine_ogg(22050, 1, 22050), 0);
  TitleHarness h(package.finish());
  EXPECT_TRUE(h.title().glyph_records.empty());
  const Timeline t = start_up_timeline(h, kSeedState);
  EXPECT_EQ(t.loading_complete, 63);
  EXPECT_EQ(t.fly_out, 120);
  EXPECT_EQ(t.menu, 121);
  EXPECT_EQ(t.intro_done, 122);
  EXPECT_EQ(t.music, 122);
  EXPECT_EQ(t.entry_draws, 0);
  EXPECT_EQ(t.menu_draws, 0);
  EXPECT_EQ(t.end_draws, 1);
}

// Draws per variant: back from a menu draws nothing (no intro, no title call);
// after a run the menu's intro draws once the title text has slid away.
TEST(TitleScene, RandomDrawsPerVariant) {
  struct Case {
    std::int32_t variant;
    int at_entry;
    // Over the next 120 steps: the menu's intro (after a run) and its end.
    int later;
  };
  for (const Case& c : {Case{1, 0, 0}, Case{2, 0, 115}, Case{7, 0, 0}}) {
    SCOPED_TRACE(c.variant);
    TitleHarness h;
    const std::uint64_t before = h.g().rng;
    switch_scene(h.g(), SceneTarget{Scene::Title, false, c.variant});
    EXPECT_EQ(draws_between(before, h.g().rng), c.at_entry);
    const std::uint64_t entered = h.g().rng;
    h.steps(120);
    EXPECT_EQ(draws_between(entered, h.g().rng), c.later);
  }
}

TEST(TitleScene, BackFromAMenuShowsTheWholeMenuAtOnce) {
  TitleHarness h;
  Game& g = h.g();
  switch_scene(g, title_target(TitleEntry::BackToMenu));
  TitleScene& title = h.title();
  EXPECT_EQ(title.state, TitlePhase::MainMenu);
  EXPECT_TRUE(title.from_menu);
  EXPECT_TRUE(title.intro_done);
  EXPECT_TRUE(title.fly_in_records.empty());
  EXPECT_TRUE(title.sound_on);
  // The heroine in her final place: W + 200 - min(W - 270, 250).
  const Node* heroine = h.node(h.layer_child(10));
  ASSERT_NE(heroine, nullptr);
  EXPECT_EQ(heroine->position, (Vec2{518.888916015625f, 160.0f}));
  EXPECT_TRUE(heroine->actions.empty());
  // The title text, 10 letters of 8 units: centre at (40 + 5, H - 40).
  const Node* text = h.node(h.layer_child(110));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->position, (Vec2{45.0f, 280.0f}));
  EXPECT_EQ(text->z_order, 100);
  // The menu's buttons in attachment order, enabled.
  const Node* menu = h.node(h.layer_child(100));
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(std::get<MenuContent>(menu->node_content).enabled);
  EXPECT_EQ(menu->z_order, 99);
  std::vector<std::string> texts;
  for (const NodeHandle b : menu->children) texts.push_back(h.text_of(h.node(b)->children.front()));
  EXPECT_EQ(texts, (std::vector<std::string>{"SOUND:ON", "START", "GALLERY", "OPTION"}));
  const Node* start = h.node(h.button(1));
  EXPECT_EQ(start->anchor, (Vec2{0.2797f, 0.5f}));
  EXPECT_EQ(start->position, (Vec2{30.0f + 0.2797f * 40.0f, 186.0f}));
  // The top background shows at once, as a plain sprite; the frames stand.
  int backgrounds = 0;
  int neon_at_full_size = 0;
  for (const NodeHandle child : h.node(title.layer)->children) {
    const Node* n = h.node(child);
    if (n->tag != -1) continue;
    if (n->content_size == Size2{569.0f, 320.0f}) {
      ++backgrounds;
      EXPECT_EQ(node_kind(n->node_content), NodeKind::Sprite);
      EXPECT_EQ(n->position, (Vec2{kW / 2.0f, 160.0f}));
    }
    if (node_kind(n->node_content) == NodeKind::NineSliceSprite && n->content_size.height == 40.0f &&
        n->scale == Vec2{1.0f, 1.0f})
      ++neon_at_full_size;
  }
  EXPECT_EQ(backgrounds, 1);
  EXPECT_EQ(neon_at_full_size, 4);
  // The music without a title call.
  EXPECT_EQ(h.voice_paths(test::title_sounds()), (std::vector<std::string>{"bgmogg/bgm0.ogg"}));
  // The four buttons are the focus list, in the menu's order.
  std::vector<NodeHandle> focus;
  for (const FocusItem& item : focusable_items(g)) focus.push_back(item.node);
  EXPECT_EQ(focus, (std::vector<NodeHandle>{*h.button(4), *h.button(1), *h.button(2), *h.button(3)}));
}

TEST(TitleScene, AfterARunTheTitleTextSlidesIntoTheCornerThenTheMenuFliesIn) {
  TitleHarness h;
  switch_scene(h.g(), title_target(TitleEntry::AfterRun));
  EXPECT_EQ(h.title().state, TitlePhase::TitleText);
  const Node* text = h.node(h.layer_child(2));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(h.text_of(h.layer_child(2)), "QUISTRAL!!");
  EXPECT_EQ(text->anchor, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(text->position, (Vec2{0.0f, 100.0f}));
  EXPECT_FALSE(h.layer_child(100));
  h.steps(29);
  EXPECT_FALSE(h.layer_child(100));
  h.steps(2);
  EXPECT_TRUE(h.layer_child(100));
  EXPECT_FALSE(h.layer_child(2));
  EXPECT_FALSE(h.title().from_menu);
  EXPECT_FALSE(h.title().intro_done);
  EXPECT_FALSE(music_playing(h.g()));
  h.steps(60);
  EXPECT_TRUE(h.title().intro_done);
  const auto voices = h.voice_paths(test::title_sounds());
  ASSERT_EQ(voices.size(), 3u);
  EXPECT_EQ(voices[0], "seogg/se01.ogg");
  EXPECT_EQ(voices[1], "bgmogg/bgm0.ogg");
}

// "best_record" as a number narrowed to single precision, with two decimals,
// right-aligned in 8 characters: where the double would round the other way
// the float decides.
TEST(TitleScene, BestDistanceTable) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  const Case cases[] = {
      {"5", "    5.00m"},
      {"123.456", "  123.46m"},
      // float 1.11500001, double 1.11499999...
      {"1.115", "    1.12m"},
      // float 7.11499977, double 7.11500000...
      {"7.115", "    7.11m"},
      {"0.005", "    0.00m"},
      {"999.995", "  999.99m"},
      {"1234.565", " 1234.56m"},
      // Beyond 2^24 the float drops the last unit; the field grows.
      {"16777217", "16777216.00m"},
      {"-1.5", "   -1.50m"},
      {"\"12\"", "    0.00m"},
      {"true", "    0.00m"},
      {nullptr, "    0.00m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "absent");
    const std::string save =
        c.stored ? std::string("{\"stats\": {\"best_record\": ") + c.stored + "}}" : std::string("{}");
    TitleHarness h(kit::game_package(), false, save);
    switch_scene(h.g(), title_target(TitleEntry::BackToMenu));
    EXPECT_EQ(h.text_of(h.layer_child(112)), c.shown);
  }
  EXPECT_EQ(format_best_distance(std::nullopt), "    0.00m");
  // "BEST RECORD:" is 11 letters of 16 pixels and a space of 8: the value
  // starts 92 units on.
  TitleHarness h;
  switch_scene(h.g(), title_target(TitleEntry::BackToMenu));
  const Node* caption = h.node(h.layer_child(111));
  const Node* value = h.node(h.layer_child(112));
  ASSERT_TRUE(caption && value);
  EXPECT_EQ(caption->position, (Vec2{40.0f, 235.0f}));
  EXPECT_EQ(caption->displayed_color, (Color3{255, 0, 0}));
  EXPECT_EQ(value->position, (Vec2{132.0f, 235.0f}));
  EXPECT_EQ(value->displayed_color, (Color3{0, 0, 0}));
}

TEST(TitleScene, SoundSwitchPressedTwiceFromAFreshSave) {
  TitleHarness h;
  Game& g = h.g();
  switch_scene(g, title_target(TitleEntry::BackToMenu));
  const NodeHandle sound = *h.button(4);
  const NodeHandle label = h.node(sound)->children.front();
  ASSERT_EQ(h.text_of(label), "SOUND:ON");

  std::uint64_t before = g.rng;
  tap(g, kSoundCentre);
  EXPECT_EQ(draws_between(before, g.rng), 2);  // "ON" falls
  EXPECT_FALSE(h.title().sound_on);
  EXPECT_EQ(h.text_of(label), "SOUND:OFF");
  // 9 letters of 8 units: the corner stays at (30, 60).
  EXPECT_EQ(h.node(sound)->content_size, (Size2{72.0f, 12.0f}));
  EXPECT_EQ(h.node(sound)->position, (Vec2{66.0f, 66.0f}));
  EXPECT_EQ(get_music_volume(g.audio), 0.0f);
  EXPECT_EQ(get_effect_volume(g.audio), 0.0f);
  EXPECT_EQ(h.save_text(),
            "{\n  \"settings\": {\n    \"effect_volume\": 0,\n    \"skin_selected\": 2,\n    \"sound_volume\": 0\n"
            "  },\n  \"stats\": {\n    \"game_version\": 12\n  }\n}\n");
  EXPECT_EQ(h.voice_paths(test::title_sounds()), (std::vector<std::string>{"bgmogg/bgm0.ogg"}));
  const NodeHandle first_copy = *h.layer_child(1200);
  EXPECT_EQ(h.text_of(first_copy), "SOUND:ON");

  before = g.rng;
  tap(g, {66.0f, 66.0f});
  EXPECT_EQ(draws_between(before, g.rng), 3);  // "OFF" falls
  EXPECT_TRUE(h.title().sound_on);
  EXPECT_EQ(h.text_of(label), "SOUND:ON");
  EXPECT_EQ(h.node(sound)->position, (Vec2{62.0f, 66.0f}));
  EXPECT_EQ(get_music_volume(g.audio), 0.5f);
  EXPECT_EQ(get_effect_volume(g.audio), 0.5f);
  EXPECT_EQ(h.save_text(),
            "{\n  \"settings\": {\n    \"effect_volume\": 0.5,\n    \"skin_selected\": 2,\n    \"sound_volume\": 0.5\n"
            "  },\n  \"stats\": {\n    \"game_version\": 12\n  }\n}\n");
  EXPECT_EQ(h.voice_paths(test::title_sounds()), (std::vector<std::string>{"bgmogg/bgm0.ogg", "seogg/se01.ogg"}));
  // Only the second falling copy is left, its letters after the colon shown.
  EXPECT_FALSE(g.nodes.alive(first_copy));
  int copies = 0;
  for (const NodeHandle child : h.node(h.title().layer)->children)
    copies += h.node(child)->tag == kFallingTextTag ? 1 : 0;
  EXPECT_EQ(copies, 1);
  const Node* copy = h.node(h.layer_child(1200));
  EXPECT_EQ(h.text_of(h.layer_child(1200)), "SOUND:OFF");
  EXPECT_EQ(copy->z_order, 1000);
  EXPECT_EQ(copy->displayed_opacity, 0);
  for (const NodeHandle glyph : copy->children) {
    const Node* n = h.node(glyph);
    EXPECT_EQ(n->displayed_opacity, n->tag > 5 ? 255 : 0) << n->tag;
    EXPECT_EQ(n->actions.size(), n->tag > 5 ? 1u : 0u) << n->tag;
  }
}

// START zooms for 0.666 s (its first step only starts the clock, then 40
// steps), then cuts to a run: the tutorial run on a first game, storing
// "is_first_game" as false.
TEST(TitleScene, StartByTheFirstGameStatistic) {
  struct Case {
    const char* stored;
    bool tutorial;
  };
  const Case cases[] = {
      {nullptr, true}, {"true", true}, {"false", false}, {"\"false\"", true}, {"0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "absent");
    const std::string save =
        c.stored ? std::string("{\"stats\": {\"is_first_game\": ") + c.stored + "}}" : std::string("{}");
    TitleHarness h(kit::game_package(), true, save);
    Game& g = h.g();
    switch_scene(g, title_target(TitleEntry::BackToMenu));
    ASSERT_TRUE(music_playing(g));
    tap(g, kStartCentre);
    EXPECT_FALSE(music_playing(g));
    EXPECT_EQ(h.voice_paths(test::title_sounds()), (std::vector<std::string>{"seogg/se03.ogg"}));
    const Node* menu = h.node(h.layer_child(100));
    EXPECT_FALSE(std::get<MenuContent>(menu->node_content).enabled);
    EXPECT_EQ(menu->z_order, 110);
    h.steps(40);
    ASSERT_EQ(scene_kind(g), Scene::Title);
    h.step();
    ASSERT_EQ(scene_kind(g), Scene::Run);
    EXPECT_EQ(play_scene(g).tutorial.has_value(), c.tutorial);
    const auto stored = g.save_store.values.find("is_first_game");
    ASSERT_NE(stored, g.save_store.values.end());
    EXPECT_EQ(stored->second.kind, SaveValue::Kind::Bool);
    EXPECT_FALSE(stored->second.boolean);
    EXPECT_NE(h.save_text().find("\"is_first_game\": false"), std::string::npos);
  }
}

// The menu takes taps while its letters still fly in.
TEST(TitleScene, StartDuringTheIntro) {
  TitleHarness h;
  h.steps(210);
  ASSERT_TRUE(h.layer_child(100));
  ASSERT_FALSE(h.title().intro_done);
  tap(h.g(), kStartCentre);
  h.steps(41);
  EXPECT_EQ(scene_kind(h.g()), Scene::Run);
}

// OPTION and GALLERY: the button flies to the top left corner while the
// others hide; a white sheet opens in 0.5 s (30 steps after the one that
// starts its clock), then the target fades in.
TEST(TitleScene, OptionAndGalleryLeaveThroughTheirButton) {
  struct Case {
    Vec2 centre;
    std::int32_t tag;
    Scene target;
    float width;
  };
  for (const Case& c :
       {Case{kOptionCentre, 3, Scene::Options, 48.0f}, Case{kGalleryCentre, 2, Scene::Gallery, 56.0f}}) {
    SCOPED_TRACE(c.tag);
    TitleHarness h;
    Game& g = h.g();
    switch_scene(g, title_target(TitleEntry::BackToMenu));
    tap(g, c.centre);
    const Node* menu = h.node(h.layer_child(100));
    EXPECT_FALSE(std::get<MenuContent>(menu->node_content).enabled);
    EXPECT_EQ(menu->z_order, 110);
    for (const std::int32_t tag : {1, 2, 3, 4}) EXPECT_EQ(h.node(h.button(tag))->visible, tag == c.tag) << tag;
    const Node* sheet = nullptr;
    for (const NodeHandle child : h.node(h.title().layer)->children) {
      if (h.node(child)->z_order == 109) sheet = h.node(child);
    }
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(node_kind(sheet->node_content), NodeKind::ProgressSprite);
    EXPECT_EQ(sheet->content_size, (Size2{kW, kH}));
    EXPECT_EQ(sheet->position, (Vec2{kW / 2.0f, 160.0f}));
    h.steps(30);
    ASSERT_EQ(scene_kind(g), Scene::Title);
    // 29 of the MoveTo's 30 steps towards (w / 2 + 10, H - 20), both of
    // which end with the sheet's next step.
    const Vec2 goal{c.width / 2.0f + 10.0f, 300.0f};
    const Vec2 at = h.node(h.button(c.tag))->position;
    EXPECT_NEAR(at.x, c.centre.x + (goal.x - c.centre.x) * 29.0f / 30.0f, 1e-3f);
    EXPECT_NEAR(at.y, c.centre.y + (goal.y - c.centre.y) * 29.0f / 30.0f, 1e-3f);
    h.step();
    EXPECT_EQ(scene_kind(g), c.target);
    ASSERT_TRUE(g.transition);
    EXPECT_EQ(g.transition->kind, TransitionKind::Fade);
    EXPECT_EQ(g.transition->duration, 0.6f);
  }
}

// The title call is drawn after the music: r = (state >> 33) x 1000 / 2^31,
// call (r mod 7) + 1; none when the effects are stored as off.
TEST(TitleScene, TitleMusicAndCall) {
  struct Case {
    const char* save;
    std::uint64_t next_high_bits;
    const char* call;
  };
  const Case cases[] = {
      {"{}", 0, "spvoiceogg/titlecall01.ogg"},
      // r = 3.5000001: 3, call 4.
      {"{}", 7516193, "spvoiceogg/titlecall04.ogg"},
      // r = 1000: 1000 mod 7 = 6, call 7.
      {"{}", 2147483647, "spvoiceogg/titlecall07.ogg"},
      {"{\"settings\": {\"effect_volume\": 0}}", 2147483647, nullptr},
      {"{\"settings\": {\"effect_volume\": -0.5}}", 0, nullptr},
      {"{\"settings\": {\"effect_volume\": 0.01}}", 0, "spvoiceogg/titlecall01.ogg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.save);
    TitleHarness h(kit::game_package(), true, c.save);
    Game& g = h.g();
    switch_scene(g, title_target(TitleEntry::BackToMenu));
    const std::vector<Voice> music = g.audio.mixer->voices();
    ASSERT_EQ(music.size(), 1u);
    EXPECT_TRUE(music[0].is_music);
    EXPECT_TRUE(music[0].looping);
    // 6.1 in single precision times the sound's 44,100 Hz.
    EXPECT_EQ(music[0].loop_point, 269009.99579429626);
    const std::uint64_t next = (c.next_high_bits << 33) | 0x1234;
    g.rng = test::state_before(next);
    play_title_music(g, true);
    EXPECT_EQ(g.rng, next);
    std::vector<std::string> expected{"bgmogg/bgm0.ogg"};
    if (c.call) expected.push_back(c.call);
    EXPECT_EQ(h.voice_paths(test::title_sounds()), expected);
    // The playing music is not started again.
    EXPECT_EQ(g.audio.mixer->voices()[0].voice_id, music[0].voice_id);
  }
}

TEST(TitleScene, StartWithoutItsMenuOnlyStopsTheMusicAndSounds) {
  TitleHarness h;
  Game& g = h.g();
  switch_scene(g, title_target(TitleEntry::BackToMenu));
  remove_node_tree(g.nodes, *h.layer_child(100));
  EXPECT_FALSE(find_title_button(g, 1));
  on_title_start_button(g, NodeHandle{});
  on_title_option_button(g, NodeHandle{});
  on_sound_toggle(g, NodeHandle{});
  EXPECT_FALSE(music_playing(g));
  EXPECT_EQ(h.voice_paths(test::title_sounds()), (std::vector<std::string>{"seogg/se03.ogg"}));
  EXPECT_TRUE(h.title().sound_on);
  h.steps(60);
  EXPECT_FALSE(g.scene_request);
  EXPECT_EQ(scene_kind(g), Scene::Title);
}

TEST(TitleSceneDeath, OperationsRequireTheTitle) {
  const std::vector<std::pair<const char*, std::function<void(Game&)>>> operations = {
      {"enter_title_phase", [](Game& g) { enter_title_phase(g, TitlePhase::MainMenu); }},
      {"step_title_scene", [](Game& g) { step_title_scene(g); }},
      {"play_title_music", [](Game& g) { play_title_music(g, false); }},
      {"on_sound_toggle", [](Game& g) { on_sound_toggle(g, NodeHandle{}); }},
      {"start_game_after_title", [](Game& g) { start_game_after_title(g, NodeHandle{}); }},
      {"finish_title_intro", [](Game& g) { finish_title_intro(g); }},
      {"find_title_button", [](Game& g) { find_title_button(g, 1); }},
      {"add_title_shine", [](Game& g) { add_title_shine(g, true); }},
  };
  for (const auto& [name, operation] : operations) {
    SCOPED_TRACE(name);
    EXPECT_DEATH(
        {
          TitleHarness h(kit::game_package(), false);
          switch_scene(h.g(), SceneTarget{Scene::Options});
          operation(h.g());
        },
        "le titre n'est pas la scène en cours");
  }
}

}  // namespace
}  // namespace q
