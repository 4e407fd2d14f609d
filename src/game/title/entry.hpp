#pragma once
// The title scene: the start screen with its loading display, the main menu
// and its ways out (title/scene.hpp), and the letters' motion
// (title/animations.hpp).
//
// This header is what the scene shell calls of the title.
#include <cstdint>

#include "game/game.hpp"

namespace q {

// The title branch of the scene switch: the title layer under the root, the
// volumes applied, a new TitleScene, the loader restarted, the white
// background, then the variant's phase (none for an unknown variant).
void enter_title_scene(Game& game, std::int32_t variant);
// One game step of the title, after the loader's step.
void step_title_scene(Game& game);
// The loader has loaded everything: the loading display may end.
void finish_title_loading(Game& game);

}  // namespace q
