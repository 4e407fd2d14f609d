// The pause by the button, the P key and the pad's START with their gates;
// the run standing still while paused and going on after the resume; the
// pause and result menus' items; AGAIN and QUIT from the pause and from the
// result; the music paused, resumed and stopped.
#include <gtest/gtest.h>

#include "audio/audio_services.hpp"
#include "fixture.hpp"
#include "game/gallery/state.hpp"
#include "game/play/entry.hpp"
#include "game/play/pause.hpp"
#include "game/play/states.hpp"
#include "game/play/tags.hpp"
#include "node/action_pass.hpp"

namespace q {
namespace {

using test::ReplayEvent;
using test::ReplayEventKind;

// Builds run scenes and drives them either through a replay script or by calling the play
// functions and key_down directly. What happened is read back from the paused flag, the play state
// with its saved copy, the menu nodes and the mixer's voices. A pause saves the kind it interrupts
// and a resume gives it back, so most tests look at both sides of that pair. Tests that enter a
// state through set_play_state first stop the play root's actions, so that nothing still running
// there goes on beside the state set by hand.
constexpr float kH = 320.0f;

// Overrides nothing, so the base class's own behaviour is the output. The music test installs it
// to give the audio an output object while it looks at the mixer's voices.
class SilentOutput final : public AudioOutput {};

// The point is filled in for every kind of event; the launch script's press and release rely on it
// and so happen at one and the same place.
ReplayEvent event(int tick, ReplayEventKind kind) {
  ReplayEvent e;
  e.tick = tick;
  e.kind = kind;
  e.point = Vec2{100.0f, 250.0f};
  return e;
}

ReplayEvent key(int tick, ReplayEventKind kind, Key k) {
  ReplayEvent e = event(tick, kind);
  e.key = k;
  return e;
}

// The buttons are the whole set held from that tick on, not a change: 0 releases everything, and a
// button that stays down must be named again in the next event.
ReplayEvent pad(int tick, std::int32_t buttons) {
  ReplayEvent e = event(tick, ReplayEventKind::Pad);
  e.pad = {buttons, 0, 0};
  return e;
}

// Single bits of the button word, so both held together are 0x0030.
constexpr std::int32_t kPadStart = 0x0010;
constexpr std::int32_t kPadBack = 0x0020;

// Three parallel lists, one entry per menu item; the index is the item's tag minus 1.
struct Items {
  std::vector<bool> enabled;
  std::vector<bool> shown;
  std::vector<Color3> colours;
};

// Reads the items with tags 1 to 4 in order. The visible flag is the item's own and says nothing
// of the panel around it. An item whose content is not a button makes std::get throw.
Items menu_items(Game& g) {
  Items items;
  for (std::int32_t tag = 1; tag <= 4; ++tag) {
    const Node& item = test::node_of(g, test::child(g, play_scene(g).pause_menu, tag));
    items.enabled.push_back(std::get<ButtonContent>(item.node_content).enabled);
    items.shown.push_back(item.visible);
    items.colours.push_back(item.color);
  }
  return items;
}

TEST(PlayPause, RoutesAndTheirGates) {
  enum class Route { Button, KeyP, Escape };
  enum class Gate { None, Tutorial, GalleryPage, PendingSwitch, Transition };
  struct Case {
    Route route;
    play::PlayStateKind kind;
    Gate gate;
    bool pauses;
  };
  // The kind decides for both the button and P: Start and Flight can be paused, the other three
  // cannot. The gates stop P alone, which is why Start with a tutorial pauses by the button but
  // not by P.
  const Case cases[] = {
      {Route::Button, play::PlayStateKind::Start, Gate::None, true},
      {Route::Button, play::PlayStateKind::Flight, Gate::None, true},
      {Route::Button, play::PlayStateKind::Ready, Gate::None, false},
      {Route::Button, play::PlayStateKind::Loading, Gate::None, false},
      {Route::Button, play::PlayStateKind::Result, Gate::None, false},
      // The button checks none of the toggle's conditions.
      {Route::Button, play::PlayStateKind::Start, Gate::Tutorial, true},
      {Route::Button, play::PlayStateKind::Flight, Gate::GalleryPage, true},
      {Route::Button, play::PlayStateKind::Start, Gate::PendingSwitch, true},
      {Route::KeyP, play::PlayStateKind::Start, Gate::None, true},
      {Route::KeyP, play::PlayStateKind::Flight, Gate::None, true},
      {Route::KeyP, play::PlayStateKind::Ready, Gate::None, false},
      {Route::KeyP, play::PlayStateKind::Loading, Gate::None, false},
      {Route::KeyP, play::PlayStateKind::Result, Gate::None, false},
      {Route::KeyP, play::PlayStateKind::Start, Gate::Tutorial, false},
      {Route::KeyP, play::PlayStateKind::Flight, Gate::GalleryPage, false},
      {Route::KeyP, play::PlayStateKind::Start, Gate::PendingSwitch, false},
      {Route::KeyP, play::PlayStateKind::Flight, Gate::Transition, false},
      // The back action neither opens the pause menu.
      {Route::Escape, play::PlayStateKind::Start, Gate::None, false},
      {Route::Escape, play::PlayStateKind::Flight, Gate::None, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "route " << static_cast<int>(c.route) << ", state " << static_cast<int>(c.kind)
                                    << ", gate " << static_cast<int>(c.gate));
    // A new run per case, since the gates and the pause leave their marks in the game.
    auto run = test::built_run(Skin::WayToSchool);
    run->run_until(110);
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    ASSERT_EQ(r.play_state.kind, play::PlayStateKind::Start);
    // Overwrites the kind alone, without set_play_state, so nothing that entering the state would
    // do takes place.
    r.play_state.kind = c.kind;
    switch (c.gate) {
      case Gate::Tutorial:
        // An empty tutorial is enough, as its mere presence is the gate.
        r.tutorial.emplace();
        break;
      case Gate::GalleryPage:
        g.scene.page_over_run = make_scene_record<GalleryPageScene>();
        break;
      case Gate::PendingSwitch:
        // No tick follows, so the switch stays pending while the route is tried.
        g.pending_switch = cut_request(SceneTarget{Scene::Title});
        break;
      case Gate::Transition:
        g.transition = Transition{};
        break;
      case Gate::None:
        break;
    }
    // The button's route is a direct call of pause_game; the keys go through the game's own key
    // handling.
    if (c.route == Route::Button) play::pause_game(g);
    if (c.route == Route::KeyP) g.key_down(Key::P, {}, false);
    if (c.route == Route::Escape) g.key_down(Key::Escape, {}, false);
    EXPECT_EQ(g.paused, c.pauses);
    EXPECT_EQ(r.play_state.kind, c.pauses ? play::PlayStateKind::Pause : c.kind);
    // A refused pause must leave the saved state alone too, or a later resume would bring back a
    // wrong kind.
    EXPECT_EQ(r.saved_play_state.kind, c.pauses ? c.kind : play::PlayStateKind::None);
    EXPECT_EQ(test::node_of(g, r.pause_panel).visible, c.pauses);
  }
}

TEST(PlayPause, PadStartTogglesUnlessBackIsHeld) {
  test::ReplaySetup setup = test::run_setup(Skin::WayToSchool);
  // START pressed and released: pause; again: resume; released while BACK
  // is held: nothing.
  for (const auto& e : {pad(110, kPadStart), pad(112, 0), pad(120, kPadStart), pad(122, 0), pad(130, kPadBack),
                        pad(131, kPadBack | kPadStart), pad(133, kPadBack), pad(134, 0)}) {
    setup.script.push_back(e);
  }
  test::ReplayRun run(setup);
  // START is still held at tick 111 and nothing has happened: the toggle acts on the release at
  // 112, not on the press at 110.
  run.run_until(111);
  EXPECT_FALSE(run.game().paused);
  run.run_until(112);
  EXPECT_TRUE(run.game().paused);
  EXPECT_EQ(play_scene(run.game()).saved_play_state.kind, play::PlayStateKind::Start);
  run.run_until(122);
  EXPECT_FALSE(run.game().paused);
  EXPECT_EQ(play_scene(run.game()).play_state.kind, play::PlayStateKind::Start);
  // Tick 140 lies past both releases, START's at 133 under a held BACK and BACK's own at 134;
  // neither may pause.
  run.run_until(140);
  EXPECT_FALSE(run.game().paused);
}

// Two runs of one script, one of them paused by P for 30 ticks: after the
// resume it is the other one 30 ticks later, in the power phase of the
// launch meter and in the flight.
TEST(PlayPause, WhilePausedTheRunStandsStillAndGoesOnAfterTheResume) {
  const auto script = [](int pause_at, int pause_ticks) {
    test::ReplaySetup setup = test::run_setup(Skin::WayToSchool);
    // A pause before the release at 130 pushes the release back by its own length, so that both
    // runs hold the pointer for equally many unpaused ticks. With a pause of 30 at 120 the release
    // comes at 160: 46 ticks after the press, less 30 paused, is the 16 of the plain run. A pause
    // at 260 comes after the release and shifts nothing.
    const int shift = pause_at < 130 && pause_ticks > 0 ? pause_ticks : 0;
    setup.script.push_back(event(114, ReplayEventKind::PointerPress));
    setup.script.push_back(event(130 + shift, ReplayEventKind::PointerRelease));
    if (pause_ticks > 0) {
      setup.script.push_back(key(pause_at, ReplayEventKind::KeyDown, Key::P));
      // The key goes up one tick after each press, so the press that resumes is a new one and not
      // a key still held.
      setup.script.push_back(key(pause_at + 1, ReplayEventKind::KeyUp, Key::P));
      setup.script.push_back(key(pause_at + pause_ticks, ReplayEventKind::KeyDown, Key::P));
      setup.script.push_back(key(pause_at + pause_ticks + 1, ReplayEventKind::KeyUp, Key::P));
    }
    return setup;
  };
  struct Seen {
    float bar;
    float distance;
    float height;
    play::PlayStateKind kind;
  };
  const auto seen = [](test::ReplayRun& run) {
    Game& g = run.game();
    const play::PlayScene& r = play_scene(g);
    return Seen{test::node_of(g, test::child(g, r.launch_meter, play::kTagMeterPowerBar)).scale.x, r.distance, r.height,
                r.play_state.kind};
  };
  // Tick 120 lies between the press at 114 and the release at 130, with the meter's bar moving;
  // 260 lies in the flight.
  for (const int pause_at : {120, 260}) {
    SCOPED_TRACE(pause_at);
    test::ReplayRun plain(script(pause_at, 0));
    test::ReplayRun paused(script(pause_at, 30));
    plain.run_until(pause_at - 1);
    paused.run_until(pause_at - 1);
    const Seen before = seen(paused);
    // The last tick of the pause, as the resuming press comes at pause_at + 30. The values must
    // equal those before the pause exactly, since nothing may have advanced them.
    paused.run_until(pause_at + 29);
    EXPECT_TRUE(paused.game().paused);
    const Seen during = seen(paused);
    EXPECT_EQ(during.bar, before.bar);
    EXPECT_EQ(during.distance, before.distance);
    EXPECT_EQ(during.height, before.height);
    EXPECT_EQ(during.kind, play::PlayStateKind::Pause);
    // At n = 0 the tick of the resuming press is set against the plain run's tick pause_at, so the
    // step that resumes already moves the run. For the pause at 120 the 60 ticks take in the
    // release too, at n = 10.
    for (int n = 0; n < 60; ++n) {
      plain.run_until(pause_at + n);
      paused.run_until(pause_at + 30 + n);
      const Seen a = seen(plain);
      const Seen b = seen(paused);
      ASSERT_EQ((std::array<float, 3>{a.bar, a.distance, a.height}),
                (std::array<float, 3>{b.bar, b.distance, b.height}))
          << "tick " << pause_at + n;
      ASSERT_EQ(a.kind, b.kind);
    }
    // The last compared tick is 179 or 319 of the plain run: the launch is let go but not yet in
    // flight, or the flight still goes on.
    EXPECT_EQ(seen(paused).kind, pause_at < 130 ? play::PlayStateKind::Ready : play::PlayStateKind::Flight);
  }
}

TEST(PlayPause, TheMusicPausedResumedAndStopped) {
  auto run = test::built_run(Skin::WayToSchool);
  Game& g = run->game();
  g.audio.mixer->set_output_format(2, 48000);
  g.audio.output = std::make_unique<SilentOutput>();
  play::PlayScene& r = play_scene(g);
  stop_all_actions(g.nodes, r.play_root);
  play::set_play_state(g, play::PlayState{play::PlayStateKind::Flight});
  // Entering the flight through set_play_state started the music; writing the kind by hand, as
  // further down, starts nothing.
  ASSERT_TRUE(is_music_playing(g.audio));
  play_sound(g.audio, asset_reader(g.assets), "seogg/se09.ogg", true, 1.0f);
  play::pause_game(g);
  // Paused music counts as not playing although its voice stays in the mixer, so the number of
  // voices tells paused from stopped.
  EXPECT_FALSE(is_music_playing(g.audio));
  ASSERT_EQ(g.audio.mixer->voices().size(), 1u);  // the effect stopped, the music kept
  play::resume_game(g);
  EXPECT_TRUE(is_music_playing(g.audio));
  // Back in the start state the music stays paused.
  r.play_state.kind = play::PlayStateKind::Start;
  play::pause_game(g);
  play::resume_game(g);
  EXPECT_FALSE(is_music_playing(g.audio));
  // QUIT stops it.
  play::on_pause_quit(g, r.pause_menu);
  // No voice is left, where a mere pause would have kept the music's.
  EXPECT_TRUE(g.audio.mixer->voices().empty());
}

TEST(PlayPause, FromTheFlightAllThreeAndInTheResultNoResume) {
  auto run = test::built_run(Skin::WayToSchool);
  Game& g = run->game();
  play::PlayScene& r = play_scene(g);
  stop_all_actions(g.nodes, r.play_root);
  play::set_play_state(g, play::PlayState{play::PlayStateKind::Flight});
  play::pause_game(g);
  Items items = menu_items(g);
  // Index 3, the item with tag 4, is disabled and hidden both here and in the result; index 0
  // differs between the two.
  EXPECT_EQ(items.enabled, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(items.shown, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(items.colours[1], kWhite);
  EXPECT_EQ(items.colours[3], (Color3{127, 127, 127}));
  for (std::int32_t j = 0; j < 3; ++j) {
    // The three shown items stand 40 apart from the top down: y 293, 253 and 213.
    EXPECT_EQ(test::node_of(g, test::child(g, r.pause_menu, j + 1)).position,
              (Vec2{75.0f, kH - 27.0f - 40.0f * static_cast<float>(j)}));
  }
  // The panel's resting height in a pause, the base for the result's offsets below.
  const float panel_y = test::node_of(g, r.pause_panel).position.y;
  play::resume_game(g);
  EXPECT_EQ(r.play_state.kind, play::PlayStateKind::Flight);

  // The result: the menu drops in from 200 above and rests 40 higher.
  play::set_play_state(g, play::PlayState{play::PlayStateKind::Result, 12.5f, 30.0f, 50.0f});
  // The result shows the same panel without the paused flag, so the steps go on and can move the
  // menu down.
  EXPECT_FALSE(g.paused);
  items = menu_items(g);
  EXPECT_EQ(items.enabled, (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(items.shown, (std::vector<bool>{false, true, true, false}));
  EXPECT_TRUE(test::node_of(g, r.pause_panel).visible);
  EXPECT_FALSE(test::node_of(g, r.pause_button_menu).visible);
  EXPECT_EQ(test::node_of(g, r.pause_panel).position.y, panel_y + 200.0f);
  // 0.5 s down by 160: half way after 15 passes of 1/60 s.
  run->run_until(run->ticks() + 16);
  EXPECT_NEAR(test::node_of(g, r.pause_panel).position.y, panel_y + 120.0f, 0.01f);
  // Completes the 30 passes; the end position is met exactly, while the half-way one needs a
  // tolerance.
  run->run_until(run->ticks() + 15);
  EXPECT_EQ(test::node_of(g, r.pause_panel).position.y, panel_y + 40.0f);
  // Neither the button nor the toggle pauses the result.
  play::pause_game(g);
  g.key_down(Key::P, {}, false);
  EXPECT_FALSE(g.paused);
  EXPECT_EQ(r.play_state.kind, play::PlayStateKind::Result);
}

TEST(PlayPause, AgainAndQuitFromTheResult) {
  for (const bool again : {false, true}) {
    auto run = test::built_run(Skin::WayToSchool);
    Game& g = run->game();
    play::PlayScene& r = play_scene(g);
    stop_all_actions(g.nodes, r.play_root);
    play::set_play_state(g, play::PlayState{play::PlayStateKind::Flight});
    play::set_play_state(g, play::PlayState{play::PlayStateKind::Result, 12.5f, 30.0f, 50.0f});
    if (again)
      play::on_pause_again(g, r.pause_menu);
    else
      play::on_pause_quit(g, r.pause_menu);
    EXPECT_FALSE(g.paused);
    // The item only hides the panel and leaves a request; the state stays Result until the switch
    // is carried out.
    EXPECT_EQ(r.play_state.kind, play::PlayStateKind::Result);
    EXPECT_FALSE(test::node_of(g, r.pause_panel).visible);
    // Asserted, as the next line reads through the optional.
    ASSERT_TRUE(g.scene_request);
    // AGAIN goes by way of the interlude and not straight into a new run, so the scene after the
    // ticks is not a run for either item.
    EXPECT_EQ(g.scene_request->target.scene, again ? Scene::Interlude : Scene::Title);
    // The switch at the end of the step ends the run.
    run->tick();
    run->tick();
    EXPECT_NE(scene_kind(g), Scene::Run);
  }
}

TEST(PlayPause, AMenuLackingAnItemIsLeftAloneButThePauseHolds) {
  auto run = test::built_run(Skin::WayToSchool);
  run->run_until(110);
  Game& g = run->game();
  play::PlayScene& r = play_scene(g);
  // One item missing is enough: the panel then stays hidden, while the flag and the play state
  // change as in any other pause.
  remove_node_tree(g.nodes, test::child(g, r.pause_menu, play::kTagPauseQuit));
  play::pause_game(g);
  EXPECT_TRUE(g.paused);
  EXPECT_EQ(r.play_state.kind, play::PlayStateKind::Pause);
  EXPECT_FALSE(test::node_of(g, r.pause_panel).visible);
  // P twice: paused again after a resume; the second press takes kind 5.
  g.key_down(Key::P, {}, false);
  EXPECT_FALSE(g.paused);
  EXPECT_EQ(r.play_state.kind, play::PlayStateKind::Start);
  g.key_down(Key::P, {}, false);
  EXPECT_TRUE(g.paused);
  // Escape does not close it.
  g.key_down(Key::Escape, {}, false);
  EXPECT_TRUE(g.paused);
}

}  // namespace
}  // namespace q
