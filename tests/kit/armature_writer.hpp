#pragma once
// Writes armature files (".ExportJson") for tests: skeletons with bones and
// displays, their movements with key frames and frame events, and texture
// pivots. Every member is written, as the exporter does.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace q::kit {

struct ArmatureTransformSpec {
  double x = 0.0;
  double y = 0.0;
  double skew_x = 0.0;   // "kX", radians
  double skew_y = 0.0;   // "kY"
  double scale_x = 1.0;  // "cX"
  double scale_y = 1.0;  // "cY"
  // "color" as a, r, g, b; not written when none.
  std::optional<std::array<double, 4>> colour;
};

struct ArmatureDisplaySpec {
  std::string name;
  // The one element of "skin_data".
  ArmatureTransformSpec transform;
};

struct ArmatureBoneSpec {
  std::string name;
  ArmatureTransformSpec transform;
  int z = 0;
  std::vector<ArmatureDisplaySpec> displays;
};

struct ArmatureFrameSpec {
  ArmatureTransformSpec transform;
  int display_index = 0;  // "dI"
  int z = 0;
  int frame_index = 0;   // "fi"
  int tween_easing = 0;  // "twE"
  bool tween = true;     // "tweenFrame"
  // "evt"; not written when none.
  std::optional<std::string> event;
};

struct ArmatureMovementBoneSpec {
  std::string name;
  double delay = 0.0;  // "dl"
  std::vector<ArmatureFrameSpec> frames;
};

struct ArmatureMovementSpec {
  std::string name;
  int duration = 0;          // "dr"
  int blend_duration = 0;    // "to"
  int tween_duration = 0;    // "drTW"
  int tween_easing = 0;      // "twE"
  double speed_scale = 1.0;  // "sc"
  bool looping = false;      // "lp"
  std::vector<ArmatureMovementBoneSpec> bones;
};

// One skeleton; its movements are written as the "animation_data" entry of
// the same name (none when it has no movements).
struct ArmatureSpec {
  std::string name;
  std::vector<ArmatureBoneSpec> bones;
  std::vector<ArmatureMovementSpec> movements;
};

struct TexturePivotSpec {
  std::string name;
  double pivot_x = 0.5;
  double pivot_y = 0.5;
};

struct ArmatureFileSpec {
  std::vector<ArmatureSpec> armatures;
  std::vector<TexturePivotSpec> textures;
};

std::string write_armature_file(const ArmatureFileSpec& spec);

// A one-bone skeleton showing one display, with one looping movement of two
// key frames of which the second carries an event.
ArmatureSpec simple_armature(const std::string& name, const std::string& display = "body.png");

}  // namespace q::kit
