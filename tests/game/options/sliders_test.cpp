// The options' volume sliders: values along drags, the grab area, the
// mixer volumes, the preview, the keys and a track of no width.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/focus.hpp"
#include "game/options/fixture.hpp"
#include "game/options/sliders.hpp"

namespace q {
namespace {

using test::OptionHarness;
using test::W;

// Slider 1's container: its top centre at (W - 155, 150), 150 x 20 (the
// track's width and the thumb's height), so its lower-left corner is at
// (W - 230, 130). Slider 2's is 55 units lower.
constexpr float kLeft = W - 230.0f;
constexpr float kMusicBottom = 130.0f;
constexpr float kEffectBottom = 75.0f;

// Each case is one drag in a fresh scene. The value is the local x divided by the track's 150
// units and held to 0..1, so 37.5 gives 37.5 / 150 = 0.25 and 200 gives 1. Once the thumb is
// grabbed, y no longer matters, which is why the move to y -90 still counts.
TEST(OptionSliders, ValuesAlongADrag) {
  struct Step {
    float local_x;
    float local_y;
    float value;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // Local points of the press, then of the moves; the value after each.
  const Case cases[] = {
      {"middle, ends, clamps, far off",
       {{75, 10, 0.5f}, {0, 10, 0.0f}, {150, 10, 1.0f}, {200, 10, 1.0f}, {-50, 10, 0.0f}, {37.5f, -90, 0.25f}}},
      {"half a thumb left of the start", {{-5, 10, 0.0f}, {112.5f, 10, 0.75f}}},
      {"half a thumb right of the end", {{155, 0, 1.0f}, {30, 19, 0.2f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OptionHarness h;
    OptionScene& s = h.enter_loaded();
    bool first = true;
    for (const Step& step : c.steps) {
      const float x = kLeft + step.local_x;
      const float y = kMusicBottom + step.local_y;
      if (first) {
        h.press(x, y);
        // The moves mean something only if the scene took this press, so a miss ends the test
        // here.
        ASSERT_TRUE(h.g().press_to_scene);
        EXPECT_TRUE(s.sliders[0].grabbed);
        first = false;
      } else {
        h.move(x, y);
      }
      EXPECT_NEAR(s.sliders[0].value, step.value, 1e-5);
      EXPECT_NEAR(get_music_volume(h.g().audio), step.value, 1e-5) << "the music follows the thumb";
      // Thumb and bar are both laid out from the value and have to agree after each step: 0.25
      // puts the thumb at 37.5 and makes the bar 37.5 wide.
      EXPECT_NEAR(h.node(s.sliders[0].thumb_node).position.x, step.value * 150.0f, 1e-3);
      EXPECT_NEAR(h.node(s.sliders[0].bar_node).content_size.width, step.value * 150.0f, 1e-3);
    }
    const float last = c.steps.back().value;
    // Lets go far from the slider: the release point must not be read as one more step of the
    // drag.
    h.release(0, 0);
    EXPECT_NEAR(s.sliders[0].value, last, 1e-5) << "the release keeps the thumb's value";
    EXPECT_FALSE(s.sliders[0].grabbed);
    // Both volumes start at 0.5, and dragging the music must leave the other one there.
    EXPECT_EQ(get_effect_volume(h.g().audio), 0.5f);
  }
}

TEST(OptionSliders, GrabAreaAndThumbTint) {
  struct Case {
    float local_x;
    float local_y;
    bool grabbed;
  };
  const Case cases[] = {
      {-7.5f, 10, true}, {-8, 10, false}, {157, 10, true},   {158, 10, false},
      {75, 0, true},     {75, -1, false}, {75, 19.5f, true}, {75, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.local_x << ", " << c.local_y);
    OptionHarness h;
    OptionScene& s = h.enter_loaded();
    h.press(kLeft + c.local_x, kMusicBottom + c.local_y);
    // A press that misses is not claimed by the scene either, so both flags agree in each case.
    EXPECT_EQ(h.g().press_to_scene, c.grabbed);
    EXPECT_EQ(s.sliders[0].grabbed, c.grabbed);
    EXPECT_EQ(h.node(s.sliders[0].thumb_node).color, (c.grabbed ? Color3{166, 166, 166} : Color3{255, 255, 255}));
    h.release(kLeft + c.local_x, kMusicBottom + c.local_y);
    EXPECT_EQ(h.node(s.sliders[0].thumb_node).color, (Color3{255, 255, 255}));
  }
}

// Two widths are in play: the bar node is measured in the track's 150 units, its sprite rect in
// the picture's 300 pixels. The rect has to scale with the 300, or the bar would show the wrong
// part of the picture.
TEST(OptionSliders, BarShowsTheLeftPartOfItsPicture) {
  OptionHarness h;
  OptionScene& s = h.enter_loaded();
  const Node& bar = h.node(s.sliders[0].bar_node);
  // The progress picture is 300 pixels wide: the value shows 300 v of them.
  EXPECT_EQ(s.sliders[0].bar_pixels, (Size2{300.0f, 16.0f}));
  EXPECT_EQ(s.sliders[0].track_width, 150.0f);
  EXPECT_EQ(s.sliders[0].thumb_width, 15.0f);
  EXPECT_EQ(s.sliders[0].box_size, (Size2{150.0f, 20.0f}));
  // The starting value 0.5 shows 0.5 x 300 = 150 pixels; this only happens to equal the track's
  // width.
  EXPECT_EQ(std::get<SpriteContent>(bar.node_content).rect.width, 150.0f);
  for (const auto& [value, pixels] : {std::pair{0.0f, 0.0f}, {0.25f, 75.0f}, {1.0f, 300.0f}}) {
    set_slider_value(h.g(), 0, value);
    EXPECT_EQ(std::get<SpriteContent>(h.node(s.sliders[0].bar_node).node_content).rect.width, pixels) << value;
  }
}

// The thumb follows the pointer at once, 30 / 150 = 0.2 and then 120 / 150 = 0.8, while the mixer
// keeps 0.5. The release sets the volume and plays the sample voice, once per drag and not once
// per move.
TEST(OptionSliders, EffectVolumeChangesOnlyAtTheRelease) {
  OptionHarness h;
  OptionScene& s = h.enter_loaded();
  // Drops the voices noted so far, so the counts below start from nothing.
  h.forget_voices();
  h.press(kLeft + 30, kEffectBottom + 10);
  EXPECT_NEAR(s.sliders[1].value, 0.2f, 1e-5);
  h.move(kLeft + 120, kEffectBottom + 10);
  EXPECT_NEAR(s.sliders[1].value, 0.8f, 1e-5);
  EXPECT_EQ(get_effect_volume(h.g().audio), 0.5f);
  EXPECT_EQ(get_music_volume(h.g().audio), 0.5f);
  EXPECT_EQ(h.voices_of("spvoiceogg/miki_sfx.ogg"), 0);
  h.release(kLeft + 120, kEffectBottom + 10);
  EXPECT_NEAR(get_effect_volume(h.g().audio), 0.8f, 1e-5);
  EXPECT_EQ(h.voices_of("spvoiceogg/miki_sfx.ogg"), 1);
  // The music slider's release previews nothing.
  h.press(kLeft + 30, kMusicBottom + 10);
  h.release(kLeft + 30, kMusicBottom + 10);
  // The count runs on from the effect slider's release, so 1 here means that no new voice was
  // started.
  EXPECT_EQ(h.voices_of("spvoiceogg/miki_sfx.ogg"), 1);
}

TEST(OptionSliders, DisabledSlidersTakeNoPressButAHeldOneFollows) {
  OptionHarness h;
  OptionScene& s = h.enter();
  // Loading: the thumbs are dimmed and a press passes through.
  EXPECT_EQ(h.node(s.sliders[0].thumb_node).opacity, 128);
  EXPECT_EQ(h.node(s.sliders[1].thumb_node).displayed_opacity, 128);
  h.press(kLeft + 100, kMusicBottom + 10);
  EXPECT_FALSE(h.g().press_to_scene);
  // Had the press been taken, the value would now be 100 / 150, about 0.67.
  EXPECT_EQ(s.sliders[0].value, 0.5f);
  // Ends the refused press, so the one after loading begins a new gesture.
  h.release(kLeft + 100, kMusicBottom + 10);
  h.ticks(64);
  EXPECT_EQ(h.node(s.sliders[0].thumb_node).opacity, 255);
  EXPECT_TRUE(s.sliders[0].enabled);
  h.press(kLeft + 100, kMusicBottom + 10);
  // Switched off in the middle of a drag. The grab made before stays in force, so the move still
  // gives 15 / 150 = 0.1 and the release still lets go.
  set_sliders_enabled(h.g(), false);
  h.move(kLeft + 15, kMusicBottom + 10);
  EXPECT_NEAR(s.sliders[0].value, 0.1f, 1e-5);
  h.release(kLeft + 15, kMusicBottom + 10);
  EXPECT_FALSE(s.sliders[0].grabbed);
}

TEST(OptionSliders, ATrackOfNoWidthSetsTheVolumeToZero) {
  kit::ZipWriter w;
  kit::add_game_assets(w);
  // Text under the track picture's name leaves the track without a size; the assertion on
  // track_width makes sure of that before the rest relies on it.
  w.add_asset("sliderTrack.png", std::string_view("not a picture"));
  OptionHarness h(w.finish());
  OptionScene& s = h.enter_loaded();
  ASSERT_EQ(s.sliders[0].track_width, 0.0f);
  // The box is the thumb's: 15 x 20 around the top centre (W - 155, 150).
  const float left = W - 155.0f - 7.5f;
  h.press(left + 5, 140);
  ASSERT_TRUE(s.sliders[0].grabbed);
  // The press is 5 units into the thumb, but there is no width to divide by. The fraction is then
  // 0, and value and volume drop from 0.5 to 0.
  EXPECT_EQ(s.sliders[0].value, 0.0f);
  EXPECT_EQ(get_music_volume(h.g().audio), 0.0f);
  h.move(left + 14, 140);
  EXPECT_EQ(s.sliders[0].value, 0.0f);
  h.release(left + 14, 140);
  EXPECT_EQ(s.sliders[0].value, 0.0f);
  EXPECT_EQ(h.node(s.sliders[0].thumb_node).position.x, 0.0f);
  // The effect slider's preview on release: 0 as well.
  h.press(left + 5, 85);
  h.release(left + 5, 85);
  EXPECT_EQ(get_effect_volume(h.g().audio), 0.0f);
}

// Infinity is not clamped to the end of the range but treated like NaN. The bad number goes in by
// three ways, the setter, the preview and the fraction itself, so that none of them hands it on to
// the mixer or to a node's position.
TEST(OptionSliders, ValuesThatAreNoFiniteNumbersGiveZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (const float bad : {nan, inf, -inf}) {
    SCOPED_TRACE(bad);
    OptionHarness h;
    OptionScene& s = h.enter_loaded();
    set_slider_value(h.g(), 0, bad);
    EXPECT_EQ(s.sliders[0].value, 0.0f);
    EXPECT_EQ(get_music_volume(h.g().audio), 0.0f);
    EXPECT_EQ(h.node(s.sliders[0].thumb_node).position.x, 0.0f);
    preview_effect_volume(h.g(), SliderId::Effects, bad);
    EXPECT_EQ(get_effect_volume(h.g().audio), 0.0f);
    EXPECT_EQ(slider_fraction(bad, 150.0f), 0.0f);
  }
  // The width is guarded like the position, as 0 cannot be divided by. The last check is the plain
  // case, 30 / 150 = 0.2.
  EXPECT_EQ(slider_fraction(30.0f, 0.0f), 0.0f);
  EXPECT_EQ(slider_fraction(30.0f, inf), 0.0f);
  EXPECT_EQ(slider_fraction(30.0f, 150.0f), 0.2f);
}

TEST(OptionSliders, AStoredValueThatIsNoNumberStepsToZero) {
  OptionHarness h;
  // The number has to be stored before the scene is entered, because the slider takes its value
  // from the save on entering.
  h.set("sound_volume", SaveValue::of_number(std::numeric_limits<double>::quiet_NaN()));
  OptionScene& s = h.enter_loaded();
  // NaN is unequal even to itself, so EXPECT_EQ could not check this.
  EXPECT_TRUE(std::isnan(s.sliders[0].value)) << "the record keeps the stored value";
  EXPECT_EQ(h.node(s.sliders[0].thumb_node).position.x, 0.0f);
  set_focus(h.g(), FocusItem{FocusKind::SceneItemAdjusted, s.sliders[0].root_node});
  // A step of 0.1 added to NaN is still NaN, which ends as 0; the result is therefore 0 and not
  // 0.1.
  move_focus(h.g(), FocusDirection::Right);
  EXPECT_EQ(s.sliders[0].value, 0.0f);
  EXPECT_EQ(get_music_volume(h.g().audio), 0.0f);
}

// A key steps by 0.1 within 0..1: 0.95 goes to 1 and stays there, 0.05 goes to 0. The effect
// slider previews on each key, even when the second Right changes nothing, hence the 2; the music
// slider has no preview.
TEST(OptionSliders, ArrowKeysStepAFocusedSlider) {
  struct Case {
    std::size_t slider;
    double stored;
    std::vector<FocusDirection> keys;
    // One value for each key in the same order, as the loop reads both lists with one index.
    std::vector<float> values;
    int previews;
  };
  const Case cases[] = {
      {0, 0.95, {FocusDirection::Right, FocusDirection::Right}, {1.0f, 1.0f}, 0},
      {1, 0.95, {FocusDirection::Right, FocusDirection::Right}, {1.0f, 1.0f}, 2},
      {1, 0.5, {FocusDirection::Left, FocusDirection::Left}, {0.4f, 0.3f}, 2},
      {0, 0.05, {FocusDirection::Left}, {0.0f}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slider " << c.slider << " from " << c.stored);
    OptionHarness h;
    h.set(c.slider == 0 ? "sound_volume" : "effect_volume", SaveValue::of_number(c.stored));
    OptionScene& s = h.enter_loaded();
    h.forget_voices();
    const FocusItem item{FocusKind::SceneItemAdjusted, s.sliders[c.slider].root_node};
    set_focus(h.g(), item);
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      move_focus(h.g(), c.keys[i]);
      EXPECT_NEAR(s.sliders[c.slider].value, c.values[i], 1e-6);
      EXPECT_EQ(h.g().focus.node, item.node) << "the focus stays on the slider";
    }
    const float volume = c.slider == 0 ? get_music_volume(h.g().audio) : get_effect_volume(h.g().audio);
    EXPECT_NEAR(volume, c.values.back(), 1e-6);
    EXPECT_EQ(h.voices_of("spvoiceogg/miki_sfx.ogg"), c.previews);
  }
}

TEST(OptionSliders, UpAndDownMoveTheFocusOffASlider) {
  OptionHarness h;
  OptionScene& s = h.enter_loaded();
  set_focus(h.g(), FocusItem{FocusKind::SceneItemAdjusted, s.sliders[0].root_node});
  // Down is not taken as a step of the value: it goes on to the next slider and leaves this one at
  // 0.5.
  move_focus(h.g(), FocusDirection::Down);
  EXPECT_EQ(h.g().focus.node, s.sliders[1].root_node);
  EXPECT_EQ(s.sliders[0].value, 0.5f);
}

}  // namespace
}  // namespace q
