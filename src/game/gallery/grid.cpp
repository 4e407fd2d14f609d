/*
 * Builds the gallery's grid scene and handles its input. build_gallery_scene hands the
 * GalleryScene record to the game early and then fills in the node handles through grid_scene, so
 * the record has to be current before the cells, the halo and the selection are set up. A cell's
 * index is also its content id and the tag of its icon. Presses and drags lead to
 * select_gallery_cell, which refreshes the thumbnail, info box, caption and halo; the thumbnail
 * and VIEW CONTENT then request the selected content's page. The selection outlives the scene in a
 * save entry that restore_selection reads on the next build.
 */
#include "game/gallery/grid.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "base/fatal.hpp"
#include "data/tables.hpp"
#include "game/buttons.hpp"
#include "game/gallery/entry.hpp"
#include "game/gallery_table.hpp"
#include "game/scene_services.hpp"
#include "game/scene_switch.hpp"
#include "game/season_background.hpp"
#include "node/action_pass.hpp"
#include "node/sprite_builders.hpp"
#include "text/bitmap_label.hpp"
#include "text/localize.hpp"
#include "text/truetype.hpp"
#include "ui/pointer_targets.hpp"

namespace q {

namespace {

// The panel: six columns of cells 36 units apart, row 0 at the top.
constexpr std::int32_t kColumns = 6;
// Used both to place the cells and to turn a pointer position back into a cell, so the two stay in
// step.
constexpr float kCellPitch = 36.0f;
// Six cells of 36 units: the side must follow kColumns and kCellPitch.
constexpr float kGridSide = 216.0f;

// select_gallery_cell finds the info box and the caption again by these tags on the layer. The
// halo's tag lies outside the cell indices, so looking up an icon by its index cannot return the
// halo.
constexpr std::int32_t kInfoBoxTag = 301;
constexpr std::int32_t kCaptionTag = 501;
constexpr std::int32_t kHaloTag = 500;
constexpr std::int32_t kMenuTag = 39312;

GalleryScene& grid_scene(Game& game) {
  return gallery_scene(game);
}

// Gives the node a z-order and the next serial without re-attaching it.
void redraw_at(NodeArena& arena, NodeHandle node, std::int32_t z_order) {
  // The z-order decides against the halo at 105: a resting icon at 100 is under it, the selected
  // one at 110 over it. A handle whose node is gone is ignored.
  if (Node* n = arena.resolve(node)) {
    n->z_order = z_order;
    n->serial = ++arena.serial_counter;
  }
}

void set_scale(NodeArena& arena, NodeHandle node, float s) {
  if (Node* n = arena.resolve(node)) n->scale = {s, s};
}

Action scale_to(float duration, float s) {
  return make_scale_to(duration, Vec2{s, s});
}

// Where cell i's tile and icon stand in the grid container.
Vec2 cell_position(std::int32_t i) {
  // Columns run left to right and rows downwards while y grows upwards. Cell 8 is column 2 of row
  // 1: x = 16 + 72 = 88, y = 200 - 36 = 164.
  return Vec2{16.0f + kCellPitch * static_cast<float>(i % kColumns),
              200.0f - kCellPitch * static_cast<float>(i / kColumns)};
}

// Truncation towards zero, saturating to 32 bits (NaN gives 0).
std::int32_t truncate_saturating(float v) {
  // The tests come before the cast because converting NaN or an out-of-range float to an integer
  // is undefined. The upper limit is rounded to 2147483648 as a float, so >= catches the first
  // value that no longer fits.
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// Shows the cached frame on the sprite; a missing frame leaves it as it was.
bool show_frame(Game& game, NodeHandle sprite, std::string_view frame_name) {
  // The content size is taken over from the new frame as well, so hit tests and layout follow the
  // picture shown. False means that the frame, the node or its sprite content was not there and
  // nothing changed.
  const std::shared_ptr<const SpriteFrame> frame = get_sprite_frame(*game.assets, frame_name);
  if (!frame) return false;
  Node* n = game.nodes.resolve(sprite);
  if (!n) return false;
  SpriteContent* content = sprite_like_content(n->node_content);
  if (!content) return false;
  n->content_size = set_sprite_frame(*content, frame);
  return true;
}

// Only pictures name a thumbnail frame in thumb. A music page draws that field as its title and a
// voice page splits it into file names, so those types get a fixed frame here.
std::string_view thumbnail_frame(const GalleryContent& content) {
  switch (content.type) {
    case ContentType::Picture:
      return content.thumb;
    case ContentType::Animation:
      return "gthumbanim.png";
    case ContentType::Music:
      return "gthumbmusic.png";
    case ContentType::Voice:
      return "gthumbvoice.png";
    default:
      return "gthumbna.png";
  }
}

// Shared by the first layout and by each new selection, so the info text keeps the same box and
// wrapping.
TextStyle info_style() {
  return TextStyle{"Arial", 220.0f, 60.0f, 12.0f, TextAlignment::Left, VerticalAlignment::Top};
}

void request_page(Game& game, std::int32_t id) {
  request_scene(game, fade_request(SceneTarget{Scene::GalleryPage, false, id}, 0.6f));
}

// The second move is the exact reverse of the first, so the arrow is back at its place after each
// second and does not drift however long the scene is shown.
void add_arrow(Game& game, NodeHandle layer, Vec2 at, float turn, Vec2 bob) {
  const NodeHandle arrow = sprite_from_image_file(game.nodes, *game.assets, "triangle.png");
  if (Node* n = game.nodes.resolve(arrow)) {
    n->anchor = {0.0f, 0.0f};
    n->position = at;
    n->rotation = {turn, turn};
  }
  set_color(game.nodes, arrow, Color3{127, 127, 127});
  add_child(game.nodes, layer, arrow, -1, 0);
  std::vector<Action> steps;
  steps.push_back(make_move_by(0.5f, bob));
  steps.push_back(make_move_by(0.5f, Vec2{-bob.x, -bob.y}));
  run_action(game.nodes, arrow, make_repeat_forever(make_sequence(std::move(steps))));
}

// The cells node: a blank tile per id, and over it the icon of a content.
void add_cells(Game& game, GalleryScene& scene, NodeHandle cells) {
  // The tag i goes to whatever stands for the cell: the icon when there is a content, else the
  // blank tile. A tile under an icon gets -1, since pop_up_earned_icons looks for the icon by tag
  // i and must not find the tile. A locked content still gets its icon, hidden, so the tile at z
  // 99 shows instead.
  for (std::size_t k = 0; k < scene.cells.size(); ++k) {
    const auto i = static_cast<std::int32_t>(k);
    const std::optional<GalleryContent> content = find_gallery_content(game.gallery_table, i);
    const NodeHandle tile = sprite_from_frame(game.nodes, *game.assets, "iconxx.png");
    set_scale(game.nodes, tile, 0.5f);
    if (Node* n = game.nodes.resolve(tile)) n->position = cell_position(i);
    if (!content) {
      add_child(game.nodes, cells, tile, i, 100);
      scene.cells[k] = GalleryCell{};
      continue;
    }
    add_child(game.nodes, cells, tile, -1, 99);
    const NodeHandle icon = sprite_from_frame(game.nodes, *game.assets, content->icon);
    const bool earned = is_achievement_unlocked(game, i);
    if (Node* n = game.nodes.resolve(icon)) {
      n->scale = {0.5f, 0.5f};
      n->position = cell_position(i);
      n->visible = earned;
    }
    add_child(game.nodes, cells, icon, i, 100);
    scene.cells[k] = GalleryCell{earned, icon};
  }
}

// The earned icons pop up as the gallery opens.
void pop_up_earned_icons(Game& game, NodeHandle cells) {
  // Writes each content's cell record again from the icon found by tag, then lets earned icons
  // grow from nothing to their resting scale of 0.5. Cells without a content keep the record
  // add_cells gave them.
  for (std::size_t k = 0; k < grid_scene(game).cells.size(); ++k) {
    const auto i = static_cast<std::int32_t>(k);
    if (!find_gallery_content(game.gallery_table, i)) continue;
    const std::optional<NodeHandle> icon = child_by_tag(game.nodes, cells, i);
    const bool earned = is_achievement_unlocked(game, i);
    if (icon) {
      if (Node* n = game.nodes.resolve(*icon)) n->visible = earned;
    }
    grid_scene(game).cells[k] = GalleryCell{earned, icon.value_or(NodeHandle{})};
    if (earned && icon) {
      set_scale(game.nodes, *icon, 0.0f);
      run_action(game.nodes, *icon, scale_to(0.5f, 0.5f));
    }
  }
}

void restore_selection(Game& game) {
  // The key's spelling is shared with on_gallery_button and with the content pages' back actions;
  // a change in one place would lose the remembered cell.
  const std::optional<double> stored = save_number(game.save_store, "positon_gallery");
  if (!stored) return;
  const std::int32_t index = save_number_to_i32(*stored);
  GalleryScene& scene = grid_scene(game);
  // The number comes from the save, so it is tested here: select_gallery_cell ends the process on
  // an index outside the grid.
  if (index < 0 || static_cast<std::size_t>(index) >= scene.cells.size()) return;
  const GalleryCell& cell = scene.cells[static_cast<std::size_t>(index)];
  if (!cell.earned) return;
  // The full scale is set first because a restoring selection starts no scale action of its own.
  // That call also stops the pop-up still running on this icon, which would otherwise shrink it to
  // 0.5.
  set_scale(game.nodes, cell.icon, 1.0f);
  select_gallery_cell(game, index, true);
}

}  // namespace

void SceneDeleter::operator()(GalleryScene* scene) const {
  delete scene;
}

void build_gallery_scene(Game& game, NodeHandle root) {
  // The right-hand column: a2 is the middle of the space to the right of x = 232, and a1 lies 100
  // units left of it, the left edge of a column 200 wide. With a width of 480, a1 = 256 and a2 =
  // 356.
  const float w = game.logical_size[0];
  const float h = game.logical_size[1];
  const float a1 = (w - 432.0f) / 2.0f + 232.0f;
  const float a2 = (w - 232.0f) / 2.0f + 232.0f;
  NodeArena& arena = game.nodes;

  // After set_scene the record belongs to the game, so the code below reaches it through
  // grid_scene and not through the moved-from state pointer.
  const NodeHandle layer = insert_node(arena, screen_node(game));
  add_child(arena, root, layer, 4660, 0);
  auto state = std::make_unique<GalleryScene>();
  state->layer = layer;
  set_scene(game, std::move(state));
  apply_game_volume_settings(game);
  // Loaded before the thumbnail sprite is made, since frames are asked for by name.
  load_sprite_sheet(*game.assets, "gthumb.plist");

  add_arrow(game, layer, Vec2{a1 + 200.0f, 80.0f}, 90.0f, Vec2{4.0f, -4.0f});
  add_arrow(game, layer, Vec2{a1, 280.0f}, 270.0f, Vec2{-4.0f, 4.0f});
  {
    // Holds the back key off for the first half second: gallery_grid_back does nothing until the
    // flag is set.
    std::vector<Action> steps;
    steps.push_back(make_delay(0.5f));
    steps.push_back(make_call(game_callback(enable_gallery_back)));
    run_action(arena, layer, make_sequence(std::move(steps)));
  }

  // The gradient goes to z -1, behind the arrows, title and panels added at 0 and above.
  Node sky = screen_node(game);
  sky.anchor = {0.0f, 0.0f};
  ColorLayerContent gradient;
  gradient.corner_colors = {Color4{255, 255, 255, 255}, Color4{255, 255, 255, 255}, Color4{128, 208, 253, 255},
                            Color4{128, 208, 253, 255}};
  sky.node_content = gradient;
  add_child(arena, layer, insert_node(arena, std::move(sky)), 10, -1);

  const NodeHandle title =
      make_bitmap_label(arena, *game.assets, "GALLERY", "arialblack64short.fnt", TextAlignment::Left);
  set_color(arena, title, Color3{0, 0, 0});
  if (Node* n = arena.resolve(title)) n->position = {n->content_size.width / 2.0f + 10.0f, h - 20.0f};
  add_child(arena, layer, title, -1, 0);

  const NodeHandle menu = make_menu(game);
  if (Node* n = arena.resolve(menu)) n->position = {0.0f, 0.0f};
  add_child(arena, layer, menu, kMenuTag, kMenuTag);
  grid_scene(game).menu = menu;
  const NodeHandle back = make_menu_button(game, "BACK", 100.0f, 44.0f, 1,
                                           [](Game& g, NodeHandle) { on_gallery_button(g, GalleryButton::Back); });
  if (Node* n = arena.resolve(back)) n->position = {55.0f, 27.0f};
  add_child(arena, menu, back, 1, 0);
  const NodeHandle view = make_menu_button(game, "VIEW CONTENT", 240.0f, 38.0f, 2, [](Game& g, NodeHandle) {
    on_gallery_button(g, GalleryButton::ViewContent);
  });
  // The caption is the child with tag 1 of the button's first child, so it is reached through that
  // frame. It alone is scaled to 0.8; the button keeps its size.
  if (Node* n = arena.resolve(view)) {
    const NodeHandle frame = n->children.empty() ? NodeHandle{} : n->children.front();
    n->position = {a2, 24.0f};
    if (const auto caption = child_by_tag(arena, frame, 1)) set_scale(arena, *caption, 0.8f);
  }
  add_child(arena, menu, view, 2, 0);

  const NodeHandle info = make_truetype_label(arena, localize(game.string_table, "Select icon on panel"), info_style(),
                                              game.truetype_fallback);
  const bool fireworks = selected_skin(game.save_store) == Skin::FireworkShow;
  set_color(arena, info, fireworks ? Color3{255, 255, 255} : Color3{0, 0, 0});
  if (Node* n = arena.resolve(info)) {
    n->anchor = {0.0f, 0.0f};
    n->position = {a1, 20.0f};
  }
  add_child(arena, layer, info, kInfoBoxTag, kInfoBoxTag);

  const NodeHandle thumbnail = sprite_from_frame(arena, *game.assets, "gthumbna.png");
  if (Node* n = arena.resolve(thumbnail)) n->position = {a2, 180.0f};
  add_child(arena, layer, thumbnail, 500, 500);
  grid_scene(game).thumbnail = thumbnail;

  // Starts empty at scale 0, so nothing shows until the first selection fills it and lets it grow.
  const NodeHandle caption = make_round_label(game, "");
  if (Node* n = arena.resolve(caption)) {
    n->position = {a2, 255.0f};
    n->scale = {0.0f, 0.0f};
  }
  add_child(arena, layer, caption, kCaptionTag, kCaptionTag);

  // drag_over_gallery_grid converts points into this node's space, where the cells cover 0 to 216
  // on both axes. Moving the panel therefore means moving this node, not the cells inside it.
  Node container;
  container.node_content = EmptyContent{};
  container.content_size = {kGridSide, kGridSide};
  container.anchor = {0.5f, 0.5f};
  container.ignore_anchor = true;
  container.position = {20.0f, 58.0f};
  const NodeHandle grid = insert_node(arena, std::move(container));
  Node cells_node;
  cells_node.node_content = EmptyContent{};
  cells_node.anchor = {0.0f, 0.0f};
  const NodeHandle cells = insert_node(arena, std::move(cells_node));
  add_cells(game, grid_scene(game), cells);

  // The halo is a child of the cells node, so an icon's position can be copied to it unchanged. It
  // stays hidden until a cell is selected.
  const NodeHandle halo = sprite_from_frame(arena, *game.assets, "icon00.png");
  set_color(arena, halo, Color3{255, 255, 255});
  set_opacity(arena, halo, 127);
  if (Node* n = arena.resolve(halo)) n->visible = false;
  add_child(arena, cells, halo, kHaloTag, 105);
  add_child(arena, grid, cells, -1, 0);
  add_child(arena, layer, grid, 10, 10);
  {
    // Both handles must be stored before restore_selection below, as the selection moves the halo
    // at once.
    GalleryScene& scene = grid_scene(game);
    scene.grid = grid;
    scene.highlight = halo;
  }

  grid_scene(game).season_background = build_season_background(game, layer, -1);

  // The order matters: the restored selection has to come after the pop-up, so that it can cancel
  // it on its own icon.
  if (!earned_content_ids(game).empty()) pop_up_earned_icons(game, cells);
  restore_selection(game);

  // Music that is already playing goes on without a restart; the last argument is where the tune's
  // loop begins.
  if (!is_music_playing(game.audio)) play_music(game.audio, asset_reader(game.assets), "bgmogg/bgm1.ogg", 6.1f);
  play_sound(game.audio, asset_reader(game.assets), "spvoiceogg/miki_gallery.ogg", false, 1.0f);
}

// The phase advances on each step, with or without a background to scroll.
void step_gallery_scene(Game& game) {
  GalleryScene& scene = grid_scene(game);
  if (scene.season_background) scroll_season_background(game.nodes, *scene.season_background, scene.phase);
  scene.phase = next_season_phase(scene.phase);
}

void enable_gallery_back(Game& game, NodeHandle) {
  grid_scene(game).back_enabled = true;
}

// Swaps the selection in three stages: the old icon shrinks back under the halo, the new one rises
// above it, then the panels and the halo take the new content. Selecting the same cell again works
// too: the shrink just started on its icon is stopped and it grows from 0.5 once more.
void select_gallery_cell(Game& game, std::int32_t index, bool restoring) {
  GalleryScene& scene = grid_scene(game);
  // An index outside the grid is a caller's error and ends the process, while a locked cell is an
  // ordinary case and returns with the old selection untouched.
  if (index < 0 || static_cast<std::size_t>(index) >= scene.cells.size()) {
    fatal_error("la cellule de la galerie est hors de la grille");
  }
  const GalleryCell cell = scene.cells[static_cast<std::size_t>(index)];
  if (!cell.earned) return;
  NodeArena& arena = game.nodes;
  if (scene.selected != -1) {
    const GalleryCell& old = scene.cells[static_cast<std::size_t>(scene.selected)];
    if (old.earned) {
      stop_all_actions(arena, old.icon);
      redraw_at(arena, old.icon, 100);
      run_action(arena, old.icon, scale_to(0.1f, 0.5f));
    }
  }
  scene.selected = index;
  stop_all_actions(arena, cell.icon);
  redraw_at(arena, cell.icon, 110);
  // When restoring, the caller has already set the final scale, and a growing animation would
  // start again from 0.5.
  if (!restoring) {
    set_scale(arena, cell.icon, 0.5f);
    run_action(arena, cell.icon, scale_to(0.2f, 1.0f));
  }

  const std::optional<GalleryContent> content = find_gallery_content(game.gallery_table, index);
  const NodeHandle layer = scene.layer;
  const NodeHandle thumbnail = scene.thumbnail;
  const NodeHandle halo = scene.highlight;
  if (content) {
    show_frame(game, thumbnail, thumbnail_frame(*content));
    if (const auto info = child_by_tag(arena, layer, kInfoBoxTag)) {
      layout_truetype_label(arena, *info, content->title + "\n" + content->earned_text, info_style(),
                            game.truetype_fallback);
    }
    // The text is laid out in the panel's own content size, which scaling does not alter, so this
    // works while the panel is at scale 0. Stopping the earlier growth first keeps two scale
    // actions from competing after quick selections.
    if (const auto panel = child_by_tag(arena, layer, kCaptionTag)) {
      const Size2 box = arena.resolve(*panel)->content_size;
      if (const auto text = child_by_tag(arena, *panel, 1)) {
        const TextStyle style{"Arial", box.width, box.height, 14.0f, TextAlignment::Center, VerticalAlignment::Middle};
        layout_truetype_label(arena, *text, content->content_title, style, game.truetype_fallback);
      }
      stop_all_actions(arena, *panel);
      set_scale(arena, *panel, 0.0f);
      run_action(arena, *panel, scale_to(0.2f, 1.0f));
    }
  }

  // The halo's endless breathing is stopped before a new one starts; otherwise one more loop would
  // pile up with each selection.
  if (Node* n = arena.resolve(halo)) n->visible = true;
  stop_all_actions(arena, halo);
  if (content) show_frame(game, halo, content->icon);
  const Node* icon = arena.resolve(cell.icon);
  const Vec2 at = icon ? icon->position : Vec2{0.0f, 0.0f};
  if (Node* n = arena.resolve(halo)) n->position = at;
  std::vector<Action> breath;
  breath.push_back(scale_to(0.5f, 1.1f));
  breath.push_back(scale_to(0.5f, 1.0f));
  run_action(arena, halo, make_repeat_forever(make_sequence(std::move(breath))));
}

// Undoes the grid's world transform by inverting its 2 x 2 part, then divides by the pitch. If the
// transform merely shifts by (20, 58), the point (100, 100) becomes (80, 42): column 2, row 1 from
// the bottom, so index 6 * (5 - 1) + 2 = 26. A transform with determinant 0 cannot be inverted,
// and the point is then used as it is.
void drag_over_gallery_grid(Game& game, float x, float y) {
  GalleryScene& scene = grid_scene(game);
  if (!scene.drag_enabled) return;
  const AffineTransform w = node_to_world_transform(game.nodes, scene.grid);
  const float det = w.a * w.d - w.b * w.c;
  float lx = x;
  float ly = y;
  if (det != 0.0f) {
    lx = (w.d * x - w.c * y + w.c * w.ty - w.d * w.tx) / det;
    ly = (w.a * y - w.b * x + w.b * w.tx - w.a * w.ty) / det;
  }
  // Negative values must go before the truncation, which would turn -0.5 into 0 and select the
  // first column or row from just outside the panel.
  if (lx < 0.0f || ly < 0.0f) return;
  const std::int32_t col = truncate_saturating(lx / kCellPitch);
  const std::int32_t row = truncate_saturating(ly / kCellPitch);
  if (col > kColumns - 1 || row > kColumns - 1) return;
  const std::int32_t index = kColumns * (kColumns - 1 - row) + col;
  // A drag reports many points within one cell; selecting again for each would keep restarting the
  // animations.
  if (index != scene.selected) select_gallery_cell(game, index, false);
}

// The thumbnail is tried first because, with dragging enabled, any other press is claimed as a
// cell drag, even one that hits no cell.
bool press_in_gallery_grid(Game& game, float x, float y) {
  GalleryScene& scene = grid_scene(game);
  const NodeHandle thumbnail = scene.thumbnail;
  if (scene.view_enabled && game.nodes.alive(thumbnail) && visible_with_ancestors(game.nodes, thumbnail) &&
      hit_test_node(game.nodes, thumbnail, Vec2{x, y})) {
    run_action(game.nodes, thumbnail, scale_to(0.2f, 0.9f));
    scene.press_state = GalleryPress::Thumbnail;
    return true;
  }
  if (scene.drag_enabled) {
    drag_over_gallery_grid(game, x, y);
    grid_scene(game).press_state = GalleryPress::CellDrag;
    return true;
  }
  return false;
}

void release_in_gallery_grid(Game& game, float x, float y) {
  GalleryScene& scene = grid_scene(game);
  // Cleared before any return, so a press state cannot outlast its release. A cell drag needs
  // nothing more, since its selection was made on the way.
  const GalleryPress old = std::exchange(scene.press_state, GalleryPress::None);
  if (old != GalleryPress::Thumbnail || !scene.view_enabled) return;
  const NodeHandle thumbnail = scene.thumbnail;
  // The press's shrinking is stopped and the scale reset whether or not the release hits. Doing so
  // before the hit test lets the thumbnail count at full size, not at 0.9.
  stop_all_actions(game.nodes, thumbnail);
  set_scale(game.nodes, thumbnail, 1.0f);
  if (hit_test_node(game.nodes, thumbnail, Vec2{x, y})) {
    std::vector<Action> steps;
    steps.push_back(make_delay(0.1f));
    steps.push_back(make_call(game_callback(on_view_content_button)));
    run_action(game.nodes, thumbnail, make_sequence(std::move(steps)));
  }
}

void on_view_content_button(Game& game, NodeHandle) {
  view_selected_content(game);
}

// Clearing view_enabled makes the thumbnail ignore further presses and drops it from the focus
// items while the page fades in.
void view_selected_content(Game& game) {
  GalleryScene& scene = grid_scene(game);
  if (scene.selected == -1) return;
  const std::int32_t selected = scene.selected;
  play_sound(game.audio, asset_reader(game.assets), "seogg/se01.ogg", false, 1.0f);
  scene.view_enabled = false;
  if (is_achievement_unlocked(game, selected)) request_page(game, selected);
}

// Either button stores the selection first, so the next gallery opens on the same cell. With
// nothing selected the older entry stays.
void on_gallery_button(Game& game, GalleryButton button) {
  const std::int32_t selected = grid_scene(game).selected;
  if (selected != -1) set_setting(game.save_store, "positon_gallery", SaveValue::of_number(selected));
  switch (button) {
    case GalleryButton::Back:
      request_scene(game, fade_request(title_target(TitleEntry::BackToMenu), 0.6f));
      break;
    case GalleryButton::ViewContent:
      play_sound(game.audio, asset_reader(game.assets), "seogg/se01.ogg", false, 1.0f);
      if (selected != -1 && is_achievement_unlocked(game, selected)) request_page(game, selected);
      break;
    default:
      break;
  }
}

std::vector<FocusItem> gallery_focusables(Game& game) {
  const GalleryScene& scene = grid_scene(game);
  std::vector<FocusItem> items;
  for (const GalleryCell& cell : scene.cells) {
    if (cell.earned) items.push_back(FocusItem{FocusKind::SceneItemActivated, cell.icon});
  }
  if (scene.view_enabled) items.push_back(FocusItem{FocusKind::SceneItemActivated, scene.thumbnail});
  return items;
}

bool gallery_grid_dragging(Game& game) {
  return grid_scene(game).press_state == GalleryPress::CellDrag;
}

bool gallery_back_enabled(Game& game) {
  return grid_scene(game).back_enabled;
}

void gallery_grid_back(Game& game) {
  if (gallery_back_enabled(game)) request_scene(game, fade_request(title_target(TitleEntry::BackToMenu), 0.6f));
}

bool gallery_view_enabled(Game& game) {
  return grid_scene(game).view_enabled;
}

bool gallery_cell_drag_enabled(Game& game) {
  return grid_scene(game).drag_enabled;
}

// The earned test is needed because a locked content has an icon node too, merely hidden.
std::optional<std::int32_t> gallery_cell_of(Game& game, NodeHandle node) {
  const GalleryScene& scene = grid_scene(game);
  for (std::size_t k = 0; k < scene.cells.size(); ++k) {
    if (scene.cells[k].earned && scene.cells[k].icon == node) return static_cast<std::int32_t>(k);
  }
  return std::nullopt;
}

// -1 while no cell is selected.
std::int32_t selected_gallery_cell(Game& game) {
  return grid_scene(game).selected;
}

}  // namespace q
