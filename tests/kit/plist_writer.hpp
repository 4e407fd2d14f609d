#pragma once
// Property-list sprite sheets for synthetic packages.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q::kit {

struct PlistFrameSpec {
  std::string name;
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float offset_x = 0.0f;
  float offset_y = 0.0f;
  float source_width = 0.0f;
  float source_height = 0.0f;
  bool rotated = false;
};

// The shortest text without exponent that reads back as the same float
// (sheets separate numbers at an "e").
std::string plist_number(float value);

// One frame's dict as a sheet writes it: "frame" {{x,y},{w,h}}, "offset"
// {x,y}, "rotated" <true/> or <false/>, "sourceColorRect" and "sourceSize".
std::string plist_frame_dict(const PlistFrameSpec& frame);

// A whole sheet: "frames" with the frames in order and "metadata" with
// "textureFileName" (left out when none).
std::string sprite_sheet_plist(const std::vector<PlistFrameSpec>& frames,
                               std::optional<std::string_view> texture_file_name);

// A sheet whose "frames" dict holds the given raw XML members (key and value
// elements written as they stand), for malformed frames.
std::string sprite_sheet_plist_raw(std::string_view frames_members, std::optional<std::string_view> texture_file_name);

}  // namespace q::kit
