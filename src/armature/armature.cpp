// Armature animation.
//
// Sections: frame differences and interpolation; the key-frame search;
// play_animation; advance_armature; goto_frame.
#include "armature/armature.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include "base/fatal.hpp"
#include "base/game_step.hpp"

namespace q {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;
// A key frame with this easing freezes the pose for its interval.
constexpr std::int32_t kFrozenEasing = 10000;

// An index outside the bone states goes to fatal_error instead of reading past the vector.
BoneState& bone_at(Armature& armature, std::size_t index) {
  if (index >= armature.bones.size()) fatal_error("indice d'os hors limites");
  return armature.bones[index];
}

// Needs the data record as well as a valid index, as the static bones live in the shared record.
const BoneData& bone_data_at(const Armature& armature, std::size_t index) {
  if (!armature.data || index >= armature.data->bones.size()) fatal_error("indice d'os hors limites");
  return armature.data->bones[index];
}

// a - b and a + b on 32-bit integers from the file, wrapping instead of
// overflowing.
std::int32_t wrapping_sub(std::int32_t a, std::int32_t b) {
  // Unsigned subtraction is defined to wrap where signed overflow is not: 5 - (-2147483648) gives
  // -2147483643.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// ---- Frame differences and interpolation ----

float wrap_angle(float value) {
  // Corrects by one turn at most, so the result lies within half a turn only for inputs within
  // three half turns. For example 4.0 becomes about -2.28, the short way round.
  if (value > kPi) value -= kTwoPi;
  if (value < -kPi) value += kTwoPi;
  return value;
}

// Writes to - from per component. The has_colour flag of `out` is read before it is written, so
// the same `between` transform must be passed in again for each bone.
void frame_delta(FrameTransform& out, const FrameTransform& from, const FrameTransform& to, bool wrap) {
  out.x = to.x - from.x;
  out.y = to.y - from.y;
  out.skew_x = to.skew_x - from.skew_x;
  out.skew_y = to.skew_y - from.skew_y;
  out.scale_x = to.scale_x - from.scale_x;
  out.scale_y = to.scale_y - from.scale_y;
  // Once a bone's difference has colour, every later one computes it too.
  if (out.has_colour || from.has_colour || to.has_colour) {
    out.colour_a = to.colour_a - from.colour_a;
    out.colour_r = to.colour_r - from.colour_r;
    out.colour_g = to.colour_g - from.colour_g;
    out.colour_b = to.colour_b - from.colour_b;
    out.has_colour = true;
  } else {
    // Zeroed so that no stale colour difference stays behind the cleared flag.
    out.colour_a = out.colour_r = out.colour_g = out.colour_b = 0.0f;
    out.has_colour = false;
  }
  // Blends into a movement ask for the short way round; the steps between key frames pass false
  // and keep the full turn the data describes.
  if (wrap) {
    out.skew_x = wrap_angle(out.skew_x);
    out.skew_y = wrap_angle(out.skew_y);
  }
}

// The arguments are copies: callers pass the bone's own pose.
void tween_bone(Armature& armature, std::size_t index, FrameData from, const FrameData& to, bool wrap) {
  BoneState& bone = bone_at(armature, index);
  // A bone that appears starts right at the end pose: `to` minus itself is a zero difference, so
  // no progress value can move it from there.
  if (from.display_index < 0 && to.display_index >= 0) {
    bone.from = to;
    frame_delta(bone.between.transform, to.transform, to.transform, wrap);
  } else if (from.display_index >= 0 && to.display_index < 0) {
    // A bone that disappears holds its last shown pose, again through a zero difference.
    bone.from = from;
    frame_delta(bone.between.transform, to.transform, to.transform, wrap);
  } else {
    bone.from = from;
    frame_delta(bone.between.transform, from.transform, to.transform, wrap);
  }
  // A start frame that does not tween is copied whole into the pose. The flag is then set back to
  // true because play_animation may pass this pose as the next `from`, and a false flag there
  // would hold the blend at its start.
  if (!from.tween) {
    bone.pose = from;
    bone.pose.tween = true;
  }
  // Every negative index is stored as -1.
  bone.display_index = from.display_index < 0 ? -1 : from.display_index;
  bone.pose.z = from.z;
  // The drawing order is absolute: key frame z 2 on a bone with z 5 gives 7.
  bone.z = from.z + bone_data_at(armature, index).z;
}

// What apply_bone_tween writes into the pose's transform, from `pose`.
FrameTransform tweened_transform(const BoneState& bone, const FrameTransform& pose, float p) {
  // A start frame without tweening holds its values for the whole interval.
  if (!bone.from.tween) p = 0.0f;
  const FrameTransform& f = bone.from.transform;
  const FrameTransform& d = bone.between.transform;
  // Starting from the old pose keeps its colours and colour flag when the difference carries none.
  FrameTransform out = pose;
  out.x = f.x + d.x * p;
  out.y = f.y + d.y * p;
  out.skew_x = f.skew_x + d.skew_x * p;
  out.skew_y = f.skew_y + d.skew_y * p;
  out.scale_x = f.scale_x + d.scale_x * p;
  out.scale_y = f.scale_y + d.scale_y * p;
  if (d.has_colour) {
    out.colour_a = f.colour_a + d.colour_a * p;
    out.colour_r = f.colour_r + d.colour_r * p;
    out.colour_g = f.colour_g + d.colour_g * p;
    out.colour_b = f.colour_b + d.colour_b * p;
    out.has_colour = true;
  }
  return out;
}

// Replaces only the transform; the pose's display index and z are set elsewhere.
void apply_bone_tween(BoneState& bone, float p) {
  bone.pose.transform = tweened_transform(bone, bone.pose.transform, p);
}

// Maps linear progress to eased progress, with 0 going to 0 and 1 to 1 in every case. At t = 0.5,
// case 4 gives 0.25 and case 5 gives 0.75. Values without a case stay linear.
float ease(std::int32_t easing, float t) {
  switch (easing) {
    case 1:
      return 1.0f - std::cos(t * kHalfPi);
    case 2:
      return std::sin(t * kHalfPi);
    case 3:
      return -0.5f * (std::cos(t * kPi) - 1.0f);
    case 4:
      return t * t;
    case 5:
      return -t * (t - 2.0f);
    // Two halves that meet at 0.5: for t = 0.5, u is 1 and the second formula gives -0.5 * (0 - 1)
    // = 0.5.
    case 6: {
      const float u = 2.0f * t;
      if (u < 1.0f) return 0.5f * u * u;
      return -0.5f * ((u - 1.0f) * (u - 3.0f) - 1.0f);
    }
    case 7:
      return t * t * t;
    case 8: {
      const float s = t - 1.0f;
      return s * s * s + 1.0f;
    }
    case 9: {
      // The cubic halves also meet at 0.5: u = 1 gives s = -1 and 0.5 * (-1 + 2).
      const float u = 2.0f * t;
      if (u < 1.0f) return 0.5f * u * u * u;
      const float s = u - 2.0f;
      return 0.5f * (s * s * s + 2.0f);
    }
    default:
      return t;
  }
}

// ---- The key-frame search ----

void queue_frame_event(Armature& armature, const FrameData& frame) {
  // goto_frame sets the mute flag while its search walks over the key frames before the target.
  if (frame.event && !armature.events_muted) {
    armature.event_queue.push_back(ArmatureEvent{ArmatureEventKind::FrameEvent, std::string(), *frame.event});
  }
}

// Finds the interval of the bone's time, queues the events of the key frames
// passed and returns the eased progress within the interval. `frames` is not
// empty.
float bone_pose_at(Armature& armature, std::size_t index, const MovementBoneData& movement_bone, float p) {
  const std::vector<FrameData>& frames = movement_bone.frames;
  BoneState& bone = bone_at(armature, index);
  // A delayed bone starts its pass part way in, so its progress runs over the end and wraps: 1.25
  // becomes 0.25. Exactly 1 is kept as the end.
  if (p > 1.0f && movement_bone.delay != 0.0f) p = std::fmod(p, 1.0f);
  // Progress 1 means the last frame, not one beyond it: duration 31 at p = 0.5 gives frame 15. The
  // 64-bit step keeps the subtraction from overflowing.
  const float played = static_cast<float>(static_cast<std::int64_t>(bone.duration) - 1) * p;
  // Both values come from the file, so their sum is formed in 64 bits.
  const std::int64_t interval_end = std::int64_t{bone.interval_start} + bone.interval_length;
  // While the time stays inside the current interval, the interpolation set up earlier is reused
  // and no event is queued. After reset_interval the interval is empty, so the next call has to
  // search.
  if (played < static_cast<float>(bone.interval_start) || played >= static_cast<float>(interval_end)) {
    const FrameData& first = frames.front();
    const FrameData& last = frames.back();
    if (played < static_cast<float>(first.frame_index)) {
      // Before the first key frame the bone holds that frame. The difference is zero, so the
      // returned progress does not affect the pose.
      tween_bone(armature, index, first, first, true);
      return bone.percent;
    }
    if (played >= static_cast<float>(last.frame_index)) {
      // The first arrival at the last key frame still goes through the walk below, which queues
      // that frame's event. Later calls only hold the frame, so the event does not repeat.
      if (bone.past_last) {
        tween_bone(armature, index, last, last, true);
        return bone.percent;
      }
      bone.past_last = true;
    } else {
      bone.past_last = false;
    }
    // Walks on from the last interval, wrapping to the first key frame. Key
    // frames in ascending order find the interval within one round; out of
    // order they may not, so the walk stops after one round at the last
    // pair reached.
    const std::size_t count = frames.size();
    std::size_t from_index = 0;
    // Resumes at the end of the previous interval; an index outside this track starts at the first
    // key frame.
    std::size_t to_index = bone.to_index < count ? static_cast<std::size_t>(bone.to_index) : 0;
    for (std::size_t round = 0; round < count; ++round) {
      from_index = to_index;
      const FrameData& f = frames[from_index];
      to_index = from_index + 1 == count ? 0 : from_index + 1;
      const FrameData& t = frames[to_index];
      // Queued before the interval test, so events of skipped key frames and of the one landed on
      // are both reported. With keys 0, 10, 20, 30 and the time going from interval 0-10 to 22,
      // the events of 10 and 20 are queued.
      queue_frame_event(armature, f);
      const float start = static_cast<float>(f.frame_index);
      // The last key frame pairs with the first, whose index is usually smaller, so the range test
      // cannot accept that pair; an exact hit or past_last ends the walk there.
      if (played == start || (from_index == count - 1 && bone.past_last) ||
          (start <= played && played < static_cast<float>(t.frame_index))) {
        break;
      }
    }
    const FrameData& f = frames[from_index];
    const FrameData& t = frames[to_index];
    bone.from_index = from_index;
    bone.to_index = to_index;
    bone.interval_start = f.frame_index;
    // For the pair from last to first this is usually negative, for example 0 - 30 = -30. Such an
    // interval contains no time, so the next call enters the search branch again.
    bone.interval_length = wrapping_sub(t.frame_index, f.frame_index);
    bone.frame_tween_easing = f.tween_easing;
    tween_bone(armature, index, f, t, false);
  }
  // A zero length, as when a single key frame pairs with itself, would divide by zero.
  const float q = bone.interval_length == 0
                      ? 0.0f
                      : (played - static_cast<float>(bone.interval_start)) / static_cast<float>(bone.interval_length);
  // The key frame's own easing wins; 0 falls back to the movement's.
  const std::int32_t easing = bone.frame_tween_easing != 0 ? bone.frame_tween_easing : bone.tween_easing;
  if (easing == 0 || easing == kFrozenEasing || bone.past_last) return q;
  return ease(easing, q);
}

// ---- Clocks ----

bool is_pass(LoopMode mode) {
  return mode != LoopMode::SingleFrame && mode != LoopMode::OnceTransition && mode != LoopMode::LoopTransition;
}

// Step 1 of either level: advance the phase clock.
template <class Clock>
void run_clock(Clock& clock, float dt) {
  // The percentage may exceed 1, and callers use the excess to tell how far the step ran into the
  // next phase; current_frame is already wrapped. With length 10, frame 9 and speed 2, one game
  // step gives percent 1.1 and frame 1.
  if (clock.next_frame > 0) {
    const float frames = dt / kGameStep * clock.speed + clock.current_frame;
    const float length = static_cast<float>(clock.next_frame);
    clock.percent = frames / length;
    clock.current_frame = std::fmod(frames, length);
  } else {
    // A phase without length is over at once, which is how a movement without blending enters its
    // pass.
    clock.percent = 1.0f;
    clock.current_frame = 0.0f;
  }
}

// Keeps a length taken from the data usable as a divisor.
float at_least_one(std::int32_t value) {
  return static_cast<float>(std::max<std::int32_t>(value, 1));
}

void queue_movement_event(Armature& armature, ArmatureEventKind kind) {
  armature.event_queue.push_back(ArmatureEvent{kind, armature.movement.value_or(std::string()), std::string()});
}

// Sets `complete`, which stops advance_armature from running this clock until play_animation or
// goto_frame clears it.
void complete_movement(Armature& armature) {
  armature.percent = 1.0f;
  armature.complete = true;
  armature.playing = false;
  queue_movement_event(armature, ArmatureEventKind::MovementCompleted);
}

void advance_movement(Armature& armature, float dt) {
  run_clock(armature, dt);
  // Inside a phase the clock is all that changes; the switch handles a phase that has just ended.
  if (armature.percent < 1.0f) return;
  switch (armature.loop_mode) {
    case LoopMode::SingleFrame:
    case LoopMode::OncePass:
      complete_movement(armature);
      break;
    case LoopMode::OnceTransition:
      armature.loop_mode = LoopMode::OncePass;
      // Carries the excess of the transition into the pass. With a blend of 10 frames and percent
      // 1.2, 2 frames are left over; a pass of 40 frames then starts at 0.05. The old next_frame
      // is needed here, so it is replaced afterwards.
      armature.current_frame = static_cast<float>(armature.next_frame) * (armature.percent - 1.0f);
      armature.percent = armature.current_frame / at_least_one(armature.tween_duration);
      if (armature.percent < 1.0f) {
        armature.next_frame = armature.tween_duration;
        queue_movement_event(armature, ArmatureEventKind::MovementStarted);
      } else {
        // The excess already covers the whole pass, so the movement completes without a
        // MovementStarted event.
        complete_movement(armature);
      }
      break;
    case LoopMode::LoopTransition:
      armature.loop_mode = LoopMode::LoopPass;
      armature.percent = std::fmod(armature.percent, 1.0f);
      // Wrapped by the transition's length, so this has to come before next_frame takes the length
      // of the pass.
      armature.current_frame =
          armature.next_frame == 0 ? 0.0f : std::fmod(armature.current_frame, static_cast<float>(armature.next_frame));
      // At least 1, because run_clock treats a length of 0 as ended on every step.
      armature.next_frame = std::max<std::int32_t>(armature.tween_duration, 1);
      queue_movement_event(armature, ArmatureEventKind::MovementStarted);
      break;
    case LoopMode::LoopPass:
      // Percent stays at 1 or above until the next run_clock call computes it anew. A step that
      // covers several rounds still queues one LoopCompleted event.
      armature.current_frame = std::fmod(armature.current_frame, at_least_one(armature.next_frame));
      queue_movement_event(armature, ArmatureEventKind::LoopCompleted);
      break;
  }
}

// An empty interval at 0 contains no time, so the next bone_pose_at call searches from the first
// key frame.
void reset_interval(BoneState& bone) {
  bone.interval_start = 0;
  bone.interval_length = 0;
  bone.from_index = 0;
  bone.to_index = 0;
}

// Sets the caller's progress too, so the bone is still posed at its end in this step; from the
// next step on, advance_armature skips it.
void complete_bone(BoneState& bone, float& p) {
  p = 1.0f;
  bone.complete = true;
  bone.playing = false;
}

void advance_bone(Armature& armature, std::size_t index, float dt) {
  BoneState& bone = armature.bones[index];
  run_clock(bone, dt);
  // Without a movement the bone's clock runs but its pose is left alone.
  const MovementBoneData* movement_bone = bone.movement ? bone.movement_bone : nullptr;
  if (movement_bone == nullptr || movement_bone->frames.empty()) return;
  float p = bone.percent;
  if (p >= 1.0f) {
    switch (bone.loop_mode) {
      case LoopMode::SingleFrame:
      case LoopMode::OncePass:
        complete_bone(bone, p);
        break;
      case LoopMode::OnceTransition:
        bone.loop_mode = LoopMode::OncePass;
        // Completes here because the excess is divided by this duration below.
        if (bone.tween_duration <= 0) {
          complete_bone(bone, p);
          break;
        }
        // The same carry-over as for the armature: p = 1.2 after a blend of 10 frames, into a pass
        // of 40, gives 0.05 and current frame 2.
        p = (p - 1.0f) * static_cast<float>(bone.next_frame) / static_cast<float>(bone.tween_duration);
        if (p >= 1.0f) {
          complete_bone(bone, p);
        } else {
          bone.next_frame = bone.tween_duration;
          bone.current_frame = p * static_cast<float>(bone.tween_duration);
          // The interval may belong to the blend or an earlier pass, so the pass searches afresh.
          reset_interval(bone);
        }
        break;
      case LoopMode::LoopTransition: {
        bone.loop_mode = LoopMode::LoopPass;
        bone.next_frame = std::max<std::int32_t>(bone.tween_duration, 1);
        const float delay = movement_bone->delay;
        // A delayed bone enters its loop at 1 - delay, the pose play_animation chose as the blend
        // target: delay 0.25 and 40 frames start at frame 30 with p = 0.75. Without a delay the
        // loop starts at 0 and the excess is dropped.
        if (delay != 0.0f) {
          bone.current_frame = (1.0f - delay) * static_cast<float>(bone.next_frame);
          p = bone.current_frame / static_cast<float>(bone.next_frame);
        } else {
          bone.current_frame = 0.0f;
          p = 0.0f;
        }
        reset_interval(bone);
        break;
      }
      case LoopMode::LoopPass:
        // Only the clock wraps; p stays at 1 or above for this step. Without a delay the search
        // therefore sees the end of the track once before the next round, so the last key frame's
        // event can be queued.
        bone.current_frame = std::fmod(bone.current_frame, at_least_one(bone.next_frame));
        break;
    }
    bone.percent = p;
  }
  // The mode is read after the switch, so a bone whose transition has just ended is posed from its
  // key frames in the same step.
  if (!is_pass(bone.loop_mode)) {
    // The transition eases out of the previous pose.
    if (p < 1.0f) {
      p = std::sin(p * kHalfPi);
      bone.percent = p;
    }
  } else {
    // The eased progress within the interval is used for the pose only; bone.percent keeps the
    // progress of the phase.
    p = bone_pose_at(armature, index, *movement_bone, p);
  }
  // A frozen interval leaves the transform untouched, though its events and display index were
  // handled by the search.
  if (bone.frame_tween_easing != kFrozenEasing) apply_bone_tween(bone, p);
}

// SingleFrame and the two pass modes are returned unchanged.
LoopMode pass_of(LoopMode mode) {
  if (mode == LoopMode::LoopTransition) return LoopMode::LoopPass;
  if (mode == LoopMode::OnceTransition) return LoopMode::OncePass;
  return mode;
}

// n / max(duration - 1, 1): a movement of one frame divides by 1.
float frame_fraction(std::int32_t frame, std::int32_t duration) {
  // Frame 15 of 31 gives 0.5 and frame 30 gives 1.
  const std::int64_t last = std::max<std::int64_t>(std::int64_t{duration} - 1, 1);
  return static_cast<float>(frame) / static_cast<float>(last);
}

}  // namespace

Armature make_armature(SharedArmatureData data) {
  Armature armature;
  if (data) {
    armature.bones.resize(data->bones.size());
    for (std::size_t i = 0; i < data->bones.size(); ++i) {
      BoneState& bone = armature.bones[i];
      // The pose starts out as the full setup transform; the first play_animation subtracts the
      // setup and makes it relative.
      bone.pose.transform = data->bones[i].transform;
      bone.pose.display_index = 0;
      bone.z = data->bones[i].z;
    }
  }
  // Moved last, because the loop above reads the record.
  armature.data = std::move(data);
  return armature;
}

// ---- play_animation ----

void play_animation(Armature& armature, std::string_view movement_name, std::int32_t loop) {
  if (!armature.data) return;
  const ArmatureData& data = *armature.data;
  const auto found = data.movements.find(std::string(movement_name));
  if (found == data.movements.end()) return;
  const MovementData& movement = found->second;
  armature.movement = found->first;
  armature.duration = movement.duration;
  armature.speed = armature.speed_scale * movement.speed_scale;
  const bool looping = loop < 0 ? movement.looping : false;
  armature.complete = false;
  armature.paused = false;
  armature.playing = true;
  armature.current_frame = 0.0f;
  // The first phase is the blend. If it has no length, the advance_armature call at the end
  // already switches to the pass.
  armature.next_frame = movement.blend_duration;
  armature.tween_easing = movement.tween_easing;
  // A movement without a tween duration of its own plays one frame per frame of its data.
  const std::int32_t tween_duration = movement.tween_duration != 0 ? movement.tween_duration : movement.duration;
  if (movement.duration != 0) {
    armature.tween_duration = tween_duration;
    armature.loop_mode = looping ? LoopMode::LoopTransition : LoopMode::OnceTransition;
  } else {
    armature.loop_mode = LoopMode::SingleFrame;
  }

  for (std::size_t i = 0; i < data.bones.size(); ++i) {
    BoneState& bone = bone_at(armature, i);
    const BoneData& bone_data = data.bones[i];
    const auto track = movement.bones.find(bone_data.name);
    // A bone this movement does not animate is hidden and marked complete, so later steps skip it.
    // Clearing its movement also makes the next start count as a new one.
    if (track == movement.bones.end() || track->second.frames.empty()) {
      bone.display_index = -1;
      bone.complete = true;
      bone.playing = false;
      bone.movement.reset();
      bone.movement_bone = nullptr;
      continue;
    }
    const MovementBoneData& movement_bone = track->second;
    const FrameData& first = movement_bone.frames.front();
    bone.complete = false;
    bone.paused = false;
    bone.playing = true;
    bone.current_frame = 0.0f;
    bone.next_frame = movement.blend_duration;
    bone.tween_easing = movement.tween_easing;
    bone.loop_mode = looping ? LoopMode::LoopTransition : LoopMode::OnceTransition;
    reset_interval(bone);
    // Compared before the name is overwritten below.
    const bool same_movement = bone.movement && *bone.movement == found->first;
    bone.movement = found->first;
    // Points into the shared record, which the armature holds, so it stays valid while
    // armature.data is kept.
    bone.movement_bone = &movement_bone;
    bone.duration = movement.duration;
    bone.pose.display_index = first.display_index;
    // The pose relative to the bone's setup transform (subtracted on every
    // start, also from a pose that is relative already).
    const FrameTransform& setup = bone_data.transform;
    FrameTransform& pose = bone.pose.transform;
    pose.x -= setup.x;
    pose.y -= setup.y;
    pose.skew_x -= setup.skew_x;
    pose.skew_y -= setup.skew_y;
    // Scales combine as setup + pose - 1 when drawn. A setup of 1.2 and a pose of 1.2 become a
    // relative 1.0, and 1.2 + 1.0 - 1 draws at 1.2 again.
    pose.scale_x = pose.scale_x - (setup.scale_x - 1.0f);
    pose.scale_y = pose.scale_y - (setup.scale_y - 1.0f);

    if (movement.duration == 0) {
      bone.loop_mode = LoopMode::SingleFrame;
      if (movement.blend_duration == 0) {
        tween_bone(armature, i, first, first, true);
      } else {
        tween_bone(armature, i, bone.pose, first, true);
      }
      bone.frame_tween_easing = 0;
    } else if (movement_bone.frames.size() > 1) {
      bone.tween_duration = tween_duration;
      if (looping && movement_bone.delay != 0.0f) {
        // Blend into the pose the delayed bone has at 1 - delay.
        const float q = bone_pose_at(armature, i, movement_bone, 1.0f - movement_bone.delay);
        // The search left the looping key-frame interval in the bone. Its tweened pose becomes the
        // target, and tween_bone then replaces the interpolation with a blend from the current
        // pose to it.
        FrameData target = bone.pose;
        target.transform = tweened_transform(bone, bone.pose.transform, q);
        tween_bone(armature, i, bone.pose, target, true);
      } else if (movement.blend_duration == 0 || same_movement) {
        tween_bone(armature, i, first, first, true);
      } else {
        tween_bone(armature, i, bone.pose, first, true);
      }
    }
    // With one key frame the interpolation stays as it was.
    apply_bone_tween(bone, 0.0f);
    bone.speed = armature.speed;
  }
  // A step of 0 seconds settles phases without length. Its result is discarded, and with it
  // everything still in the queue.
  advance_armature(armature, 0.0f);
}

// ---- advance_armature ----

std::vector<ArmatureEvent> advance_armature(Armature& armature, float dt) {
  // A longer step, or a NaN one, moves nothing, but the queue is still handed over.
  if (dt <= 1.0f) {
    if (!armature.complete && !armature.paused && armature.duration > 0) advance_movement(armature, dt);
    for (std::size_t i = 0; i < armature.bones.size(); ++i) {
      const BoneState& bone = armature.bones[i];
      // Each bone stops on its own, so one may be complete while the movement still runs.
      if (bone.complete || bone.paused || bone.duration <= 0) continue;
      advance_bone(armature, i, dt);
    }
  }
  return std::exchange(armature.event_queue, {});
}

// ---- goto_frame ----

void goto_frame(Armature& armature, std::int32_t frame) {
  if (frame >= armature.duration || !armature.movement) return;
  // Saved so that muting set by the caller survives the jump.
  const bool muted = armature.events_muted;
  armature.events_muted = true;
  // A jump skips what is left of the transition and goes straight to the pass.
  armature.loop_mode = pass_of(armature.loop_mode);
  armature.next_frame = armature.tween_duration;
  armature.playing = true;
  armature.complete = false;
  armature.paused = false;
  armature.percent = frame_fraction(frame, armature.duration);
  // The data's frames are scaled to the length of the pass: frame 15 of 31 in a pass of 60 is
  // clock frame 30.
  armature.current_frame = static_cast<float>(armature.tween_duration) * armature.percent;
  for (BoneState& bone : armature.bones) {
    bone.loop_mode = pass_of(bone.loop_mode);
    bone.percent = frame_fraction(frame, bone.duration);
    bone.current_frame = static_cast<float>(bone.tween_duration) * bone.percent;
    bone.next_frame = bone.tween_duration;
    // This also reactivates bones without a track; advance_bone returns for them before it touches
    // the pose.
    bone.playing = true;
    bone.complete = false;
    bone.paused = false;
    // Makes the coming step walk from the first key frame to the target, which is why frame events
    // are muted.
    reset_interval(bone);
  }
  std::vector<ArmatureEvent> events = advance_armature(armature, 0.0f);
  // Also removes frame events that were waiting before the jump.
  std::erase_if(events, [](const ArmatureEvent& e) { return e.kind == ArmatureEventKind::FrameEvent; });
  // advance_armature emptied the queue, so the remaining movement events are put back for the next
  // step.
  armature.event_queue = std::move(events);
  armature.events_muted = muted;
}

}  // namespace q
