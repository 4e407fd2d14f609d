// A package that lacks one of the nine armature files: the loader skips it
// and counts on, and the run on that package goes from the title through the
// launch into its flight with an empty node in that character's place.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "assets/asset_store.hpp"
#include "determinism/cast_run.hpp"
#include "game/game.hpp"
#include "game/play/state.hpp"
#include "game/scene_switch.hpp"
#include "kit/game_package.hpp"
#include "kit/zip_writer.hpp"
#include "node/node_arena.hpp"

namespace q {
namespace {

struct MissingArmature {
  const char* name;
  // The tag of the character's outer node under the world layer.
  std::int32_t id;
};

// Test names show the armature, not the record's bytes.
void PrintTo(const MissingArmature& m, std::ostream* out) {
  *out << m.name;
}

// Every armature of the run with its character's id.
const MissingArmature kCast[] = {{"tavisa", 105}, {"youko_block", 113}, {"youko", 109},
                                 {"tomoki", 112}, {"sakuraba", 111},    {"misato", 110},
                                 {"kiri", 107},   {"miki", 108},        {"touko", 106}};

// What the run showed of its characters once its scene was built.
struct BuiltCast {
  bool seen = false;
  std::size_t cached_armatures = 0;
  bool name_cached = false;
  // By id: the kind of the node tagged 999 under the outer node, when
  // there is one.
  std::vector<std::pair<std::int32_t, std::optional<NodeKind>>> kinds;
  Size2 empty_size{-1.0f, -1.0f};
  Vec2 empty_anchor{-1.0f, -1.0f};
  bool empty_visible = false;
  std::int32_t empty_z = 0;
};

BuiltCast look_at_cast(Game& g, const MissingArmature& missing) {
  BuiltCast out;
  out.seen = true;
  const auto cache = g.assets->armatures.reading();
  out.cached_armatures = cache->size();
  out.name_cached = cache->find(missing.name) != cache->end();
  const play::PlayScene& run = play_scene(g);
  for (const MissingArmature& c : kCast) {
    std::optional<NodeKind> kind;
    if (const std::optional<NodeHandle> outer = child_by_tag(g.nodes, run.world_layer, c.id)) {
      if (const std::optional<NodeHandle> inner = child_by_tag(g.nodes, *outer, 999)) {
        const Node* n = g.nodes.resolve(*inner);
        kind = node_kind(n->node_content);
        if (c.id == missing.id) {
          out.empty_size = n->content_size;
          out.empty_anchor = n->anchor;
          out.empty_visible = n->visible;
          out.empty_z = n->z_order;
        }
      }
    }
    out.kinds.emplace_back(c.id, kind);
  }
  return out;
}

class MissingArmatureTest : public ::testing::TestWithParam<MissingArmature> {};

TEST_P(MissingArmatureTest, TheRunGoesOnWithAnEmptyNodeInTheCharactersPlace) {
  const MissingArmature missing = GetParam();
  kit::Bytes package = kit::without_asset(kit::game_package(), std::string(missing.name) + ".ExportJson");

  int loaded_tick = 0;
  int ticks = 0;
  bool flight = false;
  BuiltCast built;
  const determinism::CastWholeRun whole =
      determinism::play_cast_whole_run(std::nullopt, std::move(package), [&](Game& g) {
        ++ticks;
        if (loaded_tick == 0 && g.loader.progress == 1.0f) loaded_tick = ticks;
        if (scene_kind(g) != Scene::Run) return;
        const play::PlayScene& run = play_scene(g);
        if (run.scene_built && !built.seen) built = look_at_cast(g, missing);
        flight = flight || run.play_state.kind == play::PlayStateKind::Flight;
      });

  // The skipped file counts as loaded: nine armature steps and 55 sound
  // steps on the title.
  EXPECT_EQ(loaded_tick, 64);
  ASSERT_TRUE(built.seen) << "the run's scene was never built";
  EXPECT_EQ(built.cached_armatures, 8u);
  EXPECT_FALSE(built.name_cached);
  for (const auto& [id, kind] : built.kinds) {
    ASSERT_TRUE(kind) << "no node tagged 999 under the outer node " << id;
    EXPECT_EQ(*kind, id == missing.id ? NodeKind::Empty : NodeKind::ArmatureNode) << id;
  }
  EXPECT_EQ(built.empty_size, (Size2{0.0f, 0.0f}));
  EXPECT_EQ(built.empty_anchor, (Vec2{0.0f, 0.0f}));
  EXPECT_TRUE(built.empty_visible);
  EXPECT_EQ(built.empty_z, 1);
  EXPECT_TRUE(flight) << "the launch never came";
  EXPECT_GT(whole.hashes.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EachArmature, MissingArmatureTest, ::testing::ValuesIn(kCast),
                         [](const ::testing::TestParamInfo<MissingArmature>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace q
