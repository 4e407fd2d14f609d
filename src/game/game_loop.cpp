// update, tick_game and draw: wall time into fixed steps, the order of one
// step's passes, and the letterboxed frame.
#include <algorithm>

#include "base/fatal.hpp"
#include "base/game_step.hpp"
#include "game/armature_pass.hpp"
#include "game/focus.hpp"
#include "game/gallery/entry.hpp"
#include "game/game.hpp"
#include "game/input.hpp"
#include "game/options/entry.hpp"
#include "game/play/entry.hpp"
#include "game/scene_services.hpp"
#include "game/scene_switch.hpp"
#include "game/title/entry.hpp"
#include "node/action_pass.hpp"
#include "render/frame.hpp"

namespace q {

namespace {

// The single-precision step widened to double precision.
constexpr double kStepSeconds = static_cast<double>(kGameStep);

// Having no current scene is normal here and steps nothing. The title also falls to the default
// branch, because tick_game steps it separately, after the loader has moved on.
void scene_step(Game& game) {
  const std::optional<Scene> kind = scene_kind(game);
  if (!kind) return;
  switch (*kind) {
    case Scene::Run:
      play::update_play_scene(game);
      break;
    case Scene::Options:
      step_option_scene(game);
      break;
    case Scene::Gallery:
      step_gallery_scene(game);
      break;
    case Scene::GalleryPage:
      update_gallery_page(game);
      break;
    default:
      break;
  }
}

// Whole steps owed since the last update, at most a quarter second's worth;
// what is left over waits for the next update.
int steps_due(Game& game, double now) {
  // The cap drops time for good: after a two-second stall only 0.25 s is kept, so a slow machine
  // slows the game down instead of piling up steps.
  game.step_accumulator = std::min((game.step_accumulator + now) - game.last_update_time, 0.25);
  int steps = 0;
  while (game.step_accumulator >= kStepSeconds) {
    game.step_accumulator -= kStepSeconds;
    ++steps;
  }
  return steps;
}

}  // namespace

void Game::update() {
  update_game(*this);
}
void Game::draw() {
  draw_game(*this);
}

// The pads are polled once per update, after the clock and before the steps, so the steps of this
// update see fresh input even when several run.
void update_game(Game& game) {
  // Asked before the clock is read: the hook may stop the process, and the
  // time stopped is not the game's.
  const std::optional<int> held = game.host.held_steps ? game.host.held_steps() : std::nullopt;
  const double now = game.host.now ? game.host.now() : 0.0;
  // A held step count bypasses the accumulator, yet last_update_time still moves on below, so held
  // time is not paid back as extra steps later.
  const int steps = held ? *held : steps_due(game, now);
  game.last_update_time = now;
  poll_game_pads(game);
  for (int i = 0; i < steps; ++i) tick_game(game);
}

void tick_game(Game& game) {
  // Once a switch is pending, the remaining steps of the update do nothing until draw_game
  // performs it.
  if (game.pending_switch) return;
  ++game.steps_run;
  // A transition also runs down while the game is paused.
  if (game.transition) {
    game.transition->elapsed += kGameStep;
    if (game.transition->elapsed >= game.transition->duration) game.transition.reset();
  }
  if (!game.paused) {
    action_pass(game.nodes, game);
    armature_pass(game);
    scene_step(game);
    loader_step(game);
    if (scene_kind(game) == Scene::Title) step_title_scene(game);
    refresh_focus(game);
  }
  // Requests are taken up outside the pause check, so one made while paused still gets through.
  take_up_scene_request(game);
  audio_after_game_step(game.audio);
}

void draw_game(Game& game) {
  const auto [w, h] = game.host.drawable_size ? game.host.drawable_size() : std::array<float, 2>{0.0f, 0.0f};
  const PixelRect viewport = letterbox_viewport(w, h, game.logical_size[0], game.logical_size[1]);
  begin_frame(game.sprite_batch, viewport, game.logical_size[0], game.logical_size[1]);
  // The switch falls between begin_frame and the tree's drawing, so this frame already shows the
  // new scene.
  if (game.pending_switch) perform_pending_switch(game);
  draw_scene_tree(game);
  draw_transition_overlay(game);
  end_frame(game.sprite_batch);
}

// A 64-bit xorshift. The state must not be zero, as zero shifts and xors to zero forever.
std::uint64_t next_random(Game& game) {
  std::uint64_t x = game.rng;
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  game.rng = x;
  return x;
}

namespace {

// Stops the program when the record holds another scene type or an empty owner. The reference is
// good only until the scene is replaced.
template <typename T>
T& scene_of(Game& game, const char* text) {
  auto* box = std::get_if<SceneOwner<T>>(&game.scene.record);
  if (box == nullptr || !*box) fatal_error(text);
  return **box;
}

}  // namespace

TitleScene& title_scene(Game& game) {
  return scene_of<TitleScene>(game, "le titre n'est pas la scène en cours");
}
play::PlayScene& play_scene(Game& game) {
  return scene_of<play::PlayScene>(game, "la partie n'est pas la scène en cours");
}
OptionScene& option_scene(Game& game) {
  return scene_of<OptionScene>(game, "les options ne sont pas la scène en cours");
}
GalleryScene& gallery_scene(Game& game) {
  return scene_of<GalleryScene>(game, "la galerie n'est pas la scène en cours");
}
GalleryPageScene& gallery_page_scene(Game& game) {
  return scene_of<GalleryPageScene>(game, "aucune page de la galerie n'est affichée");
}

// The reader captures the shared pointer by value, so it keeps the store alive. With a null store
// it finds no asset.
AssetReader asset_reader(const std::shared_ptr<AssetStore>& assets) {
  return [assets](std::string_view name) -> std::optional<std::vector<std::uint8_t>> {
    if (!assets) return std::nullopt;
    return read_asset(*assets, name);
  };
}

}  // namespace q
