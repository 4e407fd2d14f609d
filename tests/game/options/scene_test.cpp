// The options scene: its build, the loading lock, the buttons and what they
// store, the back action, the credits panel, the speedometer dialog, the
// tutorial request and the focus order.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "data/save_store.hpp"
#include "game/focus.hpp"
#include "game/options/entry.hpp"
#include "game/options/fixture.hpp"
#include "game/options/scene.hpp"
#include "game/options/skins.hpp"
#include "game/options/sliders.hpp"
#include "game/play/state.hpp"
#include "kit/portable_folder.hpp"
#include "kit/temp_folder.hpp"
#include "platform/files.hpp"
#include "text/truetype.hpp"

namespace q {
namespace {

using test::H;
using test::OptionHarness;
using test::W;

// Button centres, from the scene's layout.
constexpr Vec2 kBack{55.0f, 27.0f};
// These points are checked as well as used: BuildWithNothingStored compares the BACK, i, TUTORIAL
// and selector centres with the positions of the Menu's children, so a moved button fails there
// and not just as a missed tap in the later tests.
constexpr Vec2 kInfo{W - 30.0f, 27.0f};
constexpr Vec2 kTutorial{W - 130.0f, 27.0f};
constexpr Vec2 kSpeedometer{95.0f, 80.0f};
// Clear of the main Menu's four buttons: x is 284.4, while BACK ends at 105, the selector at 170
// and TUTORIAL begins at 368.9. A tap here with the credits hidden therefore hits none of them by
// accident.
constexpr Vec2 kClose{W / 2.0f, 35.0f};
// The dialog's choice n at (W / 2, 196 - 45 n); its close icon (20 x 20
// units) 10 units inside the top right corner of the 300 x 300 square.
constexpr Vec2 kDialogClose{(W + 300.0f) / 2.0f - 20.0f, (H + 300.0f) / 2.0f - 20.0f};
// Choices 0, 1 and 2 lie at y 196, 151 and 106. The points hold for the dialog at full scale, so
// let it finish growing before tapping one.
Vec2 dialog_choice(int n) {
  return Vec2{W / 2.0f, 196.0f - 45.0f * static_cast<float>(n)};
}

void tap(OptionHarness& h, Vec2 p) {
  h.tap(p.x, p.y);
}

// The picture a TrueType label shows.
std::vector<std::uint8_t> label_pixels(OptionHarness& h, NodeHandle label) {
  const auto& sprite = std::get<SpriteContent>(h.node(label).node_content);
  const auto* image = texture_source_image(sprite.texture_source);
  // No image gives an empty vector and not a failure here; the caller's comparison with a rendered
  // picture then reports it.
  if (image == nullptr || !*image) return {};
  return (*image)->pixels;
}

// Makes the expected picture with the text renderer itself, so a label is compared pixel by pixel
// in its text, font, size, box and alignment at once. Both sides come from the present renderer;
// no stored image is involved.
std::vector<std::uint8_t> rendered(const std::string& text, float width, float height, float size,
                                   TextAlignment h_align, VerticalAlignment v_align, std::string font = "Arial") {
  TextStyle style;
  style.font_name = std::move(font);
  style.width = width;
  style.height = height;
  style.size = size;
  style.h_align = h_align;
  style.v_align = v_align;
  return render_truetype_picture(text, style, FallbackFont::Japanese).pixels;
}

// The selector's label is laid out in its 150 x 40 box, centred both ways.
std::vector<std::uint8_t> selector_picture(const std::string& text) {
  return rendered(text, 150.0f, 40.0f, 12.0f, TextAlignment::Center, VerticalAlignment::Middle);
}

// The label is not a direct child of the button: it is the child with tag 1 of the button's first
// child. The result of the search is dereferenced unchecked, so the options must have been entered
// first.
NodeHandle selector_label(OptionHarness& h) {
  const Node& selector = h.node(h.scene().speedometer_button);
  return *child_by_tag(h.g().nodes, selector.children.front(), 1);
}

// A harness whose save store is a real file.
struct SavedOptions {
  // Declared before the harness so that it is destroyed after it: the folder outlasts the game
  // whose store writes into it.
  kit::TempFolder dir;
  OptionHarness h;
  // The store is replaced before a test enters the scene, because the scene takes its volumes and
  // the speedometer choice from the store while it is built.
  SavedOptions() { h.g().save_store = load_save_store(system_files(), dir.path() / "android_save.json"); }
  // Reads the file afresh on each call, so it shows what has reached the disk by then and not what
  // the store holds in memory.
  std::string file() { return kit::read_text_file(dir.path() / "android_save.json"); }
};

TEST(OptionScene, BuildWithNothingStored) {
  OptionHarness h;
  OptionScene& s = h.enter();
  Game& g = h.g();
  ASSERT_EQ(scene_kind(g), Scene::Options);
  const Node& layer = h.node(s.layer);
  EXPECT_EQ(layer.tag, 4660);
  EXPECT_EQ(layer.parent, g.root);
  EXPECT_EQ(layer.content_size, (Size2{W, H}));
  // Both sliders and both mixer volumes at 0.5.
  ASSERT_EQ(s.sliders.size(), 2u);
  EXPECT_EQ(s.sliders[0].slider_id, SliderId::Music);
  EXPECT_EQ(s.sliders[1].slider_id, SliderId::Effects);
  EXPECT_EQ(s.sliders[0].value, 0.5f);
  EXPECT_EQ(s.sliders[1].value, 0.5f);
  EXPECT_EQ(h.node(s.sliders[0].root_node).tag, 1);
  EXPECT_EQ(h.node(s.sliders[1].root_node).position, (Vec2{W - 155.0f, 95.0f}));
  EXPECT_EQ(get_music_volume(g.audio), 0.5f);
  EXPECT_EQ(get_effect_volume(g.audio), 0.5f);
  // The main Menu: BACK, i, TUTORIAL and the selector, in that order.
  const Node& menu = h.node(s.menu);
  EXPECT_EQ(menu.tag, 39312);
  EXPECT_EQ(menu.z_order, 999);
  ASSERT_EQ(menu.children.size(), 4u);
  // The order of the children counts as well as their tags: FocusOrder expects the focus to visit
  // the Menu's buttons in this same order.
  const std::int32_t tags[] = {1, 2, 3, 2005};
  const Vec2 centres[] = {kBack, kInfo, kTutorial, kSpeedometer};
  const Size2 sizes[] = {{100, 44}, {50, 44}, {140, 44}, {150, 40}};
  for (std::size_t i = 0; i < 4; ++i) {
    const Node& b = h.node(menu.children[i]);
    EXPECT_EQ(b.tag, tags[i]);
    EXPECT_EQ(b.position, centres[i]);
    EXPECT_EQ(b.content_size, sizes[i]);
  }
  EXPECT_EQ(h.node(s.speedometer_button).opacity, 170);
  // The same path as in selector_label, from the button to its first child and on to the child
  // with tag 1, here for TUTORIAL, whose label is shrunk to 0.8.
  EXPECT_EQ(h.node(*child_by_tag(g.nodes, h.node(menu.children[2]).children.front(), 1)).scale, (Vec2{0.8f, 0.8f}));
  // With nothing stored the choice counts as 0, and the text shown is the lookup key itself.
  EXPECT_EQ(label_pixels(h, selector_label(h)), selector_picture("speed_meter_st0"));
  // The white backdrop under everything, the credits panel hidden over it.
  const auto backdrop = child_by_tag(g.nodes, s.layer, 10);
  ASSERT_TRUE(backdrop);
  EXPECT_EQ(h.node(*backdrop).z_order, -1);
  EXPECT_EQ(h.node(*backdrop).color, (Color3{255, 255, 255}));
  const Node& panel = h.node(s.credits_panel);
  EXPECT_EQ(panel.tag, 65536);
  EXPECT_EQ(panel.z_order, 65536);
  EXPECT_FALSE(panel.visible);
  EXPECT_EQ(panel.color, (Color3{0, 0, 0}));
  // 204 of 255 is 80 percent, so the scene stays faintly visible behind the credits.
  EXPECT_EQ(panel.opacity, 204);
  EXPECT_EQ(h.node(s.skin_clip).tag, 500);
  // Position and view_size together give the skin window: x from 10 to 558.9 and y from 185 to
  // 285. The later tests' touches at (170, 270) and (265, 220) rely on lying inside it.
  EXPECT_EQ(h.node(s.skin_clip).position, (Vec2{10.0f, H - 135.0f}));
  EXPECT_EQ(s.view_size, (Size2{W - 20.0f, 100.0f}));
  // The title in black, its left edge 10 units in.
  bool title_found = false;
  // The title is looked up by its text among the layer's children. Without title_found the checks
  // inside the loop would be skipped silently if no such label existed.
  for (const NodeHandle child : layer.children) {
    const Node& n = h.node(child);
    if (const auto* label = std::get_if<BitmapLabelContent>(&n.node_content); label && label->text == "OPTION") {
      title_found = true;
      EXPECT_EQ(n.color, (Color3{0, 0, 0}));
      EXPECT_EQ(n.position, (Vec2{n.content_size.width / 2.0f + 10.0f, H - 20.0f}));
    }
  }
  EXPECT_TRUE(title_found);
  // Locked: LOADING shown, the Menu and the sliders disabled, the loader
  // restarted in full.
  EXPECT_TRUE(s.loading);
  EXPECT_FALSE(s.back_enabled);
  EXPECT_TRUE(h.has_loading_label());
  EXPECT_FALSE(h.menu_enabled(s.menu));
  EXPECT_FALSE(s.sliders[0].enabled);
  EXPECT_TRUE(g.loader.active);
  // A skin change restarts the loader with this flag set, and the lock then lasts 9 steps; the
  // full run on entering takes 64.
  EXPECT_FALSE(g.loader.armatures_only);
  EXPECT_EQ(g.loader.progress, 0.0f);
  // The options' music and voice.
  EXPECT_TRUE(is_music_playing(g.audio));
  EXPECT_EQ(h.voices_of("bgmogg/bgm0.ogg"), 1);
  EXPECT_EQ(h.voices_of("spvoiceogg/miki_option.ogg"), 1);
}

TEST(OptionScene, SectionTitlesAreWhiteOnlyOnTheFireworkShow) {
  // Skin 5 has no picture in the package's list of three, yet it is accepted as the stored skin
  // and gets black titles like 0 and 1.
  const std::pair<int, Color3> cases[] = {{0, {0, 0, 0}}, {1, {0, 0, 0}}, {2, {255, 255, 255}}, {5, {0, 0, 0}}};
  for (const auto& [skin, colour] : cases) {
    SCOPED_TRACE(skin);
    // A new harness for each case, since the stored skin must be in place before the scene is
    // built.
    OptionHarness h;
    h.set("game_version", SaveValue::of_number(12));
    h.set("skin_selected", SaveValue::of_number(skin));
    OptionScene& s = h.enter();
    ASSERT_EQ(s.section_labels.size(), 4u);
    for (const NodeHandle label : s.section_labels) EXPECT_EQ(h.node(label).color, colour);
    EXPECT_EQ(h.node(s.section_labels[2]).position, (Vec2{20.0f, H - 75.0f}));
  }
}

TEST(OptionScene, StoredVolumesAndChoice) {
  OptionHarness h;
  h.set("sound_volume", SaveValue::of_number(1.7));
  h.set("effect_volume", SaveValue::of_number(0.25));
  // The fraction is cut off, not rounded: 7.9 becomes choice 7, as the label shows below.
  h.set("speedmeter_state", SaveValue::of_number(7.9));
  OptionScene& s = h.enter();
  EXPECT_EQ(get_music_volume(h.g().audio), 1.0f);
  EXPECT_EQ(get_effect_volume(h.g().audio), 0.25f);
  EXPECT_EQ(s.sliders[0].value, 1.7f) << "kept until the slider is set";
  // The thumb runs along 150 units. The position is limited to the full end although the value is
  // 1.7, while 0.25 gives 0.25 x 150 = 37.5.
  EXPECT_EQ(h.node(s.sliders[0].thumb_node).position.x, 150.0f) << "shown full";
  EXPECT_EQ(h.node(s.sliders[1].thumb_node).position.x, 37.5f);
  // A choice that names no text shows the key with the number.
  EXPECT_EQ(label_pixels(h, selector_label(h)), selector_picture("speed_meter_st7"));
}

TEST(OptionScene, MusicAlreadyPlayingGoesOn) {
  OptionHarness h;
  // Has to come before the scene is entered, which is when it decides whether to start its own
  // music. The voice starts in either case.
  play_music(h.g().audio, asset_reader(h.g().assets), "bgmogg/bgm1.ogg", 0.0f);
  h.enter();
  EXPECT_EQ(h.voices_of("bgmogg/bgm1.ogg"), 1);
  // voices_of gives -1 for a sound it cannot get, so 0 says both that the sound exists and that it
  // is not playing.
  EXPECT_EQ(h.voices_of("bgmogg/bgm0.ogg"), 0);
  EXPECT_EQ(h.voices_of("spvoiceogg/miki_option.ogg"), 1);
}

TEST(OptionScene, LoadingLockEndsInTheLastLoaderStep) {
  OptionHarness h;
  OptionScene& s = h.enter();
  // One step short of the 64 that end the lock, so that the single tick further down shows
  // everything being released in the same step.
  h.ticks(63);
  EXPECT_TRUE(s.loading);
  EXPECT_TRUE(h.has_loading_label());
  EXPECT_FALSE(h.menu_enabled(s.menu));
  EXPECT_TRUE(option_focusables(h.g()).empty());
  EXPECT_TRUE(focusable_items(h.g()).empty()) << "no button, skin or slider takes the focus";
  // BACK is refused while the Menu is disabled.
  tap(h, kBack);
  EXPECT_FALSE(h.g().scene_request);
  // Pressing a button stores the volumes, so a missing entry shows that the refused tap did not
  // reach BACK's action at all, beyond there being no scene request.
  EXPECT_FALSE(h.number("sound_volume"));
  h.ticks(1);
  EXPECT_FALSE(s.loading);
  EXPECT_FALSE(h.has_loading_label());
  EXPECT_TRUE(h.menu_enabled(s.menu));
  EXPECT_TRUE(s.sliders[0].enabled);
  EXPECT_EQ(h.node(s.sliders[1].thumb_node).opacity, 255);
}

TEST(OptionScene, FocusOrder) {
  OptionHarness h;
  OptionScene& s = h.enter_loaded();
  const Node& menu = h.node(s.menu);
  using K = FocusKind;
  const std::vector<FocusItem> expected = {
      {K::MenuButton, menu.children[0]},
      {K::MenuButton, menu.children[1]},
      {K::MenuButton, menu.children[2]},
      {K::MenuButton, menu.children[3]},
      {K::SceneItemActivated, s.skin_pictures[0]},
      {K::SceneItemActivated, s.skin_pictures[1]},
      {K::SceneItemAdjusted, s.sliders[0].root_node},
      {K::SceneItemAdjusted, s.sliders[1].root_node},
  };
  const auto same = [](const std::vector<FocusItem>& a, const std::vector<FocusItem>& b) {
    // The sizes are compared first because the loop below uses the positions of a to index b.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (a[i].kind != b[i].kind || a[i].node != b[i].node) return false;
    }
    return true;
  };
  EXPECT_TRUE(same(focusable_items(h.g()), expected)) << "skin 2 (current) is left out";
  // With the credits shown: CLOSE and the skins.
  tap(h, kInfo);
  // CLOSE sits in a Menu of its own, the panel's child with tag 39313, so it can be enabled while
  // the main Menu is disabled.
  const NodeHandle close = h.node(*child_by_tag(h.g().nodes, s.credits_panel, 39313)).children.front();
  // The sliders drop out because they are disabled, but the skins stay: the panel leaves the list
  // behind it in use.
  EXPECT_TRUE(same(focusable_items(h.g()), {{K::MenuButton, close},
                                            {K::SceneItemActivated, s.skin_pictures[0]},
                                            {K::SceneItemActivated, s.skin_pictures[1]}}));
  // The credits must be closed before the next part, as the selector belongs to the main Menu,
  // which is disabled while they are shown.
  tap(h, kClose);
  // With the dialog open: its close icon and its three choices alone.
  tap(h, kSpeedometer);
  ASSERT_TRUE(h.g().modal_menu);
  const std::vector<NodeHandle>& dialog = h.node(*h.g().modal_menu).children;
  ASSERT_EQ(dialog.size(), 4u);
  // Unlike the credits, the open dialog also takes the skins out of the focus order.
  EXPECT_TRUE(same(focusable_items(h.g()), {{K::MenuButton, dialog[0]},
                                            {K::MenuButton, dialog[1]},
                                            {K::MenuButton, dialog[2]},
                                            {K::MenuButton, dialog[3]}}));
}

TEST(OptionScene, BackActionWaitsHalfASecondAndStoresNoVolumes) {
  OptionHarness h;
  OptionScene& s = h.enter();
  h.ticks(18);  // 0.3 s
  on_back(h.g());
  EXPECT_FALSE(h.g().scene_request);
  h.ticks(12);
  EXPECT_FALSE(s.back_enabled);
  // The Delay's first step only starts its clock: 0.5 s have passed in the 31st.
  h.ticks(1);
  // The back action has a lock of its own, shorter than the loader's: after 31 of the 64 steps
  // on_back is accepted while the Menu would still refuse BACK.
  EXPECT_TRUE(s.back_enabled);
  EXPECT_TRUE(s.loading) << "LOADING is still shown";
  on_back(h.g());
  ASSERT_TRUE(h.g().scene_request);
  EXPECT_EQ(h.g().scene_request->target.scene, Scene::Title);
  EXPECT_EQ(h.g().scene_request->target.variant, static_cast<std::int32_t>(TitleEntry::BackToMenu));
  EXPECT_EQ(h.g().scene_request->kind, TransitionKind::Fade);
  EXPECT_EQ(h.g().scene_request->duration, 0.6f);
}

TEST(OptionScene, SliderChangeLeftByTheBackActionIsDropped) {
  OptionHarness h;
  OptionScene& s = h.enter_loaded();
  // Changes the slider and the mixer at once but writes nothing to the store, so the new volume
  // lasts only until something applies the stored one.
  set_slider_value(h.g(), 0, 0.8f);
  EXPECT_EQ(get_music_volume(h.g().audio), 0.8f);
  on_back(h.g());
  ASSERT_TRUE(h.g().scene_request);
  EXPECT_FALSE(h.number("sound_volume"));
  EXPECT_FALSE(h.number("effect_volume"));
  (void)s;
  // The title applies the stored volumes: the change is gone.
  switch_scene(h.g(), h.g().scene_request->target);
  EXPECT_EQ(get_music_volume(h.g().audio), 0.5f);
}

TEST(OptionScene, BackButtonStoresTheMixerVolumesWidened) {
  SavedOptions saved;
  OptionHarness& h = saved.h;
  OptionScene& s = h.enter_loaded();
  // With the focus on a slider's root, Left lowers the value by one step of 0.1 and does not move
  // on to another item.
  set_focus(h.g(), FocusItem{FocusKind::SceneItemAdjusted, s.sliders[0].root_node});
  move_focus(h.g(), FocusDirection::Left);
  tap(h, kBack);
  ASSERT_TRUE(h.g().scene_request);
  EXPECT_EQ(h.g().scene_request->target.scene, Scene::Title);
  EXPECT_EQ(h.g().scene_request->target.variant, static_cast<std::int32_t>(TitleEntry::BackToMenu));
  EXPECT_EQ(h.g().scene_request->duration, 0.6f);
  // 0.5 - 0.1 in single precision is 0.4000000059604645 as a double.
  EXPECT_EQ(h.number("sound_volume"), 0.4000000059604645);
  EXPECT_EQ(h.number("effect_volume"), 0.5);
  // Read right after the tap with no tick in between: the button itself has the store written to
  // disk.
  const std::string file = saved.file();
  EXPECT_NE(file.find("\"sound_volume\": 0.4000000059604645"), std::string::npos) << file;
  EXPECT_NE(file.find("\"effect_volume\": 0.5"), std::string::npos) << file;
  EXPECT_EQ(h.voices_of("seogg/se01.ogg"), 0) << "BACK makes no sound of its own";
}

TEST(OptionScene, TutorialIsRequestedAsARunFromTheOptions) {
  OptionHarness h;
  h.enter_loaded();
  tap(h, kTutorial);
  EXPECT_EQ(h.voices_of("seogg/se01.ogg"), 1);
  ASSERT_TRUE(h.g().scene_request);
  const SceneRequest r = *h.g().scene_request;
  EXPECT_EQ(r.target.scene, Scene::RunWithTutorial);
  EXPECT_TRUE(r.target.flag);
  EXPECT_EQ(r.target.variant, 0);
  EXPECT_EQ(r.kind, TransitionKind::Fade);
  EXPECT_EQ(r.duration, 0.6f);
  EXPECT_EQ(h.number("sound_volume"), 0.5);
  // The request names RunWithTutorial, but the scene that results is of kind Run, with its
  // tutorial set. The flag checked above goes with from_options, which records where the run was
  // started.
  switch_scene(h.g(), r.target);
  ASSERT_EQ(scene_kind(h.g()), Scene::Run);
  ASSERT_TRUE(play_scene(h.g()).tutorial);
  EXPECT_TRUE(play_scene(h.g()).tutorial->from_options);
}

TEST(OptionScene, CreditsPanel) {
  OptionHarness h;
  // The texts must be in the table before entering, as the labels are drawn while the scene is
  // built. The expected pictures show them after normalize_line_ends: CRLF becomes a plain line
  // feed and the final line end is dropped.
  h.g().string_table["Credits0"] = "First\r\nSecond\r\n";
  h.g().string_table["Credits1"] = "Left\nRight";
  OptionScene& s = h.enter_loaded();
  const Node& panel = h.node(s.credits_panel);
  ASSERT_GE(panel.children.size(), 3u);
  EXPECT_EQ(label_pixels(h, panel.children[0]),
            rendered("First\nSecond", 220.0f, H, 14.0f, TextAlignment::Left, VerticalAlignment::Top, "monospace"));
  EXPECT_EQ(h.node(panel.children[0]).position, (Vec2{W - 460.0f, -30.0f}));
  EXPECT_EQ(label_pixels(h, panel.children[1]),
            rendered("Left\nRight", 220.0f, H, 12.0f, TextAlignment::Left, VerticalAlignment::Top, "monospace"));
  // Empties the mixer of the music and voice started on entering, leaving the count below to this
  // tap alone.
  h.forget_voices();
  tap(h, kInfo);
  EXPECT_EQ(h.voices_of("seogg/se01.ogg"), 1);
  EXPECT_TRUE(h.node(s.credits_panel).visible);
  EXPECT_FALSE(h.menu_enabled(s.menu));
  EXPECT_FALSE(s.sliders[0].enabled);
  EXPECT_EQ(h.node(s.sliders[0].thumb_node).opacity, 128);
  EXPECT_EQ(h.number("sound_volume"), 0.5) << "every button stores the volumes";
  // Above everything else of the layer.
  for (const NodeHandle child : h.node(s.layer).children) {
    if (child != s.credits_panel) {
      EXPECT_LT(h.node(child).z_order, 65536);
    }
  }
  // The panel takes no touches: the skin list behind it still drags.
  h.press(170, 270);
  EXPECT_TRUE(h.g().press_to_scene);
  h.release(170, 270);
  tap(h, kClose);
  EXPECT_FALSE(h.node(s.credits_panel).visible);
  EXPECT_TRUE(h.menu_enabled(s.menu));
  EXPECT_TRUE(s.sliders[1].enabled);
  EXPECT_EQ(h.node(s.sliders[1].thumb_node).opacity, 255);
  // The CLOSE button is out of reach while the panel is hidden.
  tap(h, kClose);
  EXPECT_FALSE(h.node(s.credits_panel).visible);
}

TEST(OptionScene, SkinChosenFromBehindTheCredits) {
  OptionHarness h;
  h.set("game_version", SaveValue::of_number(12));
  // Skin 0 keeps the list at x 0. With the default skin 2 it would rest at -170, and the point
  // tapped below would hit picture 2 (10 - 170 + 340 + 85 = 265), which is the current skin and
  // chooses nothing.
  h.set("skin_selected", SaveValue::of_number(0));
  OptionScene& s = h.enter_loaded();
  tap(h, kInfo);
  // Picture 1 of the list at x 0: 10 + 170 + 85.
  h.tap(265.0f, 220.0f);
  // The choice takes effect 0.1 s after the release, about 6 ticks, so 8 are enough to see it made
  // but too few for the reload to end.
  h.ticks(8);
  EXPECT_EQ(s.current_skin, 1);
  EXPECT_TRUE(s.loading);
  h.ticks(9);
  EXPECT_FALSE(s.loading);
  // The lock's end enables the Menu and the sliders, the credits still shown.
  EXPECT_TRUE(h.node(s.credits_panel).visible);
  EXPECT_TRUE(h.menu_enabled(s.menu));
  EXPECT_TRUE(s.sliders[0].enabled);
}

TEST(OptionScene, SpeedometerChoicesAreStored) {
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    // Each choice gets its own folder and game, so that a number stored in an earlier round cannot
    // satisfy the checks of a later one.
    SavedOptions saved;
    OptionHarness& h = saved.h;
    OptionScene& s = h.enter_loaded();
    tap(h, kSpeedometer);
    ASSERT_TRUE(h.g().modal_menu);
    const auto dialog = child_by_tag(h.g().nodes, s.layer, 10002);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(h.node(*dialog).scale, (Vec2{0.0f, 0.0f}));
    // The dialog starts at scale 0 and is at full size within these 20 ticks; the choice's point
    // below is only right from then on.
    h.ticks(20);
    EXPECT_EQ(h.node(*dialog).scale, (Vec2{1.0f, 1.0f}));
    const std::vector<NodeHandle> buttons = h.node(*h.g().modal_menu).children;
    ASSERT_EQ(buttons.size(), 4u);
    // The dialog's first button is the close icon, hence k + 1. A choice's tag equals the number
    // that is stored for it.
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(h.node(buttons[static_cast<std::size_t>(k + 1)]).tag, k);
      EXPECT_EQ(h.node(buttons[static_cast<std::size_t>(k + 1)]).opacity, 170);
    }
    // Only the dialog takes touches: BACK under it is out of reach.
    tap(h, kBack);
    EXPECT_FALSE(h.g().scene_request);
    tap(h, dialog_choice(n));
    // For choice 0 the label looks the same as with nothing stored, so this entry is what shows
    // that the tap was taken.
    EXPECT_EQ(h.number("speedmeter_state"), static_cast<double>(n));
    EXPECT_NE(saved.file().find("\"speedmeter_state\": " + std::to_string(n)), std::string::npos) << saved.file();
    EXPECT_EQ(label_pixels(h, selector_label(h)), selector_picture("speed_meter_st" + std::to_string(n)));
    // Storing and the new label are immediate; only the dialog's removal waits for its closing
    // animation, which is over within 20 ticks.
    h.ticks(20);
    EXPECT_FALSE(child_by_tag(h.g().nodes, s.layer, 10002));
    EXPECT_FALSE(h.g().modal_menu);
  }
}

TEST(OptionScene, SpeedometerDialogClosedByTheBackAction) {
  OptionHarness h;
  OptionScene& s = h.enter_loaded();
  tap(h, kSpeedometer);
  h.ticks(20);
  // The close icon turns orange while pressed.
  const NodeHandle close = h.node(*h.g().modal_menu).children.front();
  const NodeHandle icon = h.node(close).children.front();
  EXPECT_EQ(h.node(icon).color, (Color3{0, 0, 0}));
  h.press(kDialogClose.x, kDialogClose.y);
  EXPECT_EQ(h.node(icon).color, (Color3{255, 102, 0}));
  // Sliding off gives the icon its colour back, and the release out there must not count as a
  // click: the dialog is still present afterwards.
  h.move(10, 10);
  EXPECT_EQ(h.node(icon).color, (Color3{0, 0, 0}));
  h.release(10, 10);
  ASSERT_TRUE(child_by_tag(h.g().nodes, s.layer, 10002));
  on_back(h.g());
  EXPECT_FALSE(h.g().scene_request) << "the back action closes the dialog, not the scene";
  h.ticks(10);
  EXPECT_TRUE(child_by_tag(h.g().nodes, s.layer, 10002)) << "it shrinks for 0.3 s";
  h.ticks(10);
  EXPECT_FALSE(child_by_tag(h.g().nodes, s.layer, 10002));
  EXPECT_FALSE(h.g().modal_menu);
  // Closing without a choice stores nothing, not even the 0 that the selector goes on showing.
  EXPECT_FALSE(h.number("speedmeter_state"));
  EXPECT_EQ(label_pixels(h, selector_label(h)), selector_picture("speed_meter_st0"));
}

TEST(OptionScene, NormalizeLineEnds) {
  // The rule equals cutting the text into lines and joining them with line feeds. "a\r\nb\r\n" has
  // the lines a and b and gives "a\nb"; "\n\n" is two empty lines and gives "\n", so only one
  // final line end is lost. A carriage return with no line feed after it is kept.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"a", "a"},
      {"a\n", "a"},
      {"a\r\nb\r\n", "a\nb"},
      {"a\n\nb", "a\n\nb"},
      {"\n\n", "\n"},
      {"a\rb", "a\rb"},
      {"a\r\n\r\nb", "a\n\nb"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalize_line_ends(in), out) << in;
}

TEST(OptionScene, OperationsOfAnotherSceneAreFatal) {
  // The options are deliberately not entered: each call below must end the process because another
  // scene is current.
  OptionHarness h;
  // EXPECT_DEATH runs the call in a child process, so the harness here survives for the next one,
  // and searches the child's error output for the given pattern.
  EXPECT_DEATH(on_option_scene_button(h.g(), 1), "les options ne sont pas la scène en cours");
  EXPECT_DEATH(set_sliders_enabled(h.g(), true), "les options ne sont pas la scène en cours");
  // The pattern may match any part of the output. This one also covers the text printed ahead of
  // the shared message and stops before its end.
  EXPECT_DEATH(select_skin(h.g(), 0), "internal error: entered unreachable code: les options ne sont pas la scène");
}

}  // namespace
}  // namespace q
