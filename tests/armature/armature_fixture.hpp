#pragma once
// A small package for the armature node tests: one sheet whose frames are
// solid cells of distinct colours, and skeletons built by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "assets/armature_data.hpp"
#include "assets/asset_store.hpp"
#include "kit/image_writer.hpp"
#include "kit/plist_writer.hpp"
#include "kit/zip_writer.hpp"

namespace q::test {

// A 64 x 32 picture: "red.png" is its red 20 x 10 cell at (0, 0), "green.png"
// its green 20 x 20 cell at (32, 0), "flat.png" a frame of height 0.
inline ApkArchive armature_sheet_package() {
  kit::Bytes rgba(64 * 32 * 4, 0);
  for (std::size_t y = 0; y < 32; ++y) {
    for (std::size_t x = 0; x < 64; ++x) {
      std::uint8_t* p = &rgba[(y * 64 + x) * 4];
      p[0] = x < 32 ? 255 : 0;
      p[1] = x < 32 ? 0 : 255;
      p[3] = 255;
    }
  }
  std::vector<kit::PlistFrameSpec> frames = {
      {"red.png", 0, 0, 20, 10, 0, 0, 20, 10, false},
      {"green.png", 32, 0, 20, 20, 0, 0, 20, 20, false},
      {"flat.png", 0, 0, 20, 0, 0, 0, 20, 0, false},
  };
  kit::ZipWriter zip;
  zip.add_asset("sheet.png", kit::png_rgba(64, 32, rgba), 0);
  zip.add_asset("sheet.plist", kit::sprite_sheet_plist(frames, "sheet.png"));
  ZipIndexResult result = build_zip_index(zip.finish());
  EXPECT_TRUE(result.archive) << result.error;
  return std::move(*result.archive);
}

inline BoneData bone_showing(const char* name, std::vector<const char*> displays, float x = 0.0f, float y = 0.0f) {
  BoneData b;
  b.name = name;
  b.transform.x = x;
  b.transform.y = y;
  for (const char* d : displays) b.displays.push_back(DisplayData{d, {}});
  return b;
}

inline FrameData first_frame(float x = 0.0f, float y = 0.0f, std::int32_t display = 0) {
  FrameData f;
  f.transform.x = x;
  f.transform.y = y;
  f.display_index = display;
  return f;
}

// Cell pivots at the bottom-left corner, so a display's quad starts at its
// bone's origin.
inline void pivots_at_corner(ArmatureData& data) {
  data.texture_pivots["red"] = Vec2{0.0f, 0.0f};
  data.texture_pivots["green"] = Vec2{0.0f, 0.0f};
}

// Makes `movement` (duration 0, shown at once) the first movement, with the
// given first key frame for each named bone.
inline void set_first_movement(ArmatureData& data, const std::string& movement,
                               std::vector<std::pair<std::string, FrameData>> frames) {
  MovementData m;
  for (auto& [bone, frame] : frames) m.bones[bone] = MovementBoneData{{frame}, 0.0f};
  data.movements[movement] = std::move(m);
  data.first_movement = movement;
}

inline void cache_armature(AssetStore& store, const std::string& name, ArmatureData data) {
  store.armatures.changing()->emplace(name, std::make_shared<const ArmatureData>(std::move(data)));
}

}  // namespace q::test
