#pragma once
// What the shell offers every scene besides the switch: the loader and the
// stored volumes. The scenes' own entry points are in their entry headers
// (title/entry.hpp, options/entry.hpp, gallery/entry.hpp, play/entry.hpp).
#include "game/game.hpp"

namespace q {

// Loader: restarts the armature and sound steps; one item per step.
void restart_loader(Game& game, bool armatures_only);
void loader_step(Game& game);

// The stored volumes given to the mixer.
void apply_game_volume_settings(Game& game);

}  // namespace q
