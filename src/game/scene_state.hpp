#pragma once
// The boxed states of the scenes, filled by the menu and play code, and which
// scene a box holds.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/geometry.hpp"
#include "data/gallery_table.hpp"
#include "data/save_store.hpp"
#include "game/option_state.hpp"
#include "game/scene_request.hpp"
#include "game/season_background_state.hpp"
#include "node/node_handle.hpp"

namespace q {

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

enum class PlayStateKind : std::int32_t {
  // No state saved (PlayScene::saved_play_state).
  None = -1,
  Loading = 1,
  Start = 2,
  Ready = 3,
  Flight = 4,
  Pause = 5,
  Result = 6,
};

struct PlayState {
  PlayStateKind kind = PlayStateKind::Loading;
  float distance = 0.0f;
  float launch_angle = 0.0f;
  float launch_power = 0.0f;
};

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

struct Tutorial {
  bool came_from_options = false;
  bool running = false;
  std::uint32_t step = 0;
};

struct PlayScene {
  // Null until the run's entry sets it.
  NodeHandle play_root;
  PlayState play_state;
  PlayState saved_play_state{PlayStateKind::None};
  std::optional<GalleryPageScene> open_gallery_page;
  std::optional<Tutorial> tutorial;
  bool meter_release_armed = false;
  std::optional<std::string> demonstration;
};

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

using SceneBox =
    std::variant<std::monostate, std::unique_ptr<TitleScene>, std::unique_ptr<PlayScene>, std::unique_ptr<OptionScene>,
                 std::unique_ptr<GalleryScene>, std::unique_ptr<GalleryPageScene>>;

// The scene whose state the box holds (Run for a PlayScene); none when empty.
std::optional<Scene> scene_kind(const SceneBox& scene);

}  // namespace q
