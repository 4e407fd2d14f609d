/*
 * Checks armature nodes from hand-built skeletons to recorded vertices. One group of tests caches
 * ArmatureData in the store, builds the node from it and reads its box and anchor; the other makes
 * an armature directly, plays a movement, changes its bones and draws it through a sprite batch
 * into a recording backend. Playing has to come before drawing, because a new armature shows no
 * displays. The fixture gives each test its own store, arena and batch.
 */
#include "armature/armature_node.hpp"
#include "armature/armature_draw.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "armature_fixture.hpp"
#include "render/recording_backend.hpp"

namespace q {
namespace {

// Drawn corners come from float sines and cosines, so they are compared within a tolerance; the
// label tells which corner or case failed.
void expect_near(Vec2 actual, Vec2 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-5) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-5) << what;
}

struct ArmatureNodeFixture : ::testing::Test {
  ArmatureNodeFixture() : store(test::armature_sheet_package()) {
    // The bones can show frames only once the sheet is loaded. The content sizes expected below
    // are half the pixel sizes: the 20 x 10 red cell counts as 10 x 5, the 20 x 20 green one as 10
    // x 10.
    load_sprite_sheet(store, "sheet.plist");
    auto backend = std::make_unique<RecordingBackend>();
    // Taken before the move, since the batch owns the backend from then on; the tests read the
    // recorded draws through this pointer.
    gpu = backend.get();
    batch = new_sprite_batch(std::move(backend));
  }

  DrawContext context() { return DrawContext{arena, store, batch, cache, &draw_armature_node}; }

  const Node& node(NodeHandle handle) {
    const Node* n = arena.resolve(handle);
    EXPECT_NE(n, nullptr);
    return *n;
  }
  Armature& armature_of(NodeHandle handle) {
    // The node is read as const, but its armature sits behind a pointer, so tests can still play
    // and change it. A node of another kind makes std::get throw.
    return *std::get<ArmatureNodeContent>(node(handle).node_content).armature;
  }

  // Draws the armature alone and returns every vertex drawn.
  std::vector<Vertex> draw(const Armature& armature, const AffineTransform& world = kIdentityTransform,
                           Rgba color = Rgba{1, 1, 1, 1}) {
    // Draws of an earlier call are dropped first, and the flush below pushes the batched quads to
    // the backend before they are read. Joining all draws keeps the result independent of how the
    // batch splits them. Each quad gives four vertices: bottom left, bottom right, top left, top
    // right.
    gpu->draws.clear();
    draw_armature(armature, context(), world, color);
    flush_batch(batch);
    std::vector<Vertex> all;
    for (const auto& d : gpu->draws) all.insert(all.end(), d.vertices.begin(), d.vertices.end());
    return all;
  }

  AssetStore store;
  RecordingBackend* gpu = nullptr;
  SpriteBatch batch;
  TextureCache cache;
  NodeArena arena;
};

// ---- make_armature_node ----

TEST_F(ArmatureNodeFixture, TheHolderIsHiddenAndHoldsTheArmatureNodeSizedToTheFirstPose) {
  ArmatureData hero;
  hero.bones = {test::bone_showing("body", {"red.png"}, -12.0f, 4.0f), test::bone_showing("tail", {"red.png"})};
  // The key frame adds to the body's setup: x -12 + 2 = -10, y 4 + 1 = 5, scale x 1 + 1.5 - 1 =
  // 1.5. The tail has no key frame in this movement.
  FrameData first = test::first_frame(2.0f, 1.0f);
  first.transform.scale_x = 1.5f;
  test::set_first_movement(hero, "idle", {{"body", first}});
  test::cache_armature(store, "hero", hero);

  const ArmatureNodes made = make_armature_node(arena, store, "hero", 105);
  const Node& holder = node(made.holder);
  EXPECT_EQ(node_kind(holder.node_content), NodeKind::Empty);
  EXPECT_FALSE(holder.visible);
  EXPECT_TRUE(holder.ignore_anchor);
  EXPECT_EQ(holder.content_size, (Size2{64.0f, 160.0f}));
  EXPECT_EQ(holder.anchor, (Vec2{0.5f, 0.5f}));
  EXPECT_EQ(holder.tag, 105);
  EXPECT_FALSE(holder.parent);
  EXPECT_FALSE(holder.cascade_color);
  ASSERT_EQ(holder.children, std::vector<NodeHandle>{made.armature});

  const Node& shown = node(made.armature);
  EXPECT_EQ(node_kind(shown.node_content), NodeKind::ArmatureNode);
  EXPECT_EQ(shown.tag, 999);
  EXPECT_EQ(shown.z_order, 1);
  EXPECT_TRUE(shown.visible);
  EXPECT_TRUE(shown.cascade_color);
  EXPECT_TRUE(shown.cascade_opacity);
  // The body's red cell (10 x 5, centred on its bone) at (-10, 5) scaled by
  // 1.5 across: x -17.5 .. -2.5, y 2.5 .. 7.5; the tail shows nothing there
  // and counts as the origin.
  EXPECT_EQ(shown.content_size, (Size2{17.5f, 7.5f}));
  // The offset is minus the box's lower-left corner (-17.5, 0), and the anchor is that offset over
  // the size: 17.5 / 17.5 = 1 and 0 / 7.5 = 0. Negative zero equals zero in a float comparison, so
  // its sign is not checked.
  EXPECT_EQ(shown.anchor_offset, (Vec2{17.5f, -0.0f}));
  EXPECT_EQ(shown.anchor, (Vec2{1.0f, 0.0f}));
  // The skeleton's origin stays on the node's position.
  EXPECT_EQ(node_to_parent_transform(shown), kIdentityTransform);

  const Armature& armature = armature_of(made.armature);
  ASSERT_EQ(armature.bones.size(), 2u);
  // Measuring the first pose does not play it: the bones still show nothing, and the body's pose
  // holds the setup's x of -12 without the key frame's 2.
  EXPECT_EQ(armature.bones[0].display_index, -1);
  EXPECT_EQ(armature.bones[0].pose.transform.x, -12.0f);
  EXPECT_TRUE(armature.complete);
  EXPECT_TRUE(draw(armature).empty());
}

struct BoxCase {
  // Doubles as the name in the armature cache, so it must differ between cases: the cache is
  // filled with emplace, which keeps the earlier entry when a name repeats.
  const char* what;
  ArmatureData data;
  Size2 size;
  Vec2 anchor_offset;
  Vec2 anchor;
};

TEST_F(ArmatureNodeFixture, BoxesOfTheFirstPose) {
  std::vector<BoxCase> cases;
  {
    // Right of and above the origin, with a bone that shows nothing.
    ArmatureData d;
    // The red cell covers (20, 30) to (30, 35). Bone b counts as the point (0, 0), which stretches
    // the box down to the origin; the flat case, with no such bone, shows that the origin is not
    // added otherwise.
    d.bones = {test::bone_showing("a", {"red.png"}, 20.0f, 30.0f), test::bone_showing("b", {})};
    test::pivots_at_corner(d);
    test::set_first_movement(d, "m", {{"a", test::first_frame()}, {"b", test::first_frame()}});
    cases.push_back({"origin included", d, {30.0f, 35.0f}, {-0.0f, -0.0f}, {0.0f, 0.0f}});
  }
  {
    // The setup's and the first key frame's scales add (less 1) on each axis.
    for (const bool setup_across : {true, false}) {
      // In both rounds the scales come to 2 + 1 - 1 = 2 across and 1 + 3 - 1 = 3 up, so the 10 x 5
      // cell becomes 20 x 15; the rounds swap which source holds which scale.
      ArmatureData d;
      d.bones = {test::bone_showing("a", {"red.png"})};
      test::pivots_at_corner(d);
      FrameData first = test::first_frame();
      (setup_across ? d.bones[0].transform.scale_x : first.transform.scale_x) = 2.0f;
      (setup_across ? first.transform.scale_y : d.bones[0].transform.scale_y) = 3.0f;
      test::set_first_movement(d, "m", {{"a", first}});
      cases.push_back({setup_across ? "setup scale x, key frame scale y" : "key frame scale x, setup scale y",
                       d,
                       {20.0f, 15.0f},
                       {-0.0f, -0.0f},
                       {0.0f, 0.0f}});
    }
  }
  {
    // A flat box keeps the anchor (0, 0) but takes the offset.
    ArmatureData d;
    // Without a pivot entry the cell is centred on its bone: x runs from 3 - 5 = -2 to 8 at y 4,
    // hence the offset (2, -4). The height of 0 leaves no ratio for the anchor, and x stays 0 too
    // although the width is 10.
    d.bones = {test::bone_showing("f", {"flat.png"}, 3.0f, 4.0f)};
    test::set_first_movement(d, "m", {{"f", test::first_frame()}});
    cases.push_back({"flat", d, {10.0f, 0.0f}, {2.0f, -4.0f}, {0.0f, 0.0f}});
  }
  {
    // Display index out of range and a frame the cache lacks: both the origin.
    ArmatureData d;
    d.bones = {test::bone_showing("a", {"red.png"}, 5.0f, 5.0f), test::bone_showing("b", {"missing.png"}, 9.0f, 9.0f)};
    test::set_first_movement(d, "m", {{"a", test::first_frame(0, 0, 3)}, {"b", test::first_frame()}});
    cases.push_back({"nothing shown", d, {0.0f, 0.0f}, {-0.0f, -0.0f}, {0.0f, 0.0f}});
  }
  {
    ArmatureData d;
    d.bones = {test::bone_showing("a", {"red.png"})};
    test::set_first_movement(d, "m", {{"a", test::first_frame()}});
    // A name that matches no movement and no name at all must both leave size, offset and anchor
    // at zero. The first case holds its own copy of d, so the reset below does not alter it.
    d.first_movement = "gone";
    cases.push_back({"first movement missing", d, {}, {}, {}});
    d.first_movement.reset();
    cases.push_back({"no first movement", d, {}, {}, {}});
  }
  for (const BoxCase& c : cases) {
    test::cache_armature(store, c.what, c.data);
    const Node& shown = node(make_armature_node(arena, store, c.what, 1).armature);
    EXPECT_EQ(shown.content_size, c.size) << c.what;
    EXPECT_EQ(shown.anchor_offset, c.anchor_offset) << c.what;
    EXPECT_EQ(shown.anchor, c.anchor) << c.what;
  }
}

// A missing armature still gives a usable pair: the holder with its tag, and an Empty child
// attached to it in place of the armature node.
TEST_F(ArmatureNodeFixture, AnArmatureTheCacheLacksGivesAnEmptyNode) {
  const ArmatureNodes made = make_armature_node(arena, store, "nobody", 7);
  const Node& empty = node(made.armature);
  EXPECT_EQ(node_kind(empty.node_content), NodeKind::Empty);
  EXPECT_EQ(empty.anchor, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(empty.content_size, (Size2{}));
  EXPECT_TRUE(empty.cascade_opacity);
  EXPECT_EQ(empty.parent, made.holder);
  EXPECT_EQ(node(made.holder).tag, 7);
}

// ---- bone_display_sprite ----

TEST_F(ArmatureNodeFixture, DisplaysTakeThePivotOfTheirImageNameWithoutDotPng) {
  ArmatureData data;
  data.texture_pivots["red"] = Vec2{0.25f, 0.5f};
  data.texture_pivots["red.PNG"] = Vec2{1.0f, 1.0f};
  const auto frame = get_sprite_frame(store, "red.png");
  ASSERT_TRUE(frame);
  struct Case {
    const char* name;
    Vec2 translation;  // minus pivot x the content size 10 x 5
  };
  // The suffix match is case-sensitive. "red.png" and "red" both find the pivot (0.25, 0.5),
  // giving -0.25 x 10 = -2.5 and -0.5 x 5 = -2.5, while "red.PNG" keeps its ending and finds its
  // own entry. "other.png" and ".png" have no entry and fall back to the centre. The frame is the
  // same throughout, so only the name decides.
  for (const Case& c : {Case{"red.png", {-2.5f, -2.5f}}, Case{"red", {-2.5f, -2.5f}}, Case{"red.PNG", {-10.0f, -5.0f}},
                        Case{"other.png", {-5.0f, -2.5f}}, Case{".png", {-5.0f, -2.5f}}}) {
    const BoneDisplaySprite s = bone_display_sprite(data, DisplayData{c.name, {}}, frame);
    EXPECT_EQ(s.size, (Size2{10.0f, 5.0f})) << c.name;
    EXPECT_EQ((Vec2{s.local.tx, s.local.ty}), c.translation) << c.name;
  }
}

TEST_F(ArmatureNodeFixture, DisplaySkewsTurnLikeBoneSkews) {
  ArmatureData data;
  // With the pivot at the corner nothing is subtracted from the position, so tx stays at the
  // display's own x of 3.
  test::pivots_at_corner(data);
  DisplayData display{"red.png", {}};
  display.transform.x = 3.0f;
  display.transform.skew_x = 0.5f;
  display.transform.skew_y = 0.25f;
  display.transform.scale_x = 2.0f;
  const BoneDisplaySprite s = bone_display_sprite(data, display, get_sprite_frame(store, "red.png"));
  // a = 2 cos 0.25, b = 2 sin 0.25, c = sin 0.5, d = cos 0.5.
  EXPECT_NEAR(s.local.a, 1.9378248f, 1e-5);
  // The x scale of 2 lengthens a and b, the image of the x axis; c and d keep the y scale of 1.
  EXPECT_NEAR(s.local.b, 0.49480792f, 1e-5);
  EXPECT_NEAR(s.local.c, 0.47942554f, 1e-5);
  EXPECT_NEAR(s.local.d, 0.87758256f, 1e-5);
  EXPECT_EQ(s.local.tx, 3.0f);
}

// ---- draw_armature ----

struct DrawRig {
  // Change this before calling shown(), which copies it: an armature already made does not see
  // later edits.
  ArmatureData data;
  DrawRig() {
    data.bones = {test::bone_showing("a", {"red.png", "green.png"}, 50.0f, 40.0f),
                  test::bone_showing("b", {"green.png"})};
    test::pivots_at_corner(data);
    FrameData skewed = test::first_frame();
    skewed.transform.skew_x = 0.5f;
    // Bone b takes its height from the setup and its skew from the key frame, so a drawing of it
    // needs both sources.
    data.bones[1].transform.scale_y = 2.0f;
    test::set_first_movement(data, "show", {{"a", test::first_frame()}, {"b", skewed}});
  }
  Armature shown() const {
    Armature a = make_armature(std::make_shared<const ArmatureData>(data));
    // Playing the zero-length movement gives the bones their pose and display index 0; before it
    // the index is -1 and nothing would be drawn.
    play_animation(a, "show", 0);
    return a;
  }
};

TEST_F(ArmatureNodeFixture, BonesAreDrawnThroughTheirMatricesInZOrder) {
  Armature a = DrawRig().shown();
  a.bones[0].rotation = 1.5707964f;
  // Bone a comes first in the list but gets the higher z, so drawing in list order would swap the
  // two quads and fail.
  a.bones[0].z = 2;
  a.bones[1].z = 1;
  const std::vector<Vertex> v = draw(a);
  ASSERT_EQ(v.size(), 8u);
  // First b (z 1): skewed by 0.5 on x, twice as high: c = 2 sin 0.5,
  // d = 2 cos 0.5, over its 10 x 10 green cell.
  expect_near({v[0].x, v[0].y}, {0.0f, 0.0f}, "b bottom left");
  expect_near({v[1].x, v[1].y}, {10.0f, 0.0f}, "b bottom right");
  // Ten units up the cell: 10 x 0.95885 across and 10 x 1.75517 up. The top right corner adds the
  // cell's width of 10 to x.
  expect_near({v[2].x, v[2].y}, {9.5885108f, 17.551651f}, "b top left");
  expect_near({v[3].x, v[3].y}, {19.588511f, 17.551651f}, "b top right");
  // Then a, turned a quarter clockwise about (50, 40): its 10 x 5 cell points down.
  expect_near({v[4].x, v[4].y}, {50.0f, 40.0f}, "a bottom left");
  expect_near({v[5].x, v[5].y}, {50.0f, 30.0f}, "a bottom right");
  expect_near({v[6].x, v[6].y}, {55.0f, 40.0f}, "a top left");
  expect_near({v[7].x, v[7].y}, {55.0f, 30.0f}, "a top right");
}

struct CascadeCase {
  const char* what;
  FrameTransform setup;  // added to the bone's (50, 40)
  FrameTransform pose;
  // Three corners fix the quad, since the fourth follows from them in an affine image.
  Vec2 bottom_left, bottom_right, top_left;
};

FrameTransform transform(float x, float y, float skew_x, float skew_y, float scale_x, float scale_y) {
  // The colour fields keep their defaults.
  FrameTransform t;
  t.x = x;
  t.y = y;
  t.skew_x = skew_x;
  t.skew_y = skew_y;
  t.scale_x = scale_x;
  t.scale_y = scale_y;
  return t;
}

TEST_F(ArmatureNodeFixture, TheSetupAndThePoseAddUpFieldByField) {
  // Bone a's 10 x 5 red cell from its corner: the bottom right corner is
  // 10 (a, b) on, the top left 5 (c, d).
  constexpr float kQuarter = 1.5707964f;
  const FrameTransform plain = transform(0, 0, 0, 0, 1, 1);
  // Scales add less 1, so 2 and 2 make 3 and the right edge lies at 50 + 30 = 80; a product would
  // put it at 90. A quarter of skew x lays the y axis along +x, taking the top left to (55, 40); a
  // quarter of skew y turns the x axis upwards, taking the bottom right to (50, 50).
  const std::vector<CascadeCase> cases = {
      {"setup x, pose y", transform(7, 0, 0, 0, 1, 1), transform(0, 3, 0, 0, 1, 1), {57, 43}, {67, 43}, {57, 48}},
      {"setup scale x", transform(0, 0, 0, 0, 2, 1), plain, {50, 40}, {70, 40}, {50, 45}},
      {"pose scale x", plain, transform(0, 0, 0, 0, 2, 1), {50, 40}, {70, 40}, {50, 45}},
      {"both scales x: 2 + 2 - 1",
       transform(0, 0, 0, 0, 2, 1),
       transform(0, 0, 0, 0, 2, 1),
       {50, 40},
       {80, 40},
       {50, 45}},
      {"setup scale y", transform(0, 0, 0, 0, 1, 3), plain, {50, 40}, {60, 40}, {50, 55}},
      {"pose scale y", plain, transform(0, 0, 0, 0, 1, 3), {50, 40}, {60, 40}, {50, 55}},
      {"setup skew x", transform(0, 0, kQuarter, 0, 1, 1), plain, {50, 40}, {60, 40}, {55, 40}},
      {"pose skew x", plain, transform(0, 0, kQuarter, 0, 1, 1), {50, 40}, {60, 40}, {55, 40}},
      {"setup skew y", transform(0, 0, 0, kQuarter, 1, 1), plain, {50, 40}, {50, 50}, {50, 45}},
      {"pose skew y", plain, transform(0, 0, 0, kQuarter, 1, 1), {50, 40}, {50, 50}, {50, 45}},
  };
  for (const CascadeCase& c : cases) {
    DrawRig rig;
    FrameTransform& setup = rig.data.bones[0].transform;
    // The assignment replaces the rig's setup position as well, so (50, 40) is added back.
    setup = c.setup;
    setup.x += 50.0f;
    setup.y += 40.0f;
    Armature a = rig.shown();
    // Hiding bone b leaves exactly the four vertices of bone a.
    a.bones[1].display_index = -1;
    // Written after shown(), because playing the movement sets the pose from its key frame.
    a.bones[0].pose.transform = c.pose;
    const std::vector<Vertex> v = draw(a);
    ASSERT_EQ(v.size(), 4u) << c.what;
    expect_near({v[0].x, v[0].y}, c.bottom_left, c.what);
    expect_near({v[1].x, v[1].y}, c.bottom_right, c.what);
    expect_near({v[2].x, v[2].y}, c.top_left, c.what);
  }
}

TEST_F(ArmatureNodeFixture, OffsetsMoveTheBoneAndTheWorldTransformComesLast) {
  Armature a = DrawRig().shown();
  a.bones[1].display_index = -1;
  a.bones[0].offset_x = 5.0f;
  a.bones[0].offset_y = -10.0f;
  a.bones[0].display_index = 1;  // the green 10 x 10 cell
  // The offsets move the bone to (55, 30). Doubling and then shifting x by 100 gives (210, 60),
  // and the far corner (65, 40) gives (230, 80).
  const AffineTransform world{2.0f, 0.0f, 0.0f, 2.0f, 100.0f, 0.0f};
  const std::vector<Vertex> v = draw(a, world);
  ASSERT_EQ(v.size(), 4u);
  expect_near({v[0].x, v[0].y}, {210.0f, 60.0f}, "bottom left");
  expect_near({v[3].x, v[3].y}, {230.0f, 80.0f}, "top right");
}

TEST_F(ArmatureNodeFixture, EqualZKeepsBoneOrder) {
  Armature a = DrawRig().shown();
  a.bones.resize(3);
  // Each pair holds the z values by bone and the expected bone indices, lowest z first. With {2,
  // 1, 2} bone 1 leads, and bones 0 and 2 keep their order.
  for (const auto& [z, expected] : std::vector<std::pair<std::vector<int>, std::vector<std::uint32_t>>>{
           {{0, 0, 0}, {0, 1, 2}}, {{2, 1, 2}, {1, 0, 2}}, {{5, -1, 0}, {1, 2, 0}}, {{1, 1, 0}, {2, 0, 1}}}) {
    for (std::size_t i = 0; i < 3; ++i) a.bones[i].z = z[i];
    std::vector<std::uint32_t> order;
    sort_bones_by_z(a, order);
    EXPECT_EQ(order, expected);
  }
}

struct ColourCase {
  const char* what;
  FrameTransform pose_colour;  // only the colour fields count
  Color4 tint;
  // Premultiplied by its alpha, as is the expected vertex colour.
  Rgba node_colour;
  Rgba expected;
};

// Alpha comes first here, whereas the Color4 tints in the cases below put it last.
FrameTransform colour(float a, float r, float g, float b) {
  FrameTransform t;
  t.colour_a = a;
  t.colour_r = r;
  t.colour_g = g;
  t.colour_b = b;
  t.has_colour = true;
  return t;
}

TEST_F(ArmatureNodeFixture, BoneColoursMultiplyPoseTintAndNode) {
  const FrameTransform white = colour(255, 255, 255, 255);
  const Rgba opaque{1, 1, 1, 1};
  const float half = 128.0f / 255.0f;
  // Pose channels are divided by 255 and clamped to 0..1: 510 gives 1, -10 gives 0 and 127.5 gives
  // 0.5. An alpha of 0 in the tint or the node clears the colour channels too, because the result
  // is premultiplied.
  const std::vector<ColourCase> cases = {
      {"plain", white, {255, 255, 255, 255}, opaque, {1, 1, 1, 1}},
      {"red tint", white, {255, 0, 0, 255}, opaque, {1, 0, 0, 1}},
      {"tint alpha 0", white, {255, 255, 255, 0}, opaque, {0, 0, 0, 0}},
      {"pose clamped", colour(255, 510, -10, 127.5f), {255, 255, 255, 255}, opaque, {1, 0, 0.5f, 1}},
      {"node opacity 0", white, {255, 255, 255, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      // Node colour (128, 255, 255) at opacity 128, premultiplied; pose alpha
      // 127.5: alpha = 0.5 x 128/255, red = 128/255 x alpha.
      {"node colour",
       colour(127.5f, 255, 255, 255),
       {255, 255, 255, 255},
       {half * half, half, half, half},
       {0.12598232f, 0.25098039f, 0.25098039f, 0.25098039f}},
  };
  for (const ColourCase& c : cases) {
    Armature a = DrawRig().shown();
    a.bones[1].display_index = -1;
    FrameTransform& p = a.bones[0].pose.transform;
    // Copying just the four channels keeps the position, skew and scale of the played pose;
    // has_colour is not carried over.
    p.colour_a = c.pose_colour.colour_a;
    p.colour_r = c.pose_colour.colour_r;
    p.colour_g = c.pose_colour.colour_g;
    p.colour_b = c.pose_colour.colour_b;
    a.bones[0].tint = c.tint;
    const std::vector<Vertex> v = draw(a, kIdentityTransform, c.node_colour);
    ASSERT_EQ(v.size(), 4u) << c.what;
    EXPECT_NEAR(v[0].r, c.expected.r, 1e-6) << c.what;
    EXPECT_NEAR(v[0].g, c.expected.g, 1e-6) << c.what;
    EXPECT_NEAR(v[0].b, c.expected.b, 1e-6) << c.what;
    EXPECT_NEAR(v[0].a, c.expected.a, 1e-6) << c.what;
  }
}

TEST_F(ArmatureNodeFixture, BonesWithoutAFrameOrWithADisplayOutOfRangeDrawNothing) {
  Armature a = DrawRig().shown();
  // Bone a has two displays, so 2 is the first index past the end.
  a.bones[0].display_index = 2;
  a.bones[1].display_index = -1;
  EXPECT_TRUE(draw(a).empty());
  a.bones[0].display_index = 0;
  // The index is valid again, but the frame is gone from the store. That nothing is drawn shows
  // the armature looks its frames up there and keeps none of its own.
  forget_sprite_frame(store, "red.png");
  EXPECT_TRUE(draw(a).empty());
}

TEST_F(ArmatureNodeFixture, TheTreeDrawsArmatureNodesThroughTheDrawer) {
  ArmatureData data = DrawRig().data;
  // Bone b leaves both the skeleton and the movement, so a single quad remains to check.
  data.bones.pop_back();
  data.movements["show"].bones.erase("b");
  test::cache_armature(store, "pair", data);
  const ArmatureNodes made = make_armature_node(arena, store, "pair", 1);
  // The holder is created hidden, and the armature unplayed; without this line and the
  // play_animation call the tree would draw nothing.
  arena.resolve(made.holder)->visible = true;
  arena.resolve(made.armature)->position = Vec2{100.0f, 50.0f};
  play_animation(armature_of(made.armature), "show", 0);

  draw_node_tree(context(), made.holder, kIdentityTransform);
  flush_batch(batch);
  ASSERT_EQ(gpu->draws.size(), 1u);
  ASSERT_EQ(gpu->draws[0].vertices.size(), 4u);
  // The node's position plus the bone's: 100 + 50 and 50 + 40. The node's anchor does not shift
  // the skeleton.
  expect_near({gpu->draws[0].vertices[0].x, gpu->draws[0].vertices[0].y}, {150.0f, 90.0f}, "bottom left");

  // Without a drawer the node draws nothing.
  gpu->draws.clear();
  // The context leaves out its last member, the armature drawer; the same visible, playing tree
  // must then be walked without output.
  draw_node_tree(DrawContext{arena, store, batch, cache}, made.holder, kIdentityTransform);
  flush_batch(batch);
  EXPECT_TRUE(gpu->draws.empty());
}

}  // namespace
}  // namespace q
