/*
 * Builds the subtrees of menus, buttons and popups, and changes them on a press or a dismissal.
 * The two look builders return a frame with its label already attached; the frame then goes to
 * insert_button_node as the content, while the label handle is kept for the press feedback.
 * stop_frame_color_cascade belongs after that wrapping. Nodes are passed around as handles and
 * resolved where they are touched.
 */
#include "ui/menu_nodes.hpp"

#include <utility>
#include <vector>

#include "node/action_pass.hpp"
#include "node/sprite_builders.hpp"
#include "text/bitmap_label.hpp"
#include "text/truetype.hpp"

namespace q {

namespace {

constexpr Color3 kBlack{0, 0, 0};

// The label covers its frame from the frame's lower-left corner.
void place_label_at_origin(NodeArena& arena, NodeHandle label) {
  if (Node* n = arena.resolve(label)) {
    n->anchor = {0.0f, 0.0f};
    n->position = {0.0f, 0.0f};
  }
}

}  // namespace

NodeHandle insert_menu_node(NodeArena& arena, Size2 logical_size) {
  Node n;
  n.node_content = MenuContent{};
  n.position = {logical_size.width * 0.5f, logical_size.height * 0.5f};
  n.anchor = {0.5f, 0.5f};
  n.content_size = logical_size;
  n.ignore_anchor = true;
  n.visible = true;
  n.cascade_color = true;
  n.cascade_opacity = true;
  return insert_node(arena, std::move(n));
}

void set_menu_enabled(NodeArena& arena, NodeHandle menu, bool enabled) {
  if (Node* n = arena.resolve(menu)) {
    if (auto* content = std::get_if<MenuContent>(&n->node_content)) content->enabled = enabled;
  }
}

NodeHandle insert_button_node(NodeArena& arena, NodeHandle content, float width, float height, std::int32_t tag) {
  Node n;
  n.node_content = ButtonContent{};
  n.anchor = {0.5f, 0.5f};
  n.content_size = {width, height};
  n.visible = true;
  n.cascade_color = true;
  n.cascade_opacity = true;
  const NodeHandle button = insert_node(arena, std::move(n));
  // A content handle that does not resolve still gives a button, just without a child.
  if (Node* c = arena.resolve(content)) {
    c->position = {0.0f, 0.0f};
    c->anchor = {0.0f, 0.0f};
    add_child(arena, button, content, -1, 0);
  }
  // Resolved through the handle because n was moved into the arena; the node was inserted above,
  // so the result is used unchecked.
  arena.resolve(button)->tag = tag;
  return button;
}

ButtonLook make_menu_button_look(NodeArena& arena, AssetStore& store, std::string_view text, float width,
                                 float height) {
  const NodeHandle frame =
      make_nine_slice_sprite(arena, store, "menu_f.png", Rect{20.0f, 0.0f, 80.0f, 38.0f}, width, height);
  const NodeHandle label = make_bitmap_label(arena, store, text, "arialblack32.fnt", TextAlignment::Center);
  // For a height of 38 the label sits at y 21 rather than 19.
  if (Node* n = arena.resolve(label)) n->position = {width * 0.5f, height * 0.5f + 2.0f};
  set_color(arena, label, kBlack);
  add_child(arena, frame, label, 1, 1);
  return {frame, label};
}

ButtonLook make_emboss_button_look(NodeArena& arena, AssetStore& store, std::string_view text, float width,
                                   FallbackFont fallback) {
  const NodeHandle frame =
      make_nine_slice_sprite(arena, store, "thinembossframe.png", Rect{2.0f, 2.0f, 27.0f, 27.0f}, width, 40.0f);
  TextStyle style;
  style.font_name = "Arial";
  // The text box is as large as the frame, so the alignment inside it centres the text once the
  // label is placed at the frame's corner.
  style.width = width;
  style.height = 40.0f;
  style.size = 12.0f;
  style.h_align = TextAlignment::Center;
  style.v_align = VerticalAlignment::Middle;
  const NodeHandle label = make_truetype_label(arena, text, style, fallback);
  place_label_at_origin(arena, label);
  set_color(arena, label, kBlack);
  add_child(arena, frame, label, 1, 1);
  return {frame, label};
}

void stop_frame_color_cascade(NodeArena& arena, NodeHandle frame) {
  // Just the colour flag is cleared; the opacity flag keeps its value.
  if (Node* n = arena.resolve(frame)) n->cascade_color = false;
}

NodeHandle make_round_label(NodeArena& arena, AssetStore& store, std::string_view text, FallbackFont fallback) {
  const NodeHandle panel = make_nine_slice_sprite(arena, store, "roundsquare.png", std::nullopt, 190.0f, 40.0f);
  set_color(arena, panel, kBlack);
  set_opacity(arena, panel, 127);
  TextStyle style;
  style.font_name = "Arial";
  style.width = 190.0f;
  style.height = 40.0f;
  style.size = 14.0f;
  style.h_align = TextAlignment::Center;
  style.v_align = VerticalAlignment::Middle;
  // No colour is set on this label, unlike on the framed looks, so it keeps the one it was made
  // with.
  const NodeHandle label = make_truetype_label(arena, text, style, fallback);
  place_label_at_origin(arena, label);
  add_child(arena, panel, label, 1, 1);
  return panel;
}

void add_centered_sprite(NodeArena& arena, AssetStore& store, Size2 logical_size, NodeHandle parent,
                         std::string_view image_name) {
  const NodeHandle sprite = sprite_from_image_file(arena, store, image_name);
  if (Node* n = arena.resolve(sprite)) {
    n->position = {logical_size.width * 0.5f, logical_size.height * 0.5f};
    n->scale = {1.0f, 1.0f};
  }
  add_child(arena, parent, sprite, 11, 1);
}

void button_press_feedback(NodeArena& arena, NodeHandle label, NodeHandle button, bool pressed) {
  // Both states set absolute values, so repeated calls do not shrink the button further.
  const float scale = pressed ? 0.95f : 1.0f;
  if (Node* b = arena.resolve(button)) b->scale = {scale, scale};
  set_color(arena, label, pressed ? Color3{255, 255, 0} : kBlack);
}

void emboss_press_feedback(NodeArena& arena, NodeHandle button, bool pressed) {
  Node* b = arena.resolve(button);
  if (!b) return;
  // The scale is 1 in both states: this look shows a press by dimming alone, and any other scale
  // on the button is reset.
  b->scale = {1.0f, 1.0f};
  set_opacity(arena, button, pressed ? 127 : 255);
  set_color(arena, button, pressed ? Color3{127, 127, 127} : kWhite);
}

void dismiss_popup(NodeArena& arena, NodeHandle popup, NodeCallback shrunk) {
  // When the popup is already gone, shrunk is dropped uncalled, so work that must happen in any
  // case cannot rely on it.
  if (!arena.alive(popup)) return;
  std::vector<Action> steps;
  steps.push_back(make_scale_to(0.3f, Vec2{0.0f, 0.0f}));
  // The call precedes the removal so that the callback gets a handle that still resolves.
  steps.push_back(make_call(std::move(shrunk)));
  steps.push_back(make_remove_self());
  run_action(arena, popup, make_sequence(std::move(steps)));
}

}  // namespace q
