/*
 * Checks how armature files become ArmatureData and reach the store's cache. Some tests pack files
 * with the kit writers, run load_armature_file and look through cached(); others give literal text
 * to records() and inspect the parsed data. Movements are joined to armatures by name, and the
 * file's texture pivots go to each armature in it. While parsing, a later movement, bone track or
 * pivot replaces an earlier one of its name, but in the cache the first armature of a name stays.
 * A load with something to insert needs the cache free of other uses.
 */
#include "assets/armature_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "assets/asset_store.hpp"
#include "kit/armature_writer.hpp"
#include "kit/zip_writer.hpp"

namespace q {
namespace {

std::unique_ptr<AssetStore> make_store(const kit::ZipWriter& zip) {
  ZipIndexResult index = build_zip_index(zip.finish());
  EXPECT_TRUE(index.archive.has_value()) << index.error;
  return std::make_unique<AssetStore>(std::move(*index.archive));
}

JsonDocument json(std::string_view text) {
  JsonDocument value = parse_json(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value;
}

// The records of a file given as text, which must parse.
std::vector<NamedArmature> records(std::string_view text) {
  return read_armature_records(*json(text));
}

// The static empty record keeps the returned reference valid when the list is empty. Otherwise the
// reference points to data the list owns, so callers keep the list in a local variable for as long
// as they use it.
const ArmatureData& only(const std::vector<NamedArmature>& armatures) {
  EXPECT_EQ(armatures.size(), 1u);
  static const ArmatureData kEmpty;
  return armatures.empty() ? kEmpty : *armatures.front().data;
}

// The reading use ends when this returns, so a load may follow straight away. The shared pointer
// keeps the armature alive on its own, and null stands for a name that is not cached.
SharedArmatureData cached(const AssetStore& store, const std::string& name) {
  const auto cache = store.armatures.reading();
  const auto found = cache->find(name);
  return found == cache->end() ? nullptr : found->second;
}

// The transform that a missing or unusable one is read as.
const FrameTransform kIdentity{};

TEST(ArmatureFile, ReadsAWrittenFileWholly) {
  kit::ArmatureSpec hero;
  hero.name = "hero";
  kit::ArmatureBoneSpec body;
  body.name = "body";
  body.transform = {1.5, -2.25, 0.5, -0.5, 2.0, 0.75, std::array<double, 4>{128, 10, 20, 30}};
  body.z = 3;
  kit::ArmatureDisplaySpec shown;
  shown.name = "body.png";
  shown.transform.x = 7;
  kit::ArmatureDisplaySpec other;
  other.name = "body_hurt.png";
  body.displays = {shown, other};
  kit::ArmatureBoneSpec arm;
  arm.name = "arm";
  hero.bones = {body, arm};

  kit::ArmatureFrameSpec first;
  first.display_index = -1;
  first.tween_easing = 2;
  kit::ArmatureFrameSpec second;
  second.frame_index = 12;
  second.z = 4;
  second.tween = false;
  second.event = "kick";
  second.transform.skew_x = 0.25;
  kit::ArmatureMovementBoneSpec track;
  track.name = "body";
  track.delay = 0.5;
  track.frames = {first, second};
  kit::ArmatureMovementSpec fly;
  fly.name = "fly";
  fly.duration = 24;
  fly.blend_duration = 6;
  fly.tween_duration = 30;
  fly.tween_easing = 1;
  fly.speed_scale = 0.5;
  fly.looping = true;
  fly.bones = {track};
  kit::ArmatureMovementSpec stand;
  stand.name = "stand";
  hero.movements = {fly, stand};

  kit::TexturePivotSpec body_pivot;
  body_pivot.name = "body.png";
  body_pivot.pivot_x = 0.25;
  body_pivot.pivot_y = 0.75;
  kit::TexturePivotSpec arm_pivot;
  arm_pivot.name = "arm.png";

  kit::ZipWriter zip;
  zip.add_asset("hero.ExportJson",
                kit::write_armature_file({{hero, kit::simple_armature("friend")}, {body_pivot, arm_pivot}}));
  auto store = make_store(zip);
  load_armature_file(*store, "hero.ExportJson");
  // A use left open by the load would show here, before the next line takes its own.
  EXPECT_EQ(store->armatures.uses(), 0);
  ASSERT_EQ(store->armatures.reading()->size(), 2u);

  const SharedArmatureData data = cached(*store, "hero");
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->bones.size(), 2u);
  const BoneData& b = data->bones[0];
  EXPECT_EQ(b.name, "body");
  EXPECT_EQ(b.z, 3);
  EXPECT_EQ(b.transform, (FrameTransform{1.5f, -2.25f, 0.5f, -0.5f, 2.0f, 0.75f, 128, 10, 20, 30, true}));
  ASSERT_EQ(b.displays.size(), 2u);
  EXPECT_EQ(b.displays[0].name, "body.png");
  EXPECT_EQ(b.displays[0].transform.x, 7.0f);
  EXPECT_EQ(b.displays[1].name, "body_hurt.png");
  EXPECT_EQ(data->bones[1].name, "arm");
  EXPECT_TRUE(data->bones[1].displays.empty());

  // Kept beside movements, which is looked up by name, so that the first entry of the file's list
  // can still be found.
  EXPECT_EQ(data->first_movement, "fly");
  ASSERT_EQ(data->movements.size(), 2u);
  const MovementData& m = data->movements.at("fly");
  EXPECT_EQ(m.duration, 24);
  EXPECT_EQ(m.blend_duration, 6);
  EXPECT_EQ(m.tween_duration, 30);
  EXPECT_EQ(m.tween_easing, 1);
  EXPECT_EQ(m.speed_scale, 0.5f);
  EXPECT_TRUE(m.looping);
  ASSERT_EQ(m.bones.size(), 1u);
  const MovementBoneData& t = m.bones.at("body");
  EXPECT_EQ(t.delay, 0.5f);
  ASSERT_EQ(t.frames.size(), 2u);
  // The members stand in the order event, transform, display index, z, frame index, tween easing,
  // tween. The next frame sets z to 4 and frame index to 12, which would show a swap of the two.
  EXPECT_EQ(t.frames[0], (FrameData{std::nullopt, kIdentity, -1, 0, 0, 2, true}));
  FrameTransform skewed;
  skewed.skew_x = 0.25f;
  EXPECT_EQ(t.frames[1], (FrameData{"kick", skewed, 0, 4, 12, 0, false}));
  EXPECT_FALSE(data->movements.at("stand").looping);

  ASSERT_EQ(data->texture_pivots.size(), 2u);
  EXPECT_EQ(data->texture_pivots.at("body.png"), (Vec2{0.25f, 0.75f}));
  EXPECT_EQ(data->texture_pivots.at("arm.png"), (Vec2{0.5f, 0.5f}));

  const SharedArmatureData other_data = cached(*store, "friend");
  ASSERT_NE(other_data, nullptr);
  EXPECT_EQ(other_data->first_movement, "run");
  EXPECT_EQ(other_data->texture_pivots, data->texture_pivots);  // every armature gets the file's pivots
  const MovementBoneData& run = other_data->movements.at("run").bones.at("body");
  ASSERT_EQ(run.frames.size(), 2u);
  EXPECT_EQ(run.frames[1].event, "step");
}

TEST(ArmatureFile, FirstDefinitionWinsAcrossFiles) {
  kit::ZipWriter zip;
  zip.add_asset("a.ExportJson", kit::write_armature_file({{kit::simple_armature("hero", "first.png")}, {}}));
  zip.add_asset(
      "b.ExportJson",
      kit::write_armature_file({{kit::simple_armature("hero", "second.png"), kit::simple_armature("sidekick")}, {}}));
  auto store = make_store(zip);
  load_armature_file(*store, "a.ExportJson");
  const SharedArmatureData first = cached(*store, "hero");
  load_armature_file(*store, "b.ExportJson");
  // The same pointer means the cached armature was neither replaced nor rebuilt. The repeated name
  // costs the second file just that one record, as "sidekick" is still added.
  EXPECT_EQ(cached(*store, "hero"), first);
  EXPECT_EQ(cached(*store, "hero")->bones[0].displays[0].name, "first.png");
  EXPECT_NE(cached(*store, "sidekick"), nullptr);
}

// Armature files are looked up by their exact name, without the "hd/" preference that
// load_sprite_sheet applies. "only_hd.ExportJson" therefore counts as missing, and
// "both.ExportJson" gives "top" although an "hd/" twin exists, leaving one armature.
TEST(ArmatureFile, PackageNameIsUsedExactly) {
  kit::ZipWriter zip;
  zip.add_asset("hd/only_hd.ExportJson", kit::write_armature_file({{kit::simple_armature("hd_hero")}, {}}));
  zip.add_asset("both.ExportJson", kit::write_armature_file({{kit::simple_armature("top")}, {}}));
  zip.add_asset("hd/both.ExportJson", kit::write_armature_file({{kit::simple_armature("hd_top")}, {}}));
  auto store = make_store(zip);
  load_armature_file(*store, "only_hd.ExportJson");
  load_armature_file(*store, "both.ExportJson");
  const auto cache = store->armatures.reading();
  EXPECT_EQ(cache->size(), 1u);
  EXPECT_TRUE(cache->contains("top"));
}

TEST(ArmatureFile, BadFilesLeaveTheCacheUnchanged) {
  kit::ZipWriter zip;
  zip.add_asset("known.ExportJson", kit::write_armature_file({{kit::simple_armature("known")}, {}}));
  // The text breaks off after the name, so a parser that kept partial results would cache "lost".
  zip.add_asset("broken.ExportJson", "{\"armature_data\": [ {\"name\": \"lost\"");
  zip.add_asset("array.ExportJson", "[{\"armature_data\": [{\"name\": \"lost\"}]}]");
  zip.add_asset("empty.ExportJson", "");
  auto store = make_store(zip);
  // With one armature cached beforehand, a failed load that emptied the cache would be noticed as
  // well.
  load_armature_file(*store, "known.ExportJson");
  for (const char* name : {"broken.ExportJson", "array.ExportJson", "empty.ExportJson", "missing.ExportJson"}) {
    load_armature_file(*store, name);
    EXPECT_EQ(store->armatures.uses(), 0) << name;
    const auto cache = store->armatures.reading();
    EXPECT_EQ(cache->size(), 1u) << name;
    EXPECT_TRUE(cache->contains("known")) << name;
  }
}

TEST(ArmatureFile, MissingFileDoesNotTouchTheCache) {
  auto store = make_store(kit::ZipWriter());
  // A changing use now would be fatal while this reading use is held.
  const auto held = store->armatures.reading();
  load_armature_file(*store, "missing.ExportJson");
  EXPECT_TRUE(held->empty());
}

TEST(ArmatureFileDeathTest, LoadingDuringAnotherUseIsFatal) {
  kit::ZipWriter zip;
  zip.add_asset("hero.ExportJson", kit::write_armature_file({{kit::simple_armature("hero")}, {}}));
  auto store = make_store(zip);
  // The block runs in a child process, so the use it holds does not reach this one. Unlike a
  // missing file, this one has an armature to insert, so the load asks for a changing use and the
  // process ends, naming the cache.
  EXPECT_DEATH(
      {
        const auto held = store->armatures.reading();
        load_armature_file(*store, "hero.ExportJson");
      },
      "armatures");
}

TEST(ArmatureFile, InsertKeepsFirstDefinitions) {
  auto store = make_store(kit::ZipWriter());
  auto a = std::make_shared<ArmatureData>();
  auto b = std::make_shared<ArmatureData>();
  auto c = std::make_shared<ArmatureData>();
  // Insertion skips a name that is already there, whether it came earlier in the same list or from
  // an earlier call: b loses to a, then c loses to a but is stored under "y".
  insert_armatures(*store, {{"x", a}, {"x", b}});
  insert_armatures(*store, {{"x", c}, {"y", c}});
  EXPECT_EQ(store->armatures.uses(), 0);
  EXPECT_EQ(cached(*store, "x"), a);
  EXPECT_EQ(cached(*store, "y"), c);
}

TEST(ArmatureFile, NumberConversions) {
  struct IntCase {
    double in;
    std::int32_t out;
  };
  // Fractions are cut toward zero, values outside the range go to the nearer limit and NaN gives
  // 0. A bare cast is undefined for 1e12, the infinities and NaN, so these have to be caught
  // before it. The lowest value is written as a difference because 2147483648 does not fit in an
  // int before the minus is applied.
  const IntCase ints[] = {
      {12.9, 12},
      {-3.7, -3},
      {1e12, 2147483647},
      {-1e12, -2147483647 - 1},
      {2147483647.9, 2147483647},
      {-2147483648.9, -2147483647 - 1},
      {-0.5, 0},
      {std::numeric_limits<double>::infinity(), 2147483647},
      {-std::numeric_limits<double>::infinity(), -2147483647 - 1},
      {std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const IntCase& c : ints) EXPECT_EQ(json_number_to_int32(c.in), c.out) << c.in;

  constexpr double kFloatMax = std::numeric_limits<float>::max();
  // Near the largest float, 2^128 - 2^104, the step is 2^104. Adding 2^103 lands exactly between
  // the maximum and 2^128 and goes to infinity, while adding half of that stays nearer the
  // maximum. Both sums are exact in double.
  constexpr double kHalfUlp = 10141204801825835211973625643008.0;  // 2^103
  const float inf = std::numeric_limits<float>::infinity();
  struct FloatCase {
    double in;
    float out;
  };
  // Above 1 the float step is 2^-23, about 1.19e-7, so half a step is about 5.96e-8. At the other
  // end, 1e-50 is below the smallest subnormal float, about 1.4e-45, and becomes 0.
  const FloatCase floats[] = {
      {0.1, 0.1f},
      {1.00000006, 1.00000012f},           // just above half a step: rounds up, not truncated
      {1.000000059604644775390625, 1.0f},  // exactly half a step: to even
      {kFloatMax, std::numeric_limits<float>::max()},
      {kFloatMax + kHalfUlp / 2, std::numeric_limits<float>::max()},
      {kFloatMax + kHalfUlp, inf},
      {-(kFloatMax + kHalfUlp), -inf},
      {1e300, inf},
      {1e-50, 0.0f},
  };
  for (const FloatCase& c : floats) EXPECT_EQ(json_number_to_float(c.in), c.out) << c.in;
  EXPECT_TRUE(std::isnan(json_number_to_float(std::numeric_limits<double>::quiet_NaN())));

  // Through a file: the "dr" cases and a number beyond double range.
  const auto armatures = records(R"({"armature_data":[{"name":"a"}],
    "animation_data":[{"name":"a","mov_data":[
      {"name":"m1","dr":12.9},{"name":"m2","dr":-3.7},{"name":"m3","dr":1e12},{"name":"m4","dr":"12"}]}],
    "texture_data":[{"name":"t","pX":1e400,"pY":-1e400}]})");
  const ArmatureData& data = only(armatures);
  EXPECT_EQ(data.movements.at("m1").duration, 12);
  EXPECT_EQ(data.movements.at("m2").duration, -3);
  EXPECT_EQ(data.movements.at("m3").duration, 2147483647);
  EXPECT_EQ(data.movements.at("m4").duration, 0);  // a text is not a number
  EXPECT_EQ(data.texture_pivots.at("t"), (Vec2{inf, -inf}));
}

TEST(ArmatureFile, FrameTransformDefaultsAndColour) {
  struct Case {
    const char* json;
    FrameTransform expected;
  };
  // The order is x, y, kX, kY, cX, cY, then a, r, g, b and whether there is a colour; cX and cY
  // default to 1. A "color" that is not null sets the flag, even the number 5, and each channel
  // falls back to 255 by itself: the last row loses g but keeps r at 20.5.
  const Case cases[] = {
      {R"({})", kIdentity},
      {R"(7)", kIdentity},
      {R"({"x":"1","cX":true,"kY":null})", kIdentity},
      {R"({"x":1,"y":2,"kX":3,"kY":4,"cX":5,"cY":6})", {1, 2, 3, 4, 5, 6, 255, 255, 255, 255, false}},
      {R"({"color":null})", kIdentity},
      {R"({"color":{}})", {0, 0, 0, 0, 1, 1, 255, 255, 255, 255, true}},
      {R"({"color":5})", {0, 0, 0, 0, 1, 1, 255, 255, 255, 255, true}},
      {R"({"color":{"a":10,"r":20.5,"g":"x","b":40}})", {0, 0, 0, 0, 1, 1, 10, 20.5f, 255, 40, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_frame_transform(*json(c.json)), c.expected) << c.json;
}

TEST(ArmatureFile, MissingAndMistypedMembersTakeDefaults) {
  // Entries of the wrong kind are not dropped. The bone 7 and the display {} are read as if all
  // their members were missing, so positions in the lists stay those of the file: three bones and
  // four displays.
  const auto armatures = records(R"({
    "armature_data":[{"name":"a","bone_data":[
      {"name":"b1","display_data":[{"name":"d0","skin_data":[]},
                                   {"name":"d1","skin_data":[{"x":1},{"x":2}]},
                                   {"name":"d2","skin_data":{"x":3}},
                                   {}]},
      {"name":5,"z":"3","display_data":{}},
      7]}],
    "animation_data":[{"name":"a","mov_data":[
      {"name":"m","mov_bone_data":[{"name":"b1","frame_data":[
        {},
        {"evt":"","tweenFrame":false,"dI":2.9,"fi":"4"},
        {"evt":"hit","tweenFrame":0}]}]},
      {}]}]})");
  const ArmatureData& data = only(armatures);
  ASSERT_EQ(data.bones.size(), 3u);
  const BoneData& b1 = data.bones[0];
  ASSERT_EQ(b1.displays.size(), 4u);
  EXPECT_EQ(b1.displays[0].transform, kIdentity);
  EXPECT_EQ(b1.displays[1].transform.x, 1.0f);     // only the first skin counts
  EXPECT_EQ(b1.displays[2].transform, kIdentity);  // not an array
  EXPECT_EQ(b1.displays[3].name, "");
  EXPECT_EQ(data.bones[1].name, "");
  EXPECT_EQ(data.bones[1].z, 0);
  EXPECT_TRUE(data.bones[1].displays.empty());
  EXPECT_EQ(data.bones[2].name, "");
  EXPECT_EQ(data.bones[2].transform, kIdentity);

  const MovementData& m = data.movements.at("m");
  EXPECT_EQ(m.duration, 0);
  EXPECT_EQ(m.tween_duration, 0);
  EXPECT_EQ(m.speed_scale, 1.0f);
  EXPECT_FALSE(m.looping);
  const std::vector<FrameData>& frames = m.bones.at("b1").frames;
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0], FrameData{});
  EXPECT_TRUE(frames[0].tween);
  EXPECT_EQ(frames[1].event, std::nullopt);  // an empty event is none
  EXPECT_FALSE(frames[1].tween);
  // 2.9 is cut to 2, as durations are, while the text "4" below gives 0.
  EXPECT_EQ(frames[1].display_index, 2);
  EXPECT_EQ(frames[1].frame_index, 0);
  EXPECT_EQ(frames[2].event, "hit");
  EXPECT_TRUE(frames[2].tween);  // a number is not a bool

  // The unnamed movement lands under the empty name with every default.
  const MovementData& unnamed = data.movements.at("");
  EXPECT_TRUE(unnamed.bones.empty());
  EXPECT_EQ(unnamed.speed_scale, 1.0f);
}

TEST(ArmatureFile, AnimationsGoToTheFirstArmatureOfTheirName) {
  const auto armatures = records(R"({
    "armature_data":[{"name":"twin","bone_data":[{"name":"one"}]},
                     {"name":"twin","bone_data":[{"name":"two"}]},
                     {"name":"lonely"},
                     {"name":"quiet"}],
    "animation_data":[{"name":"twin","mov_data":[{"name":"walk"},{"name":"jump"}]},
                      {"name":"quiet","mov_data":[]}]})");
  // Both twins are kept, in file order, at this stage; dropping repeats is left to
  // insert_armatures.
  ASSERT_EQ(armatures.size(), 4u);
  EXPECT_EQ(armatures[0].name, "twin");
  EXPECT_EQ(armatures[0].data->first_movement, "walk");
  EXPECT_EQ(armatures[0].data->movements.size(), 2u);
  EXPECT_EQ(armatures[1].name, "twin");
  EXPECT_EQ(armatures[1].data->bones[0].name, "two");
  EXPECT_EQ(armatures[1].data->first_movement, std::nullopt);
  EXPECT_TRUE(armatures[1].data->movements.empty());
  EXPECT_EQ(armatures[2].data->first_movement, std::nullopt);
  EXPECT_TRUE(armatures[2].data->movements.empty());
  EXPECT_EQ(armatures[3].data->first_movement, std::nullopt);  // an empty movement list names none
  EXPECT_TRUE(armatures[3].data->movements.empty());

  // Only the first of the two twins reaches the cache.
  auto store = make_store(kit::ZipWriter());
  // Parsing and insertion have to agree that the first twin counts. If the cache kept the second,
  // "twin" would have no movements.
  insert_armatures(*store, armatures);
  EXPECT_EQ(cached(*store, "twin")->bones[0].name, "one");
}

TEST(ArmatureFile, LaterEntriesOfTheSameNameReplaceEarlierOnes) {
  const auto armatures = records(R"({
    "armature_data":[{"name":"a"}],
    "animation_data":[
      {"name":"a","mov_data":[{"name":"old","dr":1}]},
      {"name":"a","mov_data":[{"name":"new","dr":2},{"name":"new","dr":3,"mov_bone_data":[
        {"name":"bone","dl":1,"frame_data":[{"fi":1}]},
        {"name":"bone","dl":2,"frame_data":[{"fi":5},{"fi":9}]}]}]}],
    "texture_data":[{"name":"t","pX":0.1},{"name":"t","pY":0.2}]})");
  const ArmatureData& data = only(armatures);
  // The second animation of "a" replaces the whole movement list of the first, so "old" is gone
  // and the first movement is now "new".
  EXPECT_EQ(data.first_movement, "new");
  ASSERT_EQ(data.movements.size(), 1u);
  const MovementData& m = data.movements.at("new");
  EXPECT_EQ(m.duration, 3);
  const MovementBoneData& bone = m.bones.at("bone");
  EXPECT_EQ(bone.delay, 2.0f);
  // Two frames, not three: the later track replaces the earlier one with its frames and delay, and
  // nothing is merged.
  ASSERT_EQ(bone.frames.size(), 2u);
  EXPECT_EQ(bone.frames[0].frame_index, 5);
  EXPECT_EQ(bone.frames[1].frame_index, 9);
  // The later texture entry replaces both pivots, the missing one at 0.5.
  EXPECT_EQ(data.texture_pivots.at("t"), (Vec2{0.5f, 0.2f}));

  // An animation of the same name without movements keeps the earlier first
  // movement but replaces the movements.
  const auto kept = records(R"({"armature_data":[{"name":"a"}],
    "animation_data":[{"name":"a","mov_data":[{"name":"walk"}]},{"name":"a"}]})");
  EXPECT_EQ(only(kept).first_movement, "walk");
  EXPECT_TRUE(only(kept).movements.empty());
}

TEST(ArmatureFile, SectionsOfAnotherKindGiveNothing) {
  // Each of these gives an empty list and no error: a section that is an object, a root that is a
  // text, and input that does not parse.
  EXPECT_TRUE(records(R"({"armature_data":{"name":"a"}})").empty());
  EXPECT_TRUE(records(R"("text")").empty());
  EXPECT_TRUE(parse_armature_file("not json").empty());
  // A section of the wrong kind costs only what it would have supplied; the armature itself is
  // still read.
  const auto armatures = records(R"({"armature_data":[{"name":"a"}],"animation_data":5,"texture_data":"x"})");
  const ArmatureData& data = only(armatures);
  EXPECT_TRUE(data.bones.empty());
  EXPECT_TRUE(data.movements.empty());
  EXPECT_TRUE(data.texture_pivots.empty());
}

}  // namespace
}  // namespace q
