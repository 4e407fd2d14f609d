/*
 * Plays short scripted flights for one character and drives the buttons that choose them. A tap
 * goes through run_demonstration and start_demonstration to set_up, which restarts the flight with
 * chosen members and sets flags on the run. update_demonstration_flight then steps that flight,
 * fires what the flags left pending, and at the time limit brings the buttons back and requests a
 * freeze. The shared state is the run's Demonstration record, so start_demonstration_run must
 * create it before anything else here asks for it.
 */
#include "game/play/demonstration.hpp"

#include <array>
#include <string>
#include <vector>

#include "audio/audio_services.hpp"
#include "base/fatal.hpp"
#include "base/game_step.hpp"
#include "game/buttons.hpp"
#include "game/play/aerial_crash.hpp"
#include "game/play/cast.hpp"
#include "game/play/entry.hpp"
#include "game/play/flight.hpp"
#include "game/play/nodes.hpp"
#include "game/play/states.hpp"
#include "game/play/tags.hpp"
#include "game/scene_services.hpp"
#include "node/action_pass.hpp"
#include "text/bitmap_label.hpp"
#include "ui/menu_nodes.hpp"

namespace q::play {

namespace {

constexpr std::int32_t kOverHud = 9999;

// Top to bottom; index plus one becomes the button id, so the order must match the cases in
// set_up.
std::vector<std::string_view> button_labels(std::string_view name) {
  if (name == "Tavisa") return {"AERIAL", "CRASH", "CFF"};
  if (name == "Youko") return {"NORMAL", "BLOCK"};
  if (name == "Mens") return {"RABA", "TOMOKI"};
  return {"NORMAL", "SPECIAL"};
}

void set_stand_figure_visible(Game& game, bool visible) {
  if (const std::optional<NodeHandle> stand = child_tagged(game, play_scene(game).world_layer, kTagStandFigure)) {
    set_visible(game, *stand, visible);
  }
}

// One member of touko, kiri, miki and misato, equally likely.
std::uint32_t random_cff_member(Game& game) {
  // The 31-bit draw is scaled to about 0 to 100, then truncated: 37.5 gives 37, 37 % 4 is 1, so
  // member 107.
  const float draw = static_cast<float>(next_random(game) >> 33) * 4.656613e-8f;
  const std::uint32_t member = 106 + static_cast<std::uint32_t>(draw) % 4;
  return member == 109 ? 110 : member;
}

void demo_flight(Game& game, float duration, std::initializer_list<std::uint32_t> ids, DemoStart start = {}) {
  start_demo_flight(game, duration, start, std::span<const std::uint32_t>(ids.begin(), ids.size()));
}

// Both resets come first because button 2 leaves the stand figure visible, and a tap within the
// first half second of button 1 leaves its crash pending.
void set_up_tavisa(Game& game, std::int32_t button_id) {
  set_stand_figure_visible(game, false);
  demonstration_state(game).aerial_pending = false;
  switch (button_id) {
    case 1:
      demo_flight(game, 5.0f, {}, DemoStart{7.5f, 5.0f, 5.0f, -2.0f});
      demonstration_state(game).aerial_pending = true;
      break;
    case 2: {
      // Starts at rest. The first step that is not frozen hands over to the ready state, and
      // short_end cuts the 5 s limit to 2 s.
      demo_flight(game, 5.0f, {}, DemoStart{0.0f, 0.75f, 0.0f, 0.0f});
      Demonstration& d = demonstration_state(game);
      d.ready_pending = true;
      d.short_end = true;
      set_visible(game, play_scene(game).flyer_node, false);
      set_stand_figure_visible(game, true);
      break;
    }
    case 3: {
      const std::uint32_t member = random_cff_member(game);
      demo_flight(game, 6.5f, {member});
      // Flags are written after demo_flight, so the restart cannot overwrite them.
      PlayScene& run = play_scene(game);
      run.youko_gate = true;
      run.cff_ready = true;
      run.cff_spent = false;
      break;
    }
    default:
      break;
  }
}

// The set-up of the name's button; a name or button outside the table sets
// nothing up.
void set_up(Game& game, std::string_view name, std::int32_t button_id) {
  if (name == "Tavisa") {
    set_up_tavisa(game, button_id);
    return;
  }
  if (button_id != 1 && button_id != 2) return;
  const bool first = button_id == 1;
  if (name == "Youko") {
    demo_flight(game, 1.5f, {first ? 109u : 110u});
    play_scene(game).youko_gate = !first;
  } else if (name == "Mens") {
    demo_flight(game, 2.0f, {first ? 111u : 112u});
  } else if (name == "Touko") {
    demo_flight(game, first ? 2.0f : 7.5f, {106});
    special_flag(play_scene(game), SpecialMode::Touko) = !first;
  } else if (name == "Miki") {
    if (first) {
      demo_flight(game, 2.0f, {108});
    } else {
      demo_flight(game, 6.0f, {108, 107});
    }
  } else if (name == "Kiri") {
    if (first) {
      demo_flight(game, 2.0f, {107});
    } else {
      demo_flight(game, 6.0f, {107, 108});
    }
  } else if (name == "Misato") {
    demo_flight(game, first ? 1.5f : 7.5f, {110});
    if (first) {
      play_scene(game).cff_spent = true;
    } else {
      special_flag(play_scene(game), SpecialMode::Misato) = true;
    }
  }
}

// The demonstration is over: the buttons come back at once and the flight
// freezes after one more step.
void end_demonstration(Game& game) {
  // The empty name matches no set-up, so the flight continues from where it is instead of
  // restarting, while pending flags are cleared and the menu is restored.
  start_demonstration(game, "", 1, true);
}

}  // namespace

Demonstration& demonstration_state(Game& game) {
  PlayScene& run = play_scene(game);
  if (!run.demonstration) fatal_error("pas de démonstration en cours");
  return *run.demonstration;
}

void start_demonstration_run(Game& game) {
  PlayScene& run = play_scene(game);
  Demonstration d;
  d.name = run.demonstration_name.value_or("");
  // Holds play_root only until the column exists; it must be replaced before run_demonstration,
  // which moves and enables whatever node is stored here.
  d.menu = run.play_root;
  run.demonstration = std::move(d);
  run.no_records = true;
  run.play_state.kind = PlayStateKind::Flight;

  set_visible(game, run.flyer_node, true);
  for (const std::int32_t tag : {kTagStandFigure, kTagTargetArrow, kTagTargetLabel}) {
    if (const std::optional<NodeHandle> node = child_tagged(game, run.world_layer, tag))
      set_visible(game, *node, false);
  }
  for (const NodeHandle node :
       {run.pause_button_menu, run.best_record_label, run.record_label, run.speed_group, run.specials_panel}) {
    set_visible(game, node, false);
  }

  const float w = game.logical_size[0];
  const float h = game.logical_size[1];
  const NodeHandle menu = make_menu(game);
  edit(game, menu, [](Node& n) {
    n.position = Vec2{0.0f, 0.0f};
    n.anchor = Vec2{0.0f, 0.0f};
  });
  const std::vector<std::string_view> labels = button_labels(play_scene(game).demonstration->name);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const auto id = static_cast<std::int32_t>(i + 1);
    const NodeHandle button = make_menu_button(game, labels[i], 150.0f, 44.0f, id,
                                               [id](Game& g, NodeHandle) { on_demonstration_button(g, id); });
    // Rows go down in steps of 40: with h = 320 the buttons sit at y 263, 223 and 183.
    set_position(game, button, Vec2{75.0f, h - 57.0f - 40.0f * static_cast<float>(i)});
    attach(game, menu, button, id, 0);
  }
  attach(game, play_scene(game).play_root, menu, kTagDemonstrationMenu, kOverHud);
  demonstration_state(game).menu = menu;

  const std::string name = demonstration_state(game).name;
  const NodeHandle label =
      make_bitmap_label(game.nodes, *game.assets, name, "arialblack64short.fnt", TextAlignment::Left);
  set_color(game.nodes, label, Color3{0, 0, 0});
  edit(game, label, [w, h](Node& n) {
    n.cascade_color = true;
    n.anchor = Vec2{0.0f, 1.0f};
    // Subtracting the label's width keeps its right edge 30 from the screen's: w = 480 and width
    // 100 give x = 350, ending at 450.
    n.position = Vec2{w - n.content_size.width - 30.0f, h - 30.0f};
  });
  attach(game, play_scene(game).play_root, label, kTagDemonstrationNameLabel, kOverHud);

  run_demonstration(game, 1, false);
}

void start_demo_flight(Game& game, float duration, DemoStart start, std::span<const std::uint32_t> ids) {
  restrict_cast_queue(game, start.x, start.y, start.vx, start.vy, ids);
  Demonstration& d = demonstration_state(game);
  // freeze_requested is not touched here; run_demonstration settles it once the set-up is done.
  d.frozen = false;
  d.timer = 0.0f;
  d.duration = duration;
}

void start_demonstration(Game& game, std::string_view name, std::int32_t button_id, bool freeze) {
  Demonstration& d = demonstration_state(game);
  // Cleared before set_up, which may set both again for Tavisa's second button.
  d.ready_pending = false;
  d.short_end = false;
  set_up(game, name, button_id);

  PlayScene& run = play_scene(game);
  run.auto_tap = true;
  Demonstration& shown = demonstration_state(game);
  if (freeze) {
    shown.frozen = false;
    shown.freeze_requested = true;
  }
  // At the end of a demonstration this undoes the 200 to the left that the slide moved the column.
  set_position(game, shown.menu, Vec2{0.0f, 0.0f});
  set_menu_enabled(game.nodes, shown.menu, true);
}

void run_demonstration(Game& game, std::int32_t button_id, bool slide) {
  const NodeHandle menu = demonstration_state(game).menu;
  if (slide) {
    set_menu_enabled(game.nodes, menu, false);
    run_action(game.nodes, menu, make_move_by(0.2f, Vec2{-200.0f, 0.0f}));
  }
  const std::string name = demonstration_state(game).name;
  start_demonstration(game, name, button_id, !slide);
  // Written either way, so a tap that lands between a demonstration's end and its freeze drops the
  // old request, which would otherwise stop the new flight after one step.
  demonstration_state(game).freeze_requested = !slide;
}

void on_demonstration_button(Game& game, std::int32_t button_id) {
  demonstration_state(game).frozen = false;
  run_demonstration(game, button_id, true);
}

void update_demonstration_flight(Game& game) {
  if (demonstration_state(game).frozen) return;
  play_step(game);
  // Steps that end outside the flight state neither advance the timer nor use up a freeze request,
  // so time spent in the ready state does not count.
  if (play_scene(game).play_state.kind != PlayStateKind::Flight) return;
  Demonstration& d = demonstration_state(game);
  if (d.freeze_requested) {
    d.frozen = true;
    d.freeze_requested = false;
    return;
  }
  d.timer = d.timer + kGameStep;
  // Ending also clears ready_pending and short_end, so the checks below cannot start the ready
  // state or end it a second time in this step.
  if (d.duration > 0.0f && d.timer >= d.duration) end_demonstration(game);
  if (demonstration_state(game).aerial_pending && demonstration_state(game).timer >= 0.5f) {
    // Dropped before the call so the crash fires once per set-up.
    demonstration_state(game).aerial_pending = false;
    play_scene(game).aerial_crash_ready = false;
    perform_aerial_crash(game, true);
  }
  if (demonstration_state(game).ready_pending) {
    PlayScene& run = play_scene(game);
    set_visible(game, run.flyer_node, false);
    demonstration_state(game).ready_pending = false;
    run.play_state.kind = PlayStateKind::Ready;
    enter_ready_state(game);
  }
  const Demonstration& after = demonstration_state(game);
  if (after.short_end && after.timer >= 2.0f) end_demonstration(game);
}

void leave_demonstration_page(Game& game) {
  PlayScene& run = play_scene(game);
  // A voice of 0 means none is playing; zeroing it after the stop makes a repeated call harmless.
  if (!run.demonstration || run.cruise_voice == 0) return;
  stop_voice(game.audio, run.cruise_voice);
  run.cruise_voice = 0;
}

}  // namespace q::play
