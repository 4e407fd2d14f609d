#pragma once
// What the frame loop and the scene switch call of the title, options,
// gallery, run and loader. The scenes themselves fill these in; until then
// each builds the least state its callers rely on.
#include <optional>
#include <string>

#include "game/gallery/grid.hpp"
#include "game/gallery/page.hpp"
#include "game/game.hpp"

namespace q {

// Title.
void enter_title_phase(Game& game, TitlePhase phase);
void step_title_scene(Game& game);

// Run (defined in game/play).
// Creates the PlayScene under a new play_root in its loading state and
// restarts the loader; a demonstration's name comes with a gallery page.
void enter_play_scene(Game& game, NodeHandle root, std::optional<std::string> demonstration);
// Makes the run's tutorial present at its start.
void init_tutorial(PlayScene& scene, bool came_from_options);
// The run's part of an unpaused game step.
void update_play_scene(Game& game);
// The gallery page over a demonstration is left: the demonstration's
// looping cruise sound stops with it.
void leave_demonstration_page(Game& game);

// Options (the gallery and its pages: gallery_grid.hpp, gallery_page.hpp).
void build_option_scene(Game& game, NodeHandle root);
void step_option_scene(Game& game);

// Loader: restarts the armature and sound steps; one item per step.
void restart_loader(Game& game, bool armatures_only);
void loader_step(Game& game);

// The stored volumes given to the mixer.
void apply_game_volume_settings(Game& game);

}  // namespace q
