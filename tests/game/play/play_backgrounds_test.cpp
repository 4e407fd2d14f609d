// The backgrounds' places per skin for a distance and height.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/play/play_backgrounds.hpp"
#include "play_fixture.hpp"

namespace q {
namespace {

// Moves the backgrounds with scroll_play_backgrounds and compares the tiles' positions, row by
// row, with numbers that follow from the tile width and the distance. The rows are read in tile
// order, so a wrong shift and a wrong spacing both show. Each skin keeps its layers in its own
// alternative of background_layers, and a test fetches the one it expects. The calls jump freely
// between distances, since a row's place follows from the arguments and not from the call before.
// The beach object is the exception: its base, its picture and the game's random state carry over
// from call to call.
std::vector<float> xs(const Game& g, const std::vector<NodeHandle>& tiles) {
  std::vector<float> out;
  for (const NodeHandle t : tiles) out.push_back(test::node_of(g, t).position.x);
  return out;
}

std::vector<float> ys(const Game& g, const std::vector<NodeHandle>& tiles) {
  std::vector<float> out;
  for (const NodeHandle t : tiles) out.push_back(test::node_of(g, t).position.y);
  return out;
}

TEST(PlayBackgrounds, WayToSchool) {
  auto run = test::built_run(Skin::WayToSchool);
  Game& g = run->game();
  PlayScene& r = play_scene(g);
  // A reference into the scene's record, so later reads see what the scrolling leaves there;
  // std::get throws if another skin's layers were built.
  const auto& l = std::get<WayToSchoolLayers>(r.background_layers);
  // As built: tiles of their frame's width (the rail 512), the clouds at
  // their first places.
  EXPECT_EQ(xs(g, l.rail), (std::vector<float>{0, 512, 1024, 1536, 2048, 2560}));
  EXPECT_EQ(test::node_of(g, l.clouds_b.first).position, (Vec2{200.0f, 125.0f + 30.0f}));
  EXPECT_EQ(test::node_of(g, l.shrine).position, (Vec2{2048.0f, 0.0f}));

  play::scroll_play_backgrounds(g, 0.0f, 0.0f);
  // The first scroll moves the row one tile to the left of where it was built, so tile i stands at
  // (i - 1) x 512 and the left edge stays covered while the row slides.
  EXPECT_EQ(xs(g, l.rail), (std::vector<float>{-512, 0, 512, 1024, 1536, 2048}));
  EXPECT_EQ(xs(g, l.woods0), (std::vector<float>{-581, 0, 581, 1162, 1743, 2324, 2905}));
  EXPECT_EQ(ys(g, l.woods1), std::vector<float>(6, 0.0f));
  EXPECT_EQ(test::node_of(g, l.clouds_a.first).position.x, 0.0f);
  EXPECT_EQ(test::node_of(g, l.clouds_a.second).position.x, 600.0f);
  EXPECT_EQ(test::node_of(g, l.clouds_b.second).position.x, 500.0f);
  // The mountains stay hidden and unmoved at zoom 1.
  EXPECT_FALSE(test::node_of(g, l.mountain[0]).visible);
  // Tile 1 at one width of 172 is its place as built; a scrolled row would have it at 0 or further
  // left.
  EXPECT_EQ(test::node_of(g, l.mountain[1]).position.x, 172.0f);

  // d 2.5 is half a rail tile; 60.9 half the shrine's period; 225 half of
  // cloud pair A's; height 10 raises the woods by 8.
  play::scroll_play_backgrounds(g, 2.5f, 10.0f);
  EXPECT_EQ(xs(g, l.rail), (std::vector<float>{-768, -256, 256, 768, 1280, 1792}));
  EXPECT_EQ(ys(g, l.woods1), std::vector<float>(6, -16.0f));
  EXPECT_EQ(ys(g, l.woods2), std::vector<float>(6, 9.6f));
  play::scroll_play_backgrounds(g, 60.9f, 30.0f);
  // Half a period is 1280 of travel: 2048 - 1280 = 768.
  EXPECT_EQ(test::node_of(g, l.shrine).position.x, 768.0f);
  // The height counts up to 17.
  EXPECT_EQ(ys(g, l.woods1), std::vector<float>(6, -30.0f));
  play::scroll_play_backgrounds(g, 225.0f, 0.0f);
  EXPECT_EQ(test::node_of(g, l.clouds_a.first).position.x, -300.0f);
  EXPECT_EQ(test::node_of(g, l.clouds_a.second).position.x, 300.0f);

  // Zoomed out to 0.5 the mountains show, placed for the distance.
  g.nodes.resolve(r.world_layer)->scale = Vec2{0.5f, 0.5f};
  play::scroll_play_backgrounds(g, 150.0f, 0.0f);
  EXPECT_TRUE(test::node_of(g, l.mountain[0]).visible);
  // The row is shifted by one tile and another half: -172 - 86 = -258, then steps of 172.
  EXPECT_EQ(xs(g, l.mountain), (std::vector<float>{-258, -86, 86, 258, 430, 602}));
}

TEST(PlayBackgrounds, LastSummer) {
  auto run = test::built_run(Skin::LastSummer);
  Game& g = run->game();
  PlayScene& r = play_scene(g);
  const auto& l = std::get<LastSummerLayers>(r.background_layers);
  ASSERT_EQ(l.palms.size(), 11u);
  // t mod 4 picks the picture (0 and 3 "palmtree.png") and, at 0 and 2, a
  // mirrored palm at y = -trunc(t / 4).
  struct Palm {
    const char* picture;
    Vec2 position;
    float scale_x;
  };
  // The first five of the eleven palms, 400 apart from x = -300. The second is a mirrored
  // "palmtree.png" at -4, so t is 16: remainder 0 and 16 / 4 = 4. The fourth has the other picture
  // at the same height, which makes t 18, with remainder 2.
  const Palm palms[] = {{"palmtree.png", {-300.0f, 3.0f}, 1.0f},
                        {"palmtree.png", {100.0f, -4.0f}, -1.0f},
                        {"palmtree2.png", {500.0f, 4.0f}, 1.0f},
                        {"palmtree2.png", {900.0f, -4.0f}, -1.0f},
                        {"palmtree.png", {1300.0f, 4.0f}, 1.0f}};
  for (std::size_t i = 0; i < std::size(palms); ++i) {
    const Node& palm = test::node_of(g, l.palms[i]);
    EXPECT_TRUE(test::shows_picture(g, l.palms[i], palms[i].picture)) << i;
    EXPECT_EQ(palm.position, palms[i].position) << i;
    EXPECT_EQ(palm.scale.x, palms[i].scale_x) << i;
  }

  play::scroll_play_backgrounds(g, 0.0f, 0.0f);
  // Tiles 0 to 6 of the shore front slide; tile 7 stays at 7 widths.
  EXPECT_EQ(xs(g, l.shorefront), (std::vector<float>{-356, 0, 356, 712, 1068, 1424, 1780, 2492}));
  EXPECT_EQ(ys(g, l.shoreback), std::vector<float>(8, 10.0f));
  EXPECT_EQ(ys(g, l.sealine), std::vector<float>(4, -20.0f));
  EXPECT_EQ(test::node_of(g, l.island_1).position.x, 0.0f);
  EXPECT_EQ(test::node_of(g, l.island_2).position.x, 700.0f);
  play::scroll_play_backgrounds(g, 12.0f, 4.0f);
  // A distance of 12 moves the palms by 800, two of their spacings: -300 becomes -1100, and the
  // last goes from 3700 to 2900.
  EXPECT_EQ(xs(g, l.palms)[0], -1100.0f);
  EXPECT_EQ(xs(g, l.palms)[10], 2900.0f);
  EXPECT_EQ(ys(g, l.shoreback), std::vector<float>(8, 8.0f));
  play::scroll_play_backgrounds(g, 250.0f, 0.0f);
  // Half a tile of 640 beyond the shift by one: -640 - 320 = -960.
  EXPECT_EQ(xs(g, l.sealine), (std::vector<float>{-960, -320, 320, 960}));
  EXPECT_TRUE(test::node_of(g, l.sealine[0]).visible);
  play::scroll_play_backgrounds(g, 750.0f, 0.0f);
  EXPECT_EQ(test::node_of(g, l.clouds_a.first).position.x, -350.0f);
  EXPECT_EQ(test::node_of(g, l.clouds_a.second).position.x, 350.0f);

  // The beach object: at g = 0.5 only moved; at g >= 0.99 a new picture is
  // drawn in every such step, one draw each.
  const std::uint64_t before = g.rng;
  play::scroll_play_backgrounds(g, 20.0f, 0.0f);
  EXPECT_EQ(test::node_of(g, l.beach_object).position.x, 400.0f - 1280.0f);
  EXPECT_EQ(g.rng, before);
  // Twice at the same distance on purpose: nothing remembers that the end was already reached, so
  // the second call draws again.
  play::scroll_play_backgrounds(g, 39.8f, 0.0f);
  play::scroll_play_backgrounds(g, 39.8f, 0.0f);
  std::uint64_t s = before;
  for (int i = 0; i < 2; ++i) {
    // The generator's step repeated by hand, shifts 13, 7 and 17, once for each of the two draws.
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
  }
  EXPECT_EQ(g.rng, s);
  // From the first draw on the object starts from 2048 instead of 400, so the same distance of 20
  // now puts it at 768.
  EXPECT_EQ(r.beach_object_base, 2048.0f);
  const bool known = std::ranges::any_of(std::array{"sandcastle.png", "ball.png", "watermelon.png", "yusa.png"},
                                         [&](const char* f) { return test::shows_frame(g, l.beach_object, f); });
  EXPECT_TRUE(known);
  play::scroll_play_backgrounds(g, 20.0f, 0.0f);
  EXPECT_EQ(test::node_of(g, l.beach_object).position.x, 2048.0f - 1280.0f);
}

TEST(PlayBackgrounds, FireworkShow) {
  auto run = test::built_run(Skin::FireworkShow);
  Game& g = run->game();
  const auto& l = std::get<FireworkShowLayers>(play_scene(g).background_layers);
  struct Case {
    float height;
    float mountain_y;
    float nightscape_y;
    float woods0_y;
    float woods1_y;
  };
  // Heights up to 2 change nothing; above that the excess counts, with one factor per row. At 10
  // it is 8: 100 - 2.4 x 8 = 80.8 and -3.6 x 8 = -28.8. The caps differ: the woods stop at an
  // excess of 15 (-3.6 x 15 = -54), the mountains and the nightscape at 17 (100 - 2.4 x 17 =
  // 59.2). A height of 40 therefore gives the same as 19.
  const Case cases[] = {{0.0f, 100.0f, -30.0f, 0.0f, 50.0f},
                        {2.0f, 100.0f, -30.0f, 0.0f, 50.0f},
                        {10.0f, 80.8f, -42.0f, -28.8f, 16.4f},
                        {19.0f, 59.2f, -55.5f, -54.0f, -13.0f},
                        {40.0f, 59.2f, -55.5f, -54.0f, -13.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    play::scroll_play_backgrounds(g, 0.0f, c.height);
    // The loops stop one short of the row's end where the last tile does not move.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(ys(g, l.n_mountain)[i], c.mountain_y);
    for (const float y : ys(g, l.nightscape)) EXPECT_FLOAT_EQ(y, c.nightscape_y);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(ys(g, l.n_woods0)[i], c.woods0_y);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(ys(g, l.n_woods1)[i], c.woods1_y);
    // The last tile of each of these rows stays as built.
    EXPECT_EQ(test::node_of(g, l.n_woods0[8]).position, (Vec2{2840.0f, 0.0f}));
    EXPECT_EQ(test::node_of(g, l.n_woods1[7]).position, (Vec2{2485.0f, 50.0f}));
    EXPECT_EQ(test::node_of(g, l.n_mountain[5]).position, (Vec2{1775.0f, 100.0f}));
  }
  play::scroll_play_backgrounds(g, 30.0f, 0.0f);
  EXPECT_EQ(xs(g, l.lights), (std::vector<float>{-2300, -1100, 100, 1300, 2500}));
  // A distance of 30 is a whole number of rail periods, so the tiles stand as at distance 0, one
  // width to the left.
  EXPECT_EQ(xs(g, l.n_rail), (std::vector<float>{-355, 0, 355, 710, 1065, 1420, 1775}));
}

TEST(PlayBackgrounds, NothingBeforeTheBuildAndStaleTilesAreSkipped) {
  test::ReplayRun run(test::run_setup(Skin::WayToSchool));
  // One tick gives a run scene whose backgrounds are not built yet; the layers are still the empty
  // alternative, and scrolling must neither fail nor create any.
  run.tick();
  Game& g = run.game();
  play::scroll_play_backgrounds(g, 10.0f, 10.0f);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(play_scene(g).background_layers));
  auto built = test::built_run(Skin::WayToSchool);
  Game& b = built->game();
  const auto& l = std::get<WayToSchoolLayers>(play_scene(b).background_layers);
  // The handle stays in the list and no longer resolves.
  remove_node_tree(b.nodes, l.rail[2]);
  play::scroll_play_backgrounds(b, 0.0f, 0.0f);
  // Tile 3 keeps the place of its own index, (3 - 1) x 512; the row does not close up over the
  // gap.
  EXPECT_EQ(test::node_of(b, l.rail[3]).position.x, 1024.0f);
}

}  // namespace
}  // namespace q
