/*
 * Checks that a skin number picks a set of background layers, that the built node tree has the
 * right sizes, places and order, and that scrolling moves the tiles by a phase. A small package
 * made in memory supplies the pictures, and make() turns it into a fresh Game before a test builds
 * anything. The builder returns a SeasonBackground whose tiles list, in build order, is what the
 * scroll tests move. The phase comes from a separate step function with its own test.
 */
#include "game/season_background.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/image_writer.hpp"
#include "kit/plist_writer.hpp"
#include "kit/zip_writer.hpp"

namespace q {
namespace {

// Frames of the sizes that make the tile widths (content = source / 2).
kit::ZipWriter background_package() {
  const std::vector<kit::PlistFrameSpec> frames = {
      {"mountelement.png", 0, 0, 8, 8, 0, 0, 344, 100, false}, {"cloud1.png", 0, 0, 8, 8, 0, 0, 100, 40, false},
      {"cloud2.png", 0, 0, 8, 8, 0, 0, 80, 30, false},         {"sealine.png", 0, 0, 8, 8, 0, 0, 1280, 60, false},
      {"island.png", 0, 0, 8, 8, 0, 0, 50, 50, false},         {"n_mountain.png", 0, 0, 8, 8, 0, 0, 710, 200, false},
      {"nightscape.png", 0, 0, 8, 8, 0, 0, 980, 120, false},
  };
  kit::ZipWriter zip;
  zip.add_asset("bg.png", kit::png_solid(8, 8), 0);
  zip.add_asset("bg.plist", kit::sprite_sheet_plist(frames, "bg.png"));
  // PNG data under a .jpg name; its 64 x 32 pixels become the 32 x 16 sky of the last_summer test.
  zip.add_asset("last_summer_sky.jpg", kit::png_solid(64, 32), 0);
  return zip;
}

struct BackgroundFixture : ::testing::Test {
  std::unique_ptr<Game> owner;
  NodeHandle parent;

  Game& game() { return *owner; }
  // A fresh Game over the package with the skin setting (none: unset).
  void make(std::optional<int> skin, kit::ZipWriter zip = background_package()) {
    // Replacing the owner destroys the Game of an earlier call, so handles and node references
    // taken from that one must not be used again. Tests that loop over cases build anew after each
    // make().
    owner = std::make_unique<Game>();
    Game& game = *owner;
    auto archive = build_zip_index(zip.finish());
    ASSERT_TRUE(archive.archive) << archive.error;
    // The store must be in place first, because the next line dereferences it. The sheet's result
    // is not looked at, which lets a test pass an empty package.
    game.assets = std::make_shared<AssetStore>(std::move(*archive.archive));
    load_sprite_sheet(*game.assets, "bg.plist");
    if (skin) {
      set_setting(game.save_store, "game_version", SaveValue::of_number(12));
      set_setting(game.save_store, "skin_selected", SaveValue::of_number(*skin));
    }
    parent = insert_node(game.nodes, Node{});
  }
  const Node& node(NodeHandle handle) {
    const Node* n = game().nodes.resolve(handle);
    EXPECT_NE(n, nullptr);
    return *n;
  }
  std::vector<Vec2> positions(const SeasonBackground& b) {
    std::vector<Vec2> out;
    for (const NodeHandle tile : b.tiles) out.push_back(node(tile).position);
    return out;
  }
};

// 7 and -3 name no skin of their own and get the layers of 0. The counts are 6 mountains and 4
// clouds, 4 sea lines, or night rows of 6 and 5.
TEST_F(BackgroundFixture, TheSkinIndexChoosesTheLayers) {
  struct Case {
    std::optional<int> skin;
    std::string_view name;
    std::size_t tiles;
  };
  // Without a "game_version" the skin becomes 2.
  for (const Case& c :
       {Case{2, "firework_show", 11}, Case{1, "last_summer", 4}, Case{0, "way_to_school", 10},
        Case{7, "way_to_school", 10}, Case{-3, "way_to_school", 10}, Case{std::nullopt, "firework_show", 11}}) {
    make(c.skin);
    const SeasonBackground b = build_season_background(game(), parent, -1);
    EXPECT_EQ(b.skin_name, c.name) << c.name;
    EXPECT_EQ(b.tiles.size(), c.tiles) << c.name;
  }
}

TEST_F(BackgroundFixture, WayToSchoolLayers) {
  make(0);
  const SeasonBackground b = build_season_background(game(), parent, -1);
  const Node& root = node(b.root);
  EXPECT_EQ(root.parent, parent);
  EXPECT_EQ(root.tag, -1);
  EXPECT_EQ(root.z_order, -1);
  // 320 high and 320 x 16 / 9 = 568.889 wide.
  EXPECT_EQ(root.content_size, (Size2{568.888916015625f, 320.0f}));
  EXPECT_TRUE(root.ignore_anchor);
  EXPECT_EQ(root.anchor, (Vec2{0.5f, 0.5f}));
  ASSERT_EQ(root.children.size(), 2u);
  const Node& gradient = node(root.children[0]);
  EXPECT_EQ(gradient.tag, 10);
  EXPECT_EQ(gradient.z_order, -1);
  EXPECT_EQ(gradient.content_size, root.content_size);
  const Color4 top{128, 208, 253, 255};
  const Color4 bottom{255, 255, 255, 255};
  // The two bottom corners come before the two top ones; swapping the pairs would turn the
  // gradient upside down.
  EXPECT_EQ(std::get<ColorLayerContent>(gradient.node_content).corner_colors,
            (std::array<Color4, 4>{bottom, bottom, top, top}));
  const Node& layer = node(root.children[1]);
  EXPECT_EQ(layer.anchor, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(layer.children, b.tiles);
  // Mountains 172 wide from x 0, then the clouds (heights 20 and 15).
  EXPECT_EQ(positions(b), (std::vector<Vec2>{{0, -10},
                                             {172, -10},
                                             {344, -10},
                                             {516, -10},
                                             {688, -10},
                                             {860, -10},
                                             {0, 220},
                                             {600, 220},
                                             {200, 140},
                                             {700, 140}}));
  // Tags count on through both kinds of tile, while z order 1 puts the clouds, from index 6, above
  // the mountains.
  for (std::size_t i = 0; i < b.tiles.size(); ++i) {
    EXPECT_EQ(node(b.tiles[i]).tag, static_cast<int>(i));
    EXPECT_EQ(node(b.tiles[i]).z_order, i < 6 ? 0 : 1);
  }
  EXPECT_EQ(node(b.tiles[0]).anchor, (Vec2{0.5f, 0.0f}));
}

// The sky sits at the middle of the root, (568.889 / 2, 320 / 2), outside the scroll layer. The
// island is the layer's fifth child but is not in b.tiles, so code that walks the layer's children
// instead of the list would take it for a tile.
TEST_F(BackgroundFixture, LastSummerPutsTheSkyBeforeTheScrollLayer) {
  make(1);
  const SeasonBackground b = build_season_background(game(), parent, 1);
  const Node& root = node(b.root);
  ASSERT_EQ(root.children.size(), 2u);
  const Node& sky = node(root.children[0]);
  EXPECT_EQ(sky.position, (Vec2{284.444458f, 160.0f}));
  EXPECT_EQ(sky.content_size, (Size2{32.0f, 16.0f}));
  const Node& layer = node(root.children[1]);
  ASSERT_EQ(layer.children.size(), 5u);
  const Node& island = node(layer.children[4]);
  EXPECT_EQ(island.position, (Vec2{100.0f, 75.0f}));
  EXPECT_EQ(island.tag, 4);
  EXPECT_EQ(island.z_order, 1);
  EXPECT_EQ(positions(b), (std::vector<Vec2>{{0, -30}, {640, -30}, {1280, -30}, {1920, -30}}));
}

TEST_F(BackgroundFixture, FireworkShowHasTwoRows) {
  make(2);
  const SeasonBackground b = build_season_background(game(), parent, -1);
  const Node& gradient = node(node(b.root).children[0]);
  const Color4 top{14, 6, 108, 255};
  const Color4 bottom{180, 148, 187, 255};
  EXPECT_EQ(std::get<ColorLayerContent>(gradient.node_content).corner_colors,
            (std::array<Color4, 4>{bottom, bottom, top, top}));
  ASSERT_EQ(b.tiles.size(), 11u);
  // The upper row ends at 5 x 355 = 1775 and the lower one at 4 x 490 = 1960. Both share one list,
  // so the lower row starts at index 6.
  EXPECT_EQ(node(b.tiles[5]).position, (Vec2{1775.0f, 100.0f}));
  EXPECT_EQ(node(b.tiles[6]).position, (Vec2{0.0f, -30.0f}));
  EXPECT_EQ(node(b.tiles[10]).position, (Vec2{1960.0f, -30.0f}));
  EXPECT_EQ(node(b.tiles[6]).tag, 6);
  EXPECT_EQ(node(b.tiles[6]).z_order, 4);
}

// A missing frame has no size: the mountains' step is 0 and they pile up at x 0. The second cloud
// keeps its fixed x of 600 but loses its height of 20, giving y 200 instead of 220.
TEST_F(BackgroundFixture, MissingFramesStillGiveEveryTileAtXZero) {
  make(0, kit::ZipWriter{});
  const SeasonBackground b = build_season_background(game(), parent, -1);
  ASSERT_EQ(b.tiles.size(), 10u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(node(b.tiles[i]).position, (Vec2{0.0f, -10.0f}));
  EXPECT_EQ(node(b.tiles[7]).position, (Vec2{600.0f, 200.0f}));
}

struct ScrollCase {
  int skin;
  float phase;
  // (entry, x)
  std::vector<std::pair<std::size_t, float>> expected;
};

// A row's tile i stands at (i - 1 - f) x width, one width left of where it was built at f = 0. For
// skins 0 and 2, f is the fraction of phase / 300, for skin 1 of phase / 1000. With skin 0 at 150,
// tile 0 is at -1.5 x 172 = -258. Clouds 6 and 7 shift by 600 g, where g follows phase / 450, and
// clouds 8 and 9 by 500 f. The comparison is exact, so reordering the arithmetic can break it by a
// rounding step.
TEST_F(BackgroundFixture, ScrolledPositions) {
  const std::vector<ScrollCase> cases = {
      {0, 0.0f, {{0, -172}, {1, 0}, {2, 172}, {5, 688}, {6, 0}, {7, 600}, {8, 0}, {9, 500}}},
      // f = 0.5, g = 1/3 in single precision.
      {0, 150.0f, {{0, -258}, {1, -86}, {5, 602}, {6, -200}, {7, 399.99997f}, {8, -250}, {9, 250}}},
      // Almost one tile width apart.
      {0, 299.99f, {{0, -343.99426f}, {1, -171.99426f}, {6, -399.98663f}, {9, 0.0166893f}}},
      {0, 300.0f, {{0, -172}, {1, 0}, {6, -400}, {7, 199.99998f}, {8, 0}, {9, 500}}},
      {1, 0.0f, {{0, -640}, {1, 0}, {2, 640}, {3, 1280}}},
      {1, 12345.678f, {{0, -861.23352f}, {3, 1058.7665f}}},
      {2, 0.0f, {{0, -355}, {1, 0}, {5, 1420}, {6, -490}, {7, 0}, {10, 1470}}},
      {2, 100.0f, {{0, -473.33334f}, {6, -653.33331f}}},
  };
  for (const ScrollCase& c : cases) {
    make(c.skin);
    const SeasonBackground b = build_season_background(game(), parent, -1);
    // Hidden first, so that the check after the scroll shows that scrolling makes the tile visible
    // again.
    game().nodes.resolve(b.tiles[0])->visible = false;
    scroll_season_background(game().nodes, b, c.phase);
    for (const auto& [entry, x] : c.expected) {
      ASSERT_LT(entry, b.tiles.size());
      EXPECT_EQ(node(b.tiles[entry]).position.x, x) << b.skin_name << " phase " << c.phase << " entry " << entry;
    }
    EXPECT_TRUE(node(b.tiles[0]).visible);
    // Only x changes.
    EXPECT_EQ(node(b.tiles[0]).position.y, c.skin == 2 ? 100.0f : c.skin == 1 ? -30.0f : -10.0f);
  }
}

TEST_F(BackgroundFixture, AShortOrStaleListMovesOnlyWhatIsThere) {
  make(0);
  const SeasonBackground built = build_season_background(game(), parent, -1);
  SeasonBackground part = built;
  // The third handle resolves to no node and must be skipped. Tiles 2, 6 and 7 are absent from the
  // list and keep their built x, though the skin is the same.
  part.tiles = {built.tiles[0], built.tiles[1], NodeHandle{9999, 3}};
  scroll_season_background(game().nodes, part, 150.0f);
  EXPECT_EQ(node(built.tiles[0]).position.x, -258.0f);
  EXPECT_EQ(node(built.tiles[1]).position.x, -86.0f);
  EXPECT_EQ(node(built.tiles[2]).position.x, 344.0f);
  EXPECT_EQ(node(built.tiles[6]).position.x, 0.0f);
  EXPECT_EQ(node(built.tiles[7]).position.x, 600.0f);
}

// Floats between 2^26 and 2^27 are 8 apart, so a sixth added to 99999992 rounds back to the same
// value; the wrap is therefore tested from 1e8 itself.
TEST(SeasonPhase, GrowsByASixthAndWrapsAtAHundredMillion) {
  EXPECT_EQ(next_season_phase(0.0f), 0.16666667f);
  EXPECT_EQ(next_season_phase(1e8f), 0.0f);
  // The float below a hundred million: a sixth is too small to move it.
  EXPECT_EQ(next_season_phase(99999992.0f), 99999992.0f);
  // NaN compares false with every limit and would survive any addition, so it needs its own way
  // back to 0.
  EXPECT_EQ(next_season_phase(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  EXPECT_EQ(next_season_phase(10.0f), 10.166667f);
}

}  // namespace
}  // namespace q
