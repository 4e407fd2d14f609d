#pragma once
// A run on the placeholder package for the play tests: the replay harness
// with a pinned skin, a gallery table whose ids 0 to 29 are achievements,
// and lookups of nodes and the frames they show.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "assets/asset_store.hpp"
#include "determinism/replay.hpp"
#include "game/game.hpp"
#include "game/play/state.hpp"
#include "game/play/tags.hpp"
#include "game/scene_switch.hpp"
#include "node/node_arena.hpp"
#include "render/gl_backend.hpp"

namespace q::test {

using determinism::ReplayEvent;
using determinism::ReplayEventKind;
using determinism::ReplayRun;
using determinism::ReplaySetup;

// Achievement n is the gallery content n with the code "G<n>".
inline GalleryTable achievement_table() {
  return determinism::numbered_gallery_table(30, "G");
}

// A run requested with Cut before the first tick, in the skin given (none:
// a fresh save file).
inline ReplaySetup run_setup(std::optional<Skin> skin, SaveMap extra = {}) {
  ReplaySetup setup;
  if (skin) setup.save_values = determinism::pinned_skin(*skin);
  for (auto& [key, value] : extra) setup.save_values[key] = value;
  setup.script.push_back(determinism::first_tick_request(cut_request(SceneTarget{Scene::Run})));
  setup.gallery_table = achievement_table();
  return setup;
}

// The run of run_setup drawn through a GlBackend of the current GL context;
// `gl` points at that backend once the run has made it.
inline ReplaySetup gl_run_setup(std::optional<Skin> skin, GlBackend*& gl) {
  ReplaySetup setup = run_setup(skin);
  setup.backend = [&gl]() -> std::unique_ptr<RenderBackend> {
    auto backend = std::make_unique<GlBackend>();
    gl = backend.get();
    return backend;
  };
  return setup;
}

// Ticks until the run's scene is built (at most 200 ticks).
inline std::unique_ptr<ReplayRun> built_run(std::optional<Skin> skin, SaveMap extra = {}) {
  auto run = std::make_unique<ReplayRun>(run_setup(skin, std::move(extra)));
  for (int i = 0; i < 200; ++i) {
    run->tick();
    if (scene_kind(run->game()) == Scene::Run && play_scene(run->game()).scene_built) break;
  }
  EXPECT_TRUE(play_scene(run->game()).scene_built);
  return run;
}

inline const Node& node_of(const Game& game, NodeHandle handle) {
  const Node* n = game.nodes.resolve(handle);
  EXPECT_NE(n, nullptr);
  static const Node missing;
  return n ? *n : missing;
}

inline NodeHandle child(const Game& game, NodeHandle parent, std::int32_t tag) {
  const std::optional<NodeHandle> c = child_by_tag(game.nodes, parent, tag);
  EXPECT_TRUE(c) << "no child tagged " << tag;
  return c.value_or(NodeHandle{});
}

// Whether the node is a Sprite showing the cached frame of that name.
inline bool shows_frame(const Game& game, NodeHandle node, std::string_view frame) {
  const Node* n = game.nodes.resolve(node);
  if (!n) return false;
  const auto* sprite = std::get_if<SpriteContent>(&n->node_content);
  const std::shared_ptr<const SpriteFrame> expected = get_sprite_frame(*game.assets, frame);
  return sprite && expected && sprite->sprite_frame == expected;
}

// Whether the node is a Sprite of the whole picture of that name.
inline bool shows_picture(const Game& game, NodeHandle node, std::string_view picture) {
  const Node* n = game.nodes.resolve(node);
  if (!n) return false;
  const auto* sprite = std::get_if<SpriteContent>(&n->node_content);
  if (!sprite) return false;
  const SharedName* name = texture_source_name(sprite->texture_source);
  return name && *name && **name == picture;
}

// Colours both labels of a caption/value pair red.
inline void set_label_pair_red(Game& game, NodeHandle pair) {
  for (const std::int32_t tag : {play::kTagRecordValue, play::kTagRecordCaption}) {
    if (const auto c = child_by_tag(game.nodes, pair, tag)) set_color(game.nodes, *c, Color3{255, 0, 0});
  }
}

inline bool unlocked(Game& game, std::int32_t id) {
  return is_achievement_unlocked(game.save_store, game.gallery_table, id);
}

}  // namespace q::test
