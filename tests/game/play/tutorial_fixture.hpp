#pragma once
// A tutorial run on the placeholder package: the replay harness with a
// tutorial request, ticked until its scene is built, the UI language's
// string table swapped in, and looks into the message box's label.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "assets/asset_store.hpp"
#include "data/tables.hpp"
#include "fixture.hpp"
#include "game/create_game.hpp"
#include "game/play/state.hpp"
#include "text/truetype.hpp"

namespace q::test {

inline ReplaySetup tutorial_setup(bool from_options, std::vector<ReplayEvent> script = {}) {
  ReplaySetup setup = run_setup(Skin::WayToSchool);
  setup.script.front().request = cut_request(SceneTarget{Scene::RunWithTutorial, from_options, 0});
  for (ReplayEvent& e : script) setup.script.push_back(e);
  return setup;
}

// The string table and fallback font of a UI language ("en", "ja", "zh-tw").
inline void use_language(Game& game, std::string_view language) {
  const std::optional<std::string> xml = read_asset_text(*game.assets, string_table_file(language));
  ASSERT_TRUE(xml);
  game.string_table = read_string_table(*xml);
  game.truetype_fallback = fallback_font_for_language(language);
}

// Ticks until the tutorial run's scene is built (at most 200 ticks).
inline std::unique_ptr<ReplayRun> built_tutorial(bool from_options = false, std::vector<ReplayEvent> script = {}) {
  auto run = std::make_unique<ReplayRun>(tutorial_setup(from_options, std::move(script)));
  for (int i = 0; i < 200; ++i) {
    run->tick();
    if (scene_kind(run->game()) == Scene::Run && play_scene(run->game()).scene_built) break;
  }
  EXPECT_TRUE(scene_kind(run->game()) == Scene::Run && play_scene(run->game()).scene_built);
  return run;
}

// The picture a TrueType label node shows; null for anything else.
inline const NodeImage* label_picture(const Game& game, NodeHandle label) {
  const Node* n = game.nodes.resolve(label);
  if (!n) return nullptr;
  const auto* sprite = std::get_if<SpriteContent>(&n->node_content);
  if (!sprite) return nullptr;
  const std::shared_ptr<NodeImage>* image = texture_source_image(sprite->texture_source);
  return image && *image ? image->get() : nullptr;
}

// The first and last rows (from the top) of a picture that hold ink; {-1, -1}
// for a blank picture.
struct InkRows {
  int first = -1;
  int last = -1;
  int first_column = -1;
  int last_column = -1;
};

inline InkRows ink_rows(const NodeImage& image) {
  InkRows ink;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      if (image.pixels[(std::size_t{y} * image.width + x) * 4 + 3] == 0) continue;
      if (ink.first < 0) ink.first = static_cast<int>(y);
      ink.last = static_cast<int>(y);
      if (ink.first_column < 0 || static_cast<int>(x) < ink.first_column) ink.first_column = static_cast<int>(x);
      ink.last_column = std::max(ink.last_column, static_cast<int>(x));
    }
  }
  return ink;
}

}  // namespace q::test
