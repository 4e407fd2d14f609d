#pragma once
// A headless Game on the placeholder package for the input tests: a fixed
// clock and drawable, a scripted pad source, and Menus of plain Buttons whose
// callbacks write to a log.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assets/asset_store.hpp"
#include "game/buttons.hpp"
#include "game/create_game.hpp"
#include "game/game.hpp"
#include "game/play/state.hpp"
#include "game/scene_switch.hpp"
#include "kit/game_package.hpp"
#include "kit/headless_game.hpp"

namespace q::test {

using RawPad = std::array<std::int32_t, 3>;

struct UiHarness {
  double now = 1700000000.0;
  std::array<float, 2> size{1280.0f, 720.0f};
  int quits = 0;
  // What each pad slot answers; none is a pad that fails.
  std::array<std::optional<RawPad>, 4> pads{};
  std::array<int, 4> polls{};
  std::vector<std::string> log;
  std::map<std::string, NodeHandle> buttons;
  std::unique_ptr<Game> game;

  UiHarness() {
    GameSetup setup = kit::headless_game_setup(kit::game_package(), "42", [this] { return now; });
    setup.host.drawable_size = [this] { return size; };
    setup.host.request_quit = [this] { ++quits; };
    setup.host.poll_pad = [this](int i) {
      ++polls[static_cast<std::size_t>(i)];
      return pads[static_cast<std::size_t>(i)];
    };
    game = build_game(std::move(setup));
  }

  Game& g() { return *game; }

  // A Menu attached to the root with its origin at the screen's lower-left corner.
  NodeHandle menu(std::int32_t z_order = 0) {
    const NodeHandle m = make_menu(g());
    add_child(g().nodes, *g().root, m, -1, z_order);
    g().nodes.resolve(m)->position = {0.0f, 0.0f};
    return m;
  }

  // A w x h Button centred on (x, y) of the parent, logging "name 1" and
  // "name 0" when its pressed state changes and "tap name" when tapped.
  NodeHandle button(NodeHandle parent, const std::string& name, float x, float y, float w = 40.0f, float h = 40.0f) {
    const NodeHandle content = insert_node(g().nodes, Node{});
    const NodeHandle b =
        make_button(g(), content, w, h, -1, [this, name](Game&, NodeHandle) { log.push_back("tap " + name); });
    g().button_callbacks.press[b] = std::make_shared<PressCallback>(game_press_callback(
        [this, name](Game&, NodeHandle, bool pressed) { log.push_back(name + (pressed ? " 1" : " 0")); }));
    g().nodes.resolve(b)->position = {x, y};
    add_child(g().nodes, parent, b, -1, 0);
    buttons[name] = b;
    return b;
  }

  // The same Button without a pressed-changed callback.
  NodeHandle plain_button(NodeHandle parent, const std::string& name, float x, float y) {
    const NodeHandle b = button(parent, name, x, y);
    g().button_callbacks.press.erase(b);
    return b;
  }

  // One update that runs no game step, only the pad step.
  void pad_update() {
    g().step_accumulator = 0.0;
    g().last_update_time = now;
    g().update();
  }

  std::vector<std::string> take_log() { return std::exchange(log, {}); }
};

// The Game in a run with its play state of the kind.
inline play::PlayScene& enter_run(Game& game, std::int32_t kind) {
  switch_scene(game, SceneTarget{Scene::Run});
  play::PlayScene& run = play_scene(game);
  run.play_state.kind = decltype(play::PlayState::kind){kind};
  // The launch meter's power bar (tag 1) and arrow (tag 2), which a press in
  // the start state needs to arm the release.
  const NodeHandle meter = insert_node(game.nodes, Node{});
  for (const std::int32_t tag : {1, 2}) add_child(game.nodes, meter, insert_node(game.nodes, Node{}), tag, 0);
  add_child(game.nodes, run.play_root, meter, 102, 80);
  run.launch_meter = meter;
  return run;
}

}  // namespace q::test
