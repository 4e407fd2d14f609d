#pragma once
// Armature files (".ExportJson"): the JSON text of skeletons, their movements
// and their texture pivots, read into ArmatureData records.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assets/armature_data.hpp"
#include "data/json.hpp"

namespace q {

struct AssetStore;

struct NamedArmature {
  std::string name;
  SharedArmatureData data;
};

// The six transform numbers of the value ("x", "y", "kX", "kY", "cX", "cY")
// and its "color" member; any value that is not an object gives the identity.
FrameTransform read_frame_transform(const JsonValue& value);

// Every armature of the parsed file, in file order, including repeated names
// (an animation goes to the first armature of its name only). Missing or
// mistyped members take their defaults.
std::vector<NamedArmature> read_armature_records(const JsonValue& root);

// The same from the file's text; empty when the text is not JSON.
std::vector<NamedArmature> parse_armature_file(std::string_view text);

// Inserts the records into the store's `armatures` cache under its changing
// use; a name already cached keeps its first record.
void insert_armatures(AssetStore& store, std::vector<NamedArmature> armatures);

// Reads the package entry of that exact name (no "hd/" preference), parses it
// and inserts its armatures; a missing entry leaves the cache untouched, a
// file that is not JSON adds nothing.
void load_armature_file(AssetStore& store, std::string_view file_name);

// The conversions of file numbers: the 64-bit value rounded to the nearest
// 32-bit float, and truncated toward zero and saturated to 32 bits (NaN 0).
float json_number_to_float(double value);
std::int32_t json_number_to_int32(double value);

}  // namespace q
