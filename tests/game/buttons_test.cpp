// The Game's menus and buttons: the menu list, the callback tables keyed by
// full handles, the two button looks through the pointer, and popups with
// the modal Menu.
#include "game/buttons.hpp"

#include <gtest/gtest.h>

#include "game/pointer_dispatch.hpp"
#include "game/ui_harness.hpp"
#include "ui/menu_nodes.hpp"

namespace q {
namespace {

using test::UiHarness;

void tap(Game& g, float x, float y) {
  on_pointer_press(g, x, y);
  on_pointer_release(g, x, y);
}

TEST(Buttons, MenuListAndTables) {
  UiHarness h;
  Game& g = h.g();
  const NodeHandle first = h.menu();
  const NodeHandle second = h.menu();
  EXPECT_EQ(g.menu_list, (std::vector<NodeHandle>{first, second}));
  // A second tap callback replaces the first.
  const NodeHandle b = h.button(first, "b", 100, 100);
  g.button_callbacks.tap[b] =
      std::make_shared<NodeCallback>(game_callback([&h](Game&, NodeHandle) { h.log.push_back("second"); }));
  tap(g, 100, 100);
  EXPECT_EQ(h.take_log(), (std::vector<std::string>{"b 1", "b 0", "second"}));
  // A Button in the freed slot of an old one never runs the old callbacks.
  remove_node_tree(g.nodes, b);
  const NodeHandle reused = insert_button_node(g.nodes, insert_node(g.nodes, Node{}), 40.0f, 40.0f, -1);
  EXPECT_EQ(reused.index, b.index);
  g.nodes.resolve(reused)->position = {100.0f, 100.0f};
  add_child(g.nodes, first, reused, -1, 0);
  tap(g, 100, 100);
  EXPECT_TRUE(h.take_log().empty());
  EXPECT_EQ(std::get<ButtonContent>(g.nodes.resolve(reused)->node_content).pressed, 0);
  switch_scene(g, SceneTarget{Scene::Interlude});  // a scene that makes no Menu
  EXPECT_TRUE(g.menu_list.empty());
  EXPECT_TRUE(g.button_callbacks.tap.empty());
  EXPECT_TRUE(g.button_callbacks.press.empty());
}

TEST(Buttons, MakeButtonOnAGoneContent) {
  UiHarness h;
  Game& g = h.g();
  const NodeHandle content = insert_node(g.nodes, Node{});
  remove_node_tree(g.nodes, content);
  const NodeHandle b = make_button(g, content, 10.0f, 10.0f, 5, [](Game&, NodeHandle) {});
  ASSERT_TRUE(g.nodes.alive(b));
  EXPECT_TRUE(g.nodes.resolve(b)->children.empty());
  EXPECT_EQ(g.nodes.resolve(b)->tag, 5);
  EXPECT_TRUE(g.button_callbacks.tap.contains(b));
}

TEST(Buttons, MenuButtonFeedbackThroughThePointer) {
  UiHarness h;
  Game& g = h.g();
  const NodeHandle m = h.menu();
  const NodeHandle b =
      make_menu_button(g, "START", 120.0f, 40.0f, 3, [&h](Game&, NodeHandle) { h.log.push_back("tap"); });
  g.nodes.resolve(b)->position = {200.0f, 100.0f};
  add_child(g.nodes, m, b, -1, 0);
  const NodeHandle frame = g.nodes.resolve(b)->children.at(0);
  const NodeHandle label = g.nodes.resolve(frame)->children.at(0);
  EXPECT_FALSE(g.nodes.resolve(frame)->cascade_color);
  on_pointer_press(g, 200.0f, 100.0f);
  EXPECT_EQ(g.nodes.resolve(b)->scale, (Vec2{0.95f, 0.95f}));
  EXPECT_EQ(g.nodes.resolve(label)->displayed_color, (Color3{255, 255, 0}));
  on_pointer_release(g, 200.0f, 100.0f);
  EXPECT_EQ(g.nodes.resolve(b)->scale, (Vec2{1.0f, 1.0f}));
  EXPECT_EQ(g.nodes.resolve(label)->displayed_color, (Color3{0, 0, 0}));
  EXPECT_EQ(h.log, (std::vector<std::string>{"tap"}));
}

TEST(Buttons, EmbossButtonFeedbackThroughThePointer) {
  UiHarness h;
  Game& g = h.g();
  const NodeHandle m = h.menu();
  const NodeHandle b = make_emboss_button(g, "BACK", 90.0f, 4, [](Game&, NodeHandle) {});
  EXPECT_EQ(g.nodes.resolve(b)->content_size, (Size2{90.0f, 40.0f}));
  g.nodes.resolve(b)->position = {200.0f, 100.0f};
  add_child(g.nodes, m, b, -1, 0);
  const NodeHandle frame = g.nodes.resolve(b)->children.at(0);
  on_pointer_press(g, 200.0f, 100.0f);
  EXPECT_EQ(g.nodes.resolve(frame)->displayed_opacity, 127);
  on_pointer_release(g, 200.0f, 100.0f);
  EXPECT_EQ(g.nodes.resolve(frame)->displayed_opacity, 255);
  EXPECT_EQ(g.nodes.resolve(frame)->displayed_color, (Color3{255, 255, 255}));
}

// A popup holding the modal Menu: the modal lasts through the shrink, its
// own Buttons still take touches, and it ends in the step that removes the popup.
TEST(Buttons, DismissedPopupReleasesTheModalMenuWhenItGoes) {
  UiHarness h;
  Game& g = h.g();
  const NodeHandle other = h.menu();
  h.button(other, "under", 300, 100);
  const NodeHandle popup = insert_node(g.nodes, Node{});
  add_child(g.nodes, *g.root, popup, -1, 10);
  const NodeHandle dialog = make_menu(g);
  add_child(g.nodes, popup, dialog, -1, 0);
  g.nodes.resolve(dialog)->position = {0.0f, 0.0f};
  h.button(dialog, "ok", 100, 100);
  g.modal_menu = dialog;

  dismiss_popup(g.nodes, popup);
  tick_game(g);
  tap(g, 100, 100);
  tap(g, 300, 100);
  EXPECT_EQ(h.take_log(), (std::vector<std::string>{"ok 1", "ok 0", "tap ok"}));
  int steps = 1;
  while (g.modal_menu && steps < 100) {
    EXPECT_TRUE(g.nodes.alive(popup));
    tick_game(g);
    ++steps;
  }
  EXPECT_FALSE(g.modal_menu);
  EXPECT_FALSE(g.nodes.alive(popup));
  EXPECT_GE(steps, 18);  // 0.3 s of 1/60 s steps
  EXPECT_LE(steps, 20);

  // Dismissing a popup that is not the modal Menu's parent keeps the modal.
  const NodeHandle stray = insert_node(g.nodes, Node{});
  add_child(g.nodes, *g.root, stray, -1, 0);
  const NodeHandle modal = h.menu();
  g.modal_menu = modal;
  forget_modal_menu(g, stray);
  EXPECT_EQ(g.modal_menu, modal);
  dismiss_popup(g.nodes, stray);
  for (int i = 0; i < 30; ++i) tick_game(g);
  EXPECT_FALSE(g.nodes.alive(stray));
  EXPECT_EQ(g.modal_menu, modal);
}

}  // namespace
}  // namespace q
