#pragma once
// A headless Game for the title tests: a package of choice, a clock stepped
// through the frame loop one game step per update, an optional stand-in for
// the audio output (so sounds are decoded and voices added) and a save file
// in a fresh folder.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/asset_store.hpp"
#include "base/game_step.hpp"
#include "game/create_game.hpp"
#include "game/game.hpp"
#include "game/scene_switch.hpp"
#include "game/title/animations.hpp"
#include "game/title/entry.hpp"
#include "game/title/scene.hpp"
#include "kit/game_package.hpp"
#include "kit/headless_game.hpp"
#include "kit/portable_folder.hpp"
#include "kit/temp_folder.hpp"
#include "platform/files.hpp"

namespace q::test {

// The xorshift step of the game's generator and its inverse, so a test can
// choose the state that the next draw yields.
inline std::uint64_t xorshift(std::uint64_t x) {
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return x;
}
inline std::uint64_t undo_left(std::uint64_t y, int k) {
  std::uint64_t x = y;
  for (int s = k; s < 64; s += k) x ^= y << s;
  return x;
}
inline std::uint64_t undo_right(std::uint64_t y, int k) {
  std::uint64_t x = y;
  for (int s = k; s < 64; s += k) x ^= y >> s;
  return x;
}
// The state whose next draw is `next`.
inline std::uint64_t state_before(std::uint64_t next) {
  return undo_left(undo_right(undo_left(next, 17), 7), 13);
}
// How many draws lead from one generator state to another (none beyond 100000).
inline std::optional<int> draws_between(std::uint64_t from, std::uint64_t to) {
  for (int n = 0; n <= 100000; ++n) {
    if (from == to) return n;
    from = xorshift(from);
  }
  return std::nullopt;
}

struct TitleHarness {
  double now = 1000.0;
  kit::TempFolder saves;
  std::unique_ptr<Game> game;

  explicit TitleHarness(const kit::Bytes& package = kit::game_package(), bool with_output = true,
                        const std::string& save_text = "") {
    if (!save_text.empty()) kit::write_text_file(save_path(), save_text);
    GameSetup setup = kit::headless_game_setup(package, "2024", [this] { return now; });
    setup.save_store = load_save_store(system_files(), save_path());
    game = build_game(std::move(setup));
    if (with_output) kit::give_silent_output(*game);
    // Half a step ahead, so that every later update runs exactly one step.
    now += 0.5 * static_cast<double>(kGameStep);
  }

  Game& g() { return *game; }
  std::filesystem::path save_path() const { return saves.path() / "android_save.json"; }
  std::string save_text() const { return kit::read_text_file(save_path()); }

  // One update of the frame loop that runs one game step, and a draw.
  void step() {
    const std::uint64_t before = game->steps_run;
    now += static_cast<double>(kGameStep);
    game->update();
    game->draw();
    ASSERT_EQ(game->steps_run, before + 1);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }

  TitleScene& title() { return title_scene(*game); }
  std::optional<NodeHandle> layer_child(std::int32_t tag) { return child_by_tag(game->nodes, title().layer, tag); }
  Node* node(std::optional<NodeHandle> handle) { return game->nodes.resolve(handle); }
  // The menu's button of the tag.
  std::optional<NodeHandle> button(std::int32_t tag) {
    const auto found = find_title_button(*game, tag);
    if (!found) return std::nullopt;
    return found->second;
  }
  // The text of a label node (empty for other nodes).
  std::string text_of(std::optional<NodeHandle> handle) {
    const Node* n = node(handle);
    if (n == nullptr) return {};
    const auto* label = std::get_if<BitmapLabelContent>(&n->node_content);
    return label ? label->text : std::string{};
  }
  // The voices of the mixer by their sound's package path, in voice order.
  std::vector<std::string> voice_paths(const std::vector<std::string>& candidates) {
    std::vector<std::string> out;
    for (const Voice& v : game->audio.mixer->voices()) {
      std::string name = "?";
      for (const std::string& c : candidates) {
        if (get_sound(game->audio, asset_reader(game->assets), c) == v.sound) name = c;
      }
      out.push_back(name);
    }
    return out;
  }
};

// Every sound the title plays.
inline std::vector<std::string> title_sounds() {
  std::vector<std::string> names = {"bgmogg/bgm0.ogg", "seogg/se01.ogg", "seogg/se03.ogg"};
  for (int n = 1; n <= 7; ++n) names.push_back("spvoiceogg/titlecall0" + std::to_string(n) + ".ogg");
  return names;
}

}  // namespace q::test
