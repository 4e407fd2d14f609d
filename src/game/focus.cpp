/*
 * Moves a focus over menu buttons and scene items and turns activate and back commands into the
 * actions of the focused item or shown scene. The choice is kept in `game.focus` as a kind and a
 * node, while the list of focusable items is rebuilt on demand. Commands therefore go through
 * current_focus, which drops a focus that has left the list. Changes go through set_focus, which
 * keeps the pressed look and the highlight node in step with the stored item.
 */
#include "game/focus.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "game/buttons.hpp"
#include "game/gallery/entry.hpp"
#include "game/options/entry.hpp"
#include "game/pointer_dispatch.hpp"
#include "game/scene_switch.hpp"
#include "ui/pointer_targets.hpp"

namespace q {

namespace {

// The kind counts too: one node listed under two kinds makes two different items.
bool same_item(const FocusItem& a, const FocusItem& b) {
  return a.kind == b.kind && a.node == b.node;
}

// Moves and back commands are ignored while a scene change is running or waiting, or while the
// pointer is in use.
bool blocked(const Game& game) {
  return game.transition.has_value() || game.pending_switch.has_value() || game.pointer_state != PointerState::Idle;
}

bool contains(const std::vector<FocusItem>& items, const FocusItem& item) {
  return std::any_of(items.begin(), items.end(), [&](const FocusItem& i) { return same_item(i, item); });
}

bool shows_gallery_page(Game& game) {
  return shown_gallery_page(game) != nullptr;
}

void append_scene_items(Game& game, std::vector<FocusItem>& items) {
  std::vector<FocusItem> scene_items;
  switch (shown_scene(game)) {
    case Scene::Options:
      scene_items = option_focusables(game);
      break;
    case Scene::Gallery:
      scene_items = gallery_focusables(game);
      break;
    // Both scenes can show a gallery page, so the page itself decides whether there are items;
    // without one the list stays empty.
    case Scene::GalleryPage:
    case Scene::Run:
      if (shows_gallery_page(game)) {
        for (const NodeHandle node : gallery_page_focusables(game))
          scene_items.push_back({FocusKind::SceneItemActivated, node});
      }
      break;
    default:
      break;
  }
  items.insert(items.end(), scene_items.begin(), scene_items.end());
}

// Kind-1 items that a move reaches select what they stand for.
void follow_moved_focus(Game& game, const FocusItem& item) {
  if (item.kind != FocusKind::SceneItemActivated) return;
  if (scene_kind(game) == Scene::Gallery) {
    const std::optional<std::int32_t> cell = gallery_cell_of(game, item.node);
    // Skips a cell that is already selected, so moving onto it does not select it again.
    if (cell && gallery_cell_drag_enabled(game) && *cell != selected_gallery_cell(game)) {
      select_gallery_cell(game, *cell, false);
    }
  } else if (scene_kind(game) == Scene::Options) {
    follow_option_focus(game, item.node);
  }
}

}  // namespace

// A live modal menu hides everything else: its buttons alone are returned, even when there are
// none. Otherwise the buttons come first, in `menu_list` order, followed by the scene's items.
std::vector<FocusItem> focusable_items(Game& game) {
  std::vector<FocusItem> items;
  const bool modal = game.modal_menu && game.nodes.alive(*game.modal_menu);
  const auto add_buttons = [&](NodeHandle menu) {
    // The resolve below is not checked for null, so this test has to turn away menus whose node is
    // gone.
    if (!menu_is_eligible(game.nodes, menu)) return;
    for (const NodeHandle child : game.nodes.resolve(menu)->children) {
      if (button_is_usable(game.nodes, child) && visible_with_ancestors(game.nodes, child)) {
        items.push_back(FocusItem{FocusKind::MenuButton, child});
      }
    }
  };
  if (modal) {
    add_buttons(*game.modal_menu);
    return items;
  }
  for (const NodeHandle menu : game.menu_list) add_buttons(menu);
  append_scene_items(game, items);
  // Drops items that are alive but hidden, themselves or through an ancestor. Items whose node is
  // gone pass this filter.
  std::erase_if(items, [&](const FocusItem& item) {
    return game.nodes.alive(item.node) && !visible_with_ancestors(game.nodes, item.node);
  });
  return items;
}

// Not a plain getter: a focus that is no longer focusable is cleared through set_focus, which also
// releases its button and hides the highlight.
FocusItem current_focus(Game& game) {
  if (game.focus.kind == FocusKind::None) return FocusItem{};
  const FocusItem focus = game.focus;
  if (contains(focusable_items(game), focus)) return focus;
  set_focus(game, FocusItem{});
  return FocusItem{};
}

void set_focus(Game& game, FocusItem item) {
  // The old button is released before the new item is stored, while `game.focus` still names it.
  // Focusing the same button again thus releases it and presses it anew.
  if (game.focus.kind == FocusKind::MenuButton && game.nodes.alive(game.focus.node)) {
    set_button_pressed(game, game.focus.node, false);
  }
  game.focus = item;
  if (item.kind == FocusKind::SceneItemActivated || item.kind == FocusKind::SceneItemAdjusted) {
    place_focus_highlight(game, item.node);
  } else if (item.kind == FocusKind::MenuButton) {
    set_button_pressed(game, item.node, true);
    // A button with a press callback shows the focus through its own pressed look, so the
    // highlight is hidden; one without gets the highlight around it.
    if (game.button_callbacks.press.contains(item.node))
      place_focus_highlight(game, std::nullopt);
    else
      place_focus_highlight(game, item.node);
  } else {
    place_focus_highlight(game, std::nullopt);
  }
}

// The highlight is one node under the root, made on first use and again if it has died. Passing no
// item hides it but keeps it for later.
void place_focus_highlight(Game& game, std::optional<NodeHandle> item) {
  if (!game.root) return;
  if (!game.focus_highlight || !game.nodes.alive(*game.focus_highlight)) {
    const NodeHandle highlight = insert_focus_highlight(game.nodes);
    add_child(game.nodes, *game.root, highlight, -1, INT32_MAX);
    game.focus_highlight = highlight;
  }
  const Rect box = item ? focus_highlight_box(game.nodes, *item) : Rect{};
  Node* highlight = game.nodes.resolve(*game.focus_highlight);
  if (!item) {
    highlight->visible = false;
    return;
  }
  highlight->position = {box.x, box.y};
  highlight->content_size = {box.width, box.height};
  highlight->visible = true;
}

void move_focus(Game& game, FocusDirection direction) {
  if (blocked(game)) return;
  const FocusItem focus = current_focus(game);
  const bool sideways = direction == FocusDirection::Left || direction == FocusDirection::Right;
  // Left and Right on an adjusted item belong to it, even when it names no
  // slider: the focus never moves off it sideways.
  if (focus.kind == FocusKind::SceneItemAdjusted && sideways && scene_kind(game) == Scene::Options) {
    step_option_slider(game, focus.node, direction == FocusDirection::Right);
    return;
  }
  // A page with nothing focused takes Left and Right as page turns.
  if (focus.kind == FocusKind::None && sideways && shows_gallery_page(game)) {
    turn_gallery_page(game, direction == FocusDirection::Right);
    return;
  }
  // `candidates` and `centres` are filled in parallel, so the index picked from the centres also
  // names the item. With items A, B, C and the focus on B, the candidates are A and C, and a pick
  // of 1 means C.
  const std::vector<FocusItem> items = focusable_items(game);
  std::vector<FocusItem> candidates;
  std::vector<Vec2> centres;
  candidates.reserve(items.size());
  centres.reserve(items.size());
  for (const FocusItem& item : items) {
    if (focus.kind != FocusKind::None && same_item(item, focus)) continue;
    candidates.push_back(item);
    centres.push_back(node_center(game.nodes, item.node));
  }
  // With nothing focused there is no starting point, and pick_focus_item chooses from the
  // direction and the centres alone.
  std::optional<Vec2> from;
  if (focus.kind != FocusKind::None) from = node_center(game.nodes, focus.node);
  if (const auto chosen = pick_focus_item(centres, from, direction)) {
    const FocusItem item = candidates[*chosen];
    set_focus(game, item);
    follow_moved_focus(game, item);
  }
}

void on_activate(Game& game) {
  const FocusItem focus = current_focus(game);
  if (focus.kind == FocusKind::None) {
    // With no focus the release is sent to a point far off the screen.
    on_pointer_release(game, -10000.0f, -10000.0f);
  } else if (focus.kind == FocusKind::MenuButton) {
    const Vec2 centre = node_center(game.nodes, focus.node);
    // A focused button is activated by a pointer release at its centre, so it takes the same path
    // as a pointer tap.
    on_pointer_release(game, centre.x, centre.y);
    // The release may have switched the scene, opened a popup or moved the focus. The pressed look
    // is put back only if the same button is still focused and focusable.
    if (same_item(game.focus, focus) && contains(focusable_items(game), focus)) {
      set_button_pressed(game, focus.node, true);
    }
  } else if (focus.kind == FocusKind::SceneItemActivated) {
    switch (shown_scene(game)) {
      case Scene::Options:
        activate_option_item(game, focus.node);
        break;
      case Scene::Gallery:
        // Opens the selected cell rather than the focused node; follow_moved_focus keeps the two
        // together as the focus moves.
        if (gallery_view_enabled(game)) view_selected_content(game);
        break;
      case Scene::Run:
      case Scene::GalleryPage:
        if (shows_gallery_page(game)) open_maker_link(game, focus.node);
        break;
      default:
        break;
    }
  }
}

void on_back(Game& game) {
  if (blocked(game)) return;
  // A live modal menu takes the back command whole: even with no children, nothing reaches the
  // scene beneath.
  if (game.modal_menu && game.nodes.alive(*game.modal_menu)) {
    const Node* menu = game.nodes.resolve(*game.modal_menu);
    // The menu's first child stands for back, so the order in which a modal menu's buttons are
    // added matters.
    if (!menu->children.empty()) call_tap_callback(game, menu->children.front());
    return;
  }
  switch (shown_scene(game)) {
    case Scene::Run:
    case Scene::GalleryPage: {
      if (shown_gallery_page(game)) gallery_page_back(game);
      break;
    }
    case Scene::Options:
      option_back_action(game);
      break;
    case Scene::Gallery:
      gallery_grid_back(game);
      break;
    default:
      break;
  }
}

// Brings the highlight back in line with a focused node that may have moved, been hidden or been
// removed since it was placed.
void refresh_focus(Game& game) {
  const FocusItem focus = game.focus;
  if (focus.kind == FocusKind::None) return;
  if (focus.kind == FocusKind::MenuButton) {
    // Such a button shows no highlight, so there is nothing to place; if it has become unusable,
    // current_focus clears it later.
    if (game.button_callbacks.press.contains(focus.node)) return;
    if (contains(focusable_items(game), focus))
      place_focus_highlight(game, focus.node);
    else
      set_focus(game, FocusItem{});
    return;
  }
  // Scene items are tested for life and visibility only, without rebuilding the focusable list.
  if (game.nodes.alive(focus.node) && visible_with_ancestors(game.nodes, focus.node)) {
    place_focus_highlight(game, focus.node);
  } else {
    set_focus(game, FocusItem{});
  }
}

}  // namespace q
