#pragma once
// The options scene's boxed state: its volume sliders, the touch in
// progress, the skin list and the handles of the scene's nodes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/geometry.hpp"
#include "game/season_background_state.hpp"
#include "node/node_handle.hpp"

namespace q {

// Which volume a slider sets (stored as its signed 32-bit number).
enum class SliderId : std::int32_t {
  Music = 1,
  Effects = 2,
};

// One volume slider: a track, a progress bar showing the left part of its
// picture and a thumb that runs from 0 to the track's width.
struct VolumeSlider {
  // The container, tagged with the slider id; the focus item of the slider.
  NodeHandle root_node;
  NodeHandle bar_node;
  NodeHandle thumb_node;
  // The container's content size: per axis the larger of track and thumb.
  Size2 box_size;
  // The progress picture's full size in pixels.
  Size2 bar_pixels;
  float track_width = 0.0f;
  float thumb_width = 0.0f;
  // 0..1 once set; at build the stored setting as it stands.
  float value = 0.0f;
  // Also the container's tag; none until the slider is built.
  SliderId slider_id{};
  bool enabled = true;
  bool grabbed = false;
};

// What the touch in progress holds, by what its press hit.
struct SliderPress {
  std::size_t slider = 0;
};
struct SkinPress {
  std::size_t picture = 0;
};
struct ListDragPress {
  // The press point until the drag starts, then the last pointer point.
  Vec2 last;
  bool dragging = false;
};
using OptionPress = std::variant<std::monostate, SliderPress, SkinPress, ListDragPress>;

struct OptionScene {
  // Music (id 1), then effects (id 2).
  std::vector<VolumeSlider> sliders;
  // The picture of every skin cell, in list order.
  std::vector<NodeHandle> skin_pictures;
  // Sprite-frame names of the skin pictures by skin index.
  std::vector<std::string> skin_buttons;
  // The four section titles, in build order.
  std::vector<NodeHandle> section_labels;
  std::optional<SeasonBackground> background;
  OptionPress press;
  NodeHandle layer;
  // BACK, i, TUTORIAL and the speedometer selector.
  NodeHandle menu;
  NodeHandle speedometer_button;
  // The clipping window of the skin list, and the list it scrolls.
  NodeHandle skin_clip;
  Size2 view_size;
  NodeHandle skin_list;
  NodeHandle credits_panel;
  // Units per step while the list coasts.
  float coast_speed = 0.0f;
  float background_phase = 0.0f;
  std::int32_t current_skin = 0;
  bool coasting = false;
  // The loader restarted by the scene has not completed: the scene is locked.
  bool loading = true;
  // The back action is accepted (from 0.5 s after the build).
  bool back_enabled = false;
};

}  // namespace q
