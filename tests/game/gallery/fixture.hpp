#pragma once
// A headless Game on a package with gallery contents, an earned cache, a
// mixer that takes voices (no device) and helpers to step it, press, drag and
// release, and to see what plays.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "assets/asset_store.hpp"
#include "game/create_game.hpp"
#include "game/gallery/entry.hpp"
#include "game/game.hpp"
#include "game/pointer_dispatch.hpp"
#include "game/scene_switch.hpp"
#include "kit/game_package.hpp"
#include "kit/headless_game.hpp"

namespace q::test {

struct GalleryHarness {
  double now = 1700000000.0;
  std::unique_ptr<Game> game;

  explicit GalleryHarness(const std::string& cache = kit::earned_gallery_cache(),
                          const kit::Bytes& package = kit::game_package()) {
    GameSetup setup = kit::headless_game_setup(package, "42", [this] { return now; });
    setup.save_store.values["achievement_cache"] = SaveValue::of_string(cache);
    game = build_game(std::move(setup));
    kit::give_silent_output(*game);
  }

  Game& g() { return *game; }

  void ticks(int n) {
    for (int i = 0; i < n; ++i) tick_game(g());
  }
  void press(float x, float y) { on_pointer_press(g(), x, y); }
  void move(float x, float y) { on_pointer_move(g(), x, y); }
  void release(float x, float y) { on_pointer_release(g(), x, y); }
  void tap(float x, float y) {
    press(x, y);
    release(x, y);
  }

  // Whether a voice of the package's sound at that path is in the mixer.
  bool playing(const std::string& path) {
    const auto sound = get_sound(g().audio, asset_reader(g().assets), path);
    if (!sound) return false;
    for (const Voice& v : g().audio.mixer->voices()) {
      if (v.sound == sound) return true;
    }
    return false;
  }

  Node& node(NodeHandle handle) {
    Node* n = g().nodes.resolve(handle);
    EXPECT_NE(n, nullptr);
    static Node none;
    return n ? *n : none;
  }
};

// The taken-up request of a Fade: the switch waiting for the next draw.
inline std::optional<SceneTarget> faded_target(const Game& game) {
  const std::optional<SceneRequest>& r = game.pending_switch ? game.pending_switch : game.scene_request;
  if (!r || r->kind != TransitionKind::Fade || r->duration != 0.6f) return std::nullopt;
  return r->target;
}

}  // namespace q::test
