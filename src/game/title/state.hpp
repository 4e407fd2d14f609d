#pragma once
// The title scene's boxed state: the loading letters, the menu letters'
// fly-in and the phase the title is in.
#include <cstdint>
#include <vector>

#include "base/geometry.hpp"
#include "node/node_handle.hpp"

namespace q {

// The tag, under the title's layer, of the falling copy of the sound
// switch's old word.
inline constexpr std::int32_t kFallingTextTag = 1200;

// The title's sub-state: what enter_title_phase last set up.
enum class TitlePhase : std::uint8_t {
  // The "NOW}LOADING" label.
  Loading = 0,
  // The loading glyphs fly out.
  LoadingDone = 1,
  MainMenu = 2,
  // The title text alone.
  TitleText = 3,
  // Entered, before the first phase.
  None = 4,
};

// One letter of the loading label: its hop while the loader works and its
// flight out once loading is complete. Counters count game steps.
struct LoadingGlyph {
  NodeHandle node;
  Vec2 home_position;
  Vec2 end_offset{125.0f, 15.0f};
  // Steps into each 60-step cycle at which the hop starts.
  float bounce_offset = 0.0f;
  float hop_length = 40.0f;
  float bounce_counter = 40.0f;
  // Whole turns during the flight out: -1 to 2.
  float spin_turns = 0.0f;
  // The height of the flight's arc along each axis.
  Vec2 swoop;
  float delay = 0.0f;
  float flight_total = 80.0f;
  float time_left = 80.0f;
};

// One letter of the main menu's intro, thrown in from the bottom right.
struct FlyInGlyph {
  NodeHandle node;
  Vec2 home_position;
  float home_scale = 1.0f;
  // Degrees per step of time left.
  float spin = 0.0f;
  Vec2 start_point;
  std::int32_t delay = 10;
  float duration = 40.0f;
  float time_left = 40.0f;
  // a and b of the arc a t^2 + b t added to the straight line.
  Vec2 arc;
};

struct TitleScene {
  // Empty outside the loading display.
  std::vector<LoadingGlyph> glyph_records;
  // Refilled by each build of the main menu.
  std::vector<FlyInGlyph> fly_in_records;
  // The layer tagged 4660, parent of every title node; null until the entry
  // sets it.
  NodeHandle layer;
  // Set by the loader once loading is (nearly) complete.
  bool loading_complete = false;
  // Entered back from the options or the gallery: no intro.
  bool from_menu = false;
  bool intro_done = false;
  // What the sound switch shows.
  bool sound_on = false;
  TitlePhase state = TitlePhase::None;
  // Loading-display steps taken; paces the display when the label has no
  // glyphs to count the cycles.
  std::uint32_t loading_steps = 0;
};

}  // namespace q
