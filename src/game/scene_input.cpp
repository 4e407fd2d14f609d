#include "game/scene_input.hpp"

#include "base/fatal.hpp"
#include "ui/pointer_targets.hpp"

namespace q {

// ---- Run ----

void press_in_play(Game& game, float, float) {
  PlayScene& run = play_scene(game);
  if (!run.tutorial && run.play_state.kind == PlayStateKind::Start && !run.meter_release_armed)
    run.meter_release_armed = true;
}

void mark_tutorial_drag(Game& game, float, float) {
  (void)play_scene(game);
}

void release_in_tutorial(Game& game) {
  (void)play_scene(game);
}

void finish_launch_meter(Game& game) {
  play_scene(game).meter_release_armed = false;
}

void tap_in_flight(Game& game) {
  (void)play_scene(game);
}

void set_play_state(Game& game, PlayState state) {
  play_scene(game).play_state = state;
  enter_play_state(game);
}

void enter_play_state(Game& game) {
  (void)play_scene(game);
}

void pause_game(Game& game) {
  PlayScene& run = play_scene(game);
  if (run.play_state.kind != PlayStateKind::Start && run.play_state.kind != PlayStateKind::Flight) return;
  run.saved_play_state = run.play_state;
  run.play_state = PlayState{PlayStateKind::Pause};
  enter_play_state(game);
  game.paused = true;
  show_pause_menu(game);
}

void resume_game(Game& game) {
  PlayScene& run = play_scene(game);
  if (run.saved_play_state.kind != PlayStateKind::None) {
    run.play_state = run.saved_play_state;
    run.saved_play_state = PlayState{PlayStateKind::None};
  }
  game.paused = false;
}

void show_pause_menu(Game&) {}

// ---- Options ----

bool press_in_option_scene(Game& game, float, float) {
  (void)option_scene(game);
  return false;
}

void drag_in_option_scene(Game& game, float, float) {
  (void)option_scene(game);
}

void release_in_option_scene(Game& game, float, float) {
  (void)option_scene(game);
}

std::vector<FocusItem> option_focusables(Game& game) {
  const OptionScene& options = option_scene(game);
  std::vector<FocusItem> items;
  if (options.loading) return items;
  for (std::size_t i = 0; i < options.skin_buttons.size(); ++i) {
    if (static_cast<std::int64_t>(i) == static_cast<std::int64_t>(options.selected_skin)) continue;
    items.push_back(FocusItem{FocusKind::SceneItemActivated, options.skin_buttons[i]});
  }
  return items;
}

bool option_back_enabled(Game& game) {
  (void)option_scene(game);
  return true;
}

std::optional<std::size_t> option_slider_of(Game& game, NodeHandle) {
  (void)option_scene(game);
  return std::nullopt;
}

float option_slider_value(Game&, std::size_t) {
  return 0.0f;
}

std::int32_t option_slider_id(Game&, std::size_t slider) {
  return static_cast<std::int32_t>(slider) + 1;
}

void release_option_slider(Game& game, std::size_t, float) {
  (void)option_scene(game);
}

void preview_effect_volume(Game&, std::int32_t, float) {}

void select_skin(Game& game, std::int32_t) {
  (void)option_scene(game);
}

void scroll_skin_list(Game& game, float) {
  (void)option_scene(game);
}

float skin_list_view_width(Game& game) {
  (void)option_scene(game);
  return 0.0f;
}

}  // namespace q
