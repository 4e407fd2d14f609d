#include "node/action.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "node/action_pass.hpp"
#include "node/node_test_context.hpp"

namespace q {
namespace {

struct ActionFixture : ::testing::Test {
  TestContext game;
  NodeArena& arena = game.nodes;

  NodeHandle node(Vec2 position = {0, 0}) {
    Node n;
    n.position = position;
    return insert_node(arena, std::move(n));
  }
  Node& at(NodeHandle h) { return *arena.resolve(h); }
  void step(int count = 1) {
    for (int i = 0; i < count; ++i) action_pass(arena, game);
  }
  // Steps until the node has no Actions left; the number of steps taken.
  int steps_until_done(NodeHandle h, int limit = 1000) {
    int steps = 0;
    while (arena.alive(h) && !at(h).actions.empty() && steps < limit) {
      step();
      ++steps;
    }
    return steps;
  }
};

using ActionTiming = ActionFixture;

TEST_F(ActionTiming, FirstStepStartsTheClockAndElapsedSumsInSinglePrecision) {
  struct Case {
    float duration;
    int steps;
  };
  // One step more than the additions of 0.016666668 that reach the duration.
  // 48 additions come to 0.79999995 and 60 to 0.99999994: just short.
  const Case cases[] = {{0.0f, 1}, {0.016666668f, 2}, {0.1f, 7}, {0.4f, 25}, {0.5f, 31}, {0.8f, 50}, {1.0f, 62}};
  for (const Case& c : cases) {
    const NodeHandle h = node();
    run_action(arena, h, make_delay(c.duration));
    EXPECT_EQ(steps_until_done(h), c.steps) << c.duration;
  }
}

TEST_F(ActionTiming, MoveByFollowsItsPathAndMovesMadeByOthers) {
  const NodeHandle h = node({10, 5});
  run_action(arena, h, make_move_by(0.1f, {100, 0}));
  std::vector<float> xs;
  for (int i = 0; i < 7; ++i) {
    ASSERT_FALSE(at(h).actions.empty()) << i;
    step();
    xs.push_back(at(h).position.x);
  }
  EXPECT_TRUE(at(h).actions.empty());
  EXPECT_EQ(xs.front(), 10.0f);
  EXPECT_EQ(xs.back(), 110.0f);
  // Step i is at progress i / 6.
  const float path[] = {10.0f, 26.667f, 43.333f, 60.0f, 76.667f, 93.333f};
  for (int i = 1; i < 6; ++i) EXPECT_NEAR(xs[i], path[i], 1e-3f) << i;

  // A move from outside halfway shifts the rest of the path.
  const NodeHandle g = node({0, 0});
  run_action(arena, g, make_move_by(0.1f, {100, 0}));
  step(4);
  at(g).position.y += 10;
  step(3);
  EXPECT_EQ(at(g).position.x, 100.0f);
  EXPECT_EQ(at(g).position.y, 10.0f);

  // Jumps follow such moves too, and land where the shifted path ends.
  const NodeHandle j = node({0, 0});
  run_action(arena, j, make_jump_by(0.1f, {100, 0}, 8, 2));
  step(4);
  at(j).position.y += 10;
  step(3);
  EXPECT_EQ(at(j).position, (Vec2{100, 10}));
}

TEST_F(ActionTiming, ZeroDurationAppliesProgressZeroAloneAndOneInASequence) {
  const NodeHandle alone = node({1, 1});
  run_action(arena, alone, make_move_by(0.0f, {50, 0}));
  step();
  EXPECT_EQ(at(alone).position.x, 1.0f);
  EXPECT_TRUE(at(alone).actions.empty());

  const NodeHandle inside = node({1, 1});
  std::vector<Action> list;
  list.push_back(make_move_by(0.0f, {50, 0}));
  run_action(arena, inside, make_sequence(std::move(list)));
  step();
  EXPECT_EQ(at(inside).position.x, 51.0f);
  EXPECT_TRUE(at(inside).actions.empty());
}

TEST_F(ActionTiming, PausedNodesKeepTheirElapsedTime) {
  const NodeHandle h = node();
  run_action(arena, h, make_move_by(0.1f, {60, 0}));
  step(4);
  const float x = at(h).position.x;
  at(h).actions_paused = true;
  step(10);
  EXPECT_EQ(at(h).position.x, x);
  at(h).actions_paused = false;
  EXPECT_EQ(steps_until_done(h), 3);
  EXPECT_EQ(at(h).position.x, 60.0f);
}

TEST(ActionValues, RotateToTurnsTheShorterWay) {
  struct Case {
    float from;
    float to;
    float end;
  };
  const Case cases[] = {
      {350, 10, 370},    // start 350, difference -340 + 360
      {-350, 10, -350},  // start -350, difference 360 - 360
      {10, 350, -10},    // difference 340 - 360
      {720, 90, 90},     // start fmod(720, 360) = 0
      {-90, 0, 0},
      // A half turn either way is made as it is; just past it, the other way.
      {0, 180, 180},
      {0, -180, -180},
      {0, 181, -179},
      {0, -181, 179},
  };
  for (const Case& c : cases) {
    Node n;
    n.rotation = Vec2{c.from, c.from};
    Action a = make_rotate_to(1.0f, Vec2{c.to, c.to});
    PendingCalls pending;
    start_action(a, NodeHandle{}, n);
    apply_action_progress(a, 1.0f, n, pending);
    EXPECT_EQ(n.rotation.x, c.end) << c.from << " to " << c.to;
    EXPECT_EQ(n.rotation.y, c.end);
  }

  // Each axis turns its own way.
  Node n;
  n.rotation = Vec2{350, 0};
  Action a = make_rotate_to(1.0f, Vec2{10, 90});
  PendingCalls pending;
  start_action(a, NodeHandle{}, n);
  apply_action_progress(a, 0.5f, n, pending);
  EXPECT_EQ(n.rotation, (Vec2{360, 45}));
}

TEST(ActionValues, ProgressWritesEachKind) {
  PendingCalls pending;
  auto at_progress = [&](Action a, float p, Node n) {
    start_action(a, NodeHandle{}, n);
    apply_action_progress(a, p, n, pending);
    return n;
  };
  auto base = [] {
    Node n;
    n.position = {10, 20};
    n.scale = {1, 2};
    n.opacity = 200;
    n.color = {0, 100, 255};
    return n;
  };

  EXPECT_EQ(at_progress(make_move_to(1, {30, 0}), 0.5f, base()).position, (Vec2{20, 10}));
  EXPECT_EQ(at_progress(make_scale_to(1, {3, 0}), 0.25f, base()).scale, (Vec2{1.5f, 1.5f}));
  EXPECT_EQ(at_progress(make_rotate_by(1, 90), 0.5f, base()).rotation, (Vec2{45, 45}));
  EXPECT_EQ(at_progress(make_fade_to(1, 0), 0.5f, base()).opacity, 100);
  EXPECT_EQ(at_progress(make_fade_to(1, 255), 0.3f, base()).opacity, 216);  // trunc(216.5)
  EXPECT_EQ(at_progress(make_fade_in(1), 0.5f, base()).opacity, 127);
  EXPECT_EQ(at_progress(make_fade_out(1), 0.5f, base()).opacity, 127);
  EXPECT_EQ(at_progress(make_fade_out(1), 1.0f, base()).opacity, 0);
  EXPECT_EQ(at_progress(make_tint_to(1, {255, 0, 255}), 0.5f, base()).color, (Color3{127, 50, 255}));
  // Own values only; the pass passes them on.
  EXPECT_EQ(at_progress(make_fade_to(1, 0), 1.0f, base()).displayed_opacity, 255);

  // Jumps: the height at the middle of each jump, the displacement linear.
  const Node jumped = at_progress(make_jump_by(1, {100, 0}, 8, 2), 0.25f, base());
  EXPECT_EQ(jumped.position, (Vec2{35, 28}));
  const Node landed = at_progress(make_jump_by(1, {100, 0}, 8, 2), 1.0f, base());
  EXPECT_EQ(landed.position, (Vec2{110, 20}));
  // Up a slope of 40: a quarter of it under the height.
  EXPECT_EQ(at_progress(make_jump_by(1, {100, 40}, 8, 2), 0.25f, base()).position, (Vec2{35, 38}));

  EXPECT_EQ(at_progress(make_cosine_flip(1, 0, 180), 0.0f, base()).scale, (Vec2{1, 2}));
  EXPECT_NEAR(at_progress(make_cosine_flip(1, 0, 180), 0.5f, base()).scale.x, 0.0f, 1e-6f);
  EXPECT_EQ(at_progress(make_cosine_flip(1, 0, 180), 0.5f, base()).scale.y, 2.0f);
  // cos(90 + 0.5 x 90) = cos 135.
  EXPECT_NEAR(at_progress(make_cosine_flip(1, 90, 90), 0.5f, base()).scale.x, -0.70710678f, 1e-6f);

  Node bar;
  bar.node_content = ProgressSpriteContent{};
  std::get<ProgressSpriteContent>(bar.node_content).percentage = 20;
  const Node filled = at_progress(make_progress_to(1, 0, 100), 0.5f, std::move(bar));
  EXPECT_EQ(std::get<ProgressSpriteContent>(filled.node_content).percentage, 60.0f);  // from the node's 20
  // On other kinds nothing changes.
  EXPECT_EQ(node_kind(at_progress(make_progress_to(1, 0, 100), 0.5f, base()).node_content), NodeKind::Empty);
}

TEST(ActionValues, EaseCurves) {
  EXPECT_EQ(ease_progress(EaseKind::BounceOut, 1, 0.5f), 0.765625f);
  EXPECT_EQ(ease_progress(EaseKind::BounceOut, 1, 1.0f), 1.0f);
  EXPECT_EQ(ease_progress(EaseKind::BounceOut, 1, 0.0f), 0.0f);
  EXPECT_NEAR(ease_progress(EaseKind::BounceOut, 1, 0.8f), 0.94f, 1e-5f);
  // One row in each arc, and rows just short of and just past each end of
  // an arc (4/11, 8/11, 10/11): 7.5625 (p - centre)^2 + floor of the arc.
  struct Bounce {
    float p;
    float eased;
  };
  for (const Bounce& b :
       {Bounce{0.25f, 0.47265625f}, Bounce{0.35f, 0.92640625f}, Bounce{0.37f, 0.98280625f}, Bounce{0.7f, 0.930625f},
        Bounce{0.73f, 0.99630625f}, Bounce{0.9f, 0.988125f}, Bounce{0.915f, 0.99620156f}, Bounce{0.95f, 0.98453125f}}) {
    EXPECT_NEAR(ease_progress(EaseKind::BounceOut, 1, b.p), b.eased, 1e-5f) << b.p;
  }
  EXPECT_EQ(ease_progress(EaseKind::In, 4, 0.5f), 0.0625f);
  EXPECT_EQ(ease_progress(EaseKind::Out, 2, 0.25f), 0.5f);
  EXPECT_EQ(ease_progress(static_cast<EaseKind>(7), 2, 0.5f), 0.25f);  // unknown kinds ease in

  Node n;
  Action eased = make_ease(make_move_by(1.0f, {100, 0}), EaseKind::Out, 2);
  EXPECT_EQ(eased.duration, 1.0f);
  PendingCalls pending;
  start_action(eased, NodeHandle{}, n);
  apply_action_progress(eased, 0.25f, n, pending);
  EXPECT_EQ(n.position.x, 50.0f);
}

TEST(ActionCompose, SequenceAndSpawnShapes) {
  std::vector<Action> three;
  three.push_back(make_delay(0.25f));
  three.push_back(make_delay(0.5f));
  three.push_back(make_delay(0.25f));
  const Action seq = make_sequence(std::move(three));
  EXPECT_EQ(seq.kind, ActionKind::Sequence);
  EXPECT_EQ(seq.duration, 1.0f);
  EXPECT_EQ(seq.split, 0.75f);  // nested to the left: ((0.25, 0.5), 0.25)
  EXPECT_EQ(seq.current_child, -1);
  EXPECT_TRUE(seq.first_step);
  EXPECT_EQ(seq.children_pair[0]->kind, ActionKind::Sequence);
  EXPECT_EQ(seq.children_pair[0]->split, 0.333333343f);  // 0.25 of 0.75, rounded to single precision

  const Action empty = make_sequence({});
  EXPECT_EQ(empty.duration, 0.0f);
  EXPECT_EQ(empty.split, 0.0f);

  std::vector<Action> one;
  one.push_back(make_delay(0.5f));
  const Action single = make_sequence(std::move(one));
  EXPECT_EQ(single.duration, 0.5f);
  EXPECT_EQ(single.split, 1.0f);
  EXPECT_EQ(single.children_pair[1]->duration, 0.0f);

  std::vector<Action> parts;
  parts.push_back(make_scale_to(0.2f, {2, 2}));
  parts.push_back(make_move_by(0.5f, {10, 0}));
  const Action spawn = make_spawn(std::move(parts));
  EXPECT_EQ(spawn.kind, ActionKind::Spawn);
  EXPECT_EQ(spawn.duration, 0.5f);
  const Action& padded = *spawn.children_pair[0];
  EXPECT_EQ(padded.kind, ActionKind::Sequence);
  EXPECT_EQ(padded.children_pair[0]->kind, ActionKind::ScaleTo);
  EXPECT_NEAR(padded.split, 0.4f, 1e-6f);
  EXPECT_EQ(spawn.children_pair[1]->kind, ActionKind::MoveBy);

  // The Spawn lasts as long as its longer part, even where the padded
  // shorter part sums to a little more (0.09 + (0.66 - 0.09) > 0.66 in
  // single precision), on either side.
  for (const bool longer_first : {false, true}) {
    std::vector<Action> pair;
    pair.push_back(make_delay(longer_first ? 0.66f : 0.09f));
    pair.push_back(make_delay(longer_first ? 0.09f : 0.66f));
    EXPECT_EQ(make_spawn(std::move(pair)).duration, 0.66f) << longer_first;
  }

  EXPECT_EQ(make_spawn({}).kind, ActionKind::Delay);
  std::vector<Action> lone;
  lone.push_back(make_fade_in(0.3f));
  EXPECT_EQ(make_spawn(std::move(lone)).kind, ActionKind::FadeIn);
}

TEST_F(ActionFixture, SpawnPartsEndTogetherTheShorterWaiting) {
  const NodeHandle h = node();
  std::vector<Action> parts;
  parts.push_back(make_scale_to(0.2f, {2, 2}));
  parts.push_back(make_move_by(0.5f, {100, 0}));
  run_action(arena, h, make_spawn(std::move(parts)));
  // 0.2 s are 12 additions: the scale part ends in step 13, at 40 %.
  step(12);
  EXPECT_LT(at(h).scale.x, 2.0f);
  step();
  EXPECT_EQ(at(h).scale, (Vec2{2, 2}));
  EXPECT_NEAR(at(h).position.x, 40.0f, 0.01f);
  EXPECT_EQ(steps_until_done(h), 18);
  EXPECT_EQ(at(h).scale, (Vec2{2, 2}));
  EXPECT_EQ(at(h).position.x, 100.0f);
}

TEST_F(ActionFixture, SequenceRunsItsChildrenInTurn) {
  const NodeHandle h = node();
  std::vector<Action> list;
  list.push_back(make_hide());
  list.push_back(make_move_by(0.1f, {10, 0}));
  list.push_back(make_show());
  list.push_back(make_move_by(0.1f, {0, 10}));
  run_action(arena, h, make_sequence(std::move(list)));
  step();
  EXPECT_FALSE(at(h).visible);
  EXPECT_EQ(at(h).position, (Vec2{0, 0}));
  step(5);
  EXPECT_FALSE(at(h).visible);
  EXPECT_LT(at(h).position.x, 10.0f);
  // The first move ends in step 7, and the Show after it is applied at once.
  step();
  EXPECT_TRUE(at(h).visible);
  EXPECT_EQ(at(h).position, (Vec2{10, 0}));
  EXPECT_EQ(steps_until_done(h), 6);
  EXPECT_EQ(at(h).position, (Vec2{10, 10}));
}

TEST_F(ActionFixture, BlinkShowsTheSecondHalfOfEachPeriodAndRestores) {
  const NodeHandle h = node();
  at(h).visible = false;
  run_action(arena, h, make_blink(1.5f, 3));
  std::string pattern;
  while (!at(h).actions.empty()) {
    step();
    pattern += at(h).visible ? '1' : '0';
  }
  EXPECT_EQ(pattern.size(), 92u);
  // Step k has p = k / 90: each blink is 30 steps, hidden for its first
  // half and shown for its second (steps on the edges left out).
  const std::pair<int, char> steps[] = {{1, '0'},  {8, '0'},  {14, '0'}, {16, '1'}, {22, '1'}, {29, '1'}, {31, '0'},
                                        {44, '0'}, {46, '1'}, {59, '1'}, {61, '0'}, {74, '0'}, {76, '1'}, {89, '1'}};
  for (const auto& [k, shown] : steps) EXPECT_EQ(pattern[k], shown) << k;
  EXPECT_EQ(pattern.back(), '0');  // the visibility it had at start

  const NodeHandle g = node();
  run_action(arena, g, make_blink(1.5f, 3));
  step(5);
  EXPECT_FALSE(at(g).visible);
  stop_all_actions(arena, g);
  EXPECT_TRUE(at(g).visible);
}

TEST_F(ActionFixture, StoppingLeavesTweensWhereTheyAre) {
  const NodeHandle h = node();
  run_action(arena, h, make_fade_to(0.4f, 0));
  step(13);
  const std::uint8_t half = at(h).opacity;
  EXPECT_GT(half, 0);
  EXPECT_LT(half, 255);
  stop_all_actions(arena, h);
  EXPECT_TRUE(at(h).actions.empty());
  step(30);
  EXPECT_EQ(at(h).opacity, half);
  EXPECT_EQ(at(h).displayed_opacity, half);
}

std::shared_ptr<const SpriteFrame> frame_named(const std::string& name, float w = 20, float h = 10) {
  auto f = std::make_shared<SpriteFrame>();
  f->texture = name;
  f->rect = Rect{0, 0, w, h};
  f->source_size = Vec2{w, h};
  return f;
}

TEST_F(ActionFixture, FrameAnimationShowsEachFrameEveryLoopAndRestores) {
  const NodeHandle h = node();
  SpriteContent content;
  at(h).content_size = set_sprite_frame(content, frame_named("old.png", 8, 8));
  at(h).node_content = std::move(content);
  FrameList frames{frame_named("f0"), frame_named("f1"), frame_named("f2"), frame_named("f3", 40, 40)};
  run_action(arena, h, make_frame_animation(1.0f, frames, {0.0f, 0.25f, 0.5f, 0.75f}, 2, true));
  std::vector<std::string> shown;
  while (!at(h).actions.empty()) {
    step();
    const auto& sprite = std::get<SpriteContent>(at(h).node_content);
    const std::string name = sprite.sprite_frame->texture;
    if (shown.empty() || shown.back() != name) shown.push_back(name);
    if (name == "f3") {
      EXPECT_EQ(at(h).content_size, (Size2{20, 20}));
    }
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"f0", "f1", "f2", "f3", "f0", "f1", "f2", "f3", "old.png"}));
  EXPECT_EQ(at(h).content_size, (Size2{4, 4}));

  // Without restoring, the last frame stays.
  run_action(arena, h, make_frame_animation(0.1f, frames, {0.0f, 0.25f, 0.5f, 0.75f}, 1, false));
  step();
  EXPECT_EQ(std::get<SpriteContent>(at(h).node_content).sprite_frame->texture, "f0");
  steps_until_done(h);
  EXPECT_EQ(std::get<SpriteContent>(at(h).node_content).sprite_frame->texture, "f3");
}

TEST_F(ActionFixture, RepeatForeverCarriesTheOvershootIntoTheNextCycle) {
  const NodeHandle h = node();
  set_opacity(arena, h, 112);
  std::vector<Action> pulse;
  pulse.push_back(make_fade_to(0.4f, 48));
  pulse.push_back(make_fade_to(0.4f, 112));
  run_action(arena, h, make_repeat_forever(make_sequence(std::move(pulse))));
  std::vector<int> seen{-1};  // seen[k]: the opacity after step k
  for (int i = 0; i < 200; ++i) {
    step();
    seen.push_back(at(h).opacity);
    EXPECT_EQ(at(h).displayed_opacity, at(h).opacity);
  }
  ASSERT_EQ(at(h).actions.size(), 1u);
  EXPECT_EQ(seen[1], 112);
  EXPECT_EQ(seen[25], 48);   // 24 additions reach 0.4: the turn
  EXPECT_EQ(seen[49], 111);  // 48 additions are just short of 0.8
  // Step 50 ends the cycle at 112, restarts it and carries the overshoot of
  // almost a whole step into it: no step stands still at the seam.
  EXPECT_EQ(seen[50], seen[2]);
  EXPECT_LT(seen[50], 112);
  // After the first step, which only started the clock, a cycle is 48 steps
  // of 0.8 s.
  for (int k = 2; k + 48 <= 200; ++k) EXPECT_NEAR(seen[k + 48], seen[k], 1) << k;
}

TEST_F(ActionFixture, RepeatForeverOnlyStepsAtTheTopOfTheList) {
  const NodeHandle h = node();
  std::vector<Action> list;
  list.push_back(make_repeat_forever(make_move_by(0.1f, {10, 0})));
  list.push_back(make_move_by(0.1f, {0, 10}));
  run_action(arena, h, make_sequence(std::move(list)));
  EXPECT_EQ(steps_until_done(h), 7);
  EXPECT_EQ(at(h).position, (Vec2{0, 10}));
}

TEST_F(ActionFixture, TaggedActionsStopByTag) {
  const NodeHandle h = node();
  run_action(arena, h, make_move_by(1.0f, {10, 0}));
  run_tagged_action(arena, h, make_blink(1.0f, 4), 5000);
  run_tagged_action(arena, h, make_delay(1.0f), 5000);
  EXPECT_EQ(at(h).actions[0].tag, -1);
  EXPECT_TRUE(has_action_with_tag(arena, h, 5000));
  step(5);
  EXPECT_FALSE(at(h).visible);
  stop_action_by_tag(arena, h, 5000);
  EXPECT_TRUE(at(h).visible);  // the Blink was the first with the tag, and is finished
  ASSERT_EQ(at(h).actions.size(), 2u);
  EXPECT_EQ(at(h).actions[0].action.kind, ActionKind::MoveBy);
  EXPECT_EQ(at(h).actions[1].action.kind, ActionKind::Delay);
  stop_action_by_tag(arena, h, 5000);
  EXPECT_FALSE(has_action_with_tag(arena, h, 5000));
  stop_action_by_tag(arena, h, 77);
  EXPECT_EQ(at(h).actions.size(), 1u);

  // A stale handle drops the Action.
  const NodeHandle gone = node();
  remove_node_tree(arena, gone);
  run_tagged_action(arena, gone, make_delay(1.0f), 5000);
  EXPECT_FALSE(has_action_with_tag(arena, gone, 5000));
}

TEST_F(ActionFixture, ColourAndOpacityChangesCascadeAtTheEndOfThePass) {
  const NodeHandle parent = node();
  const NodeHandle child = node();
  add_child(arena, parent, child, -1, 0);
  at(parent).cascade_color = true;
  at(parent).cascade_opacity = true;
  run_action(arena, parent, make_tint_to(0.0f, {0, 0, 0}));
  std::vector<Action> fade;
  fade.push_back(make_fade_to(0.0f, 51));
  run_action(arena, parent, make_sequence(std::move(fade)));
  step();
  // The TintTo of duration 0 applied progress 0 (no change), the FadeTo in
  // its Sequence progress 1.
  EXPECT_EQ(at(parent).color, kWhite);
  EXPECT_EQ(at(parent).displayed_opacity, 51);
  EXPECT_EQ(at(child).displayed_opacity, 51);
  run_action(arena, parent, make_tint_to(0.1f, {100, 0, 0}));
  steps_until_done(parent);
  EXPECT_EQ(at(parent).displayed_color, (Color3{100, 0, 0}));
  EXPECT_EQ(at(child).displayed_color, (Color3{100, 0, 0}));
}

TEST_F(ActionFixture, CallThenRemoveSelfRunAfterThePass) {
  const NodeHandle h = node();
  const NodeHandle child = node();
  add_child(arena, h, child, -1, 0);
  bool alive_in_call = false;
  std::vector<Action> list;
  list.push_back(make_call(test_callback([&](TestContext& g, NodeHandle self) {
    alive_in_call = g.nodes.alive(self);
    g.log.push_back("call");
  })));
  list.push_back(make_remove_self());
  run_action(arena, h, make_sequence(std::move(list)));
  step();
  EXPECT_TRUE(alive_in_call);
  EXPECT_EQ(game.log, (std::vector<std::string>{"call"}));
  EXPECT_FALSE(arena.alive(h));
  EXPECT_FALSE(arena.alive(child));
}

TEST_F(ActionFixture, CallbacksMayChangeTheTreeWhileThePassRuns) {
  // Three nodes call back in the same step, in slot order. The first grows the
  // arena a lot, removes the second (whose call is then skipped) and starts an
  // Action on itself; the third removes its own node, so its RemoveSelf finds
  // nothing to do.
  const NodeHandle a = node();
  const NodeHandle b = node();
  const NodeHandle c = node();
  const NodeHandle b_child = node();
  add_child(arena, b, b_child, -1, 0);

  run_action(arena, a, make_call(test_callback([b](TestContext& g, NodeHandle self) {
               g.log.push_back("a");
               for (int i = 0; i < 1000; ++i) insert_node(g.nodes, Node{});
               remove_node_tree(g.nodes, b);
               run_action(g.nodes, self,
                          make_call(test_callback([](TestContext& g2, NodeHandle) { g2.log.push_back("a again"); })));
             })));
  run_action(arena, b, make_call(test_callback([](TestContext& g, NodeHandle) { g.log.push_back("b"); })));
  std::vector<Action> list;
  list.push_back(make_call(test_callback([](TestContext& g, NodeHandle self) {
    g.log.push_back("c");
    stop_all_actions(g.nodes, self);
    remove_node_tree(g.nodes, self);
  })));
  list.push_back(make_remove_self());
  run_action(arena, c, make_sequence(std::move(list)));

  step();
  EXPECT_EQ(game.log, (std::vector<std::string>{"a", "c"}));
  EXPECT_FALSE(arena.alive(b));
  EXPECT_FALSE(arena.alive(b_child));
  EXPECT_FALSE(arena.alive(c));
  ASSERT_TRUE(arena.alive(a));
  EXPECT_EQ(at(a).actions.size(), 1u);  // first stepped in the next pass

  step();
  EXPECT_EQ(game.log, (std::vector<std::string>{"a", "c", "a again"}));
  EXPECT_TRUE(at(a).actions.empty());
}

TEST_F(ActionFixture, ACallbackThatRemovesItsOwnActionKeepsRunning) {
  // The callback's Action, and with it the Action's reference to the
  // function, goes while the function runs.
  const NodeHandle h = node();
  auto token = std::make_shared<int>(7);
  run_action(arena, h, make_repeat_forever(make_sequence([&] {
               std::vector<Action> list;
               list.push_back(make_delay(0.05f));
               list.push_back(make_call(test_callback([token](TestContext& g, NodeHandle self) {
                 remove_node_tree(g.nodes, self);
                 for (int i = 0; i < 100; ++i) insert_node(g.nodes, Node{});
                 g.log.push_back(std::to_string(*token));
               })));
               return list;
             }())));
  token.reset();
  steps_until_done(h);
  EXPECT_EQ(game.log, (std::vector<std::string>{"7"}));
  EXPECT_FALSE(arena.alive(h));
}

TEST(ActionDeath, MissingTargetsAreFatal) {
  Node n;
  PendingCalls pending;
  Action call = make_call(test_callback([](TestContext&, NodeHandle) {}));
  EXPECT_DEATH(step_action(call, 0.1f, n, pending), "cible");
  Action seq = make_sequence({});
  EXPECT_DEATH(apply_action_progress(seq, 0.5f, n, pending), "cible");
  Action remove = make_remove_self();
  EXPECT_DEATH(apply_action_progress(remove, 1.0f, n, pending), "cible");
}

TEST(ActionDeath, RepeatForeverFallsBackToItsChildsTarget) {
  Node n;
  PendingCalls pending;
  Action repeat = make_repeat_forever(make_remove_self());
  start_action(*repeat.child, NodeHandle{3, 1}, n);
  step_action(repeat, 0.1f, n, pending);
  ASSERT_EQ(pending.size(), 3u);  // applied, restarted and stepped twice more
  EXPECT_EQ(pending.back().target, (NodeHandle{3, 1}));

  Action orphan = make_repeat_forever(make_delay(0.0f));
  EXPECT_DEATH(step_action(orphan, 0.1f, n, pending), "cible");
}

TEST(ActionDeath, FrameTimesShorterThanTheFramesAreFatal) {
  Node n;
  n.node_content = SpriteContent{};
  PendingCalls pending;
  Action a = make_frame_animation(1.0f, FrameList{frame_named("a"), frame_named("b")}, {0.0f}, 1, false);
  start_action(a, NodeHandle{}, n);
  EXPECT_DEATH(apply_action_progress(a, 1.0f, n, pending), "");
}

}  // namespace
}  // namespace q
