// The JSON and XML readers beside RapidJSON and pugixml on the same in-memory
// documents: a multi-megabyte armature file and a large property-list sprite
// sheet. Each iteration reads the whole document and destroys the tree.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/json.hpp"
#include "data/plist.hpp"
#include "data/xml.hpp"
#include "kit/armature_writer.hpp"
#include "kit/plist_writer.hpp"

namespace {

// Deterministic values with a few decimals, as an exporter writes them.
double value_at(int i, double scale) {
  // The result stays within plus or minus scale and keeps at most three decimals. For i = 1 and
  // scale = 100, sin(0.37) * 100 is about 36.1615, which becomes 36.162.
  return std::round(std::sin(i * 0.37) * scale * 1000.0) / 1000.0;
}

// Skeletons of 24 bones, each with 6 movements of 24 bones by 12 key frames:
// about 4 MB of text (16 skeletons).
const std::string& armature_text() {
  // Built on the first call and kept for the life of the process, so both JSON benchmarks read the
  // same bytes and pay for the generation once.
  static const std::string text = [] {
    q::kit::ArmatureFileSpec spec;
    // Runs on through every skeleton, bone and frame without a reset, so the values do not restart
    // with each skeleton. Adding or moving a value_at call shifts all values after it.
    int n = 0;
    for (int a = 0; a < 16; ++a) {
      q::kit::ArmatureSpec armature;
      armature.name = "skeleton_" + std::to_string(a);
      for (int b = 0; b < 24; ++b) {
        q::kit::ArmatureBoneSpec bone;
        bone.name = "bone_" + std::to_string(b);
        bone.transform.x = value_at(++n, 100);
        bone.transform.y = value_at(++n, 100);
        bone.transform.skew_x = value_at(++n, 3);
        bone.transform.skew_y = value_at(++n, 3);
        bone.z = b;
        q::kit::ArmatureDisplaySpec display;
        display.name = "part_" + std::to_string(b) + ".png";
        display.transform.x = value_at(++n, 10);
        bone.displays.push_back(display);
        armature.bones.push_back(bone);
      }
      for (int m = 0; m < 6; ++m) {
        q::kit::ArmatureMovementSpec movement;
        movement.name = "move_" + std::to_string(m);
        movement.duration = 48;
        movement.looping = m % 2 == 0;
        for (int b = 0; b < 24; ++b) {
          q::kit::ArmatureMovementBoneSpec track;
          // The same names as the skeleton's bones above, so each track has its bone.
          track.name = "bone_" + std::to_string(b);
          for (int f = 0; f < 12; ++f) {
            q::kit::ArmatureFrameSpec frame;
            // Key frames fall at 0, 4, up to 44, inside the movement's duration of 48.
            frame.frame_index = f * 4;
            frame.transform.x = value_at(++n, 50);
            frame.transform.y = value_at(++n, 50);
            frame.transform.skew_x = value_at(++n, 3);
            frame.transform.skew_y = value_at(++n, 3);
            // The offset keeps the scale between 0.8 and 1.2, never zero or negative.
            frame.transform.scale_x = 1.0 + value_at(++n, 0.2);
            frame.transform.scale_y = 1.0 + value_at(++n, 0.2);
            // Frames 0, 3, 6 and 9 of the 12 carry a colour, and frame 6 an event as well, so the
            // frames differ in which optional parts they set.
            if (f % 3 == 0) frame.transform.colour = std::array<double, 4>{255, 255, 200, 180};
            if (f == 6) frame.event = "hit";
            track.frames.push_back(frame);
          }
          movement.bones.push_back(track);
        }
        armature.movements.push_back(movement);
      }
      spec.armatures.push_back(armature);
    }
    // One texture for each display name part_0.png to part_23.png; all skeletons share them.
    for (int t = 0; t < 24; ++t) spec.textures.push_back({"part_" + std::to_string(t) + ".png", 0.4, 0.6});
    return q::kit::write_armature_file(spec);
  }();
  return text;
}

// A sprite sheet of 8000 frames: about 5 MB of text.
const std::string& plist_text() {
  static const std::string text = [] {
    std::vector<q::kit::PlistFrameSpec> frames;
    for (int i = 0; i < 8000; ++i) {
      q::kit::PlistFrameSpec f;
      f.name = "sprite_" + std::to_string(i) + ".png";
      // A grid of 64 columns with 32-unit cells: i = 130 is column 2, row 2, so x = 64 and y = 64.
      // The last frame, 7999, lands at x = 2016, y = 3968.
      f.x = static_cast<float>(i % 64 * 32);
      f.y = static_cast<float>(i / 64 * 32);
      f.width = 30.5f;
      f.height = 31.25f;
      f.offset_x = 0.5f;
      f.offset_y = -1.0f;
      f.source_width = 32;
      f.source_height = 32;
      f.rotated = i % 5 == 0;
      frames.push_back(f);
    }
    return q::kit::sprite_sheet_plist(frames, "sheet.png");
  }();
  return text;
}

// Call after the timing loop, when the iteration count is final. The product is taken in 64 bits,
// since megabytes times iterations can pass the 32-bit range. MB here means 1e6 bytes.
void set_bytes(benchmark::State& state, const std::string& text) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}

void BM_JsonArmature_Ours(benchmark::State& state) {
  // Fetched before the loop, so generating the text is not timed.
  const std::string& text = armature_text();
  for (auto _ : state) {
    const auto root = q::parse_json(text);
    if (!root) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root);
  }
  set_bytes(state, text);
}
BENCHMARK(BM_JsonArmature_Ours)->Unit(benchmark::kMillisecond);

void BM_JsonArmature_RapidJson(benchmark::State& state) {
  const std::string& text = armature_text();
  for (auto _ : state) {
    // A new document each iteration, so its allocator starts empty and its release is timed too.
    rapidjson::Document document;
    // This overload leaves the source text unchanged, so the next iteration can parse it again.
    document.Parse(text.data(), text.size());
    if (document.HasParseError()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(document);
  }
  set_bytes(state, text);
}
BENCHMARK(BM_JsonArmature_RapidJson)->Unit(benchmark::kMillisecond);

void BM_XmlPlist_Ours(benchmark::State& state) {
  const std::string& text = plist_text();
  for (auto _ : state) {
    const auto root = q::parse_xml_document(text);
    if (!root) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(root);
  }
  set_bytes(state, text);
}
BENCHMARK(BM_XmlPlist_Ours)->Unit(benchmark::kMillisecond);

void BM_XmlPlist_Pugixml(benchmark::State& state) {
  const std::string& text = plist_text();
  for (auto _ : state) {
    pugi::xml_document document;
    // load_buffer parses a private copy of the text, so the copying counts in the time and the
    // shared string stays intact for later iterations.
    const pugi::xml_parse_result result = document.load_buffer(text.data(), text.size());
    if (!result) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(document);
  }
  set_bytes(state, text);
}
BENCHMARK(BM_XmlPlist_Pugixml)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
