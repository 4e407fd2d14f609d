#pragma once
// A running skeletal animation: the movement clock with its loop handling and
// movement events, and per bone a clock of its own, the key-frame interval it
// is in, easing, blending from the previous pose and frame events.
//
// Time counts in frames of 1/60 s; each step advances an armature once.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "armature/armature_event.hpp"
#include "assets/armature_data.hpp"
#include "node/affine_transform.hpp"
#include "node/node_content.hpp"

namespace q {

// The phase a movement (or one bone of it) is in.
enum class LoopMode : std::uint8_t {
  // A movement of duration 0: no clock.
  SingleFrame = 0,
  // Played once, in its transition.
  OnceTransition = 1,
  // Looping, in its transition.
  LoopTransition = 2,
  // Looping, in its passes.
  LoopPass = 4,
  // Played once, in its pass.
  OncePass = 6,
};

// One bone of a running armature.
struct BoneState {
  // The movement this bone follows; none when the current movement has no
  // key frames for it.
  std::optional<std::string> movement;
  // The start of the current interpolation.
  FrameData from;
  // Only the transform is used: the difference from `from` to the end.
  FrameData between;
  // The current pose relative to the bone's setup transform.
  FrameData pose;
  float speed = 1.0f;
  float percent = 0.0f;
  std::int32_t duration = 0;
  std::int32_t tween_easing = 0;
  std::int32_t tween_duration = 0;
  float current_frame = 0.0f;
  std::int32_t next_frame = 0;
  LoopMode loop_mode = LoopMode::OnceTransition;
  bool complete = true;
  bool paused = false;
  bool playing = false;
  // Key-frame indices of the current interval.
  std::uint64_t from_index = 0;
  std::uint64_t to_index = 0;
  // Easing of the current interval (its first key frame's).
  std::int32_t frame_tween_easing = 0;
  // frame_index of the interval's first key frame, and frames to its last.
  std::int32_t interval_start = 0;
  std::int32_t interval_length = 0;
  // The time has reached the last key frame.
  bool past_last = false;
  // Added to the bone's translation when drawn (written by the run).
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  // The display shown, -1 none.
  std::int32_t display_index = -1;
  // Drawing order key: the bone's z plus the key frame's.
  std::int32_t z = 0;
  // Radians, added to skew x and subtracted from skew y when drawn.
  float rotation = 0.0f;
  // Multiplied in when drawn.
  Color4 tint{255, 255, 255, 255};

  // The key frames `movement` names for this bone, kept with it: the data is
  // never changed while the armature holds it.
  const MovementBoneData* movement_bone = nullptr;
};

// What the drawer keeps of a bone's display between draws: the frame is
// looked up again only when the display index or the frame cache changed,
// and the sprite made again only when the frame found differs.
struct BoneDisplayMemo {
  std::int32_t display_index = -1;
  // The frame cache's change count at the lookup; 0 before the first.
  std::uint64_t frames_version = 0;
  // Null when the lookup found none.
  std::shared_ptr<const SpriteFrame> frame;
  SpriteContent content;
  AffineTransform local;
};

struct Armature {
  // One per bone of `data`, same order.
  std::vector<BoneState> bones;
  // Events produced since the queue was last handed over.
  std::vector<ArmatureEvent> event_queue;
  std::optional<std::string> movement;
  // Frames advanced per 1/60 s.
  float speed = 1.0f;
  // Progress of the current phase; 1 ends it.
  float percent = 0.0f;
  std::int32_t duration = 0;
  std::int32_t tween_easing = 0;
  // Frames of one pass after the transition.
  std::int32_t tween_duration = 0;
  float current_frame = 0.0f;
  // Length of the current phase in frames.
  std::int32_t next_frame = 0;
  LoopMode loop_mode = LoopMode::OnceTransition;
  bool complete = true;
  // The clock stands still (set and cleared by the run).
  bool paused = false;
  bool playing = false;
  SharedArmatureData data;
  // Multiplies every movement's speed scale.
  float speed_scale = 1.0f;
  // Frame events are not queued.
  bool events_muted = false;

  // The drawer's per-bone memo and sort scratch (drawing changes nothing else).
  mutable std::vector<BoneDisplayMemo> display_memo;
  mutable std::vector<std::uint32_t> draw_order;
};

// A new armature of the record: no movement, complete, every bone hidden.
Armature make_armature(SharedArmatureData data);

// Starts the movement of that name; a name the data lacks changes nothing.
// A negative `loop` uses the movement's own looping flag, any other value
// plays it once. Events produced while starting are dropped.
void play_animation(Armature& armature, std::string_view movement_name, std::int32_t loop);

// Jumps the current movement to the frame and plays on from there. Frame
// events on the way are not reported; movement events wait in the queue for
// the next step. A frame at or beyond the duration, or no movement, does
// nothing.
void goto_frame(Armature& armature, std::int32_t frame);

// Advances the movement and every bone by dt seconds (nothing when dt > 1)
// and hands over the whole event queue, leaving it empty.
std::vector<ArmatureEvent> advance_armature(Armature& armature, float dt);

}  // namespace q
