/*
 * Moves the title's letters one game step at a time and builds the small nodes around them. The
 * motion runs on records held by the current TitleScene: a record takes a letter's home position
 * and random values once, then a step function reads it, writes the letter's position, scale and
 * rotation, and counts it down. The loading letters use the same records twice, for the hop and
 * then, in the LoadingDone state, for the flight out. The builders return unattached nodes which
 * the caller places, while the shine and frames go straight under the title layer.
 */
#include "game/title/animations.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "assets/bitmap_font.hpp"
#include "game/buttons.hpp"
#include "node/action_pass.hpp"
#include "node/sprite_builders.hpp"
#include "text/bitmap_label.hpp"
#include "ui/menu_nodes.hpp"

namespace q {

namespace {

constexpr Color3 kBlack{0, 0, 0};
constexpr float kPi = 3.141592f;
constexpr float kTwoPi = 6.283184f;
// 2^-24: a 24-bit draw as a fraction of one.
constexpr float kUnitScale = 5.9604645e-8f;
// The hop of a loading letter: its height, and the counter value that ends
// a cycle of 60 steps.
constexpr float kHopHeight = 37.5f;
constexpr float kCycleEnd = -20.0f;

constexpr Color3 kTitleOrange{255, 102, 0};
constexpr Color3 kTitleRed{255, 0, 0};

Vec2 screen_size(const Game& game) {
  return {game.logical_size[0], game.logical_size[1]};
}

// The shine band's height breathes between these scales every 2 s.
constexpr float kShineWidthScale = 12.0f;

// In each row x less half the width is 15 (110 - 95, 150 - 135, 125 - 110, 200 - 185), so frames
// anchored at their middle share a left edge. A wider row needs its x raised by half the increase.
struct NeonRow {
  float width;
  float x;
};
// The frames behind START, GALLERY, OPTION and the sound switch, from the
// top row down; row i stands at y = 202 - 40 i.
constexpr std::array<NeonRow, 4> kNeonRows{{{190.0f, 110.0f}, {270.0f, 150.0f}, {220.0f, 125.0f}, {370.0f, 200.0f}}};

}  // namespace

// A float holds 24 bits exactly, so the result runs from 0 up to but not including 1. Callers
// count on that: floor(u * 4) can reach 3 but not 4.
float unit_draw(Game& game) {
  return static_cast<float>(next_random(game) >> 40) * kUnitScale;
}

// Call this while the glyph stands at its place in the label, because that position becomes the
// home of both loading motions. A handle that does not resolve still takes its four draws, so the
// values drawn after it stay the same.
LoadingGlyph make_loading_glyph(Game& game, NodeHandle glyph) {
  LoadingGlyph r;
  r.node = glyph;
  if (const Node* n = game.nodes.resolve(glyph)) r.home_position = n->position;
  // Shifts the hop by one step for every 40 units of x, so it passes along the text from left to
  // right: x = 50 gives 5, x = 90 gives 6.
  r.bounce_offset = std::floor((r.home_position.x + 150.0f) / 40.0f);
  const float u1 = unit_draw(game);
  const float u2 = unit_draw(game);
  const float u3 = unit_draw(game);
  const float u4 = unit_draw(game);
  // A whole number of turns from -1 to 2; 0 lets the letter fly without spinning.
  r.spin_turns = std::floor(u1 * 4.0f) - 1.0f;
  r.swoop = {u2 * 400.0f - 400.0f, u3 * game.logical_size[1]};
  r.delay = std::floor(u4 * 15.0f);
  // The delay is 0 to 14 steps and is taken off the flight, so a late letter flies faster and they
  // all arrive on the same step: a delay of 10 leaves 70 steps.
  r.flight_total = 80.0f - r.delay;
  r.time_left = 80.0f - r.delay;
  return r;
}

void step_loading_bounce(Game& game) {
  TitleScene& title = title_scene(game);
  title.loading_steps += 1;
  // Without records nothing counts the cycles; the step count stands in for
  // the counters, which all end their cycles together every 60 steps.
  if (title.glyph_records.empty()) {
    if (title.loading_steps % 60 == 0 && title.loading_complete) title.state = TitlePhase::LoadingDone;
    return;
  }
  for (LoadingGlyph& r : title.glyph_records) {
    if (!(r.bounce_counter > kCycleEnd)) continue;
    const float c = r.bounce_counter;
    r.bounce_counter = c - 1.0f;
    if (Node* n = game.nodes.resolve(r.node)) {
      // While v falls from l to 0 the letter hops: the sine peaks at v = l / 2, and its negative
      // part is cut to 0 to keep the letter at home height. The cosine takes the x scale from 1
      // through -1 and back, one turn about the upright axis, and the clamp on v holds the scale
      // at 1 outside the hop.
      const float v = c + r.bounce_offset;
      const float l = r.hop_length;
      n->position = {r.home_position.x, r.home_position.y + std::max(std::sin(v * kPi / l), 0.0f) * kHopHeight};
      n->scale.x = std::cos(std::min(l, std::max(v, 0.0f)) * kTwoPi / l);
    }
    // The state changes only at the end of a cycle, so loading that completes during a hop waits
    // for the hop to finish. The return leaves the later records without a step, as the phase is
    // already over.
    if (!(r.bounce_counter > kCycleEnd)) {
      r.bounce_counter = r.hop_length;
      if (title.loading_complete) {
        title.state = TitlePhase::LoadingDone;
        return;
      }
    }
  }
}

bool step_loading_fly_out(Game& game) {
  TitleScene& title = title_scene(game);
  for (LoadingGlyph& r : title.glyph_records) {
    // Tested before the delay and the motion, so the step with time_left 0 is still drawn and
    // places the letter at its end. The next call reports the end.
    if (r.time_left < 0.0f) return true;
    if (r.delay > 0.0f) {
      r.delay -= 1.0f;
      continue;
    }
    if (Node* n = game.nodes.resolve(r.node)) {
      const float f = r.time_left / r.flight_total;
      const float g = 1.0f - f;
      const float s1 = std::sin(g * kPi);
      const float s2 = std::sin(g * kTwoPi);
      // The size starts at 1 and ends at 0.5, with a swing between: a quarter of the way it is
      // (37.5 + 50 + 50) / 100 = 1.375, at three quarters 0.125. It also scales the home x, so the
      // row spreads and closes with the letters.
      const float k = (50.0f * f + 50.0f * s2 + 50.0f) / 100.0f;
      n->position = {r.home_position.x * k + r.end_offset.x * g + s1 * r.swoop.x,
                     r.home_position.y + r.end_offset.y * g + s1 * r.swoop.y};
      n->scale = {k, k};
      // Starts on whole turns and runs down to 0, so the letter neither jumps at the start nor
      // ends tilted.
      const float turn = r.spin_turns * -360.0f * f;
      n->rotation = {turn, turn};
    }
    r.time_left -= 1.0f;
  }
  // No records: nothing flies, so the flight is over at once.
  return title.glyph_records.empty();
}

void start_letters_fly_in(Game& game, NodeHandle node, bool is_button, float dx, float dy) {
  float base_y = 0.0f;
  NodeHandle label = node;
  if (const Node* n = game.nodes.resolve(node)) {
    base_y = n->position.y;
    if (is_button && !n->children.empty()) label = n->children.front();
  }
  const Node* l = game.nodes.resolve(label);
  if (l == nullptr) return;
  const auto* content = std::get_if<BitmapLabelContent>(&l->node_content);
  if (content == nullptr || content->text.empty()) return;
  const float s = l->scale.x;
  // Turns height 80 in the parent's space into the label's own units, so the label's scale must
  // not be 0. With dy = 0, a base of 200 and a scale of 1 the letters start at -120.
  const float b = dy + (80.0f - base_y) / s;
  const std::size_t length = content->text.size();
  for (std::size_t i = 0; i < length; ++i) {
    // A glyph's tag is its index in the text; an index without a glyph gets no record and takes no
    // draws.
    const std::optional<NodeHandle> glyph = child_by_tag(game.nodes, label, static_cast<std::int32_t>(i));
    if (!glyph) continue;
    TitleScene& title = title_scene(game);
    const Node* g = game.nodes.resolve(*glyph);
    FlyInGlyph r;
    r.node = *glyph;
    r.home_position = g->position;
    r.home_scale = g->scale.x;
    const float u1 = unit_draw(game);
    const float u2 = unit_draw(game);
    r.spin = 5.0f + 20.0f * u1;
    r.start_point = {(r.home_position.x / 4.0f + game.logical_size[0] - 150.0f) / s + dx, b};
    const float u = u2 * (b / 2.0f + 200.0f);
    // Makes the rise u * t * (40 - t) / 400: nothing at t = 0 and t = 40, and exactly u at t = 20.
    r.arc = {-u / 400.0f, u / 10.0f};
    title.fly_in_records.push_back(r);
  }
}

bool step_title_intro(Game& game) {
  if (scene_kind(game) != Scene::Title) return false;
  TitleScene& title = title_scene(game);
  if (title.fly_in_records.empty()) return true;
  for (FlyInGlyph& r : title.fly_in_records) {
    // Ends the intro at the first record that has run out, one step after that letter was drawn at
    // home with t = 0.
    if (r.time_left < 0.0f) return false;
    if (Node* n = game.nodes.resolve(r.node)) {
      const float t = r.time_left;
      const float d = r.duration;
      const float rise = r.arc.x * (t * t) + r.arc.y * t;
      n->position = {r.home_position.x + (r.start_point.x - r.home_position.x) * t / d,
                     r.home_position.y + (r.start_point.y - r.home_position.y) * t / d + rise};
      const float turn = r.spin * t;
      n->rotation = {turn, turn};
      const float scale = (1.0f - 0.5f * t / d) * r.home_scale;
      n->scale = {scale, scale};
    }
    // The delay is counted after the pose is written, so a waiting letter is held at its starting
    // point instead of showing at home.
    if (r.delay > 0) {
      r.delay -= 1;
    } else {
      r.time_left -= 1.0f;
    }
  }
  return true;
}

void finish_title_intro(Game& game) {
  TitleScene& title = title_scene(game);
  title.intro_done = true;
  const std::optional<NodeHandle> menu = child_by_tag(game.nodes, title.layer, 100);
  if (menu) set_menu_enabled(game.nodes, *menu, true);
}

NodeHandle add_title_label(Game& game, std::string_view text, std::int32_t glyph_tag) {
  const NodeHandle label = make_bitmap_label(game.nodes, *game.assets, text, "impact48t.fnt", TextAlignment::Right);
  set_color(game.nodes, label, kTitleOrange);
  if (const std::optional<NodeHandle> glyph = child_by_tag(game.nodes, label, glyph_tag)) {
    set_color(game.nodes, *glyph, kTitleRed);
  }
  return label;
}

NodeHandle add_title_menu_button(Game& game, std::string_view text, float y, GameCallback tap) {
  const NodeHandle label =
      make_bitmap_label(game.nodes, *game.assets, text, "arialblack64short.fnt", TextAlignment::Left);
  load_bitmap_font(*game.assets, "arialblack64short.fnt");
  set_color(game.nodes, label, kBlack);
  Size2 size;
  if (const Node* l = game.nodes.resolve(label)) size = l->content_size;
  const NodeHandle button = make_button(game, label, size.width, size.height, -1, std::move(tap));
  if (Node* b = game.nodes.resolve(button)) b->position = {30.0f + size.width / 2.0f, y + size.height / 2.0f};
  return button;
}

// Position, scale, tag and z order are not carried over, so the caller sets them again. A handle
// that no longer resolves also gives an empty node.
NodeHandle recreate_node(Game& game, NodeHandle node) {
  Node fresh;
  if (Node* old = game.nodes.resolve(node)) {
    if (auto* sprite = std::get_if<SpriteContent>(&old->node_content)) {
      ProgressSpriteContent progress;
      progress.sprite = std::move(*sprite);
      progress.midpoint = {0.5f, 0.5f};
      // Only the height grows with the percentage. At 0 nothing shows until a progress action
      // raises it.
      progress.change_rate = {0.0f, 1.0f};
      progress.percentage = 0.0f;
      fresh.node_content = std::move(progress);
      fresh.content_size = old->content_size;
      fresh.color = old->color;
      fresh.displayed_color = old->color;
      fresh.opacity = old->opacity;
      fresh.displayed_opacity = old->opacity;
    }
    // Must follow the copying above, since the picture is moved out of the old node and its
    // colours are read from it.
    remove_node_tree(game.nodes, node);
  }
  if (std::holds_alternative<EmptyContent>(fresh.node_content)) fresh.anchor = {0.0f, 0.0f};
  return insert_node(game.nodes, std::move(fresh));
}

std::optional<std::pair<NodeHandle, NodeHandle>> find_title_button(Game& game, std::int32_t tag) {
  const TitleScene& title = title_scene(game);
  const std::optional<NodeHandle> menu = child_by_tag(game.nodes, title.layer, 100);
  if (!menu) return std::nullopt;
  const std::optional<NodeHandle> button = child_by_tag(game.nodes, *menu, tag);
  if (!button) return std::nullopt;
  return std::pair{*menu, *button};
}

void add_title_shine(Game& game, bool full_size) {
  const NodeHandle layer = title_scene(game).layer;
  const Vec2 screen = screen_size(game);
  const NodeHandle shine = sprite_from_frame(game.nodes, *game.assets, "hshine.png");
  if (Node* n = game.nodes.resolve(shine)) {
    n->position = {screen.x / 2.0f, 280.0f};
    // The band opens from height 0 on the first pass only; later passes run between 2 and 1.
    n->scale = {kShineWidthScale, 0.0f};
  }
  add_child(game.nodes, layer, shine, -1, 0);
  std::vector<Action> breath;
  breath.push_back(make_scale_to(1.0f, {kShineWidthScale, 2.0f}));
  breath.push_back(make_scale_to(1.0f, {kShineWidthScale, 1.0f}));
  run_action(game.nodes, shine, make_repeat_forever(make_sequence(std::move(breath))));

  for (std::size_t i = 0; i < kNeonRows.size(); ++i) {
    const NeonRow& row = kNeonRows[i];
    const NodeHandle frame =
        make_nine_slice_sprite(game.nodes, *game.assets, "neon.png", std::nullopt, row.width, 40.0f);
    if (Node* n = game.nodes.resolve(frame)) {
      n->position = {row.x, 202.0f - 40.0f * static_cast<float>(i)};
      const float scale = full_size ? 1.0f : 0.0f;
      n->scale = {scale, scale};
    }
    add_child(game.nodes, layer, frame, -1, 0);
    run_action(game.nodes, frame, make_scale_to(0.2f, {1.0f, 1.0f}));
  }

  const NodeHandle inset =
      make_nine_slice_sprite(game.nodes, *game.assets, "insetframe.png", std::nullopt, 270.0f, 20.0f);
  if (Node* n = game.nodes.resolve(inset)) {
    n->anchor = {0.0f, 0.5f};
    n->position = {30.0f, 233.0f};
  }
  add_child(game.nodes, layer, inset, -1, 0);
}

}  // namespace q
