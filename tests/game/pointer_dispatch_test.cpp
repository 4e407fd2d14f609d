// Where touches go: Buttons of the registered Menus in creation order,
// sliding within the pressed Menu, the gates, the modal Menu, callbacks that
// change the tree and the tables mid-dispatch, and the scene routes.
#include "game/pointer_dispatch.hpp"

#include <gtest/gtest.h>

#include "game/gallery/state.hpp"
#include "game/play/state.hpp"
#include "game/ui_harness.hpp"

namespace q {
namespace {

using test::UiHarness;

struct Event {
  char kind;  // 'P' press, 'M' move, 'R' release
  float x;
  float y;
};

void run_events(Game& g, const std::vector<Event>& events) {
  for (const Event& e : events) {
    if (e.kind == 'P') on_pointer_press(g, e.x, e.y);
    if (e.kind == 'M') on_pointer_move(g, e.x, e.y);
    if (e.kind == 'R') on_pointer_release(g, e.x, e.y);
  }
}

// Menu A (made first, drawn below) holds a1 over x 80..120 and a2 over
// 140..180; menu B (made second, drawn above) holds b1 over 90..130 and b2
// over 280..320; all at y 80..120.
struct TwoMenus : UiHarness {
  NodeHandle a, b;
  TwoMenus() {
    a = menu(0);
    b = menu(5);
    button(a, "a1", 100, 100);
    button(a, "a2", 160, 100);
    button(b, "b1", 110, 100);
    button(b, "b2", 300, 100);
  }
};

struct DispatchCase {
  std::string name;
  std::vector<Event> events;
  std::vector<std::string> log;
};

TEST(PointerDispatch, OrderAndSlidingTable) {
  const std::vector<DispatchCase> cases = {
      {"overlap: the Menu made first", {{'P', 100, 100}, {'R', 100, 100}}, {"a1 1", "a1 0", "tap a1"}},
      {"only the later Menu's Button", {{'P', 125, 100}, {'R', 125, 100}}, {"b1 1", "b1 0", "tap b1"}},
      // A Button takes its left and lower edges, not its right and upper ones.
      {"lower left corner", {{'P', 80, 80}, {'R', 80, 80}}, {"a1 1", "a1 0", "tap a1"}},
      {"just inside the upper right corner",
       {{'P', 119.9f, 119.9f}, {'R', 119.9f, 119.9f}},
       {"a1 1", "a1 0", "tap a1"}},
      {"the right edge is the next Button's", {{'P', 120, 100}, {'R', 120, 100}}, {"b1 1", "b1 0", "tap b1"}},
      {"just left of the left edge", {{'P', 79.9f, 100}, {'R', 79.9f, 100}}, {}},
      {"the upper edge", {{'P', 100, 120}, {'R', 100, 120}}, {}},
      {"just below the lower edge", {{'P', 100, 79.9f}, {'R', 100, 79.9f}}, {}},
      {"slide to a sibling",
       {{'P', 100, 100}, {'M', 160, 100}, {'R', 160, 100}},
       {"a1 1", "a1 0", "a2 1", "a2 0", "tap a2"}},
      {"slide off, release off", {{'P', 100, 100}, {'M', 130, 200}, {'R', 130, 200}}, {"a1 1", "a1 0"}},
      {"slide off and back",
       {{'P', 100, 100}, {'M', 100, 200}, {'M', 100, 100}, {'R', 100, 100}},
       {"a1 1", "a1 0", "a1 1", "a1 0", "tap a1"}},
      {"moves off stay quiet", {{'P', 100, 100}, {'M', 100, 200}, {'M', 100, 250}, {'R', 0, 0}}, {"a1 1", "a1 0"}},
      {"never into another Menu", {{'P', 100, 100}, {'M', 300, 100}, {'R', 300, 100}}, {"a1 1", "a1 0"}},
      {"moving on the same Button", {{'P', 100, 100}, {'M', 105, 110}, {'R', 105, 110}}, {"a1 1", "a1 0", "tap a1"}},
      {"the release point slides too", {{'P', 100, 100}, {'R', 160, 100}}, {"a1 1", "a1 0", "a2 1", "a2 0", "tap a2"}},
      {"a press on nothing", {{'P', 400, 300}, {'M', 100, 100}, {'R', 100, 100}}, {}},
      {"a second press is refused", {{'P', 100, 100}, {'P', 160, 100}, {'R', 100, 100}}, {"a1 1", "a1 0", "tap a1"}},
      {"a release without a press", {{'R', 100, 100}}, {}},
  };
  for (const DispatchCase& k : cases) {
    TwoMenus h;
    run_events(h.g(), k.events);
    EXPECT_EQ(h.log, k.log) << k.name;
    EXPECT_EQ(h.g().pointer_state, PointerState::Idle) << k.name;
  }
}

TEST(PointerDispatch, EligibleButtonsAndMenus) {
  TwoMenus h;
  Game& g = h.g();
  // A disabled or hidden Button is never pressed; x 85 lies in a1 alone.
  std::get<ButtonContent>(g.nodes.resolve(h.buttons["a1"])->node_content).enabled = 0;
  run_events(g, {{'P', 85, 100}, {'R', 85, 100}});
  std::get<ButtonContent>(g.nodes.resolve(h.buttons["a1"])->node_content).enabled = 1;
  g.nodes.resolve(h.buttons["a1"])->visible = false;
  run_events(g, {{'P', 85, 100}, {'R', 85, 100}});
  EXPECT_TRUE(h.take_log().empty());
  g.nodes.resolve(h.buttons["a1"])->visible = true;

  // A hidden ancestor shuts the Menu; a disabled Menu too.
  const NodeHandle holder = insert_node(g.nodes, Node{});
  add_child(g.nodes, *g.root, holder, -1, 0);
  add_child(g.nodes, holder, h.a, -1, 0);
  g.nodes.resolve(holder)->visible = false;
  run_events(g, {{'P', 100, 100}, {'R', 100, 100}});
  EXPECT_EQ(h.take_log(), (std::vector<std::string>{"b1 1", "b1 0", "tap b1"}));
  g.nodes.resolve(holder)->visible = true;

  // A Menu disabled during a touch still slides and taps.
  run_events(g, {{'P', 100, 100}});
  std::get<MenuContent>(g.nodes.resolve(h.a)->node_content).enabled = 0;
  run_events(g, {{'M', 160, 100}, {'R', 160, 100}});
  EXPECT_EQ(h.take_log(), (std::vector<std::string>{"a1 1", "a1 0", "a2 1", "a2 0", "tap a2"}));
  run_events(g, {{'P', 100, 100}, {'R', 100, 100}});
  EXPECT_EQ(h.take_log(), (std::vector<std::string>{"b1 1", "b1 0", "tap b1"}));

  // A Button below another node of the Menu is not a direct child.
  const NodeHandle inner = insert_node(g.nodes, Node{});
  add_child(g.nodes, h.b, inner, -1, 0);
  h.button(inner, "deep", 450, 200);
  run_events(g, {{'P', 450, 200}, {'R', 450, 200}});
  EXPECT_TRUE(h.take_log().empty());
}

TEST(PointerDispatch, Gates) {
  TwoMenus h;
  Game& g = h.g();
  g.transition = Transition{TransitionKind::Fade, 0.5f};
  run_events(g, {{'P', 100, 100}, {'R', 100, 100}});
  g.transition.reset();
  g.pending_switch = fade_request(SceneTarget{Scene::Options}, 0.6f);
  run_events(g, {{'P', 100, 100}, {'R', 100, 100}});
  EXPECT_TRUE(h.take_log().empty());
  g.pending_switch.reset();
  // A release after a transition began still taps what was pressed before.
  run_events(g, {{'P', 100, 100}});
  g.transition = Transition{TransitionKind::Fade, 0.5f};
  run_events(g, {{'R', 100, 100}});
  EXPECT_EQ(h.take_log(), (std::vector<std::string>{"a1 1", "a1 0", "tap a1"}));
}

TEST(PointerDispatch, ModalMenu) {
  TwoMenus h;
  Game& g = h.g();
  g.modal_menu = h.b;
  run_events(g, {{'P', 100, 100}, {'R', 100, 100}, {'P', 160, 100}, {'R', 160, 100}});
  EXPECT_EQ(h.take_log(), (std::vector<std::string>{"b1 1", "b1 0", "tap b1"}));
  // A modal Menu that is gone is forgotten and the press goes on without it.
  remove_node_tree(g.nodes, h.b);
  run_events(g, {{'P', 100, 100}, {'R', 100, 100}});
  EXPECT_EQ(h.take_log(), (std::vector<std::string>{"a1 1", "a1 0", "tap a1"}));
  EXPECT_FALSE(g.modal_menu);
}

TEST(PointerDispatch, ModalMenuShutsTheSceneOut) {
  UiHarness h;
  Game& g = h.g();
  play::PlayScene& run = test::enter_run(g, 2);
  const NodeHandle dialog = h.menu();
  h.button(dialog, "ok", 100, 100);
  g.modal_menu = dialog;
  run_events(g, {{'P', 400, 300}});
  EXPECT_FALSE(g.press_to_scene);
  EXPECT_FALSE(play_scene(g).release_gate);
  g.modal_menu.reset();
  run_events(g, {{'P', 400, 300}});
  EXPECT_TRUE(g.press_to_scene);
  EXPECT_TRUE(run.release_gate);
}

TEST(PointerDispatch, CallbacksThatRemoveTheirOwnButtonOrMenu) {
  {
    // The tap removes its Menu, clears every table and the menu list, and
    // still uses what it captured afterwards.
    TwoMenus h;
    Game& g = h.g();
    const NodeHandle a1 = h.buttons["a1"];
    const std::string word(64, 'x');
    g.button_callbacks.tap[a1] =
        std::make_shared<NodeCallback>(game_callback([&h, menu = h.a, word](Game& game, NodeHandle) {
          remove_node_tree(game.nodes, menu);
          game.button_callbacks.tap.clear();
          game.button_callbacks.press.clear();
          game.menu_list.clear();
          h.log.push_back("tapped " + std::to_string(word.size()));
        }));
    run_events(g, {{'P', 100, 100}, {'R', 100, 100}});
    EXPECT_EQ(h.take_log(), (std::vector<std::string>{"a1 1", "a1 0", "tapped 64"}));
    run_events(g, {{'P', 125, 100}, {'R', 125, 100}});
    EXPECT_TRUE(h.take_log().empty());
  }
  {
    // The tap replaces its own entry; the running closure stays alive.
    TwoMenus h;
    Game& g = h.g();
    const NodeHandle a1 = h.buttons["a1"];
    const std::string word(64, 'y');
    g.button_callbacks.tap[a1] = std::make_shared<NodeCallback>(game_callback([&h, word](Game& game, NodeHandle b) {
      game.button_callbacks.tap[b] =
          std::make_shared<NodeCallback>(game_callback([&h](Game&, NodeHandle) { h.log.push_back("new"); }));
      h.log.push_back(word.substr(0, 2));
    }));
    run_events(g, {{'P', 100, 100}, {'R', 100, 100}, {'P', 100, 100}, {'R', 100, 100}});
    EXPECT_EQ(h.take_log(), (std::vector<std::string>{"a1 1", "a1 0", "yy", "a1 1", "a1 0", "new"}));
  }
  {
    // Pressing removes the Button: the touch ends without a tap.
    TwoMenus h;
    Game& g = h.g();
    const NodeHandle a2 = h.buttons["a2"];
    g.button_callbacks.press[a2] =
        std::make_shared<PressCallback>(game_press_callback([&h](Game& game, NodeHandle b, bool pressed) {
          h.log.push_back(std::string("a2 ") + (pressed ? "1" : "0"));
          if (pressed) remove_node_tree(game.nodes, b);
        }));
    run_events(g, {{'P', 160, 100}, {'M', 161, 100}, {'R', 161, 100}});
    EXPECT_EQ(h.take_log(), (std::vector<std::string>{"a2 1", "a2 0"}));
    EXPECT_EQ(g.pointer_state, PointerState::Idle);
  }
  {
    // Sliding off a1 removes the whole Menu: a2 is pressed and released by
    // handle, and nothing is tapped.
    TwoMenus h;
    Game& g = h.g();
    const NodeHandle a1 = h.buttons["a1"];
    g.button_callbacks.press[a1] =
        std::make_shared<PressCallback>(game_press_callback([&h](Game& game, NodeHandle, bool pressed) {
          h.log.push_back(std::string("a1 ") + (pressed ? "1" : "0"));
          if (!pressed) remove_node_tree(game.nodes, h.a);
        }));
    run_events(g, {{'P', 100, 100}, {'M', 160, 100}, {'R', 160, 100}});
    EXPECT_EQ(h.take_log(), (std::vector<std::string>{"a1 1", "a1 0", "a2 1", "a2 0"}));
    EXPECT_EQ(g.pointer_state, PointerState::Idle);
  }
  {
    // The tap switches the scene: the tables, the menu list and the tree go.
    TwoMenus h;
    Game& g = h.g();
    g.button_callbacks.tap[h.buttons["b2"]] = std::make_shared<NodeCallback>(
        game_callback([](Game& game, NodeHandle) { switch_scene(game, SceneTarget{Scene::Interlude}); }));
    run_events(g, {{'P', 300, 100}, {'R', 300, 100}});
    EXPECT_EQ(shown_scene(g), Scene::Interlude);
    EXPECT_TRUE(g.menu_list.empty());
    run_events(g, {{'P', 300, 100}, {'R', 300, 100}});
    EXPECT_EQ(h.take_log(), (std::vector<std::string>{"b2 1", "b2 0"}));
  }
}

TEST(PointerDispatch, SetButtonPressed) {
  UiHarness h;
  Game& g = h.g();
  const NodeHandle m = h.menu();
  const NodeHandle b = h.button(m, "b", 100, 100);
  set_button_pressed(g, b, true);
  EXPECT_EQ(std::get<ButtonContent>(g.nodes.resolve(b)->node_content).pressed, 1);
  // The callback runs for a node that is no Button, and for one that is gone.
  g.button_callbacks.press[m] = g.button_callbacks.press[b];
  set_button_pressed(g, m, true);
  remove_node_tree(g.nodes, b);
  set_button_pressed(g, b, false);
  EXPECT_EQ(h.log, (std::vector<std::string>{"b 1", "b 1", "b 0"}));
}

struct RouteCase {
  std::string name;
  std::function<void(Game&)> setup;
  SceneTouchRoute press, drag, release;
};

TEST(PointerDispatch, SceneRoutes) {
  using R = SceneTouchRoute;
  const auto run = [](std::int32_t kind, bool armed) {
    return [kind, armed](Game& g) { test::enter_run(g, kind).release_gate = armed; };
  };
  const std::vector<RouteCase> cases = {
      {"title", [](Game&) {}, R::None, R::None, R::None},
      {"start, armed", run(2, true), R::Play, R::None, R::LaunchMeter},
      {"start, not armed", run(2, false), R::Play, R::None, R::None},
      {"ready", run(3, true), R::Play, R::None, R::None},
      {"flight", run(4, false), R::Play, R::None, R::Flight},
      {"pause", run(5, false), R::Play, R::None, R::None},
      {"tutorial", [](Game& g) { switch_scene(g, SceneTarget{Scene::RunWithTutorial}); }, R::Play, R::Tutorial,
       R::Tutorial},
      {"page over a run",
       [](Game& g) {
         play::PlayScene& r = test::enter_run(g, 4);
         g.scene.page_over_run = make_scene_record<GalleryPageScene>();
         r.tutorial = play::Tutorial{};
       },
       R::GalleryPage, R::GalleryPage, R::GalleryPage},
      {"gallery page", [](Game& g) { switch_scene(g, SceneTarget{Scene::GalleryPage}); }, R::GalleryPage,
       R::GalleryPage, R::GalleryPage},
      {"options", [](Game& g) { switch_scene(g, SceneTarget{Scene::Options}); }, R::Options, R::Options, R::Options},
      {"gallery, not dragging", [](Game& g) { switch_scene(g, SceneTarget{Scene::Gallery}); }, R::GalleryGrid, R::None,
       R::GalleryGrid},
  };
  for (const RouteCase& k : cases) {
    UiHarness h;
    k.setup(h.g());
    EXPECT_EQ(scene_press_route(h.g()), k.press) << k.name;
    EXPECT_EQ(scene_drag_route(h.g()), k.drag) << k.name;
    EXPECT_EQ(scene_release_route(h.g()), k.release) << k.name;
  }
}

TEST(PointerDispatch, SceneTouchesInARun) {
  UiHarness h;
  Game& g = h.g();
  play::PlayScene& run = test::enter_run(g, 2);
  run_events(g, {{'P', 10, 10}});
  EXPECT_TRUE(g.press_to_scene);
  EXPECT_EQ(g.pointer_state, PointerState::Idle);
  EXPECT_TRUE(run.release_gate);
  run_events(g, {{'M', 50, 50}, {'R', 50, 50}});
  EXPECT_FALSE(g.press_to_scene);
  EXPECT_EQ(run.play_state.kind, play::PlayStateKind::Ready);
  // The gate stays set: the run has left the start state, so later releases
  // do nothing.
  EXPECT_TRUE(run.release_gate);
  // In the ready state a touch reaches the run but its release does nothing.
  run_events(g, {{'P', 10, 10}, {'R', 10, 10}});
  EXPECT_EQ(run.play_state.kind, play::PlayStateKind::Ready);

  // The options refuse the press: the moves and the release do nothing.
  switch_scene(g, SceneTarget{Scene::Options});
  run_events(g, {{'P', 10, 10}});
  EXPECT_FALSE(g.press_to_scene);
}

}  // namespace
}  // namespace q
