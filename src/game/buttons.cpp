/*
 * Builds menus and buttons in the Game's node arena and ties behaviour to them. Nodes come from
 * the ui/ builders; the callbacks live apart from them, in the `tap` and `press` tables keyed by
 * button handle. The tables hold shared pointers, so a caller can keep a callback alive while that
 * callback rewrites the tables.
 */
#include "game/buttons.hpp"

#include <memory>
#include <utility>

#include "ui/menu_nodes.hpp"

namespace q {

namespace {

Size2 logical_size_of(const Game& game) {
  return {game.logical_size[0], game.logical_size[1]};
}

// Assigning through the key replaces an earlier press callback of the same button.
void register_press(Game& game, NodeHandle button, PressCallback callback) {
  game.button_callbacks.press[button] = std::make_shared<PressCallback>(std::move(callback));
}

}  // namespace

NodeHandle make_menu(Game& game) {
  const NodeHandle menu = insert_menu_node(game.nodes, logical_size_of(game));
  game.menu_list.push_back(menu);
  return menu;
}

NodeHandle make_button(Game& game, NodeHandle content, float width, float height, std::int32_t tag, GameCallback tap) {
  const NodeHandle button = insert_button_node(game.nodes, content, width, height, tag);
  game.button_callbacks.tap[button] = std::make_shared<NodeCallback>(game_callback(std::move(tap)));
  return button;
}

NodeHandle make_menu_button(Game& game, std::string_view text, float width, float height, std::int32_t tag,
                            GameCallback tap) {
  // The look comes first because its frame becomes the button's content and its label is what the
  // press callback colours.
  const ButtonLook look = make_menu_button_look(game.nodes, *game.assets, text, width, height);
  const NodeHandle button = make_button(game, look.frame, width, height, tag, std::move(tap));
  stop_frame_color_cascade(game.nodes, look.frame);
  register_press(game, button, button_press_feedback(look.label));
  return button;
}

NodeHandle make_emboss_button(Game& game, std::string_view text, float width, std::int32_t tag, GameCallback tap) {
  const ButtonLook look = make_emboss_button_look(game.nodes, *game.assets, text, width, game.truetype_fallback);
  const NodeHandle button = make_button(game, look.frame, width, 40.0f, tag, std::move(tap));
  stop_frame_color_cascade(game.nodes, look.frame);
  // Captures nothing, since this feedback works from the button handle it is given; the framed
  // button has to capture its label.
  register_press(game, button, game_press_callback([](Game& g, NodeHandle b, bool pressed) {
                   emboss_press_feedback(g.nodes, b, pressed);
                 }));
  return button;
}

NodeHandle make_round_label(Game& game, std::string_view text) {
  return make_round_label(game.nodes, *game.assets, text, game.truetype_fallback);
}

void add_centered_sprite(Game& game, NodeHandle parent, std::string_view image_name) {
  add_centered_sprite(game.nodes, *game.assets, logical_size_of(game), parent, image_name);
}

// Only the arena is at hand here, so the modal check is passed on as a callback that receives the
// Game when it is called.
void dismiss_popup(NodeArena& arena, NodeHandle popup) {
  dismiss_popup(arena, popup, game_callback(forget_modal_menu));
}

void forget_modal_menu(Game& game, NodeHandle node) {
  if (!game.modal_menu) return;
  // A stale handle resolves to null and leaves `modal_menu` set, so readers must still test that
  // the node is alive.
  const Node* menu = game.nodes.resolve(*game.modal_menu);
  if (menu && menu->parent && *menu->parent == node) game.modal_menu.reset();
}

PressCallback button_press_feedback(NodeHandle label) {
  return game_press_callback([label](Game& game, NodeHandle button, bool pressed) {
    button_press_feedback(game.nodes, label, button, pressed);
  });
}

void emboss_press_feedback(Game& game, NodeHandle button, bool pressed) {
  emboss_press_feedback(game.nodes, button, pressed);
}

// True means an entry exists, even if the function in it is empty and nothing ran.
bool call_tap_callback(Game& game, NodeHandle button) {
  const auto it = game.button_callbacks.tap.find(button);
  if (it == game.button_callbacks.tap.end() || !it->second) return false;
  // The copy is what keeps the callback alive: the call may erase or replace the entry, after
  // which `it` must not be used.
  const std::shared_ptr<NodeCallback> held = it->second;
  if (*held) (*held)(game, button);
  return true;
}

bool call_press_callback(Game& game, NodeHandle button, bool pressed) {
  const auto it = game.button_callbacks.press.find(button);
  if (it == game.button_callbacks.press.end() || !it->second) return false;
  // Held by copy for the same reason as in call_tap_callback.
  const std::shared_ptr<PressCallback> held = it->second;
  if (*held) (*held)(game, button, pressed);
  return true;
}

}  // namespace q
