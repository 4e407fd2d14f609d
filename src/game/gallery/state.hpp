#pragma once
// The gallery's boxed states: the grid's cells and touch, and the page shown
// (as the scene, or over a run).
#include <array>
#include <cstdint>
#include <optional>

#include "base/geometry.hpp"
#include "data/gallery_table.hpp"
#include "game/season_background_state.hpp"
#include "node/node_handle.hpp"

namespace q {

struct GalleryPageScene {
  // Only music pages have one.
  std::optional<SeasonBackground> background;
  // The page's root: its own layer, or the run's play root for an animation.
  NodeHandle page_layer;
  // Page clock (ms) at which a pending single tap is confirmed.
  std::optional<float> tap_deadline;
  Vec2 press_point;
  // Page clock (ms) of the last press.
  float press_time = 0.0f;
  // Taps since the first pending tap; kBannerPressed while the banner is held.
  std::int32_t tap_count = 0;
  // The current press moved 20 units or more.
  bool dragged = false;
  // The composer banner of a music page.
  std::optional<NodeHandle> banner;
  std::int32_t content_id = -1;
  ContentType content_type = ContentType::Picture;
  float background_phase = 0.0f;
  // Milliseconds since the page was built.
  float clock = 0.0f;
  bool back_enabled = false;
};

// The tap count of a press held on the composer banner.
inline constexpr std::int32_t kBannerPressed = -1;

// One cell of the gallery grid.
struct GalleryCell {
  bool earned = false;
  // The icon sprite; meaningful only while earned.
  NodeHandle icon;
};

// What the current touch of the gallery grid holds.
enum class GalleryPress : std::uint8_t { Thumbnail = 0, CellDrag = 1, None = 2 };

struct GalleryScene {
  // Index = content id.
  std::array<GalleryCell, 36> cells{};
  std::optional<SeasonBackground> season_background;
  NodeHandle layer;
  NodeHandle menu;
  // The large thumbnail sprite.
  NodeHandle thumbnail;
  // The 216 x 216 container the pointer is mapped into.
  NodeHandle grid;
  // The halo behind the selected icon.
  NodeHandle highlight;
  // Id of the selected cell, -1 for none.
  std::int32_t selected = -1;
  float phase = 0.0f;
  bool view_enabled = true;
  bool drag_enabled = true;
  bool back_enabled = false;
  GalleryPress press_state = GalleryPress::None;
};

}  // namespace q
