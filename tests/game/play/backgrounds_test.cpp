// The backgrounds' places per skin for a distance and height.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "fixture.hpp"
#include "game/play/backgrounds.hpp"

namespace q {
namespace {

// Keeps the order of the handles, so an expected list is compared tile by tile and two swapped
// tiles show up as wrong entries.
std::vector<float> xs(const Game& g, const std::vector<NodeHandle>& tiles) {
  std::vector<float> out;
  for (const NodeHandle t : tiles) out.push_back(test::node_of(g, t).position.x);
  return out;
}

// Heights are read per tile because a row's last tile can be left out of the movement.
std::vector<float> ys(const Game& g, const std::vector<NodeHandle>& tiles) {
  std::vector<float> out;
  for (const NodeHandle t : tiles) out.push_back(test::node_of(g, t).position.y);
  return out;
}

// Places are worked out afresh from the distance, not added up: a row's tile i stands at (i - 1 -
// f) x its width, where f is the part of the row's period gone by. Tile 0 thus starts one width to
// the left, and the row slides by one tile before it repeats. The checks of the built places must
// stay above the first scroll, which overwrites them.
TEST(PlayBackgrounds, WayToSchool) {
  auto run = test::built_run(Skin::WayToSchool);
  Game& g = run->game();
  play::PlayScene& r = play_scene(g);
  const auto& l = std::get<play::WayToSchoolLayers>(r.background_layers);
  // As built: tiles of their frame's width (the rail 512), the clouds at
  // their first places.
  EXPECT_EQ(xs(g, l.rail), (std::vector<float>{0, 512, 1024, 1536, 2048, 2560}));
  EXPECT_EQ(test::node_of(g, l.clouds_b.first).position, (Vec2{200.0f, 125.0f + 30.0f}));
  EXPECT_EQ(test::node_of(g, l.shrine).position, (Vec2{2048.0f, 0.0f}));

  play::scroll_play_backgrounds(g, 0.0f, 0.0f);
  // With f = 0 the rail stands one tile of 512 left of where it was built.
  EXPECT_EQ(xs(g, l.rail), (std::vector<float>{-512, 0, 512, 1024, 1536, 2048}));
  EXPECT_EQ(xs(g, l.woods0), (std::vector<float>{-581, 0, 581, 1162, 1743, 2324, 2905}));
  EXPECT_EQ(ys(g, l.woods1), std::vector<float>(6, 0.0f));
  EXPECT_EQ(test::node_of(g, l.clouds_a.first).position.x, 0.0f);
  EXPECT_EQ(test::node_of(g, l.clouds_a.second).position.x, 600.0f);
  EXPECT_EQ(test::node_of(g, l.clouds_b.second).position.x, 500.0f);
  // The mountains stay hidden and unmoved at zoom 1.
  EXPECT_FALSE(test::node_of(g, l.mountain[0]).visible);
  // 172 is tile 1's built place; if the scroll had placed it, it would be at 0 for this distance.
  EXPECT_EQ(test::node_of(g, l.mountain[1]).position.x, 172.0f);

  // d 2.5 is half a rail tile; 60.9 half the shrine's period; 225 half of
  // cloud pair A's; height 10 raises the woods by 8.
  play::scroll_play_backgrounds(g, 2.5f, 10.0f);
  // f = 2.5 / 5 = 0.5, so tile 0 is at -1.5 x 512 = -768.
  EXPECT_EQ(xs(g, l.rail), (std::vector<float>{-768, -256, 256, 768, 1280, 1792}));
  // The part of the height above 2 counts: 10 - 2 = 8, times -2 for this row and times 1.2 for the
  // next.
  EXPECT_EQ(ys(g, l.woods1), std::vector<float>(6, -16.0f));
  EXPECT_EQ(ys(g, l.woods2), std::vector<float>(6, 9.6f));
  play::scroll_play_backgrounds(g, 60.9f, 30.0f);
  // The shrine starts at 2048 and sweeps 2560 in its period of 121.8: 2048 - 0.5 x 2560 = 768.
  EXPECT_EQ(test::node_of(g, l.shrine).position.x, 768.0f);
  // The height counts up to 17.
  EXPECT_EQ(ys(g, l.woods1), std::vector<float>(6, -30.0f));
  play::scroll_play_backgrounds(g, 225.0f, 0.0f);
  EXPECT_EQ(test::node_of(g, l.clouds_a.first).position.x, -300.0f);
  EXPECT_EQ(test::node_of(g, l.clouds_a.second).position.x, 300.0f);

  // Zoomed out to just above 0.5 they stay hidden and unmoved; at 0.5 the
  // mountains show, placed for the distance.
  g.nodes.resolve(r.world_layer)->scale = Vec2{0.5001f, 0.5001f};
  // 150 is half the mountains' period of 300, so a scroll that wrongly placed them would show:
  // tile 1 would go from 172 to -86.
  play::scroll_play_backgrounds(g, 150.0f, 0.0f);
  EXPECT_FALSE(test::node_of(g, l.mountain[0]).visible);
  EXPECT_EQ(test::node_of(g, l.mountain[1]).position.x, 172.0f);
  g.nodes.resolve(r.world_layer)->scale = Vec2{0.5f, 0.5f};
  play::scroll_play_backgrounds(g, 150.0f, 0.0f);
  EXPECT_TRUE(test::node_of(g, l.mountain[0]).visible);
  EXPECT_EQ(xs(g, l.mountain), (std::vector<float>{-258, -86, 86, 258, 430, 602}));
}

TEST(PlayBackgrounds, LastSummer) {
  auto run = test::built_run(Skin::LastSummer);
  Game& g = run->game();
  play::PlayScene& r = play_scene(g);
  const auto& l = std::get<play::LastSummerLayers>(r.background_layers);
  // Palm 10 is read further down, so the count is settled first.
  ASSERT_EQ(l.palms.size(), 11u);
  // t mod 4 picks the picture (0 and 3 "palmtree.png") and, at 0 and 2, a
  // mirrored palm at y = -trunc(t / 4).
  struct Palm {
    const char* picture;
    Vec2 position;
    float scale_x;
  };
  // The five rows fit t from 15 to 19, one more for each palm. For 15, t mod 4 is 3 and trunc(t /
  // 4) is 3: "palmtree.png", not mirrored, at y 3. For 16 it is the same picture mirrored at y -4.
  // The palms stand 400 apart.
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
  // 12 is half the palms' period of 24, in which they sweep 1600. Each stands 800 left of its
  // start: palm 0 goes from -300 to -1100, palm 10 from 3700 to 2900.
  EXPECT_EQ(xs(g, l.palms)[0], -1100.0f);
  EXPECT_EQ(xs(g, l.palms)[10], 2900.0f);
  EXPECT_EQ(ys(g, l.shoreback), std::vector<float>(8, 8.0f));
  play::scroll_play_backgrounds(g, 250.0f, 0.0f);
  // The sea line starts at (i - 1) x 640 and slides one tile in 500, so half of that takes 320 off
  // each x.
  EXPECT_EQ(xs(g, l.sealine), (std::vector<float>{-960, -320, 320, 960}));
  EXPECT_TRUE(test::node_of(g, l.sealine[0]).visible);
  // The sea line rises by 0.45 of the height above 2.
  play::scroll_play_backgrounds(g, 250.0f, 4.0f);
  // -20 + 0.45 x (4 - 2) = -19.1.
  for (const float y : ys(g, l.sealine)) EXPECT_FLOAT_EQ(y, -19.1f);
  play::scroll_play_backgrounds(g, 750.0f, 0.0f);
  EXPECT_EQ(test::node_of(g, l.clouds_a.first).position.x, -350.0f);
  EXPECT_EQ(test::node_of(g, l.clouds_a.second).position.x, 350.0f);

  // The beach object: at g = 0.5 only moved; at g >= 0.99 a new picture is
  // drawn in every such step, one draw each.
  const std::uint64_t before = g.rng;
  // 20 / 40 gives 0.5 of the object's period, and its sweep is 2560, so it stands 1280 left of its
  // base of 400. The unchanged generator state shows that nothing was drawn.
  play::scroll_play_backgrounds(g, 20.0f, 0.0f);
  EXPECT_EQ(test::node_of(g, l.beach_object).position.x, 400.0f - 1280.0f);
  EXPECT_EQ(g.rng, before);
  // g = 0.989, just under 0.99: still only moved.
  play::scroll_play_backgrounds(g, 39.56f, 0.0f);
  EXPECT_EQ(g.rng, before);
  EXPECT_EQ(r.beach_object_base, 400.0f);
  // 39.8 / 40 = 0.995 is past 0.99. The draw depends on the place in the period alone and not on
  // having just reached it, so scrolling twice to the same distance makes two draws.
  play::scroll_play_backgrounds(g, 39.8f, 0.0f);
  play::scroll_play_backgrounds(g, 39.8f, 0.0f);
  std::uint64_t s = before;
  // Repeats the generator's step by hand, an xorshift by 13, 7 and 17, once for each of the two
  // draws. One draw more or less in the scroll would leave another state and fail the check below.
  for (int i = 0; i < 2; ++i) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
  }
  EXPECT_EQ(g.rng, s);
  EXPECT_EQ(r.beach_object_base, 2048.0f);
  // Which of the four comes up depends on the generator's state at this point, so any of them will
  // do; the test with fixed seeds ties the draws to the pictures.
  const bool known = std::ranges::any_of(std::array{"sandcastle.png", "ball.png", "watermelon.png", "yusa.png"},
                                         [&](const char* f) { return test::shows_frame(g, l.beach_object, f); });
  EXPECT_TRUE(known);
  play::scroll_play_backgrounds(g, 20.0f, 0.0f);
  // After a draw the sweep starts from the new base of 2048 and no longer from 400.
  EXPECT_EQ(test::node_of(g, l.beach_object).position.x, 2048.0f - 1280.0f);
}

// Each row moves by its own factor times the height above 2. At height 10 the mountains are at 100
// - 2.4 x 8 = 80.8, the nightscape at -30 - 1.5 x 8 = -42, and the woods at -3.6 x 8 = -28.8 and
// 50 - 4.2 x 8 = 16.4. The woods stop at height 17, the other two rows at 19.
TEST(PlayBackgrounds, FireworkShow) {
  auto run = test::built_run(Skin::FireworkShow);
  Game& g = run->game();
  const auto& l = std::get<play::FireworkShowLayers>(play_scene(g).background_layers);
  struct Case {
    float height;
    float mountain_y;
    float nightscape_y;
    float woods0_y;
    float woods1_y;
  };
  // The heights sit close to the limits: 2 and 2.1 where the movement begins, 16.9 just before the
  // woods stop, 18.9 and 19 where the rest does. At 18.9 the woods already stand still while the
  // mountains move on, which tells the two limits apart.
  const Case cases[] = {{0.0f, 100.0f, -30.0f, 0.0f, 50.0f},
                        {2.0f, 100.0f, -30.0f, 0.0f, 50.0f},
                        {2.1f, 99.7600021f, -30.1499996f, -0.359999657f, 49.5800018f},
                        {10.0f, 80.8f, -42.0f, -28.8f, 16.4f},
                        {16.9f, 64.2399979f, -52.3499985f, -53.6399956f, -12.5799942f},
                        {18.9f, 59.4399986f, -55.3499985f, -54.0f, -12.9999962f},
                        {19.0f, 59.2f, -55.5f, -54.0f, -13.0f},
                        {40.0f, 59.2f, -55.5f, -54.0f, -13.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    play::scroll_play_backgrounds(g, 0.0f, c.height);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(ys(g, l.n_mountain)[i], c.mountain_y);
    for (const float y : ys(g, l.nightscape)) EXPECT_FLOAT_EQ(y, c.nightscape_y);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(ys(g, l.n_woods0)[i], c.woods0_y);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(ys(g, l.n_woods1)[i], c.woods1_y);
    // The last tile of each of these rows stays as built.
    EXPECT_EQ(test::node_of(g, l.n_woods0[8]).position, (Vec2{2840.0f, 0.0f}));
    // Built at 7 x 355 = 2485; if it slid with its row, it would be one width further left at this
    // distance.
    EXPECT_EQ(test::node_of(g, l.n_woods1[7]).position, (Vec2{2485.0f, 50.0f}));
    EXPECT_EQ(test::node_of(g, l.n_mountain[5]).position, (Vec2{1775.0f, 100.0f}));
  }
  play::scroll_play_backgrounds(g, 30.0f, 0.0f);
  // Half of the lights' period of 60, in which they sweep 2400: each is 1200 left of its start,
  // the first at -1100 - 1200 = -2300.
  EXPECT_EQ(xs(g, l.lights), (std::vector<float>{-2300, -1100, 100, 1300, 2500}));
  // 30 is six whole rail periods of 5, so the row is back at its start.
  EXPECT_EQ(xs(g, l.n_rail), (std::vector<float>{-355, 0, 355, 710, 1065, 1420, 1775}));
}

// The beach object's next picture by trunc(1000 u) mod 4 of the draw (u
// worked out from each seed).
TEST(PlayBackgrounds, TheBeachObjectsPictureByTheDraw) {
  // The remainders run from 0 to 3 in the order of the rows: 440 mod 4 = 0, 865 mod 4 = 1, 446 mod
  // 4 = 2, 859 mod 4 = 3.
  const std::pair<std::uint64_t, const char*> cases[] = {{0x454021de755d453b, "sandcastle.png"},  // 440
                                                         {0xdaa66d2c7ddf743f, "ball.png"},        // 865
                                                         {0x78dde6e5fd29f054, "watermelon.png"},  // 446
                                                         {0x9e3779b97f4a7c15, "yusa.png"}};       // 859
  for (const auto& [seed, frame] : cases) {
    SCOPED_TRACE(frame);
    auto run = test::built_run(Skin::LastSummer);
    Game& g = run->game();
    const auto& l = std::get<play::LastSummerLayers>(play_scene(g).background_layers);
    // Seeded after the build, so nothing drawn while building can shift the result. The single
    // scroll then makes the one draw that the seed was worked out for.
    g.rng = seed;
    play::scroll_play_backgrounds(g, 39.8f, 0.0f);
    EXPECT_TRUE(test::shows_frame(g, l.beach_object, frame));
  }
}

// Every moving layer a quarter of its period in: a row's tile i at
// (i - 1.25) x its spacing, a pair at -0.25 and 0.75 of its spacing, the
// single decorations a quarter of their sweep left of their start.
TEST(PlayBackgrounds, EachLayerSlidesByItsOwnPeriod) {
  struct Row {
    const char* name;
    std::vector<NodeHandle> tiles;
    std::size_t moved;  // the tiles that slide; the others stay as built
    float spacing;
    float period;
  };
  struct Pair {
    const char* name;
    play::NodePair nodes;
    float spacing;
    float period;
  };
  struct Single {
    const char* name;
    std::vector<NodeHandle> nodes;
    float period;
    // Written out one by one, since singles start from places of their own: the shrine's 1408 is
    // 2048 - 2560 / 4.
    std::vector<float> xs;
  };
  struct Skinned {
    std::vector<Row> rows;
    std::vector<Pair> pairs;
    std::vector<Single> singles;
  };
  // The variant holds one skin's layers at a time, so only that skin's lists are filled. Putting
  // the handles into plain vectors lets the same loops below check all three skins.
  const auto cases_of = [](Game& g) {
    Skinned c{};
    const play::BackgroundLayers& layers = play_scene(g).background_layers;
    if (const auto* l = std::get_if<play::WayToSchoolLayers>(&layers)) {
      c.rows = {{"rail", l->rail, 6, 512.0f, 5.0f},
                {"woods0", l->woods0, 7, 581.0f, 8.7f},
                {"woods1", l->woods1, 6, 581.0f, 20.3f},
                {"woods2", l->woods2, 6, 431.0f, 20.0f}};
      c.pairs = {{"clouds a", l->clouds_a, 600.0f, 450.0f}, {"clouds b", l->clouds_b, 500.0f, 300.0f}};
      c.singles = {{"shrine", {l->shrine}, 121.8f, {1408.0f}}};
    } else if (const auto* l = std::get_if<play::LastSummerLayers>(&layers)) {
      c.rows = {{"shorefront", l->shorefront, 7, 356.0f, 5.0f}, {"shoreback", l->shoreback, 8, 356.0f, 25.0f}};
      c.pairs = {{"islands", play::NodePair{l->island_1, l->island_2}, 700.0f, 3000.0f},
                 {"clouds a", l->clouds_a, 700.0f, 1500.0f},
                 {"clouds b", l->clouds_b, 700.0f, 1000.0f}};
      // The beach object's -240 is 400 - 2560 / 4 and needs the base still at 400. None of the
      // scrolls made before it in this run may therefore reach the last hundredth of its period of
      // 40: 750, for example, is 18.75 periods and draws nothing. Keep to this when adding a layer
      // or changing a period.
      c.singles = {{"palms", {l->palms[0], l->palms[1], l->palms[10]}, 24.0f, {-700.0f, -300.0f, 3300.0f}},
                   {"sea line", l->sealine, 500.0f, {-800.0f, -160.0f, 480.0f, 1120.0f}},
                   {"beach object", {l->beach_object}, 40.0f, {-240.0f}}};
    } else if (const auto* l = std::get_if<play::FireworkShowLayers>(&layers)) {
      c.rows = {{"n_woods0", l->n_woods0, 8, 355.0f, 15.0f},
                {"n_woods1", l->n_woods1, 7, 355.0f, 25.0f},
                {"n_rail", l->n_rail, 7, 355.0f, 5.0f},
                {"n_mountain", l->n_mountain, 5, 355.0f, 1500.0f},
                {"nightscape", l->nightscape, 4, 490.0f, 1500.0f}};
      c.singles = {{"lights", l->lights, 60.0f, {-1700.0f, -500.0f, 700.0f, 1900.0f, 3100.0f}}};
    }
    return c;
  };
  for (const Skin skin : {Skin::WayToSchool, Skin::LastSummer, Skin::FireworkShow}) {
    SCOPED_TRACE(static_cast<int>(skin));
    auto run = test::built_run(skin);
    Game& g = run->game();
    // The mountains of "way_to_school" move only zoomed out.
    g.nodes.resolve(play_scene(g).world_layer)->scale = Vec2{0.5f, 0.5f};
    Skinned c = cases_of(g);
    if (skin == Skin::WayToSchool) {
      c.rows.push_back(
          {"mountain", std::get<play::WayToSchoolLayers>(play_scene(g).background_layers).mountain, 6, 172.0f, 300.0f});
    }
    for (const Row& row : c.rows) {
      SCOPED_TRACE(row.name);
      // Taken before the scroll, as the tiles that do not slide are compared with where they
      // stood.
      const std::vector<float> before = xs(g, row.tiles);
      play::scroll_play_backgrounds(g, row.period * 0.25f, 0.0f);
      const std::vector<float> after = xs(g, row.tiles);
      // An empty row would pass through the loop without a single check.
      ASSERT_FALSE(after.empty());
      for (std::size_t i = 0; i < after.size(); ++i) {
        // For the rail at distance 1.25, tile 0 is expected at -1.25 x 512 = -640.
        const float expected = i < row.moved ? (static_cast<float>(i) - 1.25f) * row.spacing : before[i];
        EXPECT_NEAR(after[i], expected, 0.01f) << i;
      }
    }
    for (const Pair& pair : c.pairs) {
      SCOPED_TRACE(pair.name);
      play::scroll_play_backgrounds(g, pair.period * 0.25f, 0.0f);
      // Clouds a at 112.5: -0.25 x 600 = -150, and the second one 600 further right at 450.
      EXPECT_NEAR(test::node_of(g, pair.nodes.first).position.x, -0.25f * pair.spacing, 0.01f);
      EXPECT_NEAR(test::node_of(g, pair.nodes.second).position.x, 0.75f * pair.spacing, 0.01f);
    }
    for (const Single& single : c.singles) {
      SCOPED_TRACE(single.name);
      play::scroll_play_backgrounds(g, single.period * 0.25f, 0.0f);
      const std::vector<float> after = xs(g, single.nodes);
      // The loop reads both lists with one index, so their lengths must agree first.
      ASSERT_EQ(after.size(), single.xs.size());
      for (std::size_t i = 0; i < after.size(); ++i) EXPECT_NEAR(after[i], single.xs[i], 0.01f) << i;
    }
  }
}

TEST(PlayBackgrounds, NothingBeforeTheBuildAndStaleTilesAreSkipped) {
  test::ReplayRun run(test::run_setup(Skin::WayToSchool));
  run.tick();
  Game& g = run.game();
  // After one tick the scene is there but its layers still hold the empty alternative. The scroll
  // has to leave it so and must not reach for a skin's layers.
  play::scroll_play_backgrounds(g, 10.0f, 10.0f);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(play_scene(g).background_layers));
  auto built = test::built_run(Skin::WayToSchool);
  Game& b = built->game();
  const auto& l = std::get<play::WayToSchoolLayers>(play_scene(b).background_layers);
  // The row keeps the handle of the removed tile, which no longer leads to a node.
  remove_node_tree(b.nodes, l.rail[2]);
  play::scroll_play_backgrounds(b, 0.0f, 0.0f);
  // Tile 3 comes after the removed one. At (3 - 1) x 512 = 1024 and not at its built 1536, it
  // shows that the scroll went on past the gap.
  EXPECT_EQ(test::node_of(b, l.rail[3]).position.x, 1024.0f);
}

}  // namespace
}  // namespace q
