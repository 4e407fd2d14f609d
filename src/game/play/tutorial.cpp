// The tutorial run.
//
// Sections: helpers; the retry text; the tutorial's start and steps; the
// per-step update; the release and SKIP; the stage views and lesson flights.
#include "game/play/tutorial.hpp"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "base/fatal.hpp"
#include "base/game_step.hpp"
#include "game/buttons.hpp"
#include "game/gallery_table.hpp"
#include "game/play/aerial_crash.hpp"
#include "game/play/cast.hpp"
#include "game/play/entry.hpp"
#include "game/play/flight.hpp"
#include "game/play/launch_meter.hpp"
#include "game/play/message_box.hpp"
#include "game/play/nodes.hpp"
#include "game/play/scene.hpp"
#include "game/play/states.hpp"
#include "game/play/tags.hpp"
#include "game/scene_switch.hpp"
#include "node/action_pass.hpp"
#include "text/bitmap_label.hpp"
#include "text/localize.hpp"
#include "ui/menu_nodes.hpp"

namespace q::play {

namespace {

constexpr Color3 kWhite{255, 255, 255};
constexpr Color3 kRed{255, 0, 0};
constexpr Color3 kGrey{127, 127, 127};

// Character ids of the cast.
constexpr std::uint32_t kTouko = 106;
constexpr std::uint32_t kKiri = 107;
constexpr std::uint32_t kMiki = 108;
constexpr std::uint32_t kYouko = 109;
constexpr std::uint32_t kMisato = 110;
constexpr std::uint32_t kSakuraba = 111;
constexpr std::uint32_t kTomoki = 112;

void voice(Game& game, std::string_view path) {
  play_sound(game.audio, asset_reader(game.assets), path, false, 1.0f);
}

// The node's own and displayed colour, passed down to its children.
void tint_passed_down(Game& game, NodeHandle node, Color3 color) {
  // The child handles are copied out during the edit, and the displayed colour is handed on only
  // after it, so the update of the children works on a list of its own.
  std::vector<NodeHandle> children;
  edit(game, node, [&](Node& n) {
    n.color = color;
    n.displayed_color = color;
    children = n.children;
  });
  for (const NodeHandle child : children) update_displayed_color(game.nodes, child, color);
}

void opacity_passed_down(Game& game, NodeHandle node, std::uint8_t opacity) {
  std::vector<NodeHandle> children;
  edit(game, node, [&](Node& n) {
    n.opacity = opacity;
    n.displayed_opacity = opacity;
    children = n.children;
  });
  for (const NodeHandle child : children) update_displayed_opacity(game.nodes, child, opacity);
}

// Three things change together: whether the menu answers, the skip button's own enabled flag and
// its tint, white when on and grey when off. Changing one alone would leave the button's look at
// odds with what it does.
void set_menu_on(Game& game, bool on) {
  const Tutorial& t = tutorial_state(game);
  set_menu_enabled(game.nodes, t.menu, on);
  edit(game, t.skip_button, [on](Node& n) {
    if (auto* button = std::get_if<ButtonContent>(&n.node_content)) button->enabled = on;
  });
  tint_passed_down(game, t.skip_button, on ? kWhite : kGrey);
}

void set_world_scale_one(Game& game) {
  const PlayScene& run = play_scene(game);
  for (const NodeHandle layer : {run.world_layer, run.near_background}) {
    edit(game, layer, [](Node& n) { n.scale = Vec2{1.0f, 1.0f}; });
  }
}

NodeHandle world_child(Game& game, std::int32_t tag) {
  return child_or_null(game, play_scene(game).world_layer, tag);
}

// A lesson flight from (x, y) at (vx, vy) with the listed cast, running.
void restart_lesson(Game& game, Vec2 start, Vec2 velocity, std::initializer_list<std::uint32_t> ids, float time_limit) {
  restrict_cast_queue(game, start.x, start.y, velocity.x, velocity.y,
                      std::span<const std::uint32_t>(ids.begin(), ids.size()));
  Tutorial& t = tutorial_state(game);
  t.hold = false;
  t.hold_requested = false;
  t.step_timer = 0.0f;
  t.time_limit = time_limit;
}

// Joins a stem and a number, so "Step1_Text_" and 2 give "Step1_Text_2". The lessons derive their
// text keys from sub_step this way, which ties the numbering of the string table to the order of
// the sub-steps.
std::string numbered_key(std::string_view stem, std::int32_t n) {
  return std::string(stem) + std::to_string(n);
}

// The lesson flight of steps 6 to 9: one step runs, then the run holds.
void restart_held_after_one_step(Game& game, Vec2 start, Vec2 velocity, std::initializer_list<std::uint32_t> ids,
                                 float time_limit) {
  restart_lesson(game, start, velocity, ids, time_limit);
  // Set after restart_lesson, which clears both hold flags. The next advance then runs a single
  // flight step, enough to put the new flight in place, and freezes it until a release lets it go.
  tutorial_state(game).hold_requested = true;
}

// Shared entry of steps 5 to 9. The text numbered 0 is already up when this returns, so sub_step
// starts at 1 and the next release brings up text 1. The flight is left held; steps 6 to 9 call
// restart_held_after_one_step afterwards, which has to come second because it replaces the hold
// set here.
void lesson_entry(Game& game, std::string_view first_key) {
  Tutorial& t = tutorial_state(game);
  t.return_step = kNoReturnStep;
  t.hold = true;
  t.hold_requested = false;
  play_scene(game).no_records = true;
  place_tutorial_message_box(game, 125.0f, true, 0.6f);
  set_tutorial_text(game, first_key);
  tutorial_state(game).sub_step = 1;
  clear_tutorial_stage(game);
  show_tutorial_message_box(game, true);
  if (const auto& box = tutorial_state(game).message_box) pop_in_message_box(game, box->container);
}

// Builds the message box afresh and starts the lesson at sub_step 0. A box from an earlier entry
// has its node tree removed before the record of it is dropped, since the handle to that tree is
// kept in the record. The skip button stays off until the practice flight of step 4 turns it on.
void enter_launch_lesson(Game& game) {
  Tutorial& t = tutorial_state(game);
  t.return_step = kNoReturnStep;
  if (t.message_box) {
    remove_node_tree(game.nodes, t.message_box->container);
    t.message_box.reset();
  }
  MessageBox box = make_message_box(game);
  tutorial_state(game).message_box = std::move(box);
  set_menu_on(game, false);
  tutorial_state(game).sub_step = 0;
  set_visible(game, play_scene(game).speed_group, false);
  set_tutorial_text(game, "Step1_Text_0");
  reset_tutorial_launch_view(game);
  pop_in_message_box(game, tutorial_state(game).message_box->container);
  play_music(game.audio, asset_reader(game.assets), "bgmogg/bgm2.ogg", 0.0f);
  voice(game, "spvoiceogg/tutorial01.ogg");
}

void add_guide_line(Game& game) {
  const float w = game.logical_size[0];
  const NodeHandle line = color_layer(game, Size2{w, 4.0f});
  edit(game, line, [](Node& n) {
    n.position = Vec2{0.0f, 48.0f};
    n.anchor = Vec2{0.0f, 0.0f};
  });
  set_color(game.nodes, line, kRed);
  set_opacity(game.nodes, line, 255);
  attach(game, play_scene(game).play_root, line, kTagGuideLine, kTagGuideLine);
}

// The arrow sways along the given vector while rotation turns the picture. The crash lesson uses a
// sway of (0, 10) with -90 degrees, the closing text of step 7 a sway of (10, 0) unturned. Both
// are attached under kTagGuideArrow, by which they are later removed.
void add_guide_arrow(Game& game, Vec2 sway, Vec2 position, float rotation) {
  const NodeHandle arrow = add_tutorial_arrow(game, sway.x, sway.y);
  edit(game, arrow, [position, rotation](Node& n) {
    n.position = position;
    n.rotation = Vec2{rotation, rotation};
  });
  attach(game, play_scene(game).play_root, arrow, kTagGuideArrow, kTagGuideArrow);
}

// Step 4 back to step 1: the practice launch judged.
void launch_verdict(Game& game) {
  const PlayScene& run = play_scene(game);
  const float a = run.chosen_angle;
  const float p = run.chosen_power;
  // A good launch goes to sub_step 4, from which a release leads on to step 5. Any other goes to
  // sub_step 3, whose text quotes the angle and power reached and from which a release returns to
  // the launch meter.
  if (good_launch(a, p)) {
    tutorial_state(game).sub_step = 4;
    voice(game, "spvoiceogg/tutorial02.ogg");
    set_tutorial_text(game, "Step1_Text_4");
    show_tutorial_message_box(game, true);
    return;
  }
  voice(game, "spvoiceogg/tutorial03.ogg");
  Tutorial& t = tutorial_state(game);
  t.sub_step = 3;
  if (t.message_box) {
    set_message_box_text(game, *t.message_box, format_retry_text(localize(game.string_table, "Step1_Text_3"), a, p));
  }
  show_tutorial_message_box(game, true);
  reset_tutorial_launch_view(game);
}

void end_tutorial(Game& game) {
  show_tutorial_message_box(game, false);
  stop_music(game.audio);
  // The way out depends on how the tutorial was opened: back to the options by a fade, or on to
  // the interlude by a shutter.
  if (tutorial_state(game).from_options) {
    request_scene(game, fade_request(SceneTarget{Scene::Options}, 0.6f));
  } else {
    request_scene(game, shutter_request(SceneTarget{Scene::Interlude}, 0.5f, 0.5f, 0.0f, 1.0f, 0.0f));
  }
}

// The flight steps unless held; a requested hold takes effect after that
// step. True when the step's checks follow.
bool advance(Game& game) {
  if (tutorial_state(game).hold) return false;
  play_step(game);
  Tutorial& t = tutorial_state(game);
  if (t.hold_requested) {
    t.hold = true;
    t.hold_requested = false;
    // Returns before the clock is advanced, so the single step of a held restart is not counted:
    // step_timer is still 0 when a release later lets the flight go.
    return false;
  }
  t.step_timer += kGameStep;
  return true;
}

// A limit of zero or less counts as reached at once: with step_timer 0 and time_limit -1 this is
// true. Lessons that use -1 for "no limit" must therefore test the sign of time_limit first.
bool limit_reached(const Tutorial& t) {
  return t.step_timer >= t.time_limit;
}

// Replays the demonstration of the current sub_step each time its limit runs out, until a release
// moves on. The starts, speeds and limits repeat those of advance_cast_lesson and have to be
// changed in both places.
void update_cast_lesson(Game& game) {
  if (!advance(game) || !limit_reached(tutorial_state(game))) return;
  Tutorial& t = tutorial_state(game);
  // Holds the flight by default; restart_lesson lifts the hold again in the cases that replay.
  // Sub-step 5 has no case, so its flight plays once and stays frozen at its end.
  t.hold = true;
  switch (t.sub_step) {
    case 2: {
      std::uint32_t id = kMiki;
      // The first flight, with kMiki, was started at cycle_index 0. The replays then go kKiri
      // (index 1), kTouko (index 2) and kMiki again (index 0), one every 1.5 s.
      if (t.cycle_index == 0) {
        id = kKiri;
        t.cycle_index = 1;
      } else if (t.cycle_index == 1) {
        id = kTouko;
        t.cycle_index = 2;
      } else {
        t.cycle_index = 0;
      }
      restart_lesson(game, Vec2{7.0f, 2.0f}, Vec2{10.0f, 0.0f}, {id}, 1.5f);
      PlayScene& run = play_scene(game);
      special_flag(run, SpecialMode::Touko) = false;
      special_flag(run, SpecialMode::Kiri) = false;
      special_flag(run, SpecialMode::Miki) = false;
      break;
    }
    case 3:
      // The index is flipped before it is read: kSakuraba flew first at index 0, so the first
      // replay has index 1 and kTomoki, the next index 0 and kSakuraba.
      t.cycle_index = t.cycle_index == 0 ? 1 : 0;
      restart_lesson(game, Vec2{7.0f, 2.0f}, Vec2{10.0f, 0.0f}, {t.cycle_index == 1 ? kTomoki : kSakuraba}, 2.0f);
      break;
    case 4:
      restart_lesson(game, Vec2{6.5f, 1.0f}, Vec2{15.0f, 0.0f}, {kYouko, kMisato}, 2.5f);
      play_scene(game).cff_spent = true;
      break;
    default:
      break;
  }
}

// Judges the flight the player steers by aerial crashes in sub_step 2. Four counted crashes end it
// well; a flight that neither moves forward nor rises any more has failed and is set up again. The
// lesson flies with time_limit -1, so time does not end it.
void update_crash_lesson(Game& game) {
  if (!advance(game)) return;
  Tutorial& t = tutorial_state(game);
  const bool waiting = t.time_limit <= 0.0f || !limit_reached(t);
  if (!waiting || t.sub_step != 2) return;
  if (t.crash_count >= 4) {
    t.sub_step = 4;
    // Asks for the hold instead of setting it, so one more flight step runs before the scene
    // freezes under the text.
    t.hold_requested = true;
    show_tutorial_message_box(game, true);
    set_tutorial_text(game, "Step3_Text_3");
    voice(game, "spvoiceogg/tutorial06.ogg");
    return;
  }
  PlayScene& run = play_scene(game);
  if (run.velocity.x <= 0.0f && run.velocity.y <= 0.0f) {
    // Back to sub_step 1, so two releases follow a failure: the first shows "Step3_Text_1" and
    // moves to sub_step 2, the second starts the flight. The gauge and the three falling crashes
    // are refilled for the new attempt.
    t.sub_step = 1;
    t.hold = true;
    run.crash_gauge = 100.0f;
    run.falling_crashes_left = 3;
    show_crash_gauge(game);
    show_tutorial_message_box(game, true);
    set_tutorial_text(game, "Step3_Text_2");
    restart_crash_lesson(game);
    // Has to follow restart_crash_lesson, which clears both hold flags; set earlier, the request
    // would be lost and the new flight would run on behind the text.
    tutorial_state(game).hold_requested = true;
  }
}

// Nothing is judged until a release in sub_step 3 has set a limit of 2 s. From then on the tap
// result is looked at on every step, so a result still open at 2 s is picked up as soon as it is
// decided.
void update_cff_lesson(Game& game) {
  if (!advance(game)) return;
  Tutorial& t = tutorial_state(game);
  if (t.time_limit <= 0.0f || !limit_reached(t)) return;
  if (t.sub_step == 4) {
    t.hold = true;
    t.hold_requested = true;
  } else if (t.sub_step == 3) {
    const TapResult tap = play_scene(game).tap_result;
    if (tap == TapResult::Expired) {
      t.hold = true;
      t.hold_requested = true;
      show_tutorial_message_box(game, true);
      set_tutorial_text(game, "Step4_Text_4");
      tutorial_state(game).sub_step = 5;
    } else if (tap == TapResult::Tapped) {
      // step_timer is not reset, so the limit of 6 s is measured from the start of the flight:
      // after a verdict at 2 s about 4 s more are flown before sub_step 4 holds it.
      t.time_limit = 6.0f;
      place_tutorial_message_box(game, 60.0f, false, 0.8f);
      show_tutorial_message_box(game, true);
      set_tutorial_text(game, "Step4_Text_3");
      tutorial_state(game).sub_step = 4;
    }
  }
}

// The aerial crash a release performs in the aerial-crash lesson (the tap in
// flight without its firework and the cast's tap).
void crash_lesson_tap(Game& game) {
  PlayScene& run = play_scene(game);
  // Cleared on use, so further releases do nothing until the flag is set again elsewhere.
  if (!run.aerial_crash_available) return;
  run.aerial_crash_available = false;
  // Falling means a vertical speed below zero; level flight counts as rising. A falling crash
  // costs one of falling_crashes_left and leaves the gauge alone, any other empties the gauge and
  // greys its label.
  const bool falling = run.velocity.y < 0.0f;
  if (falling) {
    run.falling_crashes_left -= 1;
  } else {
    run.crash_gauge = 0.0f;
    update_crash_gauge(game, run.height <= 10.0f, falling, 0.0f);
    const NodeHandle label = play_scene(game).crash_gauge_label;
    set_label_text(game.nodes, label, "  0:");
    tint_passed_down(game, label, Color3{102, 102, 102});
  }
  play_scene(game).aerial_crash_ready = false;
  perform_aerial_crash(game, falling);
}

// Sub-steps 0 and 1 turn the page, 2 hands over to the launch meter, and launch_verdict chooses 3
// or 4 after the practice flight. A failed launch goes from 3 back to 2, so the player reads
// "Step1_Text_2" again before the next try.
void advance_launch_lesson(Game& game, Tutorial& t) {
  switch (t.sub_step) {
    case 0:
    case 1:
      t.sub_step += 1;
      set_tutorial_text(game, numbered_key("Step1_Text_", t.sub_step));
      break;
    case 2:
      voice(game, "spvoiceogg/tutorial04.ogg");
      show_tutorial_message_box(game, false);
      start_launch_meter(game);
      // return_step 1 is what lets step_tutorial bring the practice flight back to this lesson for
      // its verdict. It is cleared there, so every new try sets it again.
      if (tutorial_state(game).return_step == kNoReturnStep) {
        tutorial_state(game).return_step = 1;
        tutorial_set_step(game, 2);
      }
      break;
    case 3:
      set_visible(game, play_scene(game).launch_meter, true);
      reset_launch_meter(game);
      set_tutorial_text(game, "Step1_Text_2");
      tutorial_state(game).sub_step = 2;
      break;
    case 4:
      show_tutorial_message_box(game, false);
      tutorial_set_step(game, 5);
      break;
    default:
      break;
  }
}

// The text is chosen by the old sub_step, the flight by the new one: a release at 1 shows
// "Step2_Text_1" and starts the flight of case 2. Sub-step 6 is passed through within one call and
// becomes 7, where the next release goes on to the crash lesson.
void advance_cast_lesson(Game& game, Tutorial& t) {
  if (t.sub_step == 7) {
    show_tutorial_message_box(game, false);
    tutorial_set_step(game, 6);
    return;
  }
  if (t.sub_step >= 6) return;
  set_tutorial_text(game, numbered_key("Step2_Text_", t.sub_step));
  Tutorial& now = tutorial_state(game);
  now.sub_step += 1;
  switch (now.sub_step) {
    case 2:
      place_tutorial_message_box(game, 60.0f, false, 0.7f);
      stop_effects(game.audio);
      tutorial_state(game).cycle_index = 0;
      restart_lesson(game, Vec2{7.0f, 2.0f}, Vec2{10.0f, 0.0f}, {kMiki}, 1.5f);
      break;
    case 3:
      stop_effects(game.audio);
      now.cycle_index = 0;
      restart_lesson(game, Vec2{7.0f, 2.0f}, Vec2{10.0f, 0.0f}, {kSakuraba}, 2.0f);
      break;
    case 4:
      stop_effects(game.audio);
      restart_lesson(game, Vec2{6.5f, 1.0f}, Vec2{15.0f, 0.0f}, {kYouko, kMisato}, 2.5f);
      // Set after the restart, as in the replay in update_cast_lesson, so that the first flight
      // and its repeats run under the same condition.
      play_scene(game).cff_spent = true;
      break;
    case 5:
      stop_effects(game.audio);
      restart_lesson(game, Vec2{9.0f, 5.0f}, Vec2{2.0f, -10.0f}, {kMisato}, 2.0f);
      play_scene(game).cff_spent = true;
      break;
    case 6:
      place_tutorial_message_box(game, 125.0f, true, 0.6f);
      tutorial_state(game).sub_step = 7;
      break;
    default:
      break;
  }
}

// Reached only while the flight is held, because release_in_tutorial spends a release in flight on
// a crash. The pages run 1, 2, then the flight; after success 4, 5 and 6 lead to step 7.
void advance_crash_lesson(Game& game, Tutorial& t) {
  switch (t.sub_step) {
    case 0:
    case 1:
    case 4:
    case 5:
      set_tutorial_text(game, numbered_key("Step3_Text_", t.sub_step));
      if (t.sub_step >= 4) tutorial_state(game).crash_count = 0;
      tutorial_state(game).sub_step += 1;
      break;
    case 2: {
      place_tutorial_message_box(game, 125.0f, true, 0.6f);
      remove_play_child_by_tag(game, kTagGuideLine);
      remove_play_child_by_tag(game, kTagGuideArrow);
      voice(game, "spvoiceogg/tutorial04.ogg");
      show_tutorial_message_box(game, false);
      Tutorial& now = tutorial_state(game);
      now.hold = false;
      now.hold_requested = false;
      now.crash_count = 0;
      // No time limit: the flight goes on until update_crash_lesson finds four crashes or a flight
      // come to rest.
      now.time_limit = -1.0f;
      break;
    }
    case 6: {
      show_tutorial_message_box(game, false);
      tutorial_set_step(game, 7);
      // The gauge and the falling crashes used up in this lesson are restored after the change of
      // step, ready for the flight of step 7.
      show_crash_gauge(game);
      PlayScene& run = play_scene(game);
      run.crash_gauge = 100.0f;
      run.falling_crashes_left = 3;
      break;
    }
    default:
      break;
  }
}

void advance_cff_lesson(Game& game, Tutorial& t) {
  switch (t.sub_step) {
    case 0:
      set_tutorial_text(game, "Step4_Text_0");
      tutorial_state(game).sub_step = 1;
      break;
    case 1:
    case 2:
      set_tutorial_text(game, numbered_key("Step4_Text_", t.sub_step));
      tutorial_state(game).sub_step += 1;
      break;
    // Starts the flight with 2 s on the clock. The box is hidden but still counts as finished
    // text, so a release during the flight can arrive here again; it then only repeats the same
    // settings, as the clock is not touched.
    case 3: {
      show_tutorial_message_box(game, false);
      Tutorial& now = tutorial_state(game);
      now.hold = false;
      now.hold_requested = false;
      now.time_limit = 2.0f;
      break;
    }
    case 4:
      // A release while the flight is still running is ignored; the page turns only once the 6 s
      // limit has held it.
      if (!t.hold) break;
      place_tutorial_message_box(game, 125.0f, true, 0.6f);
      set_tutorial_text(game, "Step4_Text_5");
      tutorial_state(game).sub_step = 6;
      add_guide_arrow(game, Vec2{10.0f, 0.0f}, Vec2{170.0f, 30.0f}, 0.0f);
      break;
    // Only an expired tap leads here. The flight is set up again exactly as on entry to step 7 and
    // sub_step returns to 3, so the next release starts the new try.
    case 5:
      tutorial_state(game).sub_step = 3;
      show_tutorial_message_box(game, true);
      set_tutorial_text(game, "Step4_Text_2");
      restart_held_after_one_step(game, Vec2{7.5f, 5.0f}, Vec2{5.0f, -5.0f}, {kKiri, kMiki}, -1.0f);
      break;
    case 6:
      remove_play_child_by_tag(game, kTagGuideArrow);
      show_tutorial_message_box(game, false);
      tutorial_set_step(game, 8);
      break;
    default:
      break;
  }
}

// Releases at sub_step 1 to 4 show the texts of the same number and the one at 5 leaves the
// tutorial. The achievement comes with the first page turned, so a player who skips before that
// does not get it here.
void advance_closing(Game& game, Tutorial& t) {
  if (t.sub_step < 5) {
    set_tutorial_text(game, numbered_key("Step5_Text_", t.sub_step));
    if (t.sub_step == 1) unlock_achievement(game, 29);
    tutorial_state(game).sub_step += 1;
  } else if (t.sub_step == 5) {
    end_tutorial(game);
  }
}

void advance_farewell(Game& game, Tutorial& t) {
  if (t.sub_step == 1) {
    set_tutorial_text(game, "Skip_Text_1");
    tutorial_state(game).sub_step = 2;
  } else if (t.sub_step == 2) {
    end_tutorial(game);
  }
}

}  // namespace

// ---- Helpers ----

Tutorial& tutorial_state(Game& game) {
  PlayScene& run = play_scene(game);
  // Every access to the tutorial's state goes through this check, so calling a tutorial function
  // in a run without one stops the program instead of reading an empty optional.
  if (!run.tutorial) fatal_error("pas de tutoriel en cours");
  return *run.tutorial;
}

// ---- The retry text ----

std::string format_retry_text(std::string_view text, float angle, float power) {
  // The only placeholder recognised, and it must be spelled exactly so in each translation. The
  // first one takes the angle, the second the power and further ones 0; a text without any comes
  // back unchanged. Angle 45.4 and power 7.6 give "45" and " 8".
  static constexpr std::string_view kPlaceholder = "%2.0f";
  std::string out;
  std::size_t used = 0;
  std::size_t start = 0;
  for (std::size_t at = text.find(kPlaceholder); at != std::string_view::npos; at = text.find(kPlaceholder, start)) {
    out.append(text.substr(start, at - start));
    const double value = used == 0 ? angle : used == 1 ? power : 0.0;
    ++used;
    // to_chars with a precision rounds exactly as printf does.
    char digits[400];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 0);
    const std::size_t length = ec == std::errc{} ? static_cast<std::size_t>(end - digits) : 0;
    // Pads on the left to the two columns the placeholder asks for. A failed conversion has length
    // 0 and leaves two spaces.
    if (length < 2) out.append(2 - length, ' ');
    out.append(digits, length);
    // The search goes on behind the placeholder in the source text, so the digits just written are
    // not scanned.
    start = at + kPlaceholder.size();
  }
  out.append(text.substr(start));
  return out;
}

// All bounds belong to the good range: power 80 with angle 30 or 60 passes, power 79.9 fails at
// any angle.
bool good_launch(float angle, float power) {
  return power >= 80.0f && angle >= 30.0f && angle <= 60.0f;
}

// ---- Start and steps ----

void start_tutorial(Game& game) {
  (void)tutorial_state(game);
  const float w = game.logical_size[0];
  // The pause button menu holds this same tag, so it must go before the new menu is attached;
  // otherwise a lookup by the tag would find the old one.
  remove_play_child_by_tag(game, kTagTutorialMenu);
  const NodeHandle menu = make_menu(game);
  edit(game, menu, [](Node& n) {
    n.position = Vec2{0.0f, 0.0f};
    n.anchor = Vec2{0.0f, 0.0f};
  });
  const NodeHandle skip = make_menu_button(game, "SKIP", 120.0f, 40.0f, kTagSkipButton, on_tutorial_skip);
  set_position(game, skip, Vec2{w - 60.0f, 20.0f});
  attach(game, menu, skip, kTagSkipButton, 0);
  attach(game, play_scene(game).play_root, menu, kTagTutorialMenu, kTagTutorialMenu);
  Tutorial& t = tutorial_state(game);
  t.menu = menu;
  t.skip_button = skip;
  start_zoom_intro(game);
  Tutorial& after = tutorial_state(game);
  // step_tutorial counts this second down while step is 0 and then enters step 1, leaving time for
  // the zoom.
  after.intro_delay = 1.0f;
  after.intro_pending = true;
}

void tutorial_set_step(Game& game, std::uint8_t step) {
  // Leaving the ready step drops the Call still waiting on play_root, so on_ready_finished cannot
  // fire into a later step.
  if (tutorial_state(game).step == 3) {
    stop_play_root_actions(game);
    resume_music(game.audio);
  }
  tutorial_state(game).step = step;
  // The kind is written directly and not through set_play_state, so the entry actions of the
  // normal run do not happen; each case below starts what its step needs. Every step but 3 counts
  // as flight.
  play_scene(game).play_state.kind = step == 3 ? PlayStateKind::Ready : PlayStateKind::Flight;
  switch (step) {
    case 1:
      enter_launch_lesson(game);
      break;
    case 2:
      set_menu_on(game, false);
      break;
    case 3:
      start_ready_sequence(game);  // without achievement 0
      break;
    case 4:
      start_flight(game);
      // Emptied after start_flight, so that whatever it queued is gone and the practice launch
      // flies without a cast.
      play_scene(game).cast_queue.clear();
      tutorial_state(game).hold = false;
      set_menu_on(game, true);
      break;
    case 5:
      lesson_entry(game, "Step2_Text_0");
      break;
    case 6:
      lesson_entry(game, "Step3_Text_0");
      restart_held_after_one_step(game, Vec2{10.0f, 10.0f}, Vec2{5.0f, -5.0f}, {}, -1.0f);
      add_guide_line(game);
      add_guide_arrow(game, Vec2{0.0f, 10.0f}, Vec2{game.logical_size[0] * 0.5f, 100.0f}, -90.0f);
      break;
    case 7:
      lesson_entry(game, "Step4_Text_0");
      restart_held_after_one_step(game, Vec2{7.5f, 5.0f}, Vec2{5.0f, -5.0f}, {kKiri, kMiki}, -1.0f);
      break;
    case 8:
      lesson_entry(game, "Step5_Text_0");
      restart_held_after_one_step(game, Vec2{6.5f, 10.0f}, Vec2{15.0f, 0.0f}, {}, 3.5f);
      voice(game, "spvoiceogg/tutorial05.ogg");
      break;
    case 9:
      lesson_entry(game, "Skip_Text_0");
      restart_held_after_one_step(game, Vec2{6.5f, 10.0f}, Vec2{15.0f, 0.0f}, {}, 3.5f);
      set_menu_on(game, false);
      break;
    default:
      break;
  }
}

// ---- The per-step update ----

void step_message_box(Game& game) {
  Tutorial& tutorial = tutorial_state(game);
  if (tutorial.message_box) type_message_box(game, *tutorial.message_box);
}

// Drives the tutorial by its step. Step 0 waits for the intro, 4 is the practice flight, 5 to 7
// are judged lessons, and 8 and 9 only show a frozen flight. Steps 1 to 3 have nothing to do here:
// they move on by a release or by the ready sequence.
void step_tutorial(Game& game) {
  Tutorial& t = tutorial_state(game);
  switch (t.step) {
    case 0:
      if (!t.intro_pending) break;
      if (t.intro_delay > 0.0f) {
        t.intro_delay -= kGameStep;
      } else {
        t.intro_pending = false;
        tutorial_set_step(game, 1);
      }
      break;
    case 4:
      if (!t.hold) {
        play_step(game);
        tutorial_state(game).step_timer += kGameStep;
      }
      if (Tutorial& now = tutorial_state(game); now.time_limit > 0.0f && limit_reached(now) && now.return_step == 1) {
        // The step is set by hand, without tutorial_set_step: entering step 1 the usual way would
        // rebuild the message box and put sub_step back to 0, and the lesson would start over
        // instead of giving its verdict.
        now.step = 1;
        now.return_step = kNoReturnStep;
        launch_verdict(game);
      }
      break;
    case 5:
      update_cast_lesson(game);
      break;
    case 6:
      update_crash_lesson(game);
      break;
    case 7:
      update_cff_lesson(game);
      break;
    case 8:
    case 9:
      (void)advance(game);
      break;
    default:
      break;
  }
}

// ---- Release and SKIP ----

void on_tutorial_skip(Game& game, NodeHandle) {
  Tutorial& t = tutorial_state(game);
  // Steps 0, 2, 3 and 9 ignore the button. Step 1 accepts it, but the button is off on first entry
  // and is on there only after a practice flight, while the verdict is shown.
  if (t.step >= 4 && t.step <= 8) {
    t.hold = true;
  } else if (t.step != 1) {
    return;
  }
  show_tutorial_message_box(game, false);
  if (t.message_box) set_message_box_text(game, *t.message_box, "");
  tutorial_set_step(game, 9);
}

// ---- Stage views and lesson flights ----

void reset_tutorial_launch_view(Game& game) {
  reset_launch_meter(game);
  const PlayScene& run = play_scene(game);
  set_visible(game, run.height_marker, false);
  set_world_scale_one(game);
  set_visible(game, run.best_record_label, false);
  set_visible(game, run.record_label, false);
  set_visible(game, world_child(game, kTagStandFigure), true);
  set_visible(game, run.flyer_node, false);
  const NodeHandle arrow = world_child(game, kTagTargetArrow);
  const float x = 0.6f * game.logical_size[0];
  edit(game, arrow, [x](Node& n) {
    n.position = Vec2{x, 170.0f};
    n.visible = true;
  });
  // This view is set up again after every failed launch; without the stop, each time would add
  // another endless bounce to the arrow.
  stop_all_actions(game.nodes, arrow);
  run_action(game.nodes, arrow, make_repeat_forever(make_jump_by(0.4f, Vec2{0.0f, 0.0f}, -6.0f, 1)));
  set_visible(game, world_child(game, kTagTargetLabel), true);
}

void clear_tutorial_stage(Game& game) {
  set_world_scale_one(game);
  for (const std::int32_t tag : {kTagStandFigure, kTagTargetArrow, kTagTargetLabel}) {
    set_visible(game, world_child(game, tag), false);
  }
  const PlayScene& run = play_scene(game);
  for (const NodeHandle node :
       {run.launch_meter, run.speed_group, run.best_record_label, run.record_label, run.flyer_node}) {
    set_visible(game, node, false);
  }
  // Makes the flyer's body and its children fully opaque again, whatever fade the last flight left
  // on them.
  opacity_passed_down(game, run.flyer_body_node, 255);
}

// Must match the flight tutorial_set_step starts for step 6, so that a new try begins like the
// first. It runs freely; the caller asks for the hold.
void restart_crash_lesson(Game& game) {
  restart_lesson(game, Vec2{10.0f, 10.0f}, Vec2{5.0f, -5.0f}, {}, -1.0f);
}

// Returns the arrow unattached; the caller places and attaches it. Tint and sway both last 0.2 +
// 0.2 s, so they stay in step, and the second move undoes the first, which keeps the endless loop
// from drifting.
NodeHandle add_tutorial_arrow(Game& game, float dx, float dy) {
  const NodeHandle arrow = frame_sprite(game, "indicateallow.png");
  tint_passed_down(game, arrow, kRed);
  std::vector<Action> tint;
  tint.push_back(make_tint_to(0.2f, kWhite));
  tint.push_back(make_tint_to(0.2f, kRed));
  std::vector<Action> sway;
  sway.push_back(make_move_by(0.2f, Vec2{dx, dy}));
  sway.push_back(make_move_by(0.2f, Vec2{-dx, -dy}));
  std::vector<Action> both;
  both.push_back(make_sequence(std::move(tint)));
  both.push_back(make_sequence(std::move(sway)));
  run_action(game.nodes, arrow, make_repeat_forever(make_spawn(std::move(both))));
  return arrow;
}

// Removes one child, the first found under the tag, with its whole tree; does nothing when there
// is none.
void remove_play_child_by_tag(Game& game, std::int32_t tag) {
  if (const std::optional<NodeHandle> child = child_tagged(game, play_scene(game).play_root, tag)) {
    remove_node_tree(game.nodes, *child);
  }
}

// ---- Pointer services ----

void mark_tutorial_drag(Game& game, float x, float y) {
  Tutorial& t = tutorial_state(game);
  const float dx = x - t.press_point.x;
  const float dy = y - t.press_point.y;
  // A pointer 20 units or more from the press point turns the tap into a drag: 12 across and 16 up
  // is exactly 20 and cancels. Moving back does not restore the tap here.
  if (std::sqrt(dx * dx + dy * dy) >= 20.0f) t.tap_cancelled = true;
}

// A release first acts on the running step (meter, crash or timed tap) and may then turn the page
// of the message box. The page turns only when the text is fully typed and the pointer was not
// dragged.
void release_in_tutorial(Game& game) {
  Tutorial& t = tutorial_state(game);
  if (game.scene.page_over_run) return;
  switch (t.step) {
    case 2:
      if (play_scene(game).release_gate) {
        finish_launch_meter(game);
        // The gate is closed before the ready step begins, so the meter is finished once for each
        // opening of the gate.
        play_scene(game).release_gate = false;
        tutorial_set_step(game, 3);
      }
      break;
    case 6:
      if (!t.hold) {
        crash_lesson_tap(game);
        return;
      }
      break;
    case 7:
      if (!t.hold && play_scene(game).tap_window > 0.0f) play_scene(game).tap_result = TapResult::Tapped;
      break;
    default:
      break;
  }
  // The step is read again because the first switch may have changed it: a release that ends the
  // meter has moved to step 3, which has no page to turn.
  Tutorial& now = tutorial_state(game);
  if (!now.message_box || now.tap_cancelled || !now.message_box->finished) return;
  switch (now.step) {
    case 1:
      advance_launch_lesson(game, now);
      break;
    case 5:
      advance_cast_lesson(game, now);
      break;
    case 6:
      advance_crash_lesson(game, now);
      break;
    case 7:
      advance_cff_lesson(game, now);
      break;
    case 8:
      advance_closing(game, now);
      break;
    case 9:
      advance_farewell(game, now);
      break;
    default:
      break;
  }
}

}  // namespace q::play
