/*
 * Runs a two-stage aiming meter and reads its results straight from the animated nodes: the
 * arrow's rotation becomes the launch angle, the bar's scale the power. start_launch_meter sets
 * the arrow swinging, a press freezes it and starts the bar pulsing, and release_launch_meter
 * stops the bar, stores both values in the PlayScene and moves the run to Ready. The scene's
 * release_gate separates the stages: false once the swing starts, true once the bar pulses. Parts
 * are looked up by tag under launch_meter on each call, so no handles are kept here.
 */
#include "game/play/launch_meter.hpp"

#include <optional>
#include <vector>

#include "game/play/entry.hpp"
#include "game/play/nodes.hpp"
#include "game/play/states.hpp"
#include "game/play/tags.hpp"
#include "node/action_pass.hpp"
#include "text/bitmap_label.hpp"

namespace q::play {

namespace {

std::optional<NodeHandle> meter_part(Game& game, std::int32_t tag) {
  return child_tagged(game, play_scene(game).launch_meter, tag);
}

// Takes every Action off the node, finishing each: it stops where it stands.
void stop_in_place(Game& game, NodeHandle node) {
  stop_all_actions(game.nodes, node);
}

// Grows the label from the zero scale that reset_launch_meter gives it; a missing label is
// skipped.
void show_label(Game& game, std::int32_t tag, const std::string& text) {
  const std::optional<NodeHandle> label = meter_part(game, tag);
  if (!label) return;
  set_label_text(game.nodes, *label, text);
  run_action(game.nodes, *label, make_scale_to(0.2f, Vec2{1.0f, 1.0f}));
}

}  // namespace

void start_launch_meter(Game& game) {
  (void)play_scene(game);
  const std::optional<NodeHandle> arrow = meter_part(game, kTagMeterArrow);
  if (!arrow) return;
  // A second start must not leave two swings fighting over the arrow.
  stop_in_place(game, *arrow);
  // The rotate actions start from the current rotation, so zeroing it makes the first swing begin
  // level. One cycle takes 1 s: 0 to -90 and back.
  edit(game, *arrow, [](Node& n) { n.rotation = Vec2{0.0f, 0.0f}; });
  std::vector<Action> swing;
  swing.push_back(make_rotate_to(0.5f, Vec2{-90.0f, -90.0f}));
  swing.push_back(make_rotate_to(0.5f, Vec2{0.0f, 0.0f}));
  run_action(game.nodes, *arrow, make_repeat_forever(make_sequence(std::move(swing))));
  play_scene(game).release_gate = false;
}

void start_power_bar(Game& game) {
  (void)play_scene(game);
  const std::optional<NodeHandle> arrow = meter_part(game, kTagMeterArrow);
  const std::optional<NodeHandle> bar = meter_part(game, kTagMeterPowerBar);
  if (!arrow || !bar) return;
  // The arrow keeps the rotation it had at the press, which finish_launch_meter later reads as the
  // angle.
  stop_in_place(game, *arrow);
  edit(game, *bar, [](Node& n) { n.scale = Vec2{0.0f, 0.0f}; });
  std::vector<Action> pulse;
  pulse.push_back(make_scale_to(0.4f, Vec2{1.0f, 1.0f}));
  pulse.push_back(make_delay(0.1f));
  pulse.push_back(make_scale_to(0.4f, Vec2{0.0f, 0.0f}));
  run_action(game.nodes, *bar, make_repeat_forever(make_sequence(std::move(pulse))));
  // Set only after both parts were found, so a failed lookup leaves the gate as it was.
  // press_in_play tests it, which keeps a second press from adding another pulse.
  play_scene(game).release_gate = true;
  const std::optional<NodeHandle> press_icon = meter_part(game, kTagMeterPressIcon);
  const std::optional<NodeHandle> release_icon = meter_part(game, kTagMeterReleaseIcon);
  if (press_icon && release_icon) {
    set_visible(game, *press_icon, false);
    set_visible(game, *release_icon, true);
  }
}

// Undoes what finish_launch_meter hid, moved or enlarged. It stops no actions and leaves
// release_gate alone; start_launch_meter deals with the arrow's actions and the gate.
void reset_launch_meter(Game& game) {
  (void)play_scene(game);
  for (const std::int32_t tag : {kTagMeterPowerBar, kTagMeterArrow, kTagMeterPressIcon}) {
    if (const auto part = meter_part(game, tag)) set_visible(game, *part, true);
  }
  if (const auto icon = meter_part(game, kTagMeterReleaseIcon)) set_visible(game, *icon, false);
  for (const std::int32_t tag : {kTagMeterPowerLabel, kTagMeterAngleLabel}) {
    if (const auto label = meter_part(game, tag)) edit(game, *label, [](Node& n) { n.scale = Vec2{0.0f, 0.0f}; });
  }
  if (const auto bar = meter_part(game, kTagMeterPowerBar)) {
    edit(game, *bar, [](Node& n) {
      n.position = Vec2{3.0f, 3.0f};
      // Anchored at its lower left corner, the bar grows from there as its scale rises.
      n.anchor = Vec2{0.0f, 0.0f};
      n.scale = Vec2{0.0f, 0.0f};
    });
  }
  if (const auto plate = meter_part(game, kTagMeterBackPlate)) {
    edit(game, *plate, [](Node& n) { n.anchor = Vec2{0.0f, 0.0f}; });
  }
  if (const auto arrow = meter_part(game, kTagMeterArrow)) {
    edit(game, *arrow, [](Node& n) {
      n.position = Vec2{1.0f, 1.0f};
      // The arrow turns about the middle of its left edge.
      n.anchor = Vec2{0.0f, 0.5f};
      n.rotation = Vec2{0.0f, 0.0f};
    });
  }
  if (const auto sign = meter_part(game, kTagMeterContactSign)) {
    edit(game, *sign, [](Node& n) {
      n.visible = true;
      n.position = Vec2{-70.0f, 40.0f};
    });
  }
  edit(game, play_scene(game).launch_meter, [](Node& n) {
    n.scale = Vec2{1.0f, 1.0f};
    n.visible = true;
  });
}

std::string power_label_text(float power) {
  return std::to_string(rounded_whole(power)) + "%";
}

std::string angle_label_text(float angle) {
  return std::to_string(rounded_whole(angle)) + "\"";
}

// Outside the tutorial a press counts only in the Start state; in the tutorial, only step 2 starts
// the bar, but every press records its point and clears tap_cancelled.
void press_in_play(Game& game, float x, float y) {
  PlayScene& run = play_scene(game);
  if (!run.tutorial) {
    if (run.play_state.kind == PlayStateKind::Start && !run.release_gate) start_power_bar(game);
    return;
  }
  if (run.tutorial->step == 2 && !run.release_gate) start_power_bar(game);
  Tutorial& tutorial = *play_scene(game).tutorial;
  tutorial.tap_cancelled = false;
  tutorial.press_point = Vec2{x, y};
}

void finish_launch_meter(Game& game) {
  (void)play_scene(game);
  const std::optional<NodeHandle> bar = meter_part(game, kTagMeterPowerBar);
  const std::optional<NodeHandle> arrow = meter_part(game, kTagMeterArrow);
  if (!bar || !arrow) return;
  stop_in_place(game, *bar);
  // The swing runs from 0 to -90, so the sign is turned: a rotation of -45 gives an angle of 45. A
  // bar scale of 0.73 gives a power of 73.
  const float angle = -game.nodes.resolve(*arrow)->rotation.x;
  const float power = game.nodes.resolve(*bar)->scale.x * 100.0f;
  PlayScene& run = play_scene(game);
  run.chosen_angle = angle;
  run.chosen_power = power;
  show_label(game, kTagMeterPowerLabel, power_label_text(power));
  show_label(game, kTagMeterAngleLabel, angle_label_text(angle));
  if (const auto sign = meter_part(game, kTagMeterContactSign)) {
    std::vector<Action> away;
    // The move is relative: from the reset position (-70, 40) the sign ends at (-270, 40) and is
    // then hidden.
    away.push_back(make_move_by(0.5f, Vec2{-200.0f, 0.0f}));
    away.push_back(make_hide());
    run_action(game.nodes, *sign, make_sequence(std::move(away)));
  }
  for (const std::int32_t tag : {kTagMeterPressIcon, kTagMeterReleaseIcon}) {
    if (const auto icon = meter_part(game, tag)) set_visible(game, *icon, false);
  }
}

void release_launch_meter(Game& game) {
  // The chosen angle and power are stored before the state changes to Ready. The change happens
  // even if the meter lacks its bar or arrow.
  finish_launch_meter(game);
  set_play_state(game, PlayState{PlayStateKind::Ready});
}

}  // namespace q::play
