/*
 * Builds the volume sliders and turns a pointer's place into a volume. A point is tested with
 * slider_hit, becomes a track position in slider_value_at and a 0..1 share in slider_fraction, and
 * set_slider_value then shows and stores it. Music follows the stored value at once, while the
 * effect volume changes only through preview_effect_volume. Each slider's record holds the node
 * handles and the sizes measured when it was built, and later calls reach it by its index in the
 * scene's sliders.
 */
#include "game/options/sliders.hpp"

#include <algorithm>
#include <cmath>

#include "audio/audio_services.hpp"
#include "base/fatal.hpp"
#include "node/sprite_builders.hpp"
#include "ui/pointer_targets.hpp"

namespace q {

namespace {

// 0..1, with anything that is not a finite number as 0.
float limit_value(float value) {
  // Tested before the clamp, which would pass a NaN through and turn positive infinity into full
  // volume.
  if (!std::isfinite(value)) return 0.0f;
  return std::clamp(value, 0.0f, 1.0f);
}

// The point in the node's own space; unchanged when the node's world
// transform cannot be inverted.
Vec2 point_in_node(const NodeArena& arena, NodeHandle node, Vec2 point) {
  // Applies the inverse of the node's world transform. With scale 2 and an offset of (100, 50),
  // det is 4 and the point (140, 70) becomes (20, 10).
  const AffineTransform w = node_to_world_transform(arena, node);
  const float det = w.a * w.d - w.b * w.c;
  // Happens for example with a node scaled to 0, where the division below would give no usable
  // point.
  if (det == 0.0f) return point;
  return Vec2{(w.d * point.x - w.c * point.y + w.c * w.ty - w.d * w.tx) / det,
              (w.a * point.y - w.b * point.x + w.b * w.tx - w.a * w.ty) / det};
}

Size2 content_size_of(const NodeArena& arena, NodeHandle node) {
  const Node* n = arena.resolve(node);
  return n ? n->content_size : Size2{};
}

// Returns a reference into the scene's sliders, so changes through it reach the stored record.
VolumeSlider& slider_at(OptionScene& scene, std::size_t slider) {
  if (slider >= scene.sliders.size()) fatal_error("index de curseur de volume hors limites");
  return scene.sliders[slider];
}

// The thumb at the value's place and the bar showing that part of its picture.
void place_slider_parts(NodeArena& arena, const VolumeSlider& slider, float v) {
  if (Node* thumb = arena.resolve(slider.thumb_node)) thumb->position.x = v * slider.track_width;
  Node* bar = arena.resolve(slider.bar_node);
  if (bar == nullptr) return;
  auto* sprite = std::get_if<SpriteContent>(&bar->node_content);
  if (sprite == nullptr) return;
  // The picture's rect is counted in units half the size of the node's, hence the factor 2. With a
  // track and bar 200 wide, bar_pixels is 400, and v = 0.25 puts the thumb at 50, the rect at 100
  // and the bar's width at 50. The minimum keeps the rect within the picture when the track is
  // longer than the bar.
  sprite->rect.width = std::min(2.0f * v * slider.track_width, slider.bar_pixels.width);
  bar->content_size.width = v * slider.track_width;
  // Needs the new rect and content size, so it comes last.
  update_sprite_offset(*sprite, bar->content_size);
}

}  // namespace

// Returns the record without adding it to the scene's sliders; the index-based functions reach it
// only once it is there.
VolumeSlider add_slider(Game& game, SliderId slider_id, float value, float x, float y) {
  OptionScene& scene = option_scene(game);
  NodeArena& arena = game.nodes;
  const NodeHandle track = sprite_from_image_file(arena, *game.assets, "sliderTrack.png");
  const NodeHandle bar = sprite_from_image_file(arena, *game.assets, "sliderProgress.png");
  const NodeHandle thumb = sprite_from_image_file(arena, *game.assets, "sliderThumb.png");
  const Size2 track_size = content_size_of(arena, track);
  const Size2 thumb_size = content_size_of(arena, thumb);
  // Measured before place_slider_parts shrinks the bar's content size to the shown value;
  // bar_pixels must describe the full picture.
  const Size2 bar_size = content_size_of(arena, bar);

  VolumeSlider slider;
  slider.bar_node = bar;
  slider.thumb_node = thumb;
  slider.box_size = Size2{std::max(track_size.width, thumb_size.width), std::max(track_size.height, thumb_size.height)};
  slider.bar_pixels = Size2{bar_size.width * 2.0f, bar_size.height * 2.0f};
  slider.track_width = track_size.width;
  slider.thumb_width = thumb_size.width;
  slider.value = value;
  slider.slider_id = slider_id;

  Node container;
  container.content_size = slider.box_size;
  container.anchor = Vec2{0.5f, 1.0f};
  container.position = Vec2{x, y};
  slider.root_node = insert_node(arena, std::move(container));
  add_child(arena, scene.layer, slider.root_node, static_cast<std::int32_t>(slider_id), 0);

  const float middle = slider.box_size.height / 2.0f;
  const auto place = [&](NodeHandle part, Vec2 anchor, Vec2 position) {
    if (Node* n = arena.resolve(part)) {
      n->anchor = anchor;
      n->position = position;
    }
    add_child(arena, slider.root_node, part, -1, 0);
  };
  place(track, Vec2{0.5f, 0.5f}, Vec2{slider.box_size.width / 2.0f, middle});
  // Anchored at its left edge, so a change of width moves only the right end.
  place(bar, Vec2{0.0f, 0.5f}, Vec2{0.0f, middle});
  place(thumb, Vec2{0.5f, 0.5f}, Vec2{0.0f, middle});
  // Comes after the placing above, which sets the thumb's x to 0 and would undo the value's
  // position.
  place_slider_parts(arena, slider, limit_value(value));
  return slider;
}

float slider_value_at(Game& game, std::size_t slider, float x, float y) {
  OptionScene& scene = option_scene(game);
  const VolumeSlider& s = slider_at(scene, slider);
  const Vec2 local = point_in_node(game.nodes, s.root_node, Vec2{x, y});
  // The result is in track units, not 0..1: on a track 200 wide, a local x of 250 gives 200. The
  // inner maximum keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  return std::clamp(local.x, 0.0f, std::max(s.track_width, 0.0f));
}

float slider_fraction(float position, float track_width) {
  // Written as a negation so that a NaN width is caught too. The quotient is not limited: 50 on
  // 200 gives 0.25, but 250 gives 1.25, which set_slider_value later cuts to 1.
  if (!(track_width > 0.0f) || !std::isfinite(track_width) || !std::isfinite(position)) return 0.0f;
  return position / track_width;
}

void set_slider_value(Game& game, std::size_t slider, float value) {
  OptionScene& scene = option_scene(game);
  VolumeSlider& s = slider_at(scene, slider);
  const float v = limit_value(value);
  place_slider_parts(game.nodes, s, v);
  s.value = v;
  // Moving the effect slider changes no volume here; that is left to preview_effect_volume.
  if (s.slider_id == SliderId::Music) set_music_volume(game.audio, v);
}

void set_sliders_enabled(Game& game, bool enabled) {
  OptionScene& scene = option_scene(game);
  // Value and position stay as they are; only the flag and the thumb's look change.
  for (VolumeSlider& s : scene.sliders) {
    s.enabled = enabled;
    set_opacity(game.nodes, s.thumb_node, enabled ? 255 : 128);
  }
}

void preview_effect_volume(Game& game, SliderId slider_id, float value) {
  if (slider_id != SliderId::Effects) return;
  // Set before the sample starts, so the voice is heard at the new volume.
  set_effect_volume(game.audio, limit_value(value));
  play_sound(game.audio, asset_reader(game.assets), "spvoiceogg/miki_sfx.ogg", false, 1.0f);
}

bool slider_hit(Game& game, const VolumeSlider& slider, float x, float y) {
  const Vec2 local = point_in_node(game.nodes, slider.root_node, Vec2{x, y});
  const float half_thumb = slider.thumb_width / 2.0f;
  // At value 0 the thumb is centred on the box's left edge, so half of it lies outside and must
  // still be hit. A box of 200 by 30 with a thumb 20 wide takes x from -10 up to but not including
  // 210, and y from 0 up to but not including 30. The enabled flag is not looked at here.
  return -half_thumb <= local.x && local.x < slider.box_size.width + half_thumb && 0.0f <= local.y &&
         local.y < slider.box_size.height;
}

}  // namespace q
