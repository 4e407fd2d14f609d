#include "assets/armature_file.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "assets/asset_store.hpp"

namespace q {

namespace {

// Member readers: a member that is absent or of another kind gives the
// default.

float get_float(const JsonValue& object, std::string_view key, float fallback) {
  const JsonValue& member = json_get(object, key);
  return member.is_number() ? json_number_to_float(member.number) : fallback;
}

std::int32_t get_int32(const JsonValue& object, std::string_view key) {
  const JsonValue& member = json_get(object, key);
  return member.is_number() ? json_number_to_int32(member.number) : 0;
}

bool get_bool(const JsonValue& object, std::string_view key, bool fallback) {
  const JsonValue& member = json_get(object, key);
  return member.is_bool() ? member.boolean : fallback;
}

std::string get_text(const JsonValue& object, std::string_view key) {
  const JsonValue& member = json_get(object, key);
  return member.is_string() ? std::string(member.string) : std::string();
}

// The elements of an array member; none for any other kind.
JsonArray get_array(const JsonValue& object, std::string_view key) {
  const JsonValue& member = json_get(object, key);
  return member.is_array() ? member.array : JsonArray();
}

FrameData read_frame(const JsonValue& value) {
  FrameData frame;
  const JsonValue& event = json_get(value, "evt");
  if (event.is_string() && !event.string.empty()) frame.event = std::string(event.string);
  frame.transform = read_frame_transform(value);
  frame.display_index = get_int32(value, "dI");
  frame.z = get_int32(value, "z");
  frame.frame_index = get_int32(value, "fi");
  frame.tween_easing = get_int32(value, "twE");
  frame.tween = get_bool(value, "tweenFrame", true);
  return frame;
}

MovementBoneData read_movement_bone(const JsonValue& value) {
  MovementBoneData bone;
  const JsonArray frames = get_array(value, "frame_data");
  bone.frames.reserve(frames.size());
  for (const JsonValue& frame : frames) bone.frames.push_back(read_frame(frame));
  bone.delay = get_float(value, "dl", 0.0f);
  return bone;
}

MovementData read_movement(const JsonValue& value) {
  MovementData movement;
  for (const JsonValue& bone : get_array(value, "mov_bone_data")) {
    // A later bone of the same name replaces the earlier one.
    movement.bones.insert_or_assign(get_text(bone, "name"), read_movement_bone(bone));
  }
  movement.duration = get_int32(value, "dr");
  movement.blend_duration = get_int32(value, "to");
  movement.tween_duration = get_int32(value, "drTW");
  movement.tween_easing = get_int32(value, "twE");
  movement.speed_scale = get_float(value, "sc", 1.0f);
  movement.looping = get_bool(value, "lp", false);
  return movement;
}

DisplayData read_display(const JsonValue& value) {
  DisplayData display;
  display.name = get_text(value, "name");
  const JsonArray skins = get_array(value, "skin_data");
  if (!skins.empty()) display.transform = read_frame_transform(skins.front());
  return display;
}

// The first record of a name wins, within a file and across files.
template <class Map>
void insert_first_definitions(Map& cache, std::vector<NamedArmature>& armatures) {
  for (NamedArmature& armature : armatures) cache.try_emplace(std::move(armature.name), std::move(armature.data));
}

BoneData read_bone(const JsonValue& value) {
  BoneData bone;
  bone.name = get_text(value, "name");
  const JsonArray displays = get_array(value, "display_data");
  bone.displays.reserve(displays.size());
  for (const JsonValue& display : displays) bone.displays.push_back(read_display(display));
  bone.transform = read_frame_transform(value);
  bone.z = get_int32(value, "z");
  return bone;
}

}  // namespace

float json_number_to_float(double value) {
  // Below this magnitude the conversion rounds to a finite float; from it on
  // (half a unit in the last place above the largest float) to infinity.
  constexpr double kOverflow = 340282356779733661637539395458142568448.0;  // 2^128 - 2^103
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  if (value >= kOverflow) return std::numeric_limits<float>::infinity();
  if (value <= -kOverflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

std::int32_t json_number_to_int32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);  // truncates toward zero
}

FrameTransform read_frame_transform(const JsonValue& value) {
  FrameTransform transform;
  transform.x = get_float(value, "x", 0.0f);
  transform.y = get_float(value, "y", 0.0f);
  transform.skew_x = get_float(value, "kX", 0.0f);
  transform.skew_y = get_float(value, "kY", 0.0f);
  transform.scale_x = get_float(value, "cX", 1.0f);
  transform.scale_y = get_float(value, "cY", 1.0f);
  const JsonValue& colour = json_get(value, "color");
  if (!colour.is_null()) {
    // Any kind but null counts as present; a non-object yields 255 throughout.
    transform.colour_a = get_float(colour, "a", 255.0f);
    transform.colour_r = get_float(colour, "r", 255.0f);
    transform.colour_g = get_float(colour, "g", 255.0f);
    transform.colour_b = get_float(colour, "b", 255.0f);
    transform.has_colour = true;
  }
  return transform;
}

std::vector<NamedArmature> read_armature_records(const JsonValue& root) {
  // Texture pivots: a later entry of the same name replaces the pivots.
  std::unordered_map<std::string, Vec2> pivots;
  for (const JsonValue& texture : get_array(root, "texture_data")) {
    pivots.insert_or_assign(get_text(texture, "name"),
                            Vec2{get_float(texture, "pX", 0.5f), get_float(texture, "pY", 0.5f)});
  }

  // Animations by skeleton name; a later animation of the same name replaces
  // the earlier one (its first movement only when it lists movements).
  std::unordered_map<std::string, std::string> first_movement_of;
  std::unordered_map<std::string, std::unordered_map<std::string, MovementData>> movements_of;
  for (const JsonValue& animation : get_array(root, "animation_data")) {
    const std::string name = get_text(animation, "name");
    const JsonArray movement_list = get_array(animation, "mov_data");
    if (!movement_list.empty()) first_movement_of.insert_or_assign(name, get_text(movement_list.front(), "name"));
    std::unordered_map<std::string, MovementData> movements;
    for (const JsonValue& movement : movement_list) {
      movements.insert_or_assign(get_text(movement, "name"), read_movement(movement));
    }
    movements_of.insert_or_assign(name, std::move(movements));
  }

  std::vector<NamedArmature> result;
  for (const JsonValue& armature : get_array(root, "armature_data")) {
    auto data = std::make_shared<ArmatureData>();
    const JsonArray bones = get_array(armature, "bone_data");
    data->bones.reserve(bones.size());
    for (const JsonValue& bone : bones) data->bones.push_back(read_bone(bone));

    std::string name = get_text(armature, "name");
    // The animation of a name goes to the first armature of that name only.
    if (auto found = movements_of.find(name); found != movements_of.end()) {
      data->movements = std::move(found->second);
      movements_of.erase(found);
    }
    if (auto found = first_movement_of.find(name); found != first_movement_of.end()) {
      data->first_movement = std::move(found->second);
      first_movement_of.erase(found);
    }
    data->texture_pivots = pivots;
    result.push_back(NamedArmature{std::move(name), std::move(data)});
  }
  return result;
}

std::vector<NamedArmature> parse_armature_file(std::string_view text) {
  const JsonDocument root = parse_json(text);
  if (!root) return {};
  return read_armature_records(*root);
}

void insert_armatures(AssetStore& store, std::vector<NamedArmature> armatures) {
  auto cache = store.armatures.changing();
  insert_first_definitions(*cache, armatures);
}

void load_armature_file(AssetStore& store, std::string_view file_name) {
  const std::optional<std::string> text = read_asset_text(store, file_name);
  if (!text) return;
  // The cache is held from the parse to the last insertion.
  auto cache = store.armatures.changing();
  std::vector<NamedArmature> armatures = parse_armature_file(*text);
  insert_first_definitions(*cache, armatures);
}

}  // namespace q
