/*
 * Shows one gallery content full screen and handles its taps, swipes and buttons.
 * build_gallery_page makes the page either the current scene or, for an animation, a record laid
 * over a run; the other functions find it in both cases through shown_gallery_page, so the page
 * must be registered before its controls are added. update_gallery_page advances the page's own
 * clock, against which presses, swipes and the tap deadline are measured. A release either turns
 * the page, counts as a tap that brings the controls back, or follows the music page's banner.
 * Both ways back store the content id for the grid to select.
 */
#include "game/gallery/page.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "base/fatal.hpp"
#include "data/tables.hpp"
#include "game/buttons.hpp"
#include "game/gallery/entry.hpp"
#include "game/gallery_table.hpp"
#include "game/play/entry.hpp"
#include "game/scene_services.hpp"
#include "game/scene_switch.hpp"
#include "game/season_background.hpp"
#include "node/action_pass.hpp"
#include "node/sprite_builders.hpp"
#include "platform/files.hpp"
#include "platform/web_link.hpp"
#include "text/bitmap_label.hpp"
#include "text/localize.hpp"
#include "text/truetype.hpp"
#include "ui/menu_nodes.hpp"
#include "ui/pointer_targets.hpp"

namespace q {

namespace {

// slide_page_controls_out and update_gallery_page find the controls by the first three tags, which
// also serve as z-orders. The controls menu thus stands far above the scene menu, whose z-order is
// 9999.
constexpr std::int32_t kHintBarTag = 998;
constexpr std::int32_t kCounterTag = 999;
constexpr std::int32_t kControlsTag = 39312;
constexpr std::int32_t kSceneMenuTag = 9998;
// The action tag of the hide timer of a re-show.
constexpr std::int32_t kReshowTimerTag = 5000;
// One game step on the page clock, in milliseconds.
constexpr float kClockStep = 16.666668f;

// The number of voice buttons of a voice page.
constexpr std::int32_t kVoiceButtons = 7;
// The voice page whose first three lines are not offered.
constexpr std::int32_t kPartialVoiceContent = 26;

// For callers that cannot work without a page: it ends the process rather than returning null.
GalleryPageScene& page_or_fail(Game& game) {
  GalleryPageScene* page = shown_gallery_page(game);
  if (page == nullptr) fatal_error("aucune page de la galerie n'est affichée");
  return *page;
}

// Without an anchor argument the node keeps the one it was made with.
void place(NodeArena& arena, NodeHandle node, Vec2 position, std::optional<Vec2> anchor = std::nullopt) {
  if (Node* n = arena.resolve(node)) {
    n->position = position;
    if (anchor) n->anchor = *anchor;
  }
}

// The white page, or the sky gradient (white below, light blue above).
void add_background(Game& game, NodeHandle layer, bool gradient) {
  Node n = screen_node(game);
  n.anchor = {0.0f, 0.0f};
  ColorLayerContent colours;
  const Color4 white{255, 255, 255, 255};
  const Color4 sky = gradient ? Color4{128, 208, 253, 255} : white;
  colours.corner_colors = {white, white, sky, sky};
  n.node_content = colours;
  add_child(game.nodes, layer, insert_node(game.nodes, std::move(n)), 10, -1);
}

NodeHandle make_page_label(Game& game, std::string_view text, const TextStyle& style) {
  return make_truetype_label(game.nodes, text, style, game.truetype_fallback);
}

// Serves both the timer that hides the controls and the short pause before the banner's link
// opens.
Action delayed_call(float delay, NodeCallback callback) {
  std::vector<Action> steps;
  steps.push_back(make_delay(delay));
  steps.push_back(make_call(std::move(callback)));
  return make_sequence(std::move(steps));
}

// The move is relative and nothing here undoes it, so whoever shows the node again must also reset
// its position, as update_gallery_page does.
Action slide_then_hide(float dy) {
  std::vector<Action> steps;
  steps.push_back(make_move_by(0.5f, Vec2{0.0f, dy}));
  steps.push_back(make_hide());
  return make_sequence(std::move(steps));
}

// The banner is set on music pages only; the handle is tested for life before its ancestors are
// walked.
bool banner_shown(const Game& game, const GalleryPageScene& page) {
  return page.banner && game.nodes.alive(*page.banner) && visible_with_ancestors(game.nodes, *page.banner);
}

// Lays the buttons out in two columns, odd numbers left and even ones right, 50 units between
// rows. Buttons 1 and 2 are at y = 220; button 7 stands alone on the left at 220 - 50 * 3 = 70.
void add_voice_buttons(Game& game, NodeHandle menu, std::int32_t content_id) {
  const float w = game.logical_size[0];
  NodeArena& arena = game.nodes;
  for (std::int32_t n = 1; n <= kVoiceButtons; ++n) {
    const NodeHandle frame =
        make_nine_slice_sprite(arena, *game.assets, "menu_f.png", Rect{20.0f, 0.0f, 80.0f, 38.0f}, 120.0f, 44.0f);
    // Keeps the frame's colour from reaching the label, which stays black when the button is
    // greyed out below.
    if (Node* f = arena.resolve(frame)) f->cascade_color = false;
    const TextStyle style{"Arial", 120.0f, 44.0f, 20.0f, TextAlignment::Center, VerticalAlignment::Middle};
    const NodeHandle label = make_page_label(game, localize(game.string_table, "Voice" + std::to_string(n)), style);
    set_color(arena, label, Color3{0, 0, 0});
    place(arena, label, Vec2{60.0f, 24.0f});
    add_child(arena, frame, label, 1, 0);
    // The number is captured by value, so each button still plays its own voice after the loop has
    // ended.
    const NodeHandle button =
        make_button(game, frame, 120.0f, 44.0f, n, [n](Game& g, NodeHandle) { play_page_voice(g, n); });
    game.button_callbacks.press[button] = std::make_shared<PressCallback>(button_press_feedback(label));
    const float x = (n % 2 == 1) ? w - 200.0f : w - 70.0f;
    const float y = 220.0f - 50.0f * static_cast<float>((n - 1) / 2);
    place(arena, button, Vec2{x, y});
    add_child(arena, menu, button, n, 0);
    // These buttons stay visible but disabled. Cascading is switched on before the grey is set, so
    // that the colour passes from the button to its frame.
    if (content_id == kPartialVoiceContent && n <= 3) {
      if (Node* b = arena.resolve(button)) {
        if (auto* content = std::get_if<ButtonContent>(&b->node_content)) content->enabled = false;
        b->cascade_color = true;
      }
      set_color(arena, button, Color3{127, 127, 127});
    }
  }
}

void build_music_page(Game& game, GalleryPageScene& page, const GalleryContent& content) {
  const float w = game.logical_size[0];
  const float h = game.logical_size[1];
  NodeArena& arena = game.nodes;
  const NodeHandle layer = page.page_layer;
  add_background(game, layer, true);
  const NodeHandle title =
      make_bitmap_label(arena, *game.assets, content.thumb, "arialblack48short.fnt", TextAlignment::Right);
  set_color(arena, title, Color3{0, 0, 0});
  // With the anchor at the top left, taking off the title's own width puts its right edge 30 units
  // from the screen's edge, however long the title is.
  if (Node* n = arena.resolve(title)) {
    n->anchor = {0.0f, 1.0f};
    n->position = {w - n->content_size.width - 30.0f, h - 30.0f};
  }
  add_child(arena, layer, title, 9997, 9999);
  add_gallery_page_controls(game, false);

  const NodeHandle menu = make_menu(game);
  place(arena, menu, Vec2{0.0f, 0.0f}, Vec2{0.0f, 0.0f});
  const NodeHandle play = make_menu_button(game, "PLAY", 200.0f, 44.0f, 1, play_page_music);
  place(arena, play, Vec2{w - 130.0f, 80.0f});
  add_child(arena, menu, play, 1, 0);
  add_child(arena, layer, menu, kSceneMenuTag, 9999);

  const NodeHandle banner = sprite_from_image_file(arena, *game.assets, "zembrilo_banner.png");
  // The position is that of the sprite's middle, so half the width comes off to line its right
  // edge up with the title's.
  if (Node* n = arena.resolve(banner)) n->position = {w - 30.0f - n->content_size.width / 2.0f, 180.0f};
  add_child(arena, layer, banner, 8, 10);
  page_or_fail(game).banner = banner;

  const TextStyle style{"Arial", 200.0f, 38.0f, 16.0f, TextAlignment::Center, VerticalAlignment::Middle};
  const NodeHandle composed = make_page_label(game, "COMPOSED BY", style);
  set_color(arena, composed, Color3{0, 0, 0});
  place(arena, composed, Vec2{w - 200.0f, 210.0f}, Vec2{0.0f, 0.0f});
  add_child(arena, layer, composed, -1, 11);

  SeasonBackground background = build_season_background(game, layer, 1);
  GalleryPageScene& shown = page_or_fail(game);
  shown.background = std::move(background);
  // Set here because build_gallery_page returns straight after this function, before its own line
  // that enables the back action.
  shown.back_enabled = true;
}

}  // namespace

void SceneDeleter::operator()(GalleryPageScene* scene) const {
  delete scene;
}

GalleryPageScene* shown_gallery_page(Game& game) {
  // During an ordinary run page_over_run is empty and the result is null, so callers can use this
  // to tell a gallery run from normal play.
  if (scene_kind(game) == Scene::GalleryPage) return &gallery_page_scene(game);
  if (scene_kind(game) == Scene::Run) return game.scene.page_over_run.get();
  return nullptr;
}

void build_gallery_page(Game& game, NodeHandle root, std::int32_t content_id) {
  const std::optional<GalleryContent> found = find_gallery_content(game.gallery_table, content_id);
  if (!found) return;
  const GalleryContent& content = *found;
  // An animation is a real run with the page on top. The run has to be entered first, since its
  // root serves as the page's layer, and the record stored before the controls are added, since
  // they look the page up.
  if (content.type == ContentType::Animation) {
    play::enter_play_scene(game, root, content.hint);
    if (scene_kind(game) != Scene::Run) {
      fatal_error("internal error: entered unreachable code: la partie n'est pas la scène en cours");
    }
    GalleryPageScene page;
    page.page_layer = play::run_root(game);
    page.content_id = content.id;
    page.content_type = ContentType::Animation;
    game.scene.page_over_run = make_scene_record<GalleryPageScene>(std::move(page));
    add_gallery_page_controls(game, false);
    page_or_fail(game).back_enabled = true;
    return;
  }

  NodeArena& arena = game.nodes;
  const NodeHandle layer = insert_node(arena, screen_node(game));
  add_child(arena, root, layer, 4660, 0);
  auto state = std::make_unique<GalleryPageScene>();
  state->page_layer = layer;
  state->content_id = content.id;
  state->content_type = content.type;
  // From here on page_or_fail finds the new page, which add_gallery_page_controls depends on.
  GalleryPageScene& page = set_scene(game, std::move(state));
  switch (content.type) {
    case ContentType::Picture:
      add_background(game, layer, true);
      add_centered_sprite(game, layer, content.hint);
      add_gallery_page_controls(game, true);
      break;
    // Returns instead of breaking: the music page adds its controls and enables the back action
    // itself.
    case ContentType::Music:
      build_music_page(game, page, content);
      return;
    case ContentType::Voice: {
      add_background(game, layer, false);
      add_centered_sprite(game, layer, content.hint);
      const NodeHandle menu = make_menu(game);
      place(arena, menu, Vec2{0.0f, 0.0f}, Vec2{0.0f, 0.0f});
      add_voice_buttons(game, menu, content.id);
      add_child(arena, layer, menu, kSceneMenuTag, 9999);
      add_gallery_page_controls(game, false);
      break;
    }
    // A content of another type still gets a page, with a fixed sky picture in place of its own.
    default:
      add_background(game, layer, false);
      add_centered_sprite(game, layer, "gi/sky.jpg");
      add_gallery_page_controls(game, false);
      break;
  }
  // The back action comes last, once the page's nodes are in place; until then gallery_page_back
  // does nothing.
  page_or_fail(game).back_enabled = true;
}

// Ids count from 0 and the display from 1, padded to two digits: id 7 gives "08/31", id 30 gives
// "31/31". The sum is made in 64 bits so that the largest id cannot overflow. The total is fixed
// text and does not follow the table.
std::string page_counter_text(std::int32_t content_id) {
  const std::int64_t shown = static_cast<std::int64_t>(content_id) + 1;
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, shown).ptr;
  std::string text = shown >= 0 && shown < 10 ? "0" : "";
  text.append(digits, end);
  text += "/31";
  return text;
}

// Adds the button menu, the swipe hint along the top edge and the page counter, then starts the
// timer that slides them away. The positions of the three are repeated in update_gallery_page,
// which puts them back after a tap, so change them in both places.
void add_gallery_page_controls(Game& game, bool with_save) {
  const float w = game.logical_size[0];
  const float h = game.logical_size[1];
  NodeArena& arena = game.nodes;
  const GalleryPageScene& page = page_or_fail(game);
  const NodeHandle layer = page.page_layer;
  const std::int32_t content_id = page.content_id;

  const NodeHandle menu = make_menu(game);
  place(arena, menu, Vec2{0.0f, 0.0f}, Vec2{0.0f, 0.0f});
  const NodeHandle back = make_menu_button(game, "BACK", 100.0f, 44.0f, 1, close_gallery_page);
  place(arena, back, Vec2{55.0f, 27.0f});
  add_child(arena, menu, back, 1, 0);
  if (with_save) {
    const NodeHandle save = make_menu_button(game, "", 80.0f, 44.0f, 2, save_page_picture);
    place(arena, save, Vec2{145.0f, 27.0f});
    // The button's caption is empty; this icon, centred on its 80 x 44 area, takes its place.
    const NodeHandle icon = sprite_from_image_file(arena, *game.assets, "saveicon.png");
    place(arena, icon, Vec2{40.0f, 22.0f});
    if (Node* n = arena.resolve(icon)) n->scale = {0.8f, 0.8f};
    add_child(arena, save, icon, -1, 0);
    add_child(arena, menu, save, 2, 0);
  }
  add_child(arena, layer, menu, kControlsTag, kControlsTag);

  Node bar;
  bar.node_content = ColorLayerContent{};
  bar.content_size = {w, 30.0f};
  bar.anchor = {0.0f, 0.0f};
  bar.ignore_anchor = true;
  bar.position = {0.0f, h - 30.0f};
  const NodeHandle hint_bar = insert_node(arena, std::move(bar));
  set_color(arena, hint_bar, Color3{0, 0, 0});
  set_opacity(arena, hint_bar, 127);
  const TextStyle hint_style{"Arial", w, 22.0f, 16.0f, TextAlignment::Center, VerticalAlignment::Top};
  const NodeHandle hint = make_page_label(game, localize(game.string_table, "Swipe to change screen"), hint_style);
  place(arena, hint, Vec2{w / 2.0f, 15.0f});
  add_child(arena, hint_bar, hint, -1, 0);
  add_child(arena, layer, hint_bar, kHintBarTag, kHintBarTag);

  const NodeHandle counter = sprite_from_image_file(arena, *game.assets, "roundsquare.png");
  // With cascading off, the count on top keeps its full opacity and colour while the square itself
  // is dimmed to 127.
  if (Node* n = arena.resolve(counter)) {
    n->cascade_color = false;
    n->cascade_opacity = false;
    n->position = {w - 55.0f, 25.0f};
  }
  set_opacity(arena, counter, 127);
  const TextStyle counter_style{"Arial", 100.0f, 38.0f, 16.0f, TextAlignment::Center, VerticalAlignment::Middle};
  const NodeHandle count = make_page_label(game, page_counter_text(content_id), counter_style);
  place(arena, count, Vec2{0.0f, 0.0f}, Vec2{0.0f, 0.0f});
  add_child(arena, counter, count, -1, 0);
  add_child(arena, layer, counter, kCounterTag, kCounterTag);

  run_action(arena, layer, delayed_call(2.5f, game_callback(slide_page_controls_out)));
}

// The bar moves up by its own height of 30, from h - 30 to h, just off the screen; the others
// leave downwards. Hiding them at the end also takes their buttons out of the focus, which skips
// hidden nodes. A control that is not found is passed over.
void slide_page_controls_out(Game& game, NodeHandle) {
  const NodeHandle layer = page_or_fail(game).page_layer;
  NodeArena& arena = game.nodes;
  if (const auto bar = child_by_tag(arena, layer, kHintBarTag)) run_action(arena, *bar, slide_then_hide(30.0f));
  if (const auto counter = child_by_tag(arena, layer, kCounterTag)) {
    run_action(arena, *counter, slide_then_hide(-50.0f));
  }
  if (const auto menu = child_by_tag(arena, layer, kControlsTag)) run_action(arena, *menu, slide_then_hide(-50.0f));
}

void update_gallery_page(Game& game) {
  GalleryPageScene& page = page_or_fail(game);
  page.clock += kClockStep;
  if (page.background) {
    scroll_season_background(game.nodes, *page.background, page.background_phase);
    page.background_phase = next_season_phase(page.background_phase);
  }
  // A single tap takes effect only once its 250 ms have run out, about 15 steps, because a second
  // tap may still follow. Two or more taps in that time cancel each other and leave the controls
  // alone.
  if (!page.tap_deadline || page.clock < *page.tap_deadline) return;
  page.tap_deadline.reset();
  if (page.tap_count != 1) {
    page.tap_count = 0;
    return;
  }
  page.tap_count = 0;
  // A release counts as a tap even after a slow drag, so the movement is judged here.
  if (page.dragged) return;
  const float w = game.logical_size[0];
  const float h = game.logical_size[1];
  NodeArena& arena = game.nodes;
  const NodeHandle layer = page.page_layer;
  // A tap while the controls are already back replaces the running timer, giving them a full 2.5
  // seconds again.
  stop_action_by_tag(arena, layer, kReshowTimerTag);
  const auto show_at = [&](std::int32_t tag, Vec2 at) {
    if (const auto node = child_by_tag(arena, layer, tag)) {
      Node* n = arena.resolve(*node);
      n->position = at;
      n->visible = true;
    }
  };
  show_at(kHintBarTag, Vec2{0.0f, h - 30.0f});
  show_at(kCounterTag, Vec2{w - 55.0f, 25.0f});
  show_at(kControlsTag, Vec2{0.0f, 0.0f});
  run_tagged_action(arena, layer, delayed_call(2.5f, game_callback(slide_page_controls_out)), kReshowTimerTag);
}

void press_in_gallery_page(Game& game, float x, float y) {
  GalleryPageScene& page = page_or_fail(game);
  // The banner goes first. Its marker value in tap_count replaces any count in progress and tells
  // the move and release handlers that this press is no swipe or tap; the press point and time are
  // left as they were.
  if (banner_shown(game, page) && hit_test_node(game.nodes, *page.banner, Vec2{x, y})) {
    run_action(game.nodes, *page.banner, make_scale_to(0.2f, Vec2{0.9f, 0.9f}));
    page.tap_count = kBannerPressed;
    return;
  }
  page.dragged = false;
  page.press_time = page.clock;
  page.press_point = Vec2{x, y};
}

// The flag sticks for the rest of the press, even if the pointer returns. The distance is measured
// in a straight line: 12 across and 16 up make 20 and already count.
void mark_page_drag(Game&, GalleryPageScene& page, float x, float y) {
  if (page.tap_count == kBannerPressed) return;
  const float dx = x - page.press_point.x;
  const float dy = y - page.press_point.y;
  if (std::sqrt(dx * dx + dy * dy) >= 20.0f) page.dragged = true;
}

void release_in_gallery_page(Game& game, float x, float y) {
  GalleryPageScene& page = page_or_fail(game);
  // Resetting the marker first lets the next press start clean. The scale is restored before the
  // hit test, so the release is judged against the banner at full size, and the link opens after a
  // short pause only if it hits.
  if (page.tap_count == kBannerPressed) {
    page.tap_count = 0;
    if (!page.banner) return;
    const NodeHandle banner = *page.banner;
    stop_all_actions(game.nodes, banner);
    if (Node* n = game.nodes.resolve(banner)) n->scale = {1.0f, 1.0f};
    if (hit_test_node(game.nodes, banner, Vec2{x, y})) {
      run_action(game.nodes, banner, delayed_call(0.1f, game_callback(open_maker_link)));
    }
    return;
  }
  // Press minus release, so a move to the left gives a positive dx and leads forward. On a width
  // of 480, going from x = 300 to 140 in under 500 ms is 160 units or 33.3 percent, above the 30
  // percent needed, and requests the next page.
  const float dx = page.press_point.x - x;
  const float dy = page.press_point.y - y;
  const float t = page.clock - page.press_time;
  const float ax = std::fabs(dx);
  const float ay = std::fabs(dy);
  if (ax > ay && t < 500.0f && ax / game.logical_size[0] * 100.0f > 30.0f) {
    turn_gallery_page(game, dx >= 0.0f);
    return;
  }
  // Neither a hold of two seconds or more nor a quick vertical swipe counts as a tap.
  if (t >= 2000.0f || (ay > ax && t < 500.0f && ay / game.logical_size[1] * 100.0f > 30.0f)) return;
  // The first tap alone sets the deadline; later ones raise the count without extending the wait.
  if (page.tap_count == 0) page.tap_deadline = page.clock + 250.0f;
  page.tap_count += 1;
}

// The page's buttons are in Menus, which the focus collects by itself, so the banner is the one
// item to report here.
std::vector<NodeHandle> gallery_page_focusables(Game& game) {
  const GalleryPageScene& page = page_or_fail(game);
  if (banner_shown(game, page)) return {*page.banner};
  return {};
}

// Neighbours are taken in id order and wrap around: with 2, 5 and 9 earned, forward from 9 leads
// to 2 and back from 2 leads to 9. With fewer than two earned contents, or when the current one is
// not among them, nothing happens.
void turn_gallery_page(Game& game, bool forward) {
  const std::int32_t current = page_or_fail(game).content_id;
  std::vector<std::int32_t> ids = earned_content_ids(game);
  if (ids.size() < 2) return;
  std::sort(ids.begin(), ids.end());
  const auto at = std::find(ids.begin(), ids.end(), current);
  if (at == ids.end()) return;
  std::size_t i = static_cast<std::size_t>(at - ids.begin());
  if (forward) {
    i = i + 1 == ids.size() ? 0 : i + 1;
  } else {
    i = i == 0 ? ids.size() - 1 : i - 1;
  }
  const std::int32_t next = ids[i];
  if (next != -1 && is_achievement_unlocked(game, next)) {
    request_scene(game, fade_request(SceneTarget{Scene::GalleryPage, false, next}, 0.6f));
  }
}

// The id is copied before the run is left, so the page record is not read afterwards. Stored under
// the grid's key, it makes restore_selection pick this content when the gallery opens.
void gallery_page_back(Game& game) {
  const GalleryPageScene& page = page_or_fail(game);
  if (!page.back_enabled) return;
  const std::int32_t content_id = page.content_id;
  if (scene_kind(game) == Scene::Run) play::leave_demonstration_page(game);
  set_setting(game.save_store, "positon_gallery", SaveValue::of_number(content_id));
  request_scene(game, fade_request(SceneTarget{Scene::Gallery}, 0.6f));
}

// The BACK button's way out. Type and id are copied up front for the same reason as in
// gallery_page_back; the click sound is played for animations, music and voices, not for pictures.
void close_gallery_page(Game& game, NodeHandle) {
  const GalleryPageScene& page = page_or_fail(game);
  const std::int32_t content_id = page.content_id;
  const ContentType type = page.content_type;
  if (type == ContentType::Animation || type == ContentType::Music || type == ContentType::Voice) {
    play_sound(game.audio, asset_reader(game.assets), "seogg/se01.ogg", false, 1.0f);
  }
  if (scene_kind(game) == Scene::Run) play::leave_demonstration_page(game);
  request_scene(game, fade_request(SceneTarget{Scene::Gallery}, 0.6f));
  set_setting(game.save_store, "positon_gallery", SaveValue::of_number(content_id));
}

// For music, hint is the file's name without folder and extension. Whatever plays is stopped
// first; contents 8 and 9 loop from a later point than the start, the others from 0.
void play_page_music(Game& game, NodeHandle) {
  const std::int32_t id = page_or_fail(game).content_id;
  const std::optional<GalleryContent> content = find_gallery_content(game.gallery_table, id);
  if (!content) return;
  stop_music(game.audio);
  const float loop_start = id == 8 ? 6.1f : id == 9 ? 24.049f : 0.0f;
  play_music(game.audio, asset_reader(game.assets), "bgmogg/" + content->hint + ".ogg", loop_start);
}

// Here thumb is a list separated by commas: the first name is the stem of the numbered voices, the
// second a whole file name for button 7. With "ab,cd", button 3 plays spvoiceogg/ab03.ogg and
// button 7 plays spvoiceogg/cd.ogg. The names are views into the local content, which must live
// until the path is built.
void play_page_voice(Game& game, std::int32_t n) {
  const std::int32_t id = page_or_fail(game).content_id;
  const std::optional<GalleryContent> content = find_gallery_content(game.gallery_table, id);
  if (!content) return;
  std::vector<std::string_view> names;
  std::string_view rest = content->thumb;
  // Adds a name before testing for the end, so the last one, with no comma after it, is kept; an
  // empty list still gives one empty name.
  for (;;) {
    const std::size_t comma = rest.find(',');
    names.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // A voice still sounding is cut off, so two never overlap; this happens even when the list turns
  // out too short to play anything.
  stop_effects(game.audio);
  if (names.size() < 2) return;
  std::string path = "spvoiceogg/";
  if (n == kVoiceButtons) {
    path += names[1];
  } else {
    path += names[0];
    if (n >= 0 && n < 10) path += '0';
    path += std::to_string(n);
  }
  path += ".ogg";
  play_sound(game.audio, asset_reader(game.assets), path, false, 1.0f);
}

// Keeps what follows the last slash or backslash: "gi/sky.jpg" becomes "sky.jpg". A name that is
// empty, as after a trailing slash, is a dot entry, exceeds 255 bytes or holds a control character
// gives none.
std::optional<std::string> picture_file_name(std::string_view package_name) {
  const std::size_t cut = package_name.find_last_of("/\\");
  const std::string_view name = cut == std::string_view::npos ? package_name : package_name.substr(cut + 1);
  if (name.empty() || name == "." || name == ".." || name.size() > 255) return std::nullopt;
  for (const char c : name) {
    // Where char is signed, bytes from 0x80 up would be negative and fall below 0x20, which would
    // refuse names with accented letters in UTF-8.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
  }
  return std::string(name);
}

// Copies the packaged picture's bytes unchanged, without decoding them. The asset is read before
// any folder is made, so a missing picture leaves no empty folder behind; the first step that
// fails ends the work with false.
bool save_picture_to_pictures_folder(Game& game, const GalleryContent& content) {
  const std::optional<std::string> entry = resolve_asset_name(*game.assets, content.hint);
  if (!entry) return false;
  const std::optional<Bytes> bytes = read_asset(*game.assets, *entry);
  if (!bytes) return false;
  const std::optional<std::filesystem::path> pictures = pictures_folder();
  if (!pictures) return false;
  const std::filesystem::path folder = *pictures / "Quistral Android";
  if (!create_folders(folder)) return false;
  const std::optional<std::string> name = picture_file_name(content.hint);
  if (!name) return false;
  return write_file_into_folder(folder, *name, *bytes);
}

void save_page_picture(Game& game, NodeHandle) {
  const GalleryPageScene& page = page_or_fail(game);
  const NodeHandle layer = page.page_layer;
  const std::optional<GalleryContent> content = find_gallery_content(game.gallery_table, page.content_id);
  if (!content) return;
  const bool saved = save_picture_to_pictures_folder(game, *content);
  // Success and failure are reported the same way, by a label in the middle of the screen at z
  // 10000, above the page's content, which removes itself after two seconds.
  const NodeHandle toast = make_round_label(
      game, localize(game.string_table, saved ? "SAVE_IMAGE_TO_CAMERAROLL" : "SAVE_IMAGE_TO_CAMERAROLL_FAILED"));
  place(game.nodes, toast, Vec2{game.logical_size[0] / 2.0f, game.logical_size[1] / 2.0f});
  add_child(game.nodes, layer, toast, -1, 10000);
  std::vector<Action> steps;
  steps.push_back(make_delay(2.0f));
  steps.push_back(make_remove_self());
  run_action(game.nodes, toast, make_sequence(std::move(steps)));
}

// The address is looked up in the string table like any other text, so it is changed there and not
// in the code.
void open_maker_link(Game& game, NodeHandle) {
  open_url(localize(game.string_table, "url_zembrilos"));
}

}  // namespace q
