#pragma once
// The run's boxed state, the PlayScene, and the records it holds besides its
// own fields: the cast members, the background layers, the fireworks show,
// the tutorial with its message box and the demonstration. Plain data; the
// play code fills and reads them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/color.hpp"
#include "base/geometry.hpp"
#include "node/node_content.hpp"
#include "node/node_handle.hpp"
#include "text/truetype.hpp"

namespace q::play {

// ---- Cast ----

// A cast member's reaction state.
enum class CastState : std::int32_t {
  Pending = -1,
  Normal = 0,
  Crash = 1,
  Combo = 2,
  Blocked = 3,
  CffChance = 4,
};

// One key of a member's special path, reached at its step.
struct CastKeyframe {
  // Logical units per step.
  Vec2 velocity;
  // Degrees per step.
  float spin = 0.0f;
  // Logical units, applied once when the key is reached.
  Vec2 jump;
};

// One character of a run: its two nodes, its place and hit box in the run
// and its reaction state.
struct CastMember {
  // youko_block only: the member it stands in for.
  std::optional<std::size_t> blocked_member;
  // Indices of the bones the cast code moves, in the armature's bone list.
  std::vector<std::uint64_t> bones;
  // Under the world layer, tagged with the id; hidden when made.
  NodeHandle outer_node;
  // The ArmatureNode under outer_node (tag 999, z-order 1).
  NodeHandle armature_node;
  // Strength and angle in degrees of the member's own kick.
  Vec2 kick;
  std::map<std::int32_t, CastKeyframe> keyframes;
  std::uint32_t id = 0;
  // Distance at which the member stands.
  float x = -1.0f;
  float screen_offset = 0.0f;
  float hit_margin = 0.5f;
  float hit_height = 0.5f;
  float hit_x0 = 0.0f;
  float hit_x1 = 0.0f;
  float hit_y1 = 0.0f;
  std::uint32_t next_id = 0;
  CastState state = CastState::Pending;
  std::int32_t step = 0;
  Vec2 key_velocity;
  float key_spin = 0.0f;
  Vec2 key_jump;
  float spin_speeds[3] = {0.0f, 0.0f, 0.0f};
  // Heroine only: the launch angle.
  float start_angle = 0.0f;
  bool placed = false;
  bool passed = false;
  bool armed = false;
  bool active = false;
  bool awaiting_tap = false;
  bool alt_voice = false;
  bool special_running = false;
  bool completion_armed = false;
  bool frame_events_armed = false;
  std::uint8_t slot = 0;
};

// ---- Backgrounds ----

// Two nodes placed a spacing apart.
struct NodePair {
  NodeHandle first;
  NodeHandle second;
};

struct WayToSchoolLayers {
  std::vector<NodeHandle> rail;
  std::vector<NodeHandle> woods0;
  std::vector<NodeHandle> woods1;
  std::vector<NodeHandle> woods2;
  std::vector<NodeHandle> mountain;
  NodeHandle shrine;
  NodePair clouds_a;
  NodePair clouds_b;
};

struct LastSummerLayers {
  std::vector<NodeHandle> shorefront;
  std::vector<NodeHandle> shoreback;
  std::vector<NodeHandle> palms;
  std::vector<NodeHandle> sealine;
  NodeHandle beach_object;
  NodeHandle island_1;
  NodeHandle island_2;
  NodePair clouds_a;
  NodePair clouds_b;
};

struct FireworkShowLayers {
  std::vector<NodeHandle> n_woods0;
  std::vector<NodeHandle> n_woods1;
  std::vector<NodeHandle> n_rail;
  std::vector<NodeHandle> lights;
  std::vector<NodeHandle> n_mountain;
  std::vector<NodeHandle> nightscape;
};

// The layers of the run's skin; monostate before the scene is built.
using BackgroundLayers = std::variant<std::monostate, WayToSchoolLayers, LastSummerLayers, FireworkShowLayers>;

// ---- Fireworks ----

// One particle of a burst; a negative vy moves upwards.
struct FireworkParticle {
  float x = 0.0f;
  float y = 0.0f;
  float vx = 0.0f;
  float vy = 0.0f;
};

// One rocket and its burst.
struct Firework {
  // They exist, all at the burst point, while the rocket climbs.
  std::vector<FireworkParticle> particles;
  // Oldest first: the rocket's snapshots hold its one position, the burst's
  // every particle's position in particle order.
  std::deque<std::vector<Vec2>> trail;
  // Ring r of the burst takes entry r - 1 (its red, green and blue).
  std::vector<ColorF> palette;
  // Snapshots the burst keeps: a step that leaves this many or more drops
  // the oldest.
  std::size_t trail_length = 5;
  // Multiplies the particles' speeds; 1.8 or more flashes the screen.
  float strength = 0.0f;
  Vec2 rocket_position;
  // A negative y moves upwards.
  Vec2 rocket_velocity;
  // Particles of the first ring; ring r holds r times as many.
  std::int32_t ring_size = 0;
  // Seconds left after the burst.
  float life = 0.0f;
  float total_life = 0.0f;
  // The y at which the rocket bursts.
  float burst_height = 0.0f;
  bool burst = false;
};

struct FireworksShow {
  // Oldest first.
  std::vector<Firework> fireworks;
  NodeHandle firework_layer;
  // The TriangleList (kTagFireworkTriangles under firework_layer); its visible flag
  // switches the show on and off.
  NodeHandle firework_triangles;
  float firework_life = 2.0f;
  // The most fireworks a launch lets live at once, and the particle count
  // of every firework's first ring.
  std::uint32_t max_fireworks = 8;
};

// ---- Tutorial, message box, demonstration ----

// The tutorial's speech box: a panel with a face, a text typed out one
// character per step and a dagger shown once the text is complete.
struct MessageBox {
  // The current text's non-empty lines, trimmed.
  std::vector<std::string> lines;
  // Typed so far; lines joined by line feeds.
  std::string shown_text;
  // The invisible layer holding the box (kTagMessageBox on the play root).
  NodeHandle container;
  NodeHandle panel;
  NodeHandle label;
  NodeHandle face;
  NodeHandle dagger;
  // Width (always 400) and height.
  Size2 size{400.0f, 125.0f};
  // The line being typed and the byte offset inside it.
  std::uint64_t line_index = 0;
  std::uint64_t byte_index = 0;
  TextAlignment align_h = TextAlignment::Left;
  VerticalAlignment align_v = VerticalAlignment::Top;
  float font_size = 18.0f;
  // The face is visible and the text sits beside it.
  bool face_shown = true;
  bool typing = false;
  // The whole text is shown.
  bool finished = false;
};

// No step for the tutorial to go back to.
inline constexpr std::uint8_t kNoReturnStep = 255;
// A crash gauge state no level has: the next level shown redraws the gauge.
inline constexpr std::int32_t kCrashGaugeRedraw = -1;

struct Tutorial {
  std::optional<MessageBox> message_box;
  Vec2 press_point;
  NodeHandle menu;
  NodeHandle skip_button;
  std::int32_t sub_step = 0;
  // The member the repeating cast demonstration shows next.
  std::int32_t cycle_index = 0;
  // Aerial crashes re-armed during the aerial-crash lesson.
  std::int32_t crash_count = 0;
  // Seconds of the lesson's flight.
  float step_timer = 0.0f;
  // Seconds after which the lesson acts; 0 or less: none.
  float time_limit = 0.0f;
  float intro_delay = 2.0f;
  // The tutorial was started from the options; its end returns there.
  bool from_options = false;
  // The flight is frozen between messages.
  bool hold = true;
  // The next update sets hold, after one flight step.
  bool hold_requested = false;
  bool intro_pending = false;
  // The current press moved 20 units or more: its release advances nothing.
  bool tap_cancelled = false;
  std::uint8_t step = 0;
  // The step a time-limited lesson goes back to, or kNoReturnStep.
  std::uint8_t return_step = kNoReturnStep;
};

struct Demonstration {
  // The character name (the gallery content's hint).
  std::string name;
  // The button column's Menu (kTagDemonstrationMenu on play_root).
  NodeHandle menu;
  // Seconds of flight of the current demonstration.
  float timer = 0.0f;
  // Seconds after which it ends; 0 or less: no time end.
  float duration = 0.0f;
  // The flight does not advance (the buttons are offered).
  bool frozen = false;
  // The next flight update sets frozen.
  bool freeze_requested = false;
  // The heroine's aerial crash is due 0.5 s into the demonstration.
  bool aerial_pending = false;
  // The ready sequence is due on the next flight update.
  bool ready_pending = false;
  // The demonstration ends 2 s into its flight.
  bool short_end = false;
};

// ---- The run ----

// The flight's special mode, which a CFF special starts: each one changes
// the kicks or the flight until its gauge is used up.
// The cast's tap window (stored as its signed 32-bit number).
enum class TapResult : std::int32_t {
  Waiting = -1,
  Expired = 0,
  Tapped = 1,
};

enum class SpecialMode : std::int32_t {
  Misato = 0,
  Touko = 1,
  Kiri = 2,
  Miki = 3,
  None = 99,
};

// The modes with a special flag, in the order PlayScene::special_flags
// stores their flags.
inline constexpr std::array kFlaggedModes{SpecialMode::Touko, SpecialMode::Misato, SpecialMode::Kiri,
                                          SpecialMode::Miki};

// What the speed display shows.
enum class SpeedometerMode : std::int32_t {
  // The horizontal speed.
  Horizontal = 0,
  // The vertical speed, the arrow pointing up or down.
  Vertical = 1,
  // The speed along the flight, the arrow along its direction.
  AlongFlight = 2,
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
  TapResult tap_result = TapResult::Expired;
  // The level the crash gauge shows, or kCrashGaugeRedraw.
  std::int32_t crash_gauge_state = 0;
  float crash_gauge = 0.0f;
  std::int32_t falling_crashes_left = 0;
  float base_step = 0.0f;
  float tap_window = 0.0f;
  // Zero at creation, as every flight field; a flight starts with None.
  SpecialMode special_mode = SpecialMode::Misato;
  float mode_gauge = 0.0f;
  std::uint32_t crash_stat_bits = 0;
  std::uint32_t special_bits = 0;
  std::uint32_t block_count = 0;
  std::uint32_t tomoki_sakuraba_hits = 0;
  SpecialMode pending_mode = SpecialMode::Misato;
  std::uint32_t kick_count = 0;
  bool cruise = false;
  bool aerial_crash_idle = false;
  bool flat_flight = false;
  bool youko_gate = false;
  // By the order of kFlaggedModes; read and written through special_flag.
  std::array<bool, kFlaggedModes.size()> special_flags{};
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
  // Child of the Game's root tagged kTagPlayRoot.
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
  SpeedometerMode speedometer_mode = SpeedometerMode::AlongFlight;
  std::int32_t approach_counter = 0;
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

// The run's special flag of the mode, one of kFlaggedModes (any other mode is
// fatal).
bool& special_flag(PlayScene& run, SpecialMode mode);
bool special_flag(const PlayScene& run, SpecialMode mode);

}  // namespace q::play
