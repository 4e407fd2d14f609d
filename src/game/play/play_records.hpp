#pragma once
// The records a PlayScene holds besides its own fields: the cast members,
// the background layers, the fireworks show, the tutorial with its message
// box and the demonstration. Plain data; the play code fills and reads them.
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

namespace q {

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
  // The TriangleList (tag 100 under firework_layer); its visible flag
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
  // The invisible layer holding the box (tag 8000 on the play root).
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
  // 255: none.
  std::uint8_t return_step = 255;
};

struct Demonstration {
  // The character name (the gallery content's hint).
  std::string name;
  // The button column's Menu (tag 9998 on play_root).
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

}  // namespace q
