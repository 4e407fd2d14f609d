// Keyboard and pad focus on a Game: the first move, pressing the focused
// Button, the highlight, the modal Menu, the upkeep, activating and going back.
#include "game/focus.hpp"

#include <gtest/gtest.h>

#include "game/gallery/state.hpp"
#include "game/play/state.hpp"
#include "game/pointer_dispatch.hpp"
#include "game/ui_harness.hpp"
#include "platform/web_link.hpp"

namespace q {
namespace {

using test::UiHarness;

FocusItem button_item(NodeHandle b) {
  return FocusItem{FocusKind::MenuButton, b};
}

TEST(Focus, FirstMoveTakesTheItemFurthestLeftAndUp) {
  // The direction does not matter while nothing has the focus: the smallest x - y wins, with y
  // growing upwards. Each direction gets a fresh harness, since a focus left from the last one
  // would make it an ordinary move.
  for (const FocusDirection d :
       {FocusDirection::Up, FocusDirection::Down, FocusDirection::Left, FocusDirection::Right}) {
    UiHarness h;
    const NodeHandle m = h.menu();
    h.button(m, "mid", 100, 100);  // x - y = 0
    h.button(m, "top", 50, 200);   // -150
    h.button(m, "low", 300, 50);   // 250
    move_focus(h.g(), d);
    EXPECT_TRUE(h.g().focus.node == h.buttons["top"]);
    EXPECT_EQ(h.log, (std::vector<std::string>{"top 1"}));
  }
}

TEST(Focus, MovesPressTheFocusedButtonAndPlaceTheHighlight) {
  UiHarness h;
  Game& g = h.g();
  const NodeHandle m = h.menu();
  // Unlike b, this button has no pressed-changed callback to log or show its state, so the focus
  // needs the highlight box to be seen.
  const NodeHandle a = h.plain_button(m, "a", 100, 100);
  const NodeHandle b = h.button(m, "b", 200, 100);
  move_focus(g, FocusDirection::Right);  // no focus yet: a
  ASSERT_TRUE(g.focus_highlight);
  const Node* box = g.nodes.resolve(*g.focus_highlight);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->parent, g.root);
  EXPECT_EQ(box->tag, -1);
  // The highest z order there is, so that no sibling under the root is drawn over the box.
  EXPECT_EQ(box->z_order, INT32_MAX);
  EXPECT_TRUE(box->visible);
  // a covers 80..120 x 80..120.
  EXPECT_EQ(box->position, (Vec2{78.0f, 78.0f}));
  // The box reaches 2 beyond the button on each side: 80 - 2 = 78 for its corner and 40 + 4 = 44
  // for its size.
  EXPECT_EQ(box->content_size, (Size2{44.0f, 44.0f}));
  EXPECT_EQ(std::get<ButtonContent>(g.nodes.resolve(a)->node_content).pressed, 1);

  // b shows the focus by its own press feedback: the box hides.
  move_focus(g, FocusDirection::Right);
  EXPECT_TRUE(g.focus.node == b);
  EXPECT_FALSE(g.nodes.resolve(*g.focus_highlight)->visible);
  EXPECT_EQ(std::get<ButtonContent>(g.nodes.resolve(a)->node_content).pressed, 0);
  EXPECT_EQ(h.take_log(), (std::vector<std::string>{"b 1"}));
  // Nothing further right: the focus stays.
  move_focus(g, FocusDirection::Right);
  EXPECT_TRUE(g.focus.node == b);
  move_focus(g, FocusDirection::Left);
  EXPECT_TRUE(g.focus.node == a);
  EXPECT_EQ(h.take_log(), (std::vector<std::string>{"b 0"}));
  // The box follows a moving Button in the next step.
  g.nodes.resolve(a)->position = {120.0f, 150.0f};
  // The box is placed again only during the step. With a's centre at (120, 150) its corner is
  // (100, 130), and 2 less each way gives (98, 128).
  tick_game(g);
  EXPECT_EQ(g.nodes.resolve(*g.focus_highlight)->position, (Vec2{98.0f, 128.0f}));
}

TEST(Focus, GatesOfMovesAndBack) {
  UiHarness h;
  Game& g = h.g();
  const NodeHandle m = h.menu();
  h.button(m, "a", 100, 100);
  // Three gates are tried in turn: a pressed button, a running transition and a pending switch.
  // Each is lifted before the next is set, so every move is refused by one gate alone.
  g.pointer_state = PointerState::ButtonPressed;
  move_focus(g, FocusDirection::Up);
  g.pointer_state = PointerState::Idle;
  g.transition = Transition{TransitionKind::Fade, 0.5f};
  move_focus(g, FocusDirection::Up);
  g.transition.reset();
  g.pending_switch = fade_request(SceneTarget{Scene::Options}, 0.6f);
  move_focus(g, FocusDirection::Up);
  // One check serves all three moves, because any that got through would have left a focus on the
  // button.
  EXPECT_EQ(g.focus.kind, FocusKind::None);
  g.pending_switch.reset();

  switch_scene(g, SceneTarget{Scene::Options});
  // The options take the back action from 0.5 s after their build.
  for (int i = 0; i < 31; ++i) tick_game(g);
  // The 31 steps of 1/60 s come to about 0.517 s, just past the wait, so only the pointer state
  // can refuse this back action.
  g.pointer_state = PointerState::MenuTouch;
  on_back(g);
  EXPECT_FALSE(g.scene_request);
  g.pointer_state = PointerState::Idle;
  on_back(g);
  // on_back only leaves a request; the target, fade and duration can be read here because no step
  // has run since to act on it.
  ASSERT_TRUE(g.scene_request);
  EXPECT_EQ(g.scene_request->target.scene, Scene::Title);
  EXPECT_EQ(g.scene_request->target.variant, static_cast<std::int32_t>(TitleEntry::BackToMenu));
  EXPECT_EQ(g.scene_request->kind, TransitionKind::Fade);
  EXPECT_EQ(g.scene_request->duration, 0.6f);

  // The title and a run without a page have no back.
  g.scene_request.reset();
  switch_scene(g, title_target(TitleEntry::StartUp));
  on_back(g);
  test::enter_run(g, 4);
  on_back(g);
  EXPECT_FALSE(g.scene_request);
}

TEST(Focus, ModalMenuTakesFocusAndBack) {
  UiHarness h;
  Game& g = h.g();
  const NodeHandle m = h.menu();
  h.button(m, "outside", 50, 250);
  const NodeHandle dialog = h.menu();
  h.button(dialog, "close", 300, 100);
  h.button(dialog, "ok", 400, 100);
  g.modal_menu = dialog;
  // "outside" is further left than both dialog buttons, but while a modal Menu is set only that
  // Menu's items are offered, here in the order they were added.
  const std::vector<FocusItem> items = focusable_items(g);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(items[0].node == h.buttons["close"]);
  EXPECT_TRUE(items[1].node == h.buttons["ok"]);
  // Back runs the tap callback of the modal Menu's first child directly: the log has no "close 1"
  // or "close 0" around the tap.
  on_back(g);
  EXPECT_EQ(h.take_log(), (std::vector<std::string>{"tap close"}));
  // Without a tap callback on the first child Escape does nothing.
  const NodeHandle bare = make_menu(g);
  add_child(g.nodes, *g.root, bare, -1, 0);
  // A plain node takes the first place, so "later" is not tapped although it has a callback: back
  // looks no further than the first child. It does not fall through to a scene change either.
  add_child(g.nodes, bare, insert_node(g.nodes, Node{}), -1, 0);
  h.button(bare, "later", 100, 100);
  g.modal_menu = bare;
  on_back(g);
  EXPECT_TRUE(h.take_log().empty());
  EXPECT_FALSE(g.scene_request);
}

TEST(Focus, HiddenOrDisabledFocusIsDropped) {
  UiHarness h;
  Game& g = h.g();
  const NodeHandle m = h.menu();
  const NodeHandle plain = h.plain_button(m, "plain", 100, 100);
  const NodeHandle fed = h.button(m, "fed", 200, 100);
  set_focus(g, button_item(plain));
  // With no pressed-changed callback on this button, the step's upkeep itself drops the focus and
  // hides the box.
  g.nodes.resolve(plain)->visible = false;
  tick_game(g);
  EXPECT_EQ(g.focus.kind, FocusKind::None);
  EXPECT_FALSE(g.nodes.resolve(*g.focus_highlight)->visible);

  // A Button with a pressed-changed callback keeps the focus through the
  // upkeep; the next look at the focus finds it unfocusable.
  set_focus(g, button_item(fed));
  std::get<ButtonContent>(g.nodes.resolve(fed)->node_content).enabled = 0;
  tick_game(g);
  EXPECT_TRUE(g.focus.node == fed);
  // current_focus is more than a getter: it clears a focus it finds unfocusable, which the next
  // line confirms on the stored field. Code that reads g.focus directly may still see the disabled
  // button.
  EXPECT_EQ(current_focus(g).kind, FocusKind::None);
  EXPECT_EQ(g.focus.kind, FocusKind::None);
  EXPECT_EQ(h.log, (std::vector<std::string>{"fed 1", "fed 0"}));
}

TEST(Focus, ActivatingTheFocusedButtonTapsItAndKeepsItPressed) {
  UiHarness h;
  Game& g = h.g();
  const NodeHandle m = h.menu();
  const NodeHandle a = h.button(m, "a", 100, 100);
  set_focus(g, button_item(a));
  const Vec2 c = node_center(g.nodes, a);
  on_pointer_press(g, c.x, c.y);
  on_activate(g);
  // The first "a 1" comes from set_focus. The closing "a 1" after the tap puts the pressed look
  // back, since the button still has the focus.
  EXPECT_EQ(h.log, (std::vector<std::string>{"a 1", "a 1", "a 0", "tap a", "a 1"}));
  EXPECT_EQ(std::get<ButtonContent>(g.nodes.resolve(a)->node_content).pressed, 1);
}

TEST(Focus, ActivatingWithoutFocusInARunIsATapAnywhere) {
  UiHarness h;
  Game& g = h.g();
  play::PlayScene& run = test::enter_run(g, 2);
  const NodeHandle m = h.menu();
  h.button(m, "a", 100, 100);
  // A press far outside every button stands for a tap anywhere: it sets the run's release gate,
  // and on_activate then takes the run to Ready without touching button "a".
  on_pointer_press(g, -10000.0f, -10000.0f);
  EXPECT_TRUE(run.release_gate);
  on_activate(g);
  EXPECT_EQ(run.play_state.kind, play::PlayStateKind::Ready);
  EXPECT_TRUE(h.log.empty());
}

TEST(Focus, PageBannerOpensTheMakersAddressAndPageBackStoresThePosition) {
  UiHarness h;
  Game& g = h.g();
  std::vector<std::vector<std::string>> opened;
  // The opener is global and holds a reference to the local list, so it has to be reset before
  // this test returns; that is done ahead of the first ASSERT that could leave early.
  set_url_opener([&](std::span<const std::string> args) { opened.emplace_back(args.begin(), args.end()); });
  g.string_table["url_zembrilos"] = "https://example.org/maker";
  test::enter_run(g, 4);
  const NodeHandle banner = insert_node(g.nodes, Node{});
  g.nodes.resolve(banner)->content_size = {50.0f, 20.0f};
  add_child(g.nodes, *g.root, banner, -1, 0);
  GalleryPageScene page;
  page.banner = banner;
  page.content_id = 7;
  // The page is laid over the run by hand, with no scene switch. Later changes have to go through
  // the scene's record, as with back_enabled below, not through the local page.
  g.scene.page_over_run = make_scene_record<GalleryPageScene>(page);
  move_focus(g, FocusDirection::Up);
  // The banner is a plain node, not a Button, so it is focused as a scene item and activating it
  // opens the address without a tap callback.
  EXPECT_EQ(g.focus.kind, FocusKind::SceneItemActivated);
  on_activate(g);
  reset_url_opener();
  EXPECT_EQ(opened, (std::vector<std::vector<std::string>>{{"https://example.org/maker"}}));

  on_back(g);  // the page's back is not enabled yet
  EXPECT_FALSE(g.scene_request);
  g.scene.page_over_run->back_enabled = true;
  on_back(g);
  ASSERT_TRUE(g.scene_request);
  EXPECT_EQ(g.scene_request->target.scene, Scene::Gallery);
  EXPECT_EQ(g.scene_request->kind, TransitionKind::Fade);
  EXPECT_EQ(g.scene_request->duration, 0.6f);
  // The value stored is the page's content_id, 7, written by the same back action that asks for
  // the gallery.
  EXPECT_EQ(save_number(g.save_store, "positon_gallery"), 7.0);
}

}  // namespace
}  // namespace q
