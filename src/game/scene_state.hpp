#pragma once
// The boxed states of the scenes, filled by the menu and play code, and which
// scene a box holds.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/color.hpp"
#include "base/geometry.hpp"
#include "data/gallery_table.hpp"
#include "data/save_store.hpp"
#include "game/options/state.hpp"
#include "game/play/play_records.hpp"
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

// The play states of a run. Kind 0 exists only while the run is entered,
// before its first state is set.
enum class PlayStateKind : std::int32_t {
  // No state saved (PlayScene::saved_play_state); all bits set.
  None = -1,
  Entering = 0,
  Loading = 1,
  Start = 2,
  Ready = 3,
  Flight = 4,
  Pause = 5,
  Result = 6,
};

// The fields but the kind are filled only for the result.
struct PlayState {
  PlayStateKind kind = PlayStateKind::Loading;
  float distance = 0.0f;
  // Degrees.
  float angle = 0.0f;
  // 0 to 100.
  float power = 0.0f;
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

// The state of one run, in the order of its fields. Until the scene is built
// every node handle but play_root names one detached placeholder node.
struct PlayScene {
  // ---- Flight ----
  std::optional<std::size_t> last_spawned;
  std::deque<std::size_t> cast_queue;
  bool gauge_label_shown = false;
  float gauge_label_value = 0.0f;
  Vec2 saved_velocity;
  // World units per second.
  Vec2 velocity;
  // x of the launched character: the score.
  float distance = 0.0f;
  // y; 0 is the ground.
  float height = 0.0f;
  float spin = 0.0f;
  float launch_power = 0.0f;
  // Degrees.
  float launch_angle = 0.0f;
  float slow_steps = 0.0f;
  float slow_step = 0.0f;
  float next_spawn_distance = 0.0f;
  std::uint32_t hud_counter = 0;
  std::uint32_t firework_counter = 0;
  std::int32_t tap_result = 0;
  std::int32_t crash_gauge_state = 0;
  float crash_gauge = 0.0f;
  std::int32_t falling_crashes_left = 0;
  float base_step = 0.0f;
  float tap_window = 0.0f;
  std::int32_t special_mode = 0;
  float mode_gauge = 0.0f;
  std::uint32_t crash_stat_bits = 0;
  std::uint32_t special_bits = 0;
  std::uint32_t block_count = 0;
  std::uint32_t tomoki_sakuraba_hits = 0;
  std::int32_t pending_mode = 0;
  std::uint32_t kick_count = 0;
  bool cruise = false;
  bool aerial_crash_idle = false;
  bool flat_flight = false;
  bool youko_gate = false;
  // touko, misato, kiri, miki.
  std::array<bool, 4> special_flags{};
  bool combo_pending = false;
  bool cff_ready = false;
  bool record_mark_shown = false;
  bool aerial_crash_available = false;
  bool aerial_crash_ready = false;
  bool speedometer_hidden = false;
  // A demonstration or tutorial lesson: no result, no achievements of the
  // flight.
  bool no_records = false;
  bool auto_tap = false;
  bool cff_spent = false;
  // Grows with every restriction of the cast; the cast's delayed calls made
  // before it do nothing.
  std::uint32_t cast_epoch = 0;

  // ---- Cast and optional parts ----
  CastMember heroine;
  CastMember youko_block;
  std::vector<CastMember> cast;
  std::optional<FireworksShow> fireworks_show;
  // The name the run was entered with; none in a normal or tutorial run.
  std::optional<std::string> demonstration_name;
  std::optional<Demonstration> demonstration;
  std::optional<Tutorial> tutorial;
  BackgroundLayers background_layers;

  // ---- States and nodes ----
  PlayState play_state{PlayStateKind::Entering};
  PlayState saved_play_state{PlayStateKind::None};
  NodeHandle flyer_node;
  NodeHandle flyer_body_node;
  NodeHandle wind_lines_node;
  NodeHandle mode_gauge_label;
  // -1 when off.
  std::int32_t wobble_counter = -1;
  std::int32_t squash_counter = -1;
  std::uint32_t cruise_voice = 0;
  bool flyer_hidden = false;
  // Child of the Game's root with tag 4660.
  NodeHandle play_root;
  NodeHandle world_layer;
  NodeHandle near_background;
  NodeHandle far_background;
  NodeHandle effect_layer;
  NodeHandle launch_meter;
  NodeHandle record_label;
  NodeHandle best_record_label;
  NodeHandle speed_group;
  NodeHandle speed_label;
  NodeHandle speed_arrow;
  NodeHandle height_marker;
  NodeHandle height_marker_icon;
  NodeHandle height_label;
  NodeHandle special_prompt;
  NodeHandle specials_panel;
  NodeHandle approach_indicator;
  NodeHandle approach_lines;
  NodeHandle pause_button_menu;
  NodeHandle pause_panel;
  NodeHandle pause_menu;
  NodeHandle aerial_icon;
  NodeHandle crash_gauge_group;
  NodeHandle crash_gauge_label;
  // 0 horizontal speed, 1 vertical speed, 2 speed with the arrow.
  std::int32_t speedometer_mode = 2;
  std::int32_t approach_counter = 0;
  // A gallery page shown over the run.
  std::optional<GalleryPageScene> open_gallery_page;
  std::optional<NodeHandle> firework_flash;
  // Speed 27.8, speed 83.3, height 100, height 332.6 reached.
  std::array<bool, 4> award_flags{};
  // The launch meter's result: degrees, and 0 to 100.
  float chosen_angle = 0.0f;
  float chosen_power = 0.0f;
  std::uint32_t prompt_voice = 0;
  float beach_object_base = 400.0f;
  // The stored best distance, read when a normal run starts.
  float best_record = 0.0f;
  float play_timer = 0.0f;
  float speed_lines_timer = 0.0f;
  // The power bar pulses and a release finishes the launch meter.
  bool release_gate = false;
  bool special_shine = false;
  // The loading wait has built the scene.
  bool scene_built = false;
  Color3 hud_color{0, 0, 0};

  // The detached Empty node that the handles name until the build.
  NodeHandle placeholder_node;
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
