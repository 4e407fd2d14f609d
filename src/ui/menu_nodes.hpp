#pragma once
// The nodes of menus, buttons and popups: the Menu and Button templates, the
// two framed button looks, the round notice panel, the centred picture, the
// press feedback of the two looks and the shrinking dismissal of a popup.
//
// Everything here works on the node tree alone. Registering a Menu in the
// game's menu list and a Button's callbacks in the game's tables is the
// game's part (game/buttons.hpp), which builds on these.
#include <cstdint>
#include <string_view>

#include "assets/asset_store.hpp"
#include "node/action.hpp"
#include "node/node_arena.hpp"
#include "text/truetype.hpp"

namespace q {

// A Menu node (enabled) of the logical size, centred on the logical screen,
// cascading colour and opacity; unattached.
NodeHandle insert_menu_node(NodeArena& arena, Size2 logical_size);

// Enables or disables a Menu node; other nodes and a stale handle are left
// alone.
void set_menu_enabled(NodeArena& arena, NodeHandle menu, bool enabled);

// A Button node (enabled, not pressed) of the size with the tag, the content
// node (when it exists) attached as its child at its lower-left corner with
// tag -1 and z-order 0; unattached.
NodeHandle insert_button_node(NodeArena& arena, NodeHandle content, float width, float height, std::int32_t tag);

// The parts of a framed button before it is wrapped into a Button: the
// frame (to wrap) and the label attached to it with tag 1 and z-order 1.
struct ButtonLook {
  NodeHandle frame;
  NodeHandle label;
};

// "menu_f.png" stretched to the size with a black "arialblack32.fnt" label
// centred two units above the middle.
ButtonLook make_menu_button_look(NodeArena& arena, AssetStore& store, std::string_view text, float width, float height);

// "thinembossframe.png" of the width by 40 with a black 12-unit "Arial"
// TrueType label centred in the whole frame.
ButtonLook make_emboss_button_look(NodeArena& arena, AssetStore& store, std::string_view text, float width,
                                   FallbackFont fallback);

// The frame of a look stops cascading colour once it is inside its Button,
// so a tint of the Button reaches the frame but not the label.
void stop_frame_color_cascade(NodeArena& arena, NodeHandle frame);

// A translucent black 190 x 40 "roundsquare.png" panel with the text in
// white 14-unit "Arial" centred on it; unattached.
NodeHandle make_round_label(NodeArena& arena, AssetStore& store, std::string_view text, FallbackFont fallback);

// The picture (a Sprite of size 0 when it is missing) at the middle of the
// logical screen, attached to the parent with tag 11 and z-order 1.
void add_centered_sprite(NodeArena& arena, AssetStore& store, Size2 logical_size, NodeHandle parent,
                         std::string_view image_name);

// The framed button's feedback: pressed shrinks the Button to 0.95 and turns
// the label yellow; released restores scale 1 and black. The label changes
// even when the Button is gone.
void button_press_feedback(NodeArena& arena, NodeHandle label, NodeHandle button, bool pressed);

// The embossed button's feedback: pressed dims the Button (and through its
// cascade the frame) to opacity 127 and grey 127; released restores 255 and
// white. Nothing when the Button is gone.
void emboss_press_feedback(NodeArena& arena, NodeHandle button, bool pressed);

// Shrinks the popup to nothing over 0.3 s, then calls `shrunk` with it and
// removes it with its subtree. Nothing when the popup is gone.
void dismiss_popup(NodeArena& arena, NodeHandle popup, NodeCallback shrunk);

}  // namespace q
