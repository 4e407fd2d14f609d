/*
 * Checks the node trees built for menus, buttons, labels and popups, and how they react to input.
 * The tests insert nodes into an arena, keep their handles and resolve them again to read the
 * state. A button is made in steps: a look gives a frame with a label in it, the frame becomes the
 * content of a Button, and the frame's colour cascade is then stopped. Press feedback changes the
 * Button or its label, and the tests follow how far that change spreads through the displayed
 * colours and opacities.
 */
#include "ui/menu_nodes.hpp"

#include <gtest/gtest.h>

#include "kit/game_package.hpp"
#include "ui/pointer_targets.hpp"

namespace q {
namespace {

// Each test gets a new fixture, so nodes and handles do not carry over from one test to the next.
struct Fixture : ::testing::Test {
  AssetStore store{std::move(*build_zip_index(kit::game_package()).archive)};
  NodeArena arena;
  // Half of this size is (284.4444580078125, 160), the position expected below of a new Menu and
  // of a centred sprite.
  Size2 logical{568.888916015625f, 320.0f};

  NodeHandle empty_node() { return insert_node(arena, Node{}); }
};

TEST_F(Fixture, MenuAndButtonTemplates) {
  const NodeHandle menu = insert_menu_node(arena, logical);
  const Node* m = arena.resolve(menu);
  ASSERT_TRUE(m);
  EXPECT_EQ(std::get<MenuContent>(m->node_content).enabled, 1);
  EXPECT_EQ(m->position, (Vec2{284.4444580078125f, 160.0f}));
  EXPECT_EQ(m->anchor, (Vec2{0.5f, 0.5f}));
  EXPECT_EQ(m->content_size, logical);
  EXPECT_TRUE(m->ignore_anchor && m->visible && m->cascade_color && m->cascade_opacity);
  EXPECT_FALSE(m->parent);

  Node content;
  // Position and tag start away from their defaults, so the checks below can tell that inserting
  // the Button resets them.
  content.position = {7.0f, 8.0f};
  content.tag = 99;
  const NodeHandle c = insert_node(arena, std::move(content));
  const NodeHandle button = insert_button_node(arena, c, 30.0f, 20.0f, 42);
  const Node* b = arena.resolve(button);
  ASSERT_TRUE(b);
  const auto& bc = std::get<ButtonContent>(b->node_content);
  EXPECT_EQ(bc.enabled, 1);
  EXPECT_EQ(bc.pressed, 0);
  EXPECT_EQ(b->tag, 42);
  EXPECT_EQ(b->position, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(b->anchor, (Vec2{0.5f, 0.5f}));
  EXPECT_EQ(b->content_size, (Size2{30.0f, 20.0f}));
  EXPECT_FALSE(b->ignore_anchor);
  EXPECT_TRUE(b->cascade_color && b->cascade_opacity);
  // The content has become the Button's child. With position and anchor both at (0, 0), its corner
  // lies on the Button's corner, and its old tag 99 is gone, leaving 42 on the Button alone.
  ASSERT_EQ(b->children.size(), 1u);
  const Node* cn = arena.resolve(c);
  EXPECT_EQ(cn->position, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(cn->anchor, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(cn->tag, -1);
  EXPECT_EQ(cn->z_order, 0);

  // A content that is gone gives an empty Button that still has its tag.
  const NodeHandle gone = empty_node();
  remove_node_tree(arena, gone);
  const NodeHandle bare = insert_button_node(arena, gone, 10.0f, 10.0f, 7);
  EXPECT_TRUE(arena.resolve(bare)->children.empty());
  EXPECT_EQ(arena.resolve(bare)->tag, 7);
}

// Buttons in a row of one Menu at the origin: the first usable direct child
// under the point wins, and nested Buttons are never found.
TEST_F(Fixture, ButtonAtTakesTheFirstUsableDirectChild) {
  const NodeHandle menu = insert_menu_node(arena, logical);
  // With the Menu at the origin, a Button's position is also its place in the space of the tested
  // points. A 40 unit wide Button anchored at its middle and placed at x 100 thus spans 80 to 120.
  arena.resolve(menu)->position = {0.0f, 0.0f};
  const auto add = [&](NodeHandle parent, float x) {
    const NodeHandle b = insert_button_node(arena, empty_node(), 40.0f, 40.0f, -1);
    arena.resolve(b)->position = {x, 100.0f};
    add_child(arena, parent, b, -1, 0);
    return b;
  };
  const NodeHandle first = add(menu, 100.0f);   // 80..120
  const NodeHandle second = add(menu, 110.0f);  // 90..130, overlaps the first
  const NodeHandle holder = empty_node();
  add_child(arena, menu, holder, -1, 0);
  add(holder, 200.0f);  // nested: never hit

  // x 95 lies in both Buttons, 80..120 and 90..130, so the order of the children decides.
  EXPECT_EQ(button_at(arena, menu, {95.0f, 100.0f}), first);
  EXPECT_EQ(button_at(arena, menu, {125.0f, 100.0f}), second);
  EXPECT_EQ(button_at(arena, menu, {200.0f, 100.0f}), std::nullopt);
  EXPECT_EQ(button_at(arena, menu, {120.0f, 100.0f}), second);  // right edge is outside
  std::get<ButtonContent>(arena.resolve(first)->node_content).enabled = 0;
  // A disabled Button does not block the point: the search goes on to the next Button that covers
  // it.
  EXPECT_EQ(button_at(arena, menu, {95.0f, 100.0f}), second);
  arena.resolve(second)->visible = false;
  // The first Button is still disabled, so hiding the second leaves none to hit.
  EXPECT_EQ(button_at(arena, menu, {95.0f, 100.0f}), std::nullopt);

  // Neither direct Button can be hit at this point, yet the Menu is eligible: its own state and
  // its ancestors count, not its Buttons.
  EXPECT_TRUE(menu_is_eligible(arena, menu));
  std::get<MenuContent>(arena.resolve(menu)->node_content).enabled = 0;
  EXPECT_FALSE(menu_is_eligible(arena, menu));
  std::get<MenuContent>(arena.resolve(menu)->node_content).enabled = 1;
  const NodeHandle top = empty_node();
  add_child(arena, top, menu, -1, 0);
  // The Menu itself is visible and enabled again here; a hidden ancestor is enough to rule it out.
  arena.resolve(top)->visible = false;
  EXPECT_FALSE(menu_is_eligible(arena, menu));
  EXPECT_FALSE(menu_is_eligible(arena, holder));  // not a Menu
}

TEST_F(Fixture, MenuButtonLookAndFeedback) {
  const ButtonLook look = make_menu_button_look(arena, store, "OK", 120.0f, 40.0f);
  const Node* frame = arena.resolve(look.frame);
  const Node* label = arena.resolve(look.label);
  ASSERT_TRUE(frame && label);
  EXPECT_EQ(node_kind(frame->node_content), NodeKind::NineSliceSprite);
  EXPECT_EQ(std::get<NineSliceSpriteContent>(frame->node_content).inner_rect, (Rect{20.0f, 0.0f, 80.0f, 38.0f}));
  EXPECT_EQ(frame->content_size, (Size2{120.0f, 40.0f}));
  EXPECT_EQ(node_kind(label->node_content), NodeKind::BitmapLabel);
  // x is half the frame's width of 120; y is 2 units above the middle of its height of 40.
  EXPECT_EQ(label->position, (Vec2{60.0f, 22.0f}));
  EXPECT_EQ(label->tag, 1);
  EXPECT_EQ(label->z_order, 1);
  EXPECT_EQ(label->parent, look.frame);
  EXPECT_EQ(label->displayed_color, (Color3{0, 0, 0}));

  // The label stays a child of the frame, so inserting the frame as content brings both under the
  // Button.
  const NodeHandle button = insert_button_node(arena, look.frame, 120.0f, 40.0f, 3);
  stop_frame_color_cascade(arena, look.frame);
  EXPECT_FALSE(arena.resolve(look.frame)->cascade_color);
  button_press_feedback(arena, look.label, button, true);
  EXPECT_EQ(arena.resolve(button)->scale, (Vec2{0.95f, 0.95f}));
  EXPECT_EQ(arena.resolve(look.label)->color, (Color3{255, 255, 0}));
  // A glyph follows the label's colour.
  const NodeHandle glyph = arena.resolve(look.label)->children.at(0);
  // The feedback sets the label's own colour; the glyph is a child node and shows it as its
  // displayed colour.
  EXPECT_EQ(arena.resolve(glyph)->displayed_color, (Color3{255, 255, 0}));
  button_press_feedback(arena, look.label, button, false);
  EXPECT_EQ(arena.resolve(button)->scale, (Vec2{1.0f, 1.0f}));
  EXPECT_EQ(arena.resolve(look.label)->color, (Color3{0, 0, 0}));
  // The label changes even when its Button is gone.
  detach_from_parent(arena, look.label);
  // Removing the Button takes its whole subtree with it, the frame included. The label was
  // detached just before, so its handle still resolves below.
  remove_node_tree(arena, button);
  button_press_feedback(arena, look.label, button, true);
  EXPECT_EQ(arena.resolve(look.label)->color, (Color3{255, 255, 0}));
}

TEST_F(Fixture, EmbossButtonDimsItsFrameButNotItsLabel) {
  const ButtonLook look = make_emboss_button_look(arena, store, "BACK", 90.0f, FallbackFont::Japanese);
  EXPECT_EQ(arena.resolve(look.frame)->content_size, (Size2{90.0f, 40.0f}));
  EXPECT_EQ(std::get<NineSliceSpriteContent>(arena.resolve(look.frame)->node_content).inner_rect,
            (Rect{2.0f, 2.0f, 27.0f, 27.0f}));
  EXPECT_EQ(arena.resolve(look.label)->anchor, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(arena.resolve(look.label)->position, (Vec2{0.0f, 0.0f}));
  const NodeHandle button = insert_button_node(arena, look.frame, 90.0f, 40.0f, -1);
  stop_frame_color_cascade(arena, look.frame);
  // An unusual scale shows that this feedback sets the scale to 1, where the menu button's
  // feedback shrinks it to 0.95.
  arena.resolve(button)->scale = {0.5f, 0.5f};

  emboss_press_feedback(arena, button, true);
  const Node* b = arena.resolve(button);
  EXPECT_EQ(b->scale, (Vec2{1.0f, 1.0f}));
  EXPECT_EQ(b->opacity, 127);
  EXPECT_EQ(b->color, (Color3{127, 127, 127}));
  // The Button's opacity and colour reach the frame by cascade: half of 255, cut to a whole
  // number, is 127. The label inside the frame keeps 255, so the dimming stops at the frame.
  EXPECT_EQ(arena.resolve(look.frame)->displayed_opacity, 127);
  EXPECT_EQ(arena.resolve(look.frame)->displayed_color, (Color3{127, 127, 127}));
  EXPECT_EQ(arena.resolve(look.label)->displayed_color, (Color3{0, 0, 0}));
  EXPECT_EQ(arena.resolve(look.label)->displayed_opacity, 255);

  emboss_press_feedback(arena, button, false);
  // Release undoes the dimming, and the frame's displayed values rise again without the frame
  // being touched directly.
  EXPECT_EQ(arena.resolve(look.frame)->displayed_opacity, 255);
  EXPECT_EQ(arena.resolve(look.frame)->displayed_color, (Color3{255, 255, 255}));
  remove_node_tree(arena, button);
  emboss_press_feedback(arena, button, true);  // gone: nothing
}

TEST_F(Fixture, RoundLabelTextStaysWhiteOnTheTranslucentPanel) {
  const NodeHandle panel = make_round_label(arena, store, "SAVED", FallbackFont::Japanese);
  const Node* p = arena.resolve(panel);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->content_size, (Size2{190.0f, 40.0f}));
  EXPECT_EQ(p->displayed_color, (Color3{0, 0, 0}));
  // Panel and text differ in both values, black at 127 against white at 255: the label takes
  // neither colour nor opacity from its parent.
  EXPECT_EQ(p->displayed_opacity, 127);
  ASSERT_EQ(p->children.size(), 1u);
  const Node* label = arena.resolve(p->children[0]);
  EXPECT_EQ(label->tag, 1);
  EXPECT_EQ(label->z_order, 1);
  EXPECT_EQ(label->anchor, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(label->displayed_color, (Color3{255, 255, 255}));
  EXPECT_EQ(label->displayed_opacity, 255);
}

TEST_F(Fixture, CenteredSprite) {
  const NodeHandle parent = empty_node();
  add_centered_sprite(arena, store, logical, parent, "missing.png");
  const Node* p = arena.resolve(parent);
  ASSERT_EQ(p->children.size(), 1u);
  const Node* s = arena.resolve(p->children[0]);
  EXPECT_EQ(node_kind(s->node_content), NodeKind::Sprite);
  // The position is the middle of the logical size passed in, not of the parent, which is an empty
  // node.
  EXPECT_EQ(s->position, (Vec2{284.4444580078125f, 160.0f}));
  EXPECT_EQ(s->tag, 11);
  EXPECT_EQ(s->z_order, 1);
}

TEST_F(Fixture, DismissingAGonePopupDoesNothing) {
  const NodeHandle popup = empty_node();
  dismiss_popup(arena, popup, {});
  // A live popup gets one action and still resolves right after the call, so dismissing does not
  // remove it at once.
  EXPECT_EQ(arena.resolve(popup)->actions.size(), 1u);
  remove_node_tree(arena, popup);
  dismiss_popup(arena, popup, {});
  EXPECT_FALSE(arena.alive(popup));
}

}  // namespace
}  // namespace q
