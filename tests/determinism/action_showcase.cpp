/*
 * Builds a small scene that keeps many kinds of action running at once, for use in determinism
 * checks. One holder node is hung under the given parent, and the nodes below it each get their
 * own repeating or one-time actions. Several callbacks draw from the game's random generator, so
 * the order and number of callbacks affect the values drawn later. The scene also changes while it
 * runs: sparks come and go, one node removes itself, and one action is stopped by its tag.
 */
#include "determinism/action_showcase.hpp"

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "armature/armature_node.hpp"
#include "game/armature_pass.hpp"
#include "node/action_pass.hpp"

namespace q::determinism {

namespace {

// Moves each action into the list. A braced initialiser would copy them instead, because its
// elements are constant. The longer forms build on this one.
std::vector<Action> list_of(Action a, Action b) {
  std::vector<Action> list;
  list.push_back(std::move(a));
  list.push_back(std::move(b));
  return list;
}

std::vector<Action> list_of(Action a, Action b, Action c) {
  std::vector<Action> list = list_of(std::move(a), std::move(b));
  list.push_back(std::move(c));
  return list;
}

std::vector<Action> list_of(Action a, Action b, Action c, Action d) {
  std::vector<Action> list = list_of(std::move(a), std::move(b), std::move(c));
  list.push_back(std::move(d));
  return list;
}

// The offset and source size follow from the arguments: x 128 and size 50 give an offset of 2, -1
// and a source size of 52 by 52.
std::shared_ptr<const SpriteFrame> frame(const std::string& texture, float x, float size) {
  auto f = std::make_shared<SpriteFrame>();
  f->texture = texture;
  f->rect = Rect{x, 0.0f, size, size};
  f->offset = Vec2{x / 64.0f, -1.0f};
  f->source_size = Vec2{size + 2.0f, size + 2.0f};
  return f;
}

// The node is stored first because add_child works on handles. The last argument is derived from
// the tag, so tag 5 passes 2.
NodeHandle child_node(Game& game, NodeHandle parent, Node node, std::int32_t tag) {
  const NodeHandle h = insert_node(game.nodes, std::move(node));
  add_child(game.nodes, parent, h, tag, tag % 3);
  return h;
}

Node node_at(float x, float y) {
  Node n;
  n.position = Vec2{x, y};
  return n;
}

// A short-lived node that drifts by a random step, fades out and removes
// itself.
void launch_spark(Game& game, NodeHandle parent) {
  // One draw supplies the position, colour and drift, taken from different bits, so a spark
  // advances the generator by exactly one step. The position lies within 0 to 96 and 0 to 52.
  const std::uint64_t r = next_random(game);
  Node n = node_at(static_cast<float>(r % 97), static_cast<float>((r >> 8) % 53));
  n.color = Color3{static_cast<std::uint8_t>(r >> 16), static_cast<std::uint8_t>(r >> 24), 40};
  const NodeHandle spark = child_node(game, parent, std::move(n), 700);
  // The remainder is 0 to 40, which gives a drift of -20 to 20. It is made signed before the
  // subtraction, since an unsigned value below zero would wrap to a huge number.
  const float dx = static_cast<float>(static_cast<std::int64_t>((r >> 32) % 41) - 20);
  // The removal comes last, after the move and the joint fade and turn have had their time.
  run_action(
      game.nodes, spark,
      make_sequence(list_of(make_move_by(0.2f, Vec2{dx, 7.5f}),
                            make_spawn(list_of(make_fade_out(0.15f), make_rotate_by(0.1f, dx))), make_remove_self())));
}

}  // namespace

// The game's assets must be set before this is called, since they are dereferenced for the
// armature. Nodes are created in a fixed order, which has to stay the same for runs to be
// comparable.
void build_action_showcase(Game& game, NodeHandle parent) {
  Node holder = node_at(100.0f, 80.0f);
  holder.cascade_color = true;
  holder.cascade_opacity = true;
  const NodeHandle root = child_node(game, parent, std::move(holder), kShowcaseTag);
  // The holder tints and fades everything under it through the cascade.
  run_action(
      game.nodes, root,
      make_repeat_forever(make_sequence(list_of(make_tint_to(0.4f, Color3{200, 120, 60}), make_fade_to(0.3f, 180),
                                                make_tint_to(0.25f, Color3{255, 255, 255}), make_fade_in(0.2f)))));

  // Moves and jumps, with a call that draws from the generator.
  Node mover_node = node_at(0.0f, 0.0f);
  mover_node.content_size = Size2{10.0f, 6.0f};
  const NodeHandle mover = child_node(game, root, std::move(mover_node), 1);
  // The offsets cancel out: 40 - 25 - 15 is 0 and -12.5 + 3 + 9.5 is 0, so these steps alone lead
  // back to the starting point in each round.
  run_action(game.nodes, mover,
             make_repeat_forever(make_sequence(
                 list_of(make_move_to(0.3f, Vec2{40.0f, -12.5f}), make_jump_by(0.45f, Vec2{-25.0f, 3.0f}, 18.0f, 3),
                         make_move_by(0.2f, Vec2{-15.0f, 9.5f}), make_call(game_callback([](Game& g, NodeHandle self) {
                           // The handle is resolved at the time of the call, as the node may be
                           // gone by then. The draw sits inside the condition, so without a node
                           // no number is used up.
                           if (Node* n = g.nodes.resolve(self)) n->skew.x = static_cast<float>(next_random(g) % 30);
                         }))))));
  // A second move on the same node, tagged, running beside the repeat.
  run_tagged_action(game.nodes, mover, make_move_by(1.7f, Vec2{3.0f, 4.0f}), 42);

  // Scales and rotations through the three eases.
  const NodeHandle turner = child_node(game, root, node_at(-30.0f, 20.0f), 2);
  // In the last group the delay of 0.6 outlasts both the scaling and the rotation, so the group
  // goes on for a moment after they are done.
  run_action(game.nodes, turner,
             make_repeat_forever(make_sequence(
                 list_of(make_ease(make_scale_to(0.35f, Vec2{1.5f, 0.75f}), EaseKind::In, 2.0f),
                         make_ease(make_rotate_to(0.4f, Vec2{270.0f, -135.0f}), EaseKind::Out, 3.0f),
                         make_ease(make_rotate_by(0.3f, 95.0f), EaseKind::BounceOut, 1.0f),
                         make_spawn(list_of(make_scale_to(0.25f, Vec2{1.0f, 1.0f}),
                                            make_rotate_to(0.5f, Vec2{10.0f, 10.0f}), make_delay(0.6f)))))));

  // Fades, a blink, hide and show, and a cosine flip beside them.
  Node blinker_node = node_at(12.0f, -8.0f);
  blinker_node.opacity = 90;
  const NodeHandle blinker = child_node(game, root, std::move(blinker_node), 3);
  // The inner sequence counts as one entry, which keeps the outer list within the four that
  // list_of accepts.
  run_action(
      game.nodes, blinker,
      make_repeat_forever(make_sequence(list_of(make_fade_to(0.2f, 240), make_fade_out(0.15f),
                                                make_spawn(list_of(make_blink(0.5f, 4), make_fade_in(0.3f))),
                                                make_sequence(list_of(make_hide(), make_delay(0.1f), make_show()))))));
  const NodeHandle flipper = child_node(game, blinker, node_at(4.0f, 4.0f), 4);
  run_action(game.nodes, flipper, make_repeat_forever(make_cosine_flip(0.55f, 30.0f, 270.0f)));

  // A sprite running through four frames twice, then its own frame again.
  Node sprite_node = node_at(-50.0f, -40.0f);
  SpriteContent content;
  // Fills the content and returns the size for the node, so it must run before the content is
  // moved away.
  sprite_node.content_size = set_sprite_frame(content, frame("gamesheet.png", 0.0f, 64.0f));
  sprite_node.node_content = std::move(content);
  const NodeHandle sprite = child_node(game, root, std::move(sprite_node), 5);
  FrameList frames{frame("gamesheet.png", 64.0f, 60.0f), frame("gamesheet.png", 128.0f, 50.0f),
                   frame("gamesheet.png", 192.0f, 40.0f), frame("backgrounds.png", 0.0f, 30.0f)};
  // Both animations use the same frames, so the list is passed without a move. Each has four times
  // for the four frames; the first set is unevenly spaced.
  run_action(game.nodes, sprite,
             make_repeat_forever(
                 make_sequence(list_of(make_frame_animation(0.7f, frames, {0.0f, 0.2f, 0.45f, 0.8f}, 2, true),
                                       make_frame_animation(0.3f, frames, {0.0f, 0.25f, 0.5f, 0.75f}, 1, false)))));

  // A progress bar filling and emptying.
  Node bar_node = node_at(60.0f, -30.0f);
  ProgressSpriteContent bar_content;
  bar_content.percentage = 12.5f;
  bar_node.node_content = std::move(bar_content);
  const NodeHandle bar = child_node(game, root, std::move(bar_node), 6);
  run_action(game.nodes, bar,
             make_repeat_forever(
                 make_sequence(list_of(make_progress_to(0.5f, 0.0f, 100.0f),
                                       make_ease(make_progress_to(0.4f, 100.0f, 35.0f), EaseKind::Out, 2.5f)))));

  // Sparks launched by a call, each ending with remove-self; and a node that
  // removes itself once.
  const NodeHandle spawner = child_node(game, root, node_at(0.0f, 30.0f), 7);
  // A spark's steps take 0.2 and then 0.15, longer than the 0.13 between launches, so several
  // sparks are alive together.
  run_action(
      game.nodes, spawner,
      make_repeat_forever(make_sequence(list_of(
          make_delay(0.13f), make_call(game_callback([](Game& g, NodeHandle self) { launch_spark(g, self); }))))));
  const NodeHandle once = child_node(game, root, node_at(5.0f, 5.0f), 8);
  // Gives the node a child, so that its removal concerns a subtree and not just a single node.
  child_node(game, once, node_at(1.0f, 1.0f), 9);
  // The mover's handle is captured by value because the callback runs long after this function has
  // returned.
  run_action(game.nodes, once,
             make_sequence(list_of(make_delay(0.9f), make_call(game_callback([mover](Game& g, NodeHandle) {
                                     // Ends the mover's tagged move half way.
                                     stop_action_by_tag(g.nodes, mover, 42);
                                     // Ties the generator to this moment: if the callback ran
                                     // earlier or later among the others, the values they draw
                                     // would differ.
                                     next_random(g);
                                   })),
                                   make_remove_self())));

  // A character's armature looping a movement whose events go to its callback
  // (once the loader has cached the armatures).
  const ArmatureNodes character = make_armature_node(game.nodes, *game.assets, "tavisa", 10);
  // The holder is what joins the scene, while the animation and the event callback belong to the
  // separate armature node.
  add_child(game.nodes, root, character.holder, 10, 0);
  if (Node* n = game.nodes.resolve(character.holder)) n->visible = true;
  if (Node* n = game.nodes.resolve(character.armature)) {
    // Without a loaded armature the animation and callback are both skipped, and no draws come
    // from its events. Runs to be compared must therefore agree on whether the armatures were
    // cached.
    if (auto* content = std::get_if<ArmatureNodeContent>(&n->node_content); content && content->armature) {
      play_animation(*content->armature, "idle", -1);
      set_armature_event_callback(game, character.armature,
                                  [](Game& g, NodeHandle, const ArmatureEvent&) { next_random(g); });
    }
  }
}

}  // namespace q::determinism
