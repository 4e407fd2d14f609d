/*
 * Steps armature_pass over a Game that holds hand-built armature nodes, and checks which event
 * callbacks run, in what order, and which entries stay in the callback table. A test inserts nodes
 * that already play a movement, registers callbacks under their handles, then runs the pass a
 * counted number of steps and compares the log. Several callbacks change what the pass is working
 * on: they remove nodes, replace or erase their own entry, or start another movement.
 */
#include "game/armature_pass.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "armature/armature.hpp"
#include "game/game.hpp"

namespace q {
namespace {

// One bone; "walk" runs 16 frames once with an event at frame 2, "spin"
// loops every 4 frames.
SharedArmatureData walker() {
  auto data = std::make_shared<ArmatureData>();
  BoneData arm;
  arm.name = "arm";
  data->bones.push_back(arm);
  FrameData start;
  FrameData step;
  step.frame_index = 2;
  step.event = "step";
  FrameData end;
  end.frame_index = 16;
  MovementData walk;
  // The last key sits at frame 16, and the tests count on that: the event comes on step 2 and the
  // completion on step 16.
  walk.duration = 17;
  walk.tween_duration = 16;
  walk.bones["arm"] = MovementBoneData{{start, step, end}, 0.0f};
  data->movements["walk"] = walk;
  MovementData spin;
  spin.duration = 4;
  spin.looping = true;
  spin.bones["arm"] = MovementBoneData{{start, end}, 0.0f};
  data->movements["spin"] = spin;
  return data;
}

struct PassFixture : ::testing::Test {
  Game game;
  std::vector<std::string> log;

  NodeHandle armature_node(const char* movement) {
    Node node;
    auto armature = std::make_shared<Armature>(make_armature(walker()));
    // Loop -1 leaves looping to the movement's own flag, so "walk" completes once while "spin"
    // laps.
    play_animation(*armature, movement, -1);
    node.node_content = ArmatureNodeContent{armature};
    return insert_node(game.nodes, std::move(node));
  }
  // The node must be alive and hold an armature: the handle is resolved without a check.
  Armature& armature_of(NodeHandle node) {
    return *std::get<ArmatureNodeContent>(game.nodes.resolve(node)->node_content).armature;
  }
  // Logs "<who>:<event>" for the node's events.
  void listen(NodeHandle node, std::string who) {
    set_armature_event_callback(game, node, [this, who](Game&, NodeHandle, const ArmatureEvent& e) {
      log.push_back(who + ":" + (e.kind == ArmatureEventKind::FrameEvent ? e.name : e.movement));
    });
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) armature_pass(game);
  }
};

TEST_F(PassFixture, EventsGoToTheirNodesCallbacksInSlotOrder) {
  const NodeHandle a = armature_node("walk");
  const NodeHandle b = armature_node("walk");
  // Registered in the reverse of the insertion order, so the expected log can only come from the
  // slots, not from the order of registration.
  listen(b, "b");
  listen(a, "a");
  steps(2);
  EXPECT_EQ(log, (std::vector<std::string>{"a:step", "b:step"}));
  steps(14);
  EXPECT_EQ(log, (std::vector<std::string>{"a:step", "b:step", "a:walk", "b:walk"}));
}

TEST_F(PassFixture, NodesWhoseActionsArePausedKeepTheirPoseAndReportNothing) {
  const NodeHandle a = armature_node("walk");
  listen(a, "a");
  // One step moves the pose off its start but stays short of the event at frame 2; the 20 paused
  // steps would otherwise pass both the event and the end.
  steps(1);
  game.nodes.resolve(a)->actions_paused = true;
  const float frame = armature_of(a).bones[0].current_frame;
  steps(20);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(armature_of(a).bones[0].current_frame, frame);
}

TEST_F(PassFixture, ANodeRemovedByACallbackGetsNoneOfItsLaterEvents) {
  const NodeHandle a = armature_node("walk");
  const NodeHandle b = armature_node("walk");
  // a's callback removes b before b's events of the same step.
  set_armature_event_callback(game, a, [&](Game& g, NodeHandle, const ArmatureEvent& e) {
    log.push_back("a:" + e.name);
    remove_node_tree(g.nodes, b);
  });
  listen(b, "b");
  steps(2);
  EXPECT_EQ(log, std::vector<std::string>{"a:step"});
  // The pass dropped b's callback.
  EXPECT_EQ(game.event_callbacks.count(b), 0u);
  EXPECT_EQ(game.event_callbacks.count(a), 1u);
}

TEST_F(PassFixture, ACallbackMayReplaceOrReleaseItsOwnEntryAndRemoveItsNode) {
  const NodeHandle a = armature_node("spin");
  int calls = 0;
  // Replaces itself: the closure it runs in is released by the replacement.
  auto big = std::make_shared<std::vector<int>>(1000, 7);
  // The closure takes its own share of big, and after big.reset() below it holds the only one.
  // Reading element 999 after the entry is replaced therefore needs the pass to keep the running
  // closure alive.
  set_armature_event_callback(game, a, [&, big](Game& g, NodeHandle self, const ArmatureEvent&) {
    set_armature_event_callback(g, self, [&](Game& g2, NodeHandle self2, const ArmatureEvent&) {
      ++calls;
      g2.event_callbacks.erase(self2);
      remove_node_tree(g2.nodes, self2);
    });
    log.push_back(std::to_string((*big)[999]));
  });
  big.reset();
  // The first lap runs the outer closure, the second the inner one, which erases its entry and
  // removes the node; a third lap's worth of steps must add no call.
  steps(4);
  EXPECT_EQ(log, std::vector<std::string>{"7"});
  steps(4);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(game.nodes.alive(a));
  EXPECT_TRUE(game.event_callbacks.empty());
  steps(4);
  EXPECT_EQ(calls, 1);
}

TEST_F(PassFixture, ACallbackMayPlayOtherMovements) {
  const NodeHandle a = armature_node("walk");
  set_armature_event_callback(game, a, [&](Game& g, NodeHandle self, const ArmatureEvent& e) {
    log.push_back(e.kind == ArmatureEventKind::FrameEvent ? e.name : e.movement);
    auto& content = std::get<ArmatureNodeContent>(g.nodes.resolve(self)->node_content);
    // Laps of "spin" are reported as another kind, so they do not restart it: 16 steps end the
    // walk, and 8 more give two laps of 4.
    if (e.kind == ArmatureEventKind::MovementCompleted) play_animation(*content.armature, "spin", -1);
  });
  steps(16 + 8);
  EXPECT_EQ(log, (std::vector<std::string>{"step", "walk", "spin", "spin"}));
}

TEST_F(PassFixture, CallbacksOfNodesThatAreGoneAreDropped) {
  const NodeHandle a = armature_node("walk");
  listen(a, "a");
  // This node has no armature, yet its entry stays: entries are dropped because their node is
  // gone, not because it has nothing to play.
  Node plain;
  const NodeHandle other = insert_node(game.nodes, std::move(plain));
  listen(other, "other");
  remove_node_tree(game.nodes, a);
  steps(1);
  EXPECT_EQ(game.event_callbacks.count(a), 0u);
  EXPECT_EQ(game.event_callbacks.count(other), 1u);
}

}  // namespace
}  // namespace q
