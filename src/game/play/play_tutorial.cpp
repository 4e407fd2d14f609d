/*
 * Routes every tutorial entry point through one lookup that ends in a fatal error when the run has
 * no tutorial, so init_tutorial has to come first.
 */
#include "game/play/play_tutorial.hpp"

#include "base/fatal.hpp"
#include "game/scene_input.hpp"

namespace q {

namespace {

Tutorial& tutorial_of(Game& game) {
  PlayScene& run = play_scene(game);
  if (!run.tutorial) fatal_error("pas de tutoriel en cours");
  return *run.tutorial;
}

}  // namespace

namespace play {

void start_tutorial(Game& game) {
  (void)tutorial_of(game);
}

void tutorial_set_step(Game& game, std::uint8_t step) {
  // Step 2 is the one in which press_in_play may start the power bar.
  tutorial_of(game).step = step;
}

void step_tutorial(Game& game) {
  (void)tutorial_of(game);
}

void step_message_box(Game& game) {
  (void)tutorial_of(game);
}

}  // namespace play

void mark_tutorial_drag(Game& game, float, float) {
  (void)tutorial_of(game);
}

void release_in_tutorial(Game& game) {
  (void)tutorial_of(game);
}

}  // namespace q
