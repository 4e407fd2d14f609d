#pragma once
// A headless Game on the placeholder package for the options' tests: a
// stand-in audio output so that started sounds can be seen in the mixer, the
// options entered, the loader run out and touches in logical units.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_store.hpp"
#include "audio/audio_services.hpp"
#include "game/create_game.hpp"
#include "game/game.hpp"
#include "game/options/state.hpp"
#include "game/pointer_dispatch.hpp"
#include "game/scene_switch.hpp"
#include "kit/game_package.hpp"
#include "kit/headless_game.hpp"
#include "kit/xml_writer.hpp"

namespace q::test {

// The logical screen.
inline constexpr float W = 568.888916015625f;
inline constexpr float H = 320.0f;

// The placeholder package with its skin list replaced.
inline kit::Bytes package_with_skins(const std::vector<kit::SkinSpec>& skins) {
  kit::ZipWriter w;
  kit::add_game_assets(w);
  w.add_asset("skin.xml", kit::skin_list_xml(skins));
  return w.finish();
}

struct OptionHarness {
  double now = 1700000000.0;
  std::unique_ptr<Game> game;

  explicit OptionHarness(const kit::Bytes& package = kit::game_package()) {
    game = build_game(kit::headless_game_setup(package, "42", [this] { return now; }));
    kit::give_silent_output(*game);
  }

  Game& g() { return *game; }
  OptionScene& scene() { return option_scene(*game); }

  void set(std::string_view key, SaveValue value) { game->save_store.values[std::string(key)] = std::move(value); }
  std::optional<double> number(std::string_view key) { return save_number(game->save_store, key); }

  OptionScene& enter() {
    switch_scene(*game, SceneTarget{Scene::Options});
    return scene();
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) tick_game(*game);
  }
  // The loader's 64 steps of the scene's own restart.
  OptionScene& enter_loaded() {
    enter();
    ticks(64);
    EXPECT_FALSE(scene().loading);
    return scene();
  }

  void press(float x, float y) { on_pointer_press(*game, x, y); }
  void move(float x, float y) { on_pointer_move(*game, x, y); }
  void release(float x, float y) { on_pointer_release(*game, x, y); }
  void tap(float x, float y) {
    press(x, y);
    release(x, y);
  }

  // How many voices of the sound are in the mixer (started and not ended).
  int voices_of(std::string_view path) {
    const std::shared_ptr<const Sound> sound = get_sound(game->audio, asset_reader(game->assets), path);
    if (!sound) return -1;
    int count = 0;
    for (const Voice& v : game->audio.mixer->voices()) count += v.sound == sound ? 1 : 0;
    return count;
  }
  void forget_voices() {
    stop_effects(game->audio);
    stop_music(game->audio);
  }

  Node& node(NodeHandle handle) {
    Node* n = game->nodes.resolve(handle);
    EXPECT_NE(n, nullptr);
    static Node none;
    return n ? *n : none;
  }
  bool menu_enabled(NodeHandle menu) { return std::get<MenuContent>(node(menu).node_content).enabled; }
  bool has_loading_label() { return child_by_tag(game->nodes, scene().layer, 10000).has_value(); }
};

}  // namespace q::test
