// The options scene.
//
// Sections: the build, the buttons and the credits, the speedometer dialog,
// the loading lock and the back action, the step.
#include "game/options/scene.hpp"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/bitmap_font.hpp"
#include "audio/audio_services.hpp"
#include "base/fatal.hpp"
#include "game/buttons.hpp"
#include "game/options/entry.hpp"
#include "game/options/skins.hpp"
#include "game/options/sliders.hpp"
#include "game/scene_services.hpp"
#include "game/scene_switch.hpp"
#include "game/season_background.hpp"
#include "node/action_pass.hpp"
#include "node/sprite_builders.hpp"
#include "text/bitmap_label.hpp"
#include "text/localize.hpp"
#include "text/truetype.hpp"
#include "ui/menu_nodes.hpp"

namespace q {

namespace {

constexpr Color3 kBlack{0, 0, 0};
constexpr Color3 kWhiteColour{255, 255, 255};
// Shared by every way out of the options: the back button, the tutorial button and the back
// action.
constexpr float kFadeSeconds = 0.6f;

float screen_width(const Game& game) {
  return game.logical_size[0];
}
float screen_height(const Game& game) {
  return game.logical_size[1];
}

// A handle whose node is gone is passed over silently, here and in the next helpers.
void place(NodeArena& arena, NodeHandle node, Vec2 position) {
  if (Node* n = arena.resolve(node)) n->position = position;
}

// Moving the anchor to the lower left makes the position that of the node's corner, whatever its
// size.
void place_at_corner(NodeArena& arena, NodeHandle node, Vec2 position) {
  if (Node* n = arena.resolve(node)) {
    n->anchor = Vec2{0.0f, 0.0f};
    n->position = position;
  }
}

Size2 content_size_of(const NodeArena& arena, NodeHandle node) {
  const Node* n = arena.resolve(node);
  return n ? n->content_size : Size2{};
}

// A ColorLayer of the size with white corners, placed by its lower-left corner.
NodeHandle insert_panel(NodeArena& arena, Size2 size, Color3 colour, std::uint8_t opacity) {
  Node n;
  n.node_content = ColorLayerContent{};
  n.content_size = size;
  n.anchor = Vec2{0.0f, 0.0f};
  n.ignore_anchor = true;
  // The displayed values are set along with the plain ones, since the node is not in the arena yet
  // and set_color needs a handle.
  n.color = n.displayed_color = colour;
  n.opacity = n.displayed_opacity = opacity;
  return insert_node(arena, std::move(n));
}

// The label of a framed button: the first child's child tagged 1.
std::optional<NodeHandle> button_label(const NodeArena& arena, NodeHandle button) {
  const Node* b = arena.resolve(button);
  // A button without children has no label; the callers then leave it as it is.
  if (b == nullptr || b->children.empty()) return std::nullopt;
  return child_by_tag(arena, b->children.front(), 1);
}

// Only the text shrinks; the button keeps the size it was made with.
void scale_button_label(NodeArena& arena, NodeHandle button, float scale) {
  if (const auto label = button_label(arena, button)) {
    if (Node* n = arena.resolve(*label)) n->scale = Vec2{scale, scale};
  }
}

// The button's id is bound into the callback, so all buttons of the scene end in the one switch of
// on_option_scene_button.
GameCallback on_option_button(std::uint32_t id) {
  return [id](Game& game, NodeHandle) { on_option_scene_button(game, id); };
}

// The text is looked up under the bare key and the number is appended afterwards, so the string
// table needs one entry for all choices.
std::string speedometer_text(Game& game, std::uint32_t choice) {
  return localize(game.string_table, "speed_meter_st") + std::to_string(choice);
}

// This overload serves the stored choice, which is signed: a stored -1 would show as "-1" and not
// as a huge number.
std::string speedometer_text(Game& game, std::int32_t choice) {
  return localize(game.string_table, "speed_meter_st") + std::to_string(choice);
}

TextStyle left_top_style(std::string font, float width, float height, float size) {
  TextStyle style;
  style.font_name = std::move(font);
  style.width = width;
  style.height = height;
  style.size = size;
  style.h_align = TextAlignment::Left;
  style.v_align = VerticalAlignment::Top;
  return style;
}

// ---- The build ----

NodeHandle add_scene_layer(Game& game, NodeHandle root) {
  Node layer;
  layer.content_size = Size2{screen_width(game), screen_height(game)};
  layer.anchor = Vec2{0.5f, 0.5f};
  layer.ignore_anchor = true;
  const NodeHandle handle = insert_node(game.nodes, std::move(layer));
  add_child(game.nodes, root, handle, 4660, 0);
  return handle;
}

std::vector<std::string> read_skin_list(Game& game) {
  // The store must be present here, because it is dereferenced without a check. If the file cannot
  // be read, the scene is built with an empty skin list.
  const std::optional<std::string> text = read_asset_text(*game.assets, "skin.xml");
  return text ? read_skin_buttons(*text) : std::vector<std::string>{};
}

void add_title(Game& game, NodeHandle layer) {
  const NodeHandle title =
      make_bitmap_label(game.nodes, *game.assets, "OPTION", "arialblack64short.fnt", TextAlignment::Left);
  load_bitmap_font(*game.assets, "arialblack64short.fnt");
  set_color(game.nodes, title, kBlack);
  const float w = content_size_of(game.nodes, title).width;
  // Half the measured width plus 10 leaves a left margin of 10 for a label centred on its
  // position: a width of 200 gives x = 110.
  place(game.nodes, title, Vec2{w / 2.0f + 10.0f, screen_height(game) - 20.0f});
  add_child(game.nodes, layer, title, -1, 0);
}

// The stored speedometer choice; 0 when none is stored.
std::int32_t stored_speedometer_choice(const Game& game) {
  const std::optional<double> n = save_number(game.save_store, "speedmeter_state");
  return n ? save_number_to_i32(*n) : 0;
}

// The scene's layer must exist already. The menu and the speedometer button are kept in the scene,
// the one for locking and unlocking, the other for changing its text later.
void add_main_menu(Game& game, OptionScene& scene) {
  NodeArena& arena = game.nodes;
  const float w = screen_width(game);
  const NodeHandle menu = make_menu(game);
  place_at_corner(arena, menu, Vec2{0.0f, 0.0f});
  const NodeHandle back = make_menu_button(game, "BACK", 100.0f, 44.0f, 1, on_option_button(kOptionBackButton));
  place(arena, back, Vec2{55.0f, 27.0f});
  add_child(arena, menu, back, 1, 0);
  const NodeHandle info = make_menu_button(game, "i", 50.0f, 44.0f, 2, on_option_button(kOptionCreditsButton));
  // The right-hand buttons are placed from the right edge and follow the screen's width: at 480
  // this one stands at 450 and the tutorial at 350.
  place(arena, info, Vec2{w - 30.0f, 27.0f});
  add_child(arena, menu, info, 2, 0);
  const NodeHandle tutorial =
      make_menu_button(game, "TUTORIAL", 140.0f, 44.0f, 3, on_option_button(kOptionTutorialButton));
  scale_button_label(arena, tutorial, 0.8f);
  place(arena, tutorial, Vec2{w - 130.0f, 27.0f});
  add_child(arena, menu, tutorial, 3, 0);
  // The button opens with the saved choice; on_speedometer_choice rewrites the same label when
  // another is picked.
  const NodeHandle speedometer = make_emboss_button(game, speedometer_text(game, stored_speedometer_choice(game)),
                                                    150.0f, 2005, on_option_button(kSpeedometerButton));
  set_opacity(arena, speedometer, 170);
  place(arena, speedometer, Vec2{95.0f, 80.0f});
  add_child(arena, menu, speedometer, 2005, 0);
  add_child(arena, scene.layer, menu, 39312, 999);
  scene.menu = menu;
  scene.speedometer_button = speedometer;
}

void add_section_titles(Game& game, OptionScene& scene) {
  struct Section {
    const char* key;
    float size;
    Vec2 position;
  };
  const float w = screen_width(game);
  const float h = screen_height(game);
  // The volume titles hang from the right edge, the skin title from the top, and the speedometer
  // title from the lower left. On a 480 x 320 screen the first stands at (200, 135) and the skin
  // title at (20, 245).
  const std::array<Section, 4> sections{{{"SOUND VOLUME", 16.0f, {w - 280.0f, 135.0f}},
                                         {"EFFECT VOLUME", 16.0f, {w - 280.0f, 80.0f}},
                                         {"SELECT SKIN", 18.0f, {20.0f, h - 75.0f}},
                                         {"SPEEDOMETER", 16.0f, {20.0f, 90.0f}}}};
  const Color3 colour = section_title_color(game);
  for (const Section& s : sections) {
    const NodeHandle label = make_truetype_label(game.nodes, localize(game.string_table, s.key),
                                                 left_top_style("Arial", w, 30.0f, s.size), game.truetype_fallback);
    set_color(game.nodes, label, colour);
    place_at_corner(game.nodes, label, s.position);
    add_child(game.nodes, scene.layer, label, -1, 0);
    // The handles are kept so that the titles can be reached after the build.
    scene.section_labels.push_back(label);
  }
}

// The clipping node stays in place and its child, the list, is moved to scroll. The list is empty
// here, and rebuild_skin_list fills it after this.
void add_skin_window(Game& game, OptionScene& scene) {
  NodeArena& arena = game.nodes;
  Node stencil;
  stencil.node_content = ColorLayerContent{};
  stencil.content_size = scene.view_size;
  stencil.anchor = Vec2{0.0f, 0.0f};
  const NodeHandle stencil_handle = insert_node(arena, std::move(stencil));
  Node clip;
  // The stencil is held by the clipping content alone and is never added as a child. It has the
  // same size as the window, so the two must change together.
  clip.node_content = ClippingNodeContent{false, stencil_handle};
  clip.content_size = scene.view_size;
  clip.anchor = Vec2{0.0f, 0.0f};
  // With a height of 320 the window's lower edge is at 185 and, being 100 tall, its upper edge is
  // at 285.
  clip.position = Vec2{10.0f, screen_height(game) - 135.0f};
  scene.skin_clip = insert_node(arena, std::move(clip));
  add_child(arena, scene.layer, scene.skin_clip, 500, 0);
  Node list;
  list.anchor = Vec2{0.0f, 0.0f};
  scene.skin_list = insert_node(arena, std::move(list));
  add_child(arena, scene.skin_clip, scene.skin_list, -1, 0);
}

// A volume that was never stored starts at one half. A stored value is passed on as it is, without
// a range check.
float stored_volume(const Game& game, std::string_view key) {
  const std::optional<double> n = save_number(game.save_store, key);
  return n ? static_cast<float>(*n) : 0.5f;
}

// Built once with the scene and then only shown or hidden, so opening the credits creates no
// nodes.
void add_credits_panel(Game& game, OptionScene& scene) {
  NodeArena& arena = game.nodes;
  const float w = screen_width(game);
  const float h = screen_height(game);
  const NodeHandle panel = insert_panel(arena, Size2{w, h}, kBlack, 204);
  add_child(arena, scene.layer, panel, 65536, 65536);
  struct Column {
    const char* key;
    float size;
    float x;
  };
  // At a width of 480 the columns start at 20 and 260; each is 220 wide, which leaves a gap of 20
  // between them.
  for (const Column& c : {Column{"Credits0", 14.0f, w - 460.0f}, Column{"Credits1", 12.0f, w - 220.0f}}) {
    // Carriage returns before line feeds are removed first, so the label's layout sees plain line
    // feeds only.
    const std::string text = normalize_line_ends(localize(game.string_table, c.key));
    const NodeHandle label =
        make_truetype_label(arena, text, left_top_style("monospace", 220.0f, h, c.size), game.truetype_fallback);
    set_color(arena, label, kWhiteColour);
    place_at_corner(arena, label, Vec2{c.x, -30.0f});
    add_child(arena, panel, label, -1, 0);
  }
  const NodeHandle menu = make_menu(game);
  place_at_corner(arena, menu, Vec2{0.0f, 0.0f});
  const NodeHandle close = make_menu_button(
      game, "CLOSE", 140.0f, 38.0f, 100, [](Game& g, NodeHandle) { on_option_scene_button(g, kCreditsCloseButton); });
  scale_button_label(arena, close, 0.8f);
  place(arena, close, Vec2{w / 2.0f, 35.0f});
  add_child(arena, menu, close, 100, 0);
  add_child(arena, panel, menu, 39313, 39313);
  arena.resolve(panel)->visible = false;
  scene.credits_panel = panel;
}

void set_credits_shown(Game& game, bool shown) {
  if (Node* panel = game.nodes.resolve(option_scene(game).credits_panel)) panel->visible = shown;
}

// ---- The speedometer dialog ----

// The dialog's choices all go through one shared callback.
using ChoiceCallback = std::function<void(Game&, std::uint32_t, std::uint32_t)>;

// The whole dialog is built under a root of its own, so removing it takes one dismiss_popup on
// that root. The root joins the scene last, when all its parts are in place.
void open_speedometer_dialog(Game& game) {
  OptionScene& scene = option_scene(game);
  NodeArena& arena = game.nodes;
  const float w = screen_width(game);
  const float h = screen_height(game);
  std::array<std::string, 3> choices;
  // The index is the choice's number in the text, the button's tag and the value that gets saved.
  for (std::uint32_t n = 0; n < choices.size(); ++n) choices[n] = speedometer_text(game, n);
  const std::string description = localize(game.string_table, "SPEED_METER_DESC");

  Node root_node;
  root_node.content_size = Size2{w, h};
  root_node.anchor = Vec2{0.5f, 0.5f};
  root_node.ignore_anchor = true;
  const NodeHandle root = insert_node(arena, std::move(root_node));

  const NodeHandle square = insert_panel(arena, Size2{300.0f, 300.0f}, kWhiteColour, 31);
  // Centres the square: on a 480 x 320 screen its corner is at (90, 10).
  place(arena, square, Vec2{(w - 300.0f) / 2.0f, (h - 300.0f) / 2.0f});
  add_child(arena, root, square, -1, 0);
  const NodeHandle frame =
      make_nine_slice_sprite(arena, *game.assets, "squarebutton.png", Rect{4.0f, 4.0f, 30.0f, 28.0f}, 300.0f, 300.0f);
  // Half the square's side each way, so the frame covers it exactly.
  place(arena, frame, Vec2{150.0f, 150.0f});
  add_child(arena, square, frame, -1, -2);
  const NodeHandle heading =
      make_bitmap_label(arena, *game.assets, "SPEEDOMETER", "arialblack48short.fnt", TextAlignment::Left);
  set_color(arena, heading, kBlack);
  place_at_corner(arena, heading, Vec2{20.0f, 270.0f});
  if (Node* n = arena.resolve(heading)) n->scale = Vec2{0.8f, 0.8f};
  add_child(arena, square, heading, -1, 0);
  TextStyle description_style = left_top_style("Arial", 0.0f, 0.0f, 12.0f);
  // The helper aligns to the top; this text is to sit around its middle instead.
  description_style.v_align = VerticalAlignment::Middle;
  const NodeHandle text = make_truetype_label(arena, description, description_style, game.truetype_fallback);
  set_color(arena, text, kBlack);
  place_at_corner(arena, text, Vec2{20.0f, 255.0f});
  add_child(arena, square, text, -1, 0);

  const NodeHandle menu = make_menu(game);
  place_at_corner(arena, menu, Vec2{0.0f, 0.0f});
  const NodeHandle icon = sprite_from_frame(arena, *game.assets, "close1.png");
  set_color(arena, icon, kBlack);
  // The button takes the icon's own size, so this is read before the button is made.
  const Size2 icon_size = content_size_of(arena, icon);
  // The handle is captured by value, since the callback runs long after this function has
  // returned.
  const NodeHandle close = make_button(game, icon, icon_size.width, icon_size.height, -1,
                                       [root](Game& g, NodeHandle) { dismiss_popup(g.nodes, root); });
  // The icon turns orange while the button is pressed and black again on release.
  game.button_callbacks.press[close] =
      std::make_shared<PressCallback>(game_press_callback([icon](Game& g, NodeHandle, bool pressed) {
        set_color(g.nodes, icon, pressed ? Color3{255, 102, 0} : kBlack);
      }));
  // Measured from the screen, because the menu hangs on the root and not on the square. With a 480
  // x 320 screen and a 20 x 20 icon the result is (370, 290), which leaves 10 units to the
  // square's edges at 390 and 310.
  place(arena, close,
        Vec2{(w + 300.0f - icon_size.width) / 2.0f - 10.0f, (h + 300.0f - icon_size.height) / 2.0f - 10.0f});
  add_child(arena, menu, close, -1, 0);

  const auto shared_choice = std::make_shared<const ChoiceCallback>(
      [](Game& g, std::uint32_t id, std::uint32_t choice) { on_speedometer_choice(g, id, choice); });
  for (std::uint32_t n = 0; n < choices.size(); ++n) {
    const auto tag = static_cast<std::int32_t>(n);
    const NodeHandle button =
        make_emboss_button(game, choices[n], 270.0f, tag, [shared_choice, root, n](Game& g, NodeHandle) {
          (*shared_choice)(g, kSpeedometerButton, n);
          // The choice is applied and saved before the dialog goes.
          dismiss_popup(g.nodes, root);
        });
    set_opacity(arena, button, 170);
    // The rows go downwards by 45: 196, 151 and 106.
    place(arena, button, Vec2{w / 2.0f, 196.0f - 45.0f * static_cast<float>(n)});
    add_child(arena, menu, button, tag, 0);
  }
  add_child(arena, root, menu, -1, 0);
  // Starting from scale zero, the dialog grows to full size in 0.3 s.
  arena.resolve(root)->scale = Vec2{0.0f, 0.0f};
  run_action(arena, root, make_scale_to(0.3f, Vec2{1.0f, 1.0f}));
  // Makes this the modal menu, so the back action does not leave the options while the dialog is
  // open.
  game.modal_menu = menu;
  add_child(arena, scene.layer, root, kSpeedometerDialogTag, kSpeedometerDialogTag);
}

}  // namespace

// The delete belongs where OptionScene is a complete type; deleting an incomplete one would not
// run its destructor.
void SceneDeleter::operator()(OptionScene* scene) const {
  delete scene;
}

// The state gets its layer, view size and skin first and is then made current, because many of the
// later helpers find it through option_scene. After that come the nodes, the sounds and, last, the
// lock that holds until the loader is done.
void build_option_scene(Game& game, NodeHandle root) {
  const NodeHandle layer = add_scene_layer(game, root);
  const Skin skin = selected_skin(game.save_store);
  auto state = std::make_unique<OptionScene>();
  state->skin_buttons = read_skin_list(game);
  state->layer = layer;
  state->view_size = Size2{screen_width(game) - 20.0f, 100.0f};
  state->current_skin = static_cast<std::int32_t>(skin);
  // Ownership passes to the game here; from now on the state is reached through this reference, as
  // the pointer has been moved from.
  OptionScene& scene = set_scene(game, std::move(state));

  std::vector<Action> enable_back;
  enable_back.push_back(make_delay(0.5f));
  // The callback looks the scene up when it runs, half a second later, instead of holding a
  // reference from the build.
  enable_back.push_back(make_call(game_callback([](Game& g, NodeHandle) { option_scene(g).back_enabled = true; })));
  run_action(game.nodes, layer, make_sequence(std::move(enable_back)));
  apply_game_volume_settings(game);

  add_title(game, layer);
  const NodeHandle backdrop =
      insert_panel(game.nodes, Size2{screen_width(game), screen_height(game)}, kWhiteColour, 255);
  add_child(game.nodes, layer, backdrop, 10, -1);
  add_main_menu(game, scene);
  add_section_titles(game, scene);
  add_skin_window(game, scene);
  // Needs the list node that add_skin_window made, and must come before the scrolling, which moves
  // the filled list.
  rebuild_skin_list(game);
  // Each skin takes 85 units, so skin 2 asks for a list position of -170.
  scroll_skin_list(game, static_cast<float>(scene.current_skin) * -85.0f);

  const float slider_x = screen_width(game) - 155.0f;
  // Both sliders stand 125 to the right of their titles and 15 above the titles' lower edges: 150
  // against 135, and 95 against 80.
  VolumeSlider music = add_slider(game, SliderId::Music, stored_volume(game, "sound_volume"), slider_x, 150.0f);
  VolumeSlider effects = add_slider(game, SliderId::Effects, stored_volume(game, "effect_volume"), slider_x, 95.0f);
  // Stored before the lock below, since set_sliders_enabled is given only the game and not these
  // local values.
  scene.sliders = {music, effects};

  replace_option_background(game);
  add_credits_panel(game, scene);

  const AssetReader read = asset_reader(game.assets);
  // Music that is already playing goes on, so entering the options does not restart it.
  if (!is_music_playing(game.audio)) play_music(game.audio, read, "bgmogg/bgm0.ogg", 6.1f);
  play_sound(game.audio, read, "spvoiceogg/miki_option.ogg", false, 1.0f);

  add_loading_label(game);
  // The lock begins: the menu and sliders are off and loading hides the focus items. It is in
  // place before the loader restarts, so option_loading_step has something to undo.
  set_menu_enabled(game.nodes, scene.menu, false);
  set_sliders_enabled(game, false);
  scene.loading = true;
  restart_loader(game, false);
}

// ---- Buttons and credits ----

void on_option_scene_button(Game& game, std::uint32_t id) {
  OptionScene& scene = option_scene(game);
  // Both volumes are saved on every button, before the id is looked at, so no way out through a
  // button can lose them. They are read from the audio and not from the sliders.
  set_setting(game.save_store, "effect_volume",
              SaveValue::of_number(static_cast<double>(get_effect_volume(game.audio))));
  set_setting(game.save_store, "sound_volume", SaveValue::of_number(static_cast<double>(get_music_volume(game.audio))));
  const AssetReader read = asset_reader(game.assets);
  switch (id) {
    case kOptionBackButton:
      request_scene(game, fade_request(title_target(TitleEntry::BackToMenu), kFadeSeconds));
      break;
    case kOptionCreditsButton:
      play_sound(game.audio, read, "seogg/se01.ogg", false, 1.0f);
      // The scene's own menu and sliders are switched off beneath the panel, and the close button
      // switches them on again. The two cases must stay mirror images.
      set_menu_enabled(game.nodes, scene.menu, false);
      set_credits_shown(game, true);
      set_sliders_enabled(game, false);
      break;
    case kOptionTutorialButton:
      play_sound(game.audio, read, "seogg/se01.ogg", false, 1.0f);
      request_scene(game, fade_request(SceneTarget{Scene::RunWithTutorial, true, 0}, kFadeSeconds));
      break;
    case kCreditsCloseButton:
      set_credits_shown(game, false);
      set_menu_enabled(game.nodes, scene.menu, true);
      set_sliders_enabled(game, true);
      break;
    case kSpeedometerButton:
      open_speedometer_dialog(game);
      break;
    default:
      break;
  }
}

void on_speedometer_choice(Game& game, std::uint32_t id, std::uint32_t choice) {
  // Only the speedometer's id is handled; any other leaves both label and setting alone.
  if (id != kSpeedometerButton) return;
  const OptionScene& scene = option_scene(game);
  const std::string text = speedometer_text(game, choice);
  // The existing label is laid out anew, so the button and its callback stay. Should the label be
  // missing, the choice is still saved below.
  if (const auto label = button_label(game.nodes, scene.speedometer_button)) {
    // The text is centred in a box of the button's own size.
    const Size2 box = content_size_of(game.nodes, scene.speedometer_button);
    TextStyle style;
    style.font_name = "Arial";
    style.width = box.width;
    style.height = box.height;
    style.size = 12.0f;
    style.h_align = TextAlignment::Center;
    style.v_align = VerticalAlignment::Middle;
    layout_truetype_label(game.nodes, *label, text, style, game.truetype_fallback);
  }
  // Numbers are saved as doubles, which hold any 32-bit choice exactly.
  set_setting(game.save_store, "speedmeter_state", SaveValue::of_number(static_cast<double>(choice)));
}

// The tag is how option_loading_step finds the label again to remove it; no handle is kept.
void add_loading_label(Game& game) {
  const OptionScene& scene = option_scene(game);
  const NodeHandle label = make_round_label(game, localize(game.string_table, "LOADING"));
  place(game.nodes, label, Vec2{screen_width(game) / 2.0f, screen_height(game) / 2.0f});
  add_child(game.nodes, scene.layer, label, kLoadingLabelTag, kLoadingLabelTag);
}

void replace_option_background(Game& game) {
  OptionScene& scene = option_scene(game);
  if (scene.background) {
    // The old background's nodes go before the new ones are built, so two never lie on top of each
    // other. The phase is left alone, and scrolling goes on from where it was.
    remove_node_tree(game.nodes, scene.background->root);
    scene.background.reset();
  }
  scene.background = build_season_background(game, scene.layer, -1);
}

// ---- Loading lock and back ----

void option_back_action(Game& game) {
  // Depends on the half-second action from the build and not on the loading lock, so going back is
  // possible while files are still loading.
  if (option_scene(game).back_enabled) {
    request_scene(game, fade_request(title_target(TitleEntry::BackToMenu), kFadeSeconds));
  }
}

void option_loading_step(Game& game) {
  const OptionScene& scene = option_scene(game);
  // Written as a negated comparison, so a progress that is not a number also counts as unfinished.
  if (!(game.loader.progress >= 1.0f)) return;
  set_sliders_enabled(game, true);
  set_menu_enabled(game.nodes, scene.menu, true);
  // The label may be gone already, which makes a further call at full progress harmless to the
  // tree.
  if (const auto label = child_by_tag(game.nodes, scene.layer, kLoadingLabelTag)) remove_node_tree(game.nodes, *label);
  if (scene_kind(game) != Scene::Options) fatal_error("les options ne sont pas la scène en cours");
  option_scene(game).loading = false;
}

// Turns CR LF into LF and drops one final line end: "a\r\nb\r\n" becomes "a\nb". A CR at the very
// end without an LF stays, and empty lines in the middle are kept.
std::string normalize_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  bool first = true;
  // A text that ends in LF leaves start at the size, so no empty last line is added.
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Only a CR before the LF belongs to the line end.
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    // The LF is written before each line but the first, which is why the last line gets none.
    if (!first) out.push_back('\n');
    out.append(line);
    first = false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// ---- The step ----

void step_option_scene(Game& game) {
  OptionScene& scene = option_scene(game);
  // The background is moved with the current phase and the phase advances afterwards, even while
  // there is no background.
  if (scene.background) scroll_season_background(game.nodes, *scene.background, scene.background_phase);
  scene.background_phase = next_season_phase(scene.background_phase);
  coast_skin_list(game);
}

}  // namespace q
