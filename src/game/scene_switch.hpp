#pragma once
// Scene requests, the switch between scenes and the transitions over it.
#include "game/game.hpp"

namespace q {

// An Empty node of the logical size placed by its lower-left corner: the
// root and the scenes' full-screen layers.
Node screen_node(const Game& game);

// Writes the single request slot (a later request replaces an earlier one).
void request_scene(Game& game, const SceneRequest& request);
SceneRequest cut_request(SceneTarget target);
SceneRequest fade_request(SceneTarget target, float duration);
SceneRequest shutter_request(SceneTarget target, float duration, float centre_x, float centre_y, float close_x,
                             float close_y);

// The last pass of a step: a Cut switches now, a Fade or Shutter waits for
// the next draw.
void take_up_scene_request(Game& game);

// Tears the current scene down and builds the target's.
void switch_scene(Game& game, SceneTarget target);

// In draw: pictures the old scene, switches and starts the transition.
void perform_pending_switch(Game& game);
// In draw: the node tree from the root.
void draw_scene_tree(Game& game);
// In draw: the running transition over the tree, or the release of its pictures.
void draw_transition_overlay(Game& game);

// The interlude's call: a new run with a Cut.
void end_interlude(Game& game, NodeHandle node);

}  // namespace q
