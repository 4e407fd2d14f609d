/*
 * Builds a fan by walking an angle from a full turn down to zero in random gaps, then swaps the
 * finished triangles into the node in one move.
 */
#include "game/play/speed_lines.hpp"

#include <cmath>
#include <optional>
#include <vector>

#include "base/game_step.hpp"
#include "game/play/nodes.hpp"
#include "game/play/tags.hpp"

namespace q::play {

namespace {

constexpr float kRedrawAfter = 0.08f;
constexpr ColorF kLineColor{0.75f, 0.5f, 0.0f, 1.0f};

// The shift leaves 31 bits and the factor is 2^-31, giving 0 to 1; the largest values round up to
// exactly 1 as floats.
float uniform(Game& game) {
  return static_cast<float>(next_random(game) >> 33) * 4.656612873077393e-10f;
}

}  // namespace

void update_speed_lines(Game& game) {
  PlayScene& run = play_scene(game);
  run.speed_lines_timer = run.speed_lines_timer + kGameStep;
  const std::optional<NodeHandle> node = child_tagged(game, run.effect_layer, kTagSpeedLines);
  if (!node) return;
  const Node* shown = game.nodes.resolve(*node);
  // The timer also grows while the node is hidden, so one shown after a longer pause gets a new
  // fan on its next step.
  if (run.speed_lines_timer < kRedrawAfter || !shown || !shown->visible) return;

  // Half the diagonal of a W x W square: past every corner of the screen.
  const float reach = static_cast<float>(static_cast<double>(game.logical_size[0] * 0.5f) * std::sqrt(2.0));
  std::vector<Triangle> wedges;
  // The mean gap is about 0.122, so a fan averages some 52 wedges and seldom outgrows this.
  wedges.reserve(64);
  float a = 6.28318f;
  do {
    const float inner = reach * (0.5f - 0.2f * uniform(game));
    const float b = a + 0.05f;
    wedges.push_back(
        Triangle{{Vec2{inner * std::sin(a), inner * std::cos(a)}, Vec2{reach * std::sin(a), reach * std::cos(a)},
                  Vec2{reach * std::sin(b), reach * std::cos(b)}},
                 kLineColor});
    a = a - 0.2443459f * uniform(game);
  } while (a >= 0.0f);

  if (Node* n = game.nodes.resolve(*node)) {
    if (auto* list = std::get_if<TriangleListContent>(&n->node_content)) list->triangles = std::move(wedges);
  }
  play_scene(game).speed_lines_timer = 0.0f;
}

}  // namespace q::play
