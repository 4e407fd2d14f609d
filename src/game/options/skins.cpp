/*
 * Turns the skin list's XML into a row of picture cells, moves that row within its window, and
 * switches the game to a tapped skin. A skin is known by its position in the id-sorted button
 * list: the cells, the current skin and the stored setting use that same index. The list's x is 0
 * at its start and goes negative as later cells come into view, and both the coasting and the
 * focus position end in the rest range. Choosing a skin stores it before anything that depends on
 * the choice is redrawn, then rebuilds the cells.
 */
#include "game/options/skins.hpp"

#include <algorithm>
#include <cmath>

#include "audio/audio_services.hpp"
#include "base/fatal.hpp"
#include "data/utf8.hpp"
#include "data/xml.hpp"
#include "game/options/scene.hpp"
#include "game/options/sliders.hpp"
#include "game/scene_services.hpp"
#include "node/action_pass.hpp"
#include "node/sprite_builders.hpp"
#include "ui/menu_nodes.hpp"

namespace q {

namespace {

constexpr float kSkinScrollSeconds = 0.15f;
// The share of the window's width the list may coast beyond its ends.
constexpr float kOverscroll = 0.2f;
// Applied once per step to a speed in units per step. A coast starting at 20 falls to 1 or less
// after 59 steps, if it meets no limit first.
constexpr float kCoastDamping = 0.95f;
constexpr float kCoastStopSpeed = 1.0f;
constexpr Color3 kDimmed{127, 127, 127};

// A list node that no longer resolves counts as lying at 0, the start of the row.
float list_x(const Game& game, NodeHandle list) {
  const Node* n = game.nodes.resolve(list);
  return n ? n->position.x : 0.0f;
}

float skin_count(const OptionScene& scene) {
  return static_cast<float>(scene.skin_buttons.size());
}

// The lower end of the rest range: the last cell at the window's right edge.
float rest_lower_end(const OptionScene& scene) {
  // A window 600 wide with 5 skins gives 600 - 850 = -250. With 3 skins the result is +90, above
  // the upper end 0, so callers apply the limit 0 last and a short list rests at 0.
  return scene.view_size.width - kSkinCellPitch * skin_count(scene);
}

// Builds a chain of cell, touch layer and picture. rebuild_skin_list climbs these two parent links
// from the picture to find the cell, so the depth must stay the same in both places.
void add_skin_cell(Game& game, OptionScene& scene, std::size_t index, std::vector<NodeHandle>& pictures) {
  NodeArena& arena = game.nodes;
  Node cell;
  cell.anchor = Vec2{0.0f, 0.0f};
  cell.position = Vec2{kSkinCellPitch * static_cast<float>(index), 0.0f};
  const NodeHandle cell_handle = insert_node(arena, std::move(cell));
  add_child(arena, scene.skin_list, cell_handle, static_cast<std::int32_t>(index), 0);

  // An invisible layer under the picture: the cell's touch area.
  Node touch;
  touch.node_content = ColorLayerContent{};
  // At x 10 and 150 wide, the area leaves 10 units free on each side of the 170 pitch, so
  // neighbouring areas are 20 apart. The picture's (75, 35) is its centre.
  touch.content_size = Size2{150.0f, 70.0f};
  touch.anchor = Vec2{0.0f, 0.0f};
  touch.ignore_anchor = true;
  touch.position = Vec2{10.0f, 0.0f};
  touch.color = touch.displayed_color = Color3{0, 0, 0};
  touch.opacity = touch.displayed_opacity = 0;
  const NodeHandle touch_handle = insert_node(arena, std::move(touch));
  add_child(arena, cell_handle, touch_handle, 100, 0);

  const NodeHandle picture = sprite_from_frame(arena, *game.assets, scene.skin_buttons[index]);
  if (Node* n = arena.resolve(picture)) n->position = Vec2{75.0f, 35.0f};
  add_child(arena, touch_handle, picture, 100, 100);
  // Compared as signed 64-bit numbers, so a negative current skin matches no cell instead of
  // wrapping to a huge index.
  const bool current = static_cast<std::int64_t>(index) == scene.current_skin;
  set_color(arena, picture, current ? Color3{255, 255, 255} : kDimmed);
  set_opacity(arena, picture, current ? 255 : 127);
  // Cells are added in index order, so picture i belongs to skin i.
  pictures.push_back(picture);
}

}  // namespace

std::optional<SkinEntry> read_skin_entry(XmlChildCursor& cursor, std::string_view name) {
  if (cursor.children == nullptr) return std::nullopt;
  const XmlList<XmlElement>& children = *cursor.children;
  while (cursor.pos < children.size() && children[cursor.pos].name != name) ++cursor.pos;
  // The cursor stays at the end here, so further calls return none as well.
  if (cursor.pos >= children.size()) return std::nullopt;
  const XmlElement& element = children[cursor.pos++];
  const auto field = [&](std::string_view field_name) -> std::string {
    const XmlElement* child = element.find_child(field_name);
    return child ? trim_white_space(child->text) : std::string();
  };
  SkinEntry entry;
  entry.id = parse_decimal_i32(field("id")).value_or(0);
  entry.button = field("button");
  return entry;
}

std::vector<std::string> read_skin_buttons(std::string_view xml_text) {
  std::vector<std::string> buttons;
  const XmlDocument doc = parse_xml_document(xml_text);
  if (!doc) return buttons;
  std::vector<SkinEntry> entries;
  // The cursor points into doc, which has to outlive the loop. Each call moves past the entry it
  // returns, which is what ends the loop.
  XmlChildCursor cursor{&doc->children, 0};
  while (std::optional<SkinEntry> entry = read_skin_entry(cursor, "skin")) entries.push_back(std::move(*entry));
  // The ids give only the order and are dropped afterwards. Entries (7, c), (2, a), (2, b) become
  // a, b, c, and c is then skin 2, not skin 7. Equal ids keep their order in the text.
  std::stable_sort(entries.begin(), entries.end(), [](const SkinEntry& a, const SkinEntry& b) { return a.id < b.id; });
  buttons.reserve(entries.size());
  for (SkinEntry& e : entries) buttons.push_back(std::move(e.button));
  return buttons;
}

void rebuild_skin_list(Game& game) {
  OptionScene& scene = option_scene(game);
  NodeArena& arena = game.nodes;
  // The handles come from the last build. One that no longer resolves, or has lost a parent, is
  // skipped; otherwise the whole cell goes, taking its touch layer and picture along.
  for (const NodeHandle picture : scene.skin_pictures) {
    const Node* n = arena.resolve(picture);
    if (n == nullptr || !n->parent) continue;
    const Node* area = arena.resolve(*n->parent);
    if (area == nullptr || !area->parent) continue;
    remove_node_tree(arena, *area->parent);
  }
  std::vector<NodeHandle> pictures;
  pictures.reserve(scene.skin_buttons.size());
  for (std::size_t i = 0; i < scene.skin_buttons.size(); ++i) add_skin_cell(game, scene, i, pictures);
  scene.skin_pictures = std::move(pictures);
}

void set_skin_list_x(Game& game, float x) {
  const NodeHandle list = option_scene(game).skin_list;
  // A scroll still running would go on moving the list away from x.
  stop_all_actions(game.nodes, list);
  if (Node* n = game.nodes.resolve(list)) n->position.x = x;
}

void scroll_skin_list(Game& game, float x) {
  const NodeHandle list = option_scene(game).skin_list;
  stop_all_actions(game.nodes, list);
  run_action(game.nodes, list, make_move_to(kSkinScrollSeconds, Vec2{x, 0.0f}));
}

// Each index moves the list by 85, half a pitch, so the shown cell drifts right by 85 per skin
// until the range ends. With a window of 600 and 5 skins, index 2 gives -170, while index 4 gives
// -340, limited to -250.
float skin_focus_x(const OptionScene& scene, std::size_t index) {
  const float shown = static_cast<float>(index) * -85.0f;
  return std::min(0.0f, std::max(shown, rest_lower_end(scene)));
}

void coast_skin_list(Game& game) {
  OptionScene& scene = option_scene(game);
  if (!scene.coasting) return;
  const float width = scene.view_size.width;
  // The coast may pass either end of the rest range by a fifth of the window. For a window of 600
  // and 5 skins the limits are about -370 and 120.
  const float lower = width - kSkinCellPitch * skin_count(scene) - kOverscroll * width;
  const float upper = kOverscroll * width;
  const float target = list_x(game, scene.skin_list) + scene.coast_speed;
  const float x = std::max(lower, std::min(target, upper));
  scene.coast_speed *= kCoastDamping;
  set_skin_list_x(game, x);
  // Coasting goes on only while it is fast enough and strictly between the limits; touching a
  // limit ends it. At -350 with speed -40 the target -390 is held at -370, and the list then
  // springs back to -250.
  if (std::abs(scene.coast_speed) > kCoastStopSpeed && x > lower && x < upper) return;
  scene.coasting = false;
  const float now = list_x(game, scene.skin_list);
  const float rest = std::min(0.0f, std::max(now, rest_lower_end(scene)));
  // Inside the rest range rest is now itself, so the exact comparison holds and no needless scroll
  // starts.
  if (rest != now) scroll_skin_list(game, rest);
}

void select_skin(Game& game, std::int32_t index) {
  if (scene_kind(game) != Scene::Options) {
    fatal_error("internal error: entered unreachable code: les options ne sont pas la scène en cours");
  }
  OptionScene& scene = option_scene(game);
  if (index == scene.current_skin || scene.loading) return;
  // Stored first, because section_title_color below reads the selected skin from the save store,
  // not from the scene.
  set_setting(game.save_store, "skin_selected", SaveValue::of_number(index));
  // Must precede rebuild_skin_list, which picks the bright picture by this field.
  scene.current_skin = index;
  replace_option_background(game);
  play_sound(game.audio, asset_reader(game.assets), "seogg/se14.ogg", false, 1.0f);
  add_loading_label(game);
  set_sliders_enabled(game, false);
  set_menu_enabled(game.nodes, scene.menu, false);
  // The skin's pictures and armatures are read again: the sheets now, the
  // skin's own sheet and the armatures by the loader.
  reset_skin_assets(*game.assets);
  load_sprite_sheet(*game.assets, "gamesheet.plist");
  load_sprite_sheet(*game.assets, "backgrounds.plist");
  forget_sprite_frame(*game.assets, "c_taichifly.png");
  restart_loader(game, true);
  const Color3 colour = section_title_color(game);
  for (const NodeHandle label : scene.section_labels) set_color(game.nodes, label, colour);
  // Comes after the sheets are loaded again, since the cells take their pictures from sprite
  // frames by name.
  rebuild_skin_list(game);
  scroll_skin_list(game, static_cast<float>(index) * -85.0f);
  // From here on further choices return at the top until the flag is cleared.
  scene.loading = true;
}

NodeCallback on_skin_button(std::int32_t index) {
  // The index is captured by value and the node handle is ignored, so the callback does not depend
  // on the tapped cell still existing.
  return game_callback([index](Game& game, NodeHandle) { select_skin(game, index); });
}

Color3 section_title_color(Game& game) {
  return selected_skin(game.save_store) == Skin::FireworkShow ? Color3{255, 255, 255} : Color3{0, 0, 0};
}

}  // namespace q
