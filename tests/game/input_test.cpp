// Window input and pads on a Game: the inverse letterbox, mouse and touch,
// the keys (with the display toggle's Enter) and the pad edges from a
// scripted pad source.
#include "game/input.hpp"

#include <gtest/gtest.h>

#include "game/focus.hpp"
#include "game/pad_decoding_cases.hpp"
#include "game/play/state.hpp"
#include "game/ui_harness.hpp"
#include "platform/gamepad.hpp"

namespace q {
namespace {

using test::UiHarness;

struct LetterboxCase {
  float w, h, x, y;
  Vec2 logical;
};

// Worked out from the letterbox in single precision: 800 x 600 has the
// viewport 800 x 449 at (0, 75) and k = 1.4062499; 1920 x 1080 has 1920 x
// 1079 and k = 3.3749998 (the width truncated, not the height's 3.375);
// 2560 x 1080 has 1920 x 1080 at (319, 0); 1000 x 1000 (narrower than 16:9)
// has 1000 x 562 at (0, 218) and k = 1.7578124.
TEST(WindowInput, InverseLetterboxTable) {
  const std::vector<LetterboxCase> cases = {
      {1280, 720, 0, 720, {0.0f, 0.0f}},
      {1280, 720, 1280, 0, {568.888916015625f, 320.0f}},
      {1280, 720, 640, 360, {284.4444580078125f, 160.0f}},
      {1280, 1024, 640, 512, {284.4444580078125f, 160.0f}},
      {1280, 1024, 0, 0, {0.0f, 387.5555419921875f}},
      {800, 600, 0, 525, {0.0f, 0.0f}},
      {800, 600, 400, 300, {284.4444580078125f, 160.00001525878906f}},
      {1920, 1080, 0, 0, {0.0f, 320.0000305175781f}},
      {1920, 1080, 1920, 1080, {568.888916015625f, 0.0f}},
      {2560, 1080, 319, 1080, {0.0f, 0.0f}},
      {2560, 1080, 0, 540, {-94.51852416992188f, 160.00001525878906f}},
      {1000, 1000, 500, 0, {284.4444580078125f, 444.87115478515625f}},
      {1000, 1000, 500, 781, {284.4444580078125f, 0.5688889026641846f}},
  };
  for (const LetterboxCase& k : cases) {
    const Vec2 p = window_to_logical(k.w, k.h, 568.888916015625f, 320.0f, k.x, k.y);
    EXPECT_EQ(p, k.logical) << k.w << "x" << k.h << " at " << k.x << "," << k.y << " gave " << p.x << "," << p.y;
  }
}

// A Button centred on the logical screen: window (640, 360) of 1280 x 720.
struct CentreButton : UiHarness {
  NodeHandle m;
  CentreButton() {
    m = menu();
    button(m, "c", 284.44446f, 160.0f);
  }
};

TEST(WindowInput, MouseLeftButtonOnly) {
  CentreButton h;
  Game& g = h.g();
  g.pointer_down(2, 640, 360);
  g.pointer_up(2, 640, 360);
  g.pointer_move(640, 360);
  g.pointer_up(0, 640, 360);  // never pressed: ignored
  EXPECT_TRUE(h.take_log().empty());
  g.pointer_down(0, 640, 360);
  EXPECT_TRUE(g.pointer_held);
  g.pointer_move(0, 0);
  g.pointer_up(0, 0, 0);
  EXPECT_FALSE(g.pointer_held);
  EXPECT_EQ(h.take_log(), (std::vector<std::string>{"c 1", "c 0"}));
  g.pointer_down(0, 640, 360);
  g.pointer_up(0, 640, 360);
  EXPECT_EQ(h.take_log(), (std::vector<std::string>{"c 1", "c 0", "tap c"}));
  // A press clears the focus first.
  set_focus(g, FocusItem{FocusKind::MenuButton, h.buttons["c"]});
  g.pointer_down(0, 10, 10);
  EXPECT_EQ(g.focus.kind, FocusKind::None);
  g.pointer_up(0, 10, 10);
}

TEST(WindowInput, TouchesDriveThePointerAndACancelKeepsIt) {
  UiHarness h;
  Game& g = h.g();
  play::PlayScene& run = test::enter_run(g, 2);
  g.touch(TouchPhase::Began, 5, 100, 100);
  EXPECT_TRUE(run.release_gate);
  g.touch(TouchPhase::Cancelled, 5, 100, 100);
  EXPECT_TRUE(g.pointer_held);
  EXPECT_TRUE(g.press_to_scene);
  g.touch(TouchPhase::Moved, 9, 120, 100);
  g.touch(TouchPhase::Ended, 9, 120, 100);
  EXPECT_FALSE(g.pointer_held);
  EXPECT_EQ(run.play_state.kind, play::PlayStateKind::Ready);
}

TEST(WindowInput, SpaceInTheStartStateIsATap) {
  UiHarness h;
  Game& g = h.g();
  play::PlayScene& run = test::enter_run(g, 2);
  g.key_down(Key::Space, {}, false);
  EXPECT_TRUE(run.release_gate);
  EXPECT_EQ(run.play_state.kind, play::PlayStateKind::Start);
  g.key_down(Key::Space, {}, true);  // auto-repeat: nothing
  g.key_up(Key::Space, {});
  EXPECT_EQ(run.play_state.kind, play::PlayStateKind::Ready);
}

TEST(WindowInput, DisplayToggleAndItsEnterKeyUp) {
  CentreButton h;
  Game& g = h.g();
  set_focus(g, FocusItem{FocusKind::MenuButton, h.buttons["c"]});
  h.take_log();
  const KeyModifiers alt{false, false, true, false};
  g.key_down(Key::Enter, alt, false);
  EXPECT_TRUE(g.borderless);
  ASSERT_TRUE(g.save_store.values.contains("displaysetting"));
  EXPECT_EQ(g.save_store.values.at("displaysetting").string, "borderless");
  // The toggle's Enter activates nothing, down or up.
  g.key_up(Key::Enter, alt);
  EXPECT_TRUE(h.take_log().empty());
  g.key_down(Key::F11, {}, false);
  EXPECT_FALSE(g.borderless);
  EXPECT_EQ(g.save_store.values.at("displaysetting").string, "window");
  g.key_down(Key::F11, {}, true);  // auto-repeat: nothing
  EXPECT_FALSE(g.borderless);
  // A plain Enter afterwards activates on its key-up as ever.
  g.key_down(Key::Enter, {}, false);
  g.key_up(Key::Enter, {});
  EXPECT_EQ(h.take_log(), (std::vector<std::string>{"c 1", "c 0", "tap c", "c 1"}));
  // Keypad Enter with Alt is an activate key, not the toggle.
  g.key_down(Key::KeypadEnter, alt, false);
  g.key_up(Key::KeypadEnter, alt);
  EXPECT_FALSE(g.borderless);
  EXPECT_EQ(h.take_log(), (std::vector<std::string>{"c 1", "c 0", "tap c", "c 1"}));
}

TEST(WindowInput, PauseToggleAndItsGates) {
  UiHarness h;
  Game& g = h.g();
  play::PlayScene& run = test::enter_run(g, 2);
  g.key_down(Key::P, {}, false);
  EXPECT_TRUE(g.paused);
  EXPECT_EQ(run.play_state.kind, play::PlayStateKind::Pause);
  EXPECT_EQ(run.saved_play_state.kind, play::PlayStateKind::Start);
  g.key_down(Key::P, {}, false);
  EXPECT_FALSE(g.paused);
  EXPECT_EQ(run.play_state.kind, play::PlayStateKind::Start);
  // Refused during a transition, in the ready state and in a tutorial.
  g.transition = Transition{TransitionKind::Fade, 0.5f};
  g.key_down(Key::P, {}, false);
  g.transition.reset();
  run.play_state.kind = play::PlayStateKind::Ready;
  g.key_down(Key::P, {}, false);
  run.play_state.kind = play::PlayStateKind::Flight;
  run.tutorial = play::Tutorial{};
  g.key_down(Key::P, {}, false);
  EXPECT_FALSE(g.paused);
  run.tutorial.reset();
  g.key_down(Key::P, {}, false);
  EXPECT_TRUE(g.paused);
}

TEST(WindowInput, ArrowsAndEscape) {
  UiHarness h;
  Game& g = h.g();
  const NodeHandle m = h.menu();
  h.button(m, "left", 100, 100);
  h.button(m, "right", 300, 100);
  g.key_down(Key::Down, {}, false);
  g.key_down(Key::Right, {}, false);
  EXPECT_TRUE(g.focus.node == h.buttons["right"]);
  switch_scene(g, SceneTarget{Scene::Gallery});
  // The gallery takes the back action once its entry is over.
  for (int i = 0; i < 31; ++i) tick_game(g);
  g.key_down(Key::Escape, {}, false);
  ASSERT_TRUE(g.scene_request);
  EXPECT_EQ(g.scene_request->target.scene, Scene::Title);
  EXPECT_EQ(g.scene_request->target.variant, static_cast<std::int32_t>(TitleEntry::BackToMenu));
}

TEST(GamePads, Decoding) {
  for (const test::PadDecodingCase& k : test::pad_decoding_cases()) {
    EXPECT_EQ(decode_pad(k.raw), k.state) << k.raw[0] << " " << k.raw[1] << " " << k.raw[2];
  }
}

TEST(GamePads, QuitChordOnceAndNothingElseWhileHeld) {
  UiHarness h;
  Game& g = h.g();
  play::PlayScene& run = test::enter_run(g, 2);
  const NodeHandle m = h.menu();
  h.button(m, "a", 100, 100);
  h.pads[0] = test::RawPad{kPadStart, 0, 0};
  h.pads[1] = test::RawPad{0, 0, 0};
  h.pad_update();
  h.pads[1] = test::RawPad{kPadBack, 0, 0};  // BACK on another pad joins the chord
  h.pad_update();
  EXPECT_EQ(h.quits, 1);
  h.pads[1] = test::RawPad{kPadBack | kPadUp | kPadA, 0, 0};
  for (int i = 0; i < 5; ++i) h.pad_update();
  EXPECT_EQ(h.quits, 1);
  EXPECT_EQ(g.focus.kind, FocusKind::None);
  EXPECT_TRUE(h.log.empty());
  // START released while BACK is still held: no pause.
  h.pads[0] = test::RawPad{0, 0, 0};
  h.pads[1] = test::RawPad{kPadBack, 0, 0};
  h.pad_update();
  EXPECT_FALSE(g.paused);
  EXPECT_EQ(run.play_state.kind, play::PlayStateKind::Start);
  // With BACK up in the previous update, releasing START pauses.
  h.pads[1] = test::RawPad{0, 0, 0};
  h.pad_update();
  h.pads[0] = test::RawPad{kPadStart, 0, 0};
  h.pad_update();
  h.pads[0] = test::RawPad{0, 0, 0};
  h.pad_update();
  EXPECT_TRUE(g.paused);
}

TEST(GamePads, BackOffOfAnEmptySlot) {
  UiHarness h;
  h.pads[0] = test::RawPad{0, 0, 0};
  h.pad_update();
  EXPECT_EQ(h.polls, (std::array<int, 4>{1, 1, 1, 1}));
  for (int i = 0; i < 120; ++i) h.pad_update();
  EXPECT_EQ(h.polls, (std::array<int, 4>{121, 1, 1, 1}));
  h.pads[2] = test::RawPad{kPadA, 0, 0};  // plugged in now
  h.pad_update();                         // the 122nd update polls slots 1 to 3 again
  EXPECT_EQ(h.polls, (std::array<int, 4>{122, 2, 2, 2}));
  EXPECT_EQ(h.g().previous_pads[4], 1);
  for (int i = 0; i < 121; ++i) h.pad_update();
  EXPECT_EQ(h.polls, (std::array<int, 4>{243, 3, 123, 3}));
}

TEST(GamePads, StickMovesTheFocusOncePerDeflection) {
  UiHarness h;
  Game& g = h.g();
  const NodeHandle m = h.menu();
  h.plain_button(m, "one", 100, 100);
  h.plain_button(m, "two", 200, 100);
  h.plain_button(m, "three", 300, 100);
  h.pads[0] = test::RawPad{0, 15698, 0};
  h.pad_update();
  EXPECT_EQ(g.focus.kind, FocusKind::None);
  h.pads[0] = test::RawPad{0, 15699, 0};
  h.pad_update();  // no focus: the first move takes "one"
  h.pad_update();
  h.pad_update();
  EXPECT_TRUE(g.focus.node == h.buttons["one"]);
  h.pads[0] = test::RawPad{0, 15698, 0};
  h.pad_update();
  h.pads[0] = test::RawPad{0, 32767, 0};
  h.pad_update();
  EXPECT_TRUE(g.focus.node == h.buttons["two"]);
  // A presses the focused Button and its release taps it; B goes back.
  h.pads[0] = test::RawPad{kPadA, 0, 0};
  h.pad_update();
  h.pads[0] = test::RawPad{0, 0, 0};
  h.pad_update();
  EXPECT_EQ(h.log, (std::vector<std::string>{"tap two"}));
}

}  // namespace
}  // namespace q
