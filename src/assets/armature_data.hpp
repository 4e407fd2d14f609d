#pragma once
// The records read from armature files: skeletons, their displays and their
// movements with key frames. Shared read-only once made, never changed.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/geometry.hpp"

namespace q {

// The pose of a bone, a display or a key frame. Skews are in radians,
// translations in logical units, colours 0 to 255.
struct FrameTransform {
  float x = 0.0f;
  float y = 0.0f;
  float skew_x = 0.0f;
  float skew_y = 0.0f;
  float scale_x = 1.0f;
  float scale_y = 1.0f;
  float colour_a = 255.0f;
  float colour_r = 255.0f;
  float colour_g = 255.0f;
  float colour_b = 255.0f;
  // The four colour fields come from the file.
  bool has_colour = false;

  friend bool operator==(const FrameTransform&, const FrameTransform&) = default;
};

// One key frame of one bone in one movement.
struct FrameData {
  // None for no event (an empty text in the file counts as none).
  std::optional<std::string> event;
  FrameTransform transform;
  // Negative: no display shown.
  std::int32_t display_index = 0;
  // Added to the bone's own z.
  std::int32_t z = 0;
  // The frame number at which this key frame stands.
  std::int32_t frame_index = 0;
  std::int32_t tween_easing = 0;
  bool tween = true;

  friend bool operator==(const FrameData&, const FrameData&) = default;
};

// The key frames of one bone in one movement.
struct MovementBoneData {
  std::vector<FrameData> frames;
  float delay = 0.0f;
};

// One named animation of a skeleton.
struct MovementData {
  // Bone name -> its key frames.
  std::unordered_map<std::string, MovementBoneData> bones;
  // Length in frames; 0 makes a single-frame movement.
  std::int32_t duration = 0;
  // Frames of the blend from the previous pose into the movement.
  std::int32_t blend_duration = 0;
  // Frames of one pass over the key frames; 0 means `duration`.
  std::int32_t tween_duration = 0;
  // Easing used when a key frame has none.
  std::int32_t tween_easing = 0;
  float speed_scale = 1.0f;
  bool looping = false;
};

// One image a bone can show.
struct DisplayData {
  // The sprite-frame name of the image.
  std::string name;
  FrameTransform transform;
};

// One bone of a skeleton.
struct BoneData {
  std::string name;
  std::vector<DisplayData> displays;
  FrameTransform transform;
  std::int32_t z = 0;
};

// One skeleton with its movements.
struct ArmatureData {
  // In file order; positions are the bone indices of a running armature.
  std::vector<BoneData> bones;
  // The first movement listed for this skeleton; none without a movement list.
  std::optional<std::string> first_movement;
  // Movement name -> movement.
  std::unordered_map<std::string, MovementData> movements;
  // Image name -> pivot (x, y); every armature of a file gets the same entries.
  std::unordered_map<std::string, Vec2> texture_pivots;
};

using SharedArmatureData = std::shared_ptr<const ArmatureData>;

}  // namespace q
