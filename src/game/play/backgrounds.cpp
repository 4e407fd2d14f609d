/*
 * Builds a run's scenery for its skin and places it for a given distance and height.
 * build_play_backgrounds fills the two holders, attaches them and stores the node handles in a
 * variant; scroll_play_backgrounds visits that variant with a Scroller. Positions are worked out
 * afresh from the distance instead of being moved step by step, so skipped calls leave no drift.
 * The exception is the beach object, whose starting x is kept in the run. A larger divisor means a
 * slower layer, which gives the depth: the near rows use 5 and the islands 3000.
 */
#include "game/play/backgrounds.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <variant>

#include "assets/asset_store.hpp"
#include "game/play/construction.hpp"
#include "game/play/nodes.hpp"
#include "game/play/skin.hpp"
#include "game/play/tags.hpp"
#include "game/season_background.hpp"

namespace q::play {

namespace {

// ---- Building ----

NodeHandle add_decoration(Game& game, NodeHandle parent, std::string_view frame, Vec2 position, Vec2 anchor,
                          std::int32_t tag, std::int32_t z) {
  const NodeHandle sprite = frame_sprite(game, frame);
  edit(game, sprite, [position, anchor](Node& n) {
    n.position = position;
    n.anchor = anchor;
  });
  attach(game, parent, sprite, tag, z);
  return sprite;
}

WayToSchoolLayers build_way_to_school(Game& game, const BackgroundHolders& b) {
  WayToSchoolLayers l;
  l.rail = add_tile_row(game, b.near_holder, "railelement.png", 6, 0.0f, 5, kTagFirstRailTile);
  l.woods0 = add_tile_row(game, b.near_holder, "woods0.png", 7, -30.0f, 4, kTagFirstWoods0Tile);
  l.woods1 = add_tile_row(game, b.near_holder, "woods1.png", 6, 0.0f, 4, kTagFirstWoods1Tile);
  l.woods2 = add_tile_row(game, b.near_holder, "woods2.png", 6, 0.0f, 2, kTagFirstWoods2Tile);
  l.shrine = add_decoration(game, b.near_holder, "hokora.png", Vec2{2048.0f, 0.0f}, Vec2{0.5f, 0.0f}, kTagShrine, 3);
  const NodeHandle strip = color_layer(game, Size2{2000.0f, 100.0f});
  set_color(game.nodes, strip, Color3{109, 204, 201});
  // The strip covers x -200 to 1800 and y 40 to 140. It hangs directly under the background, not
  // the holder, so its handle is not kept and it does not scroll.
  edit(game, strip, [](Node& n) {
    n.position = Vec2{-200.0f, 40.0f};
    n.anchor = Vec2{0.0f, 0.0f};
  });
  attach(game, b.near_background, strip, kNoTag, 0);
  l.mountain = add_tile_row(game, b.far_holder, "mountelement.png", 6, 30.0f, 0, kTagFirstMountainTile);
  l.clouds_a =
      add_cloud_pair(game, b.far_holder, "cloud1.png", 0.0f, 600.0f, 200.0f, kTagFirstCloud1, kTagSecondCloud1);
  l.clouds_b =
      add_cloud_pair(game, b.far_holder, "cloud2.png", 200.0f, 700.0f, 125.0f, kTagFirstCloud2, kTagSecondCloud2);
  return l;
}

LastSummerLayers build_last_summer(Game& game, const BackgroundHolders& b) {
  LastSummerLayers l;
  l.shorefront = add_tile_row(game, b.near_holder, "shorefront.png", 8, 0.0f, 16, kTagFirstShorefrontTile);
  l.shoreback = add_tile_row(game, b.near_holder, "shoreback.png", 8, 10.0f, 1, kTagFirstShorebackTile);
  for (std::int32_t t = kTagFirstPalm; t <= kTagLastPalm; ++t) {
    // The remainder of the tag by 4 picks one of four combinations of picture and mirroring, and
    // the quotient gives a small vertical offset, negative for mirrored palms. A tag with
    // remainder 2, for instance, is a mirrored palmtree2.png. The scrolling depends on this cycle
    // of four.
    const std::int32_t m = t % 4;
    const bool turned = m == 0 || m == 2;
    const NodeHandle palm = picture_sprite(game, m == 0 || m == 3 ? "palmtree.png" : "palmtree2.png");
    const float y = static_cast<float>(t / 4);
    edit(game, palm, [t, turned, y](Node& n) {
      n.anchor = Vec2{0.5f, 0.0f};
      n.position = Vec2{-300.0f + 400.0f * static_cast<float>(t - kTagFirstPalm), turned ? -y : y};
      if (turned) n.scale.x = -1.0f;
    });
    attach(game, b.near_holder, palm, t, 4);
    l.palms.push_back(palm);
  }
  l.beach_object =
      add_decoration(game, b.near_holder, "yusa.png", Vec2{400.0f, 20.0f}, Vec2{0.5f, 0.0f}, kTagBeachObject, 3);
  const NodeHandle sky = picture_sprite(game, "last_summer_sky.jpg");
  set_position(game, sky, Vec2{game.logical_size[0] / 2.0f, game.logical_size[1] / 2.0f});
  // Z-order -1 keeps the sky behind the far holder, which is attached to the same background with
  // z-order 0.
  attach(game, b.far_background, sky, kNoTag, -1);
  l.sealine = add_tile_row(game, b.far_holder, "sealine.png", 4, -20.0f, 2, kTagFirstSealineTile);
  // The two islands share one tag, so the stored handles are what tells them apart.
  l.island_1 = add_decoration(game, b.far_holder, "island.png", Vec2{50.0f, 85.0f}, Vec2{0.5f, 0.5f}, kTagIsland, 3);
  l.island_2 = add_decoration(game, b.far_holder, "island.png", Vec2{750.0f, 85.0f}, Vec2{0.5f, 0.5f}, kTagIsland, 3);
  add_decoration(game, b.far_holder, "lensfrare.png", Vec2{0.0f, game.logical_size[1]}, Vec2{0.0f, 1.0f}, kTagLensFlare,
                 6);
  l.clouds_a = add_cloud_layer(game, b.far_holder, "cloud1.png", 65.0f, 65.0f, kTagFirstCloud1, kTagSecondCloud1);
  l.clouds_b = add_cloud_layer(game, b.far_holder, "cloud2.png", 150.0f, 160.0f, kTagFirstCloud2, kTagSecondCloud2);
  return l;
}

FireworkShowLayers build_firework_show(Game& game, const BackgroundHolders& b) {
  FireworkShowLayers l;
  l.n_woods0 = add_tile_row(game, b.near_holder, "n_woods0.png", 9, 0.0f, 2, kTagFirstNightWoods0Tile);
  l.n_woods1 = add_tile_row(game, b.near_holder, "n_woods1.png", 8, 50.0f, 1, kTagFirstNightWoods1Tile);
  l.n_rail = add_tile_row(game, b.near_holder, "n_rail.png", 7, 0.0f, 5, kTagFirstNightRailTile);
  // The lights stand 1200 apart from -1100. The scrolling repeats both numbers, so they must be
  // changed together.
  constexpr std::array<float, 5> kLightX{-1100.0f, 100.0f, 1300.0f, 2500.0f, 3700.0f};
  for (std::size_t i = 0; i < kLightX.size(); ++i) {
    l.lights.push_back(add_decoration(game, b.near_holder, "light.png", Vec2{kLightX[i], 0.0f}, Vec2{0.5f, 0.0f},
                                      kTagFirstLight + static_cast<std::int32_t>(i), 4));
  }
  l.n_mountain = add_tile_row(game, b.far_holder, "n_mountain.png", 6, 100.0f, 0, kTagFirstNightMountainTile);
  l.nightscape = add_tile_row(game, b.far_holder, "nightscape.png", 4, -10.0f, 1, kTagFirstNightscapeTile);
  return l;
}

// ---- Scrolling ----

// d f rounded to single precision, f the double-precision fraction 1 / divisor.
float scaled(float d, double divisor) {
  return static_cast<float>(static_cast<double>(d) * (1.0 / divisor));
}

void place_x(Game& game, NodeHandle node, float x) {
  edit(game, node, [x](Node& n) { n.position.x = x; });
}

void place_xy(Game& game, NodeHandle node, float x, float y) {
  edit(game, node, [x, y](Node& n) { n.position = Vec2{x, y}; });
}

// Tiles 0 to count - 1 of a row of spacing w and factor 1 / divisor; the y
// is set too when given.
void scroll_first_tiles(Game& game, std::span<const NodeHandle> tiles, std::size_t count, float w, double divisor,
                        float d, std::optional<float> y = std::nullopt) {
  // Tile i lands at (i - 1 - g) * w, one width further left than its index, which leaves a spare
  // tile for the shift. With w 512, divisor 5 and d 7, g is 0.4 and the first tiles stand at
  // -716.8, -204.8 and 307.2. When d passes a multiple of 5 the row jumps back one width, unseen
  // because the tiles share a picture.
  const float g = frac(scaled(d, divisor));
  for (std::size_t i = 0; i < std::min(count, tiles.size()); ++i) {
    const float x = static_cast<float>(i) * w - g * w - w;
    if (y)
      place_xy(game, tiles[i], x, *y);
    else
      place_x(game, tiles[i], x);
  }
}

void scroll_row(Game& game, std::span<const NodeHandle> tiles, float w, double divisor, float d,
                std::optional<float> y = std::nullopt) {
  scroll_first_tiles(game, tiles, tiles.size(), w, divisor, d, y);
}

void scroll_pair(Game& game, const NodePair& pair, float w, double divisor, float d) {
  // The second node follows one width behind the first and takes over its place when g wraps: with
  // w 600 and g 0.25 they stand at -150 and 450. The x values from the build last until the first
  // call, while the y values stay.
  const float g = frac(scaled(d, divisor));
  place_x(game, pair.first, -w * g);
  place_x(game, pair.second, w * (1.0f - g));
}

// The beach object's pictures in the order of the draw.
constexpr std::array<std::string_view, 4> kBeachObjects{"sandcastle.png", "ball.png", "watermelon.png", "yusa.png"};

void scroll_beach_object(Game& game, PlayScene& run, NodeHandle object, float d) {
  // One lap takes a distance of 40 and moves the object 2560 to the left. In the last hundredth of
  // the lap it gets a new picture and the base 2048 for the next lap.
  const float g = frac(scaled(d, 40.0));
  place_x(game, object, run.beach_object_base - 2560.0f * g);
  if (g < 0.99f) return;
  run.beach_object_base = 2048.0f;
  // The shift keeps the top 31 bits, and the factor 2^-31 brings them to the range 0 to 1. A u of
  // 0.5 gives 500, remainder 0, the sandcastle; rounding up to 1 gives 1000, also remainder 0, so
  // the index stays below 4.
  const float u = static_cast<float>(next_random(game) >> 33) * 4.656612873077393e-10f;
  const auto k = static_cast<std::size_t>(static_cast<std::int64_t>(1000.0f * u) % 4);
  const std::shared_ptr<const SpriteFrame> frame = get_sprite_frame(*game.assets, kBeachObjects[k]);
  // Without the frame the old picture stays, though the base and the generator have already moved
  // on.
  if (!frame) return;
  edit(game, object, [&frame](Node& n) {
    // The pictures may differ in size, so the node takes over the size of the new frame.
    if (auto* sprite = std::get_if<SpriteContent>(&n.node_content)) n.content_size = set_sprite_frame(*sprite, frame);
  });
}

// Visitor with one overload for each alternative of the variant, so another kind of layers needs
// its own overload before std::visit compiles. It holds references and lives for a single call.
struct Scroller {
  Game& game;
  PlayScene& run;
  float d;
  float height;

  // min(height, 17) - 2, or 0 at a clamped height of 2 or less.
  float rise() const {
    // The result runs from 0 to 15 without a jump: a height of 10 gives 8, and heights from 17
    // upwards give 15.
    const float h = std::min(height, 17.0f);
    return h > 2.0f ? h - 2.0f : 0.0f;
  }

  void operator()(const std::monostate&) const {}

  void operator()(const WayToSchoolLayers& l) const {
    const float r = rise();
    scroll_row(game, l.rail, 512.0f, 5.0, d);
    scroll_row(game, l.woods0, 581.0f, 8.7, d);
    // The two rows part as the flight rises: at the full rise of 15 woods1 sinks by 30 and woods2
    // climbs by 18.
    scroll_row(game, l.woods1, 581.0f, 20.3, d, -2.0f * r);
    scroll_row(game, l.woods2, 431.0f, 20.0, d, 1.2f * r);
    place_x(game, l.shrine, 2048.0f - 2560.0f * frac(scaled(d, 121.8)));
    const Node* world = game.nodes.resolve(run.world_layer);
    // The mountains show when the world is scaled to half or less; an unresolved world layer hides
    // them. They need no placing while hidden, since their x follows from d alone once they show
    // again.
    const bool zoomed_out = world && world->scale.x <= 0.5f;
    for (const NodeHandle tile : l.mountain) set_visible(game, tile, zoomed_out);
    if (zoomed_out) scroll_row(game, l.mountain, 172.0f, 300.0, d);
    scroll_pair(game, l.clouds_a, 600.0f, 450.0, d);
    scroll_pair(game, l.clouds_b, 500.0f, 300.0, d);
  }

  void operator()(const LastSummerLayers& l) const {
    const float r = rise();
    scroll_first_tiles(game, l.shorefront, 7, 356.0f, 5.0, d);
    scroll_row(game, l.shoreback, 356.0f, 25.0, d, 10.0f - r);
    // The shift of 1600 is four spacings, the length of the cycle of pictures and mirroring. At
    // the wrap each place is taken by a palm of the same look, one unit different in height.
    const float palm_g = frac(scaled(d, 24.0));
    for (std::size_t i = 0; i < l.palms.size(); ++i) {
      place_x(game, l.palms[i], 400.0f * static_cast<float>(i) - 1600.0f * palm_g - 300.0f);
    }
    const float sea_g = frac(scaled(d, 500.0));
    for (std::size_t i = 0; i < l.sealine.size(); ++i) {
      set_visible(game, l.sealine[i], true);
      place_xy(game, l.sealine[i], (static_cast<float>(i) - 1.0f - sea_g) * 640.0f, 0.45f * r - 20.0f);
    }
    scroll_beach_object(game, run, l.beach_object, d);
    scroll_pair(game, NodePair{l.island_1, l.island_2}, 700.0f, 3000.0, d);
    scroll_pair(game, l.clouds_a, 700.0f, 1500.0, d);
    scroll_pair(game, l.clouds_b, 700.0f, 1000.0, d);
  }

  void operator()(const FireworkShowLayers& l) const {
    const float r = rise();
    scroll_first_tiles(game, l.n_woods0, 8, 355.0f, 15.0, d, -3.6f * r);
    scroll_first_tiles(game, l.n_woods1, 7, 355.0f, 25.0, d, 50.0f - 4.2f * r);
    scroll_row(game, l.n_rail, 355.0f, 5.0, d);
    // The shift of 2400 is two spacings, so at the wrap light i + 2 has reached the place where
    // light i starts again.
    const float light_g = frac(scaled(d, 60.0));
    for (std::size_t i = 0; i < l.lights.size(); ++i) {
      place_x(game, l.lights[i], 1200.0f * static_cast<float>(i) - 2400.0f * light_g - 1100.0f);
    }
    // The far rows follow the unclamped height.
    float mountain_y = 100.0f;
    float nightscape_y = -30.0f;
    // The fixed values equal the formulas below at height 19, 100 - 2.4 * 17 = 59.2 and -30 - 1.5
    // * 17 = -55.5, so the rows stop without a jump.
    if (height >= 19.0f) {
      mountain_y = 59.2f;
      nightscape_y = -55.5f;
    } else if (height > 2.0f) {
      mountain_y = 100.0f - 2.4f * (height - 2.0f);
      nightscape_y = -30.0f - 1.5f * (height - 2.0f);
    }
    scroll_first_tiles(game, l.n_mountain, 5, 355.0f, 1500.0, d, mountain_y);
    scroll_row(game, l.nightscape, 490.0f, 1500.0, d, nightscape_y);
  }
};

}  // namespace

float frac(float v) {
  // Truncation goes towards zero, so a negative value keeps its sign: -1.25 gives -0.25, not 0.75.
  return v - std::trunc(v);
}

NodePair add_cloud_layer(Game& game, NodeHandle parent, std::string_view frame, float y1, float y2, std::int32_t tag1,
                         std::int32_t tag2) {
  const NodeHandle first = frame_sprite(game, frame);
  const float h = content_size(game, first).height;
  const NodeHandle second = frame_sprite(game, frame);
  edit(game, first, [y1, h](Node& n) {
    // Mirroring uses the x scale alone, and the height measured on the first sprite serves both,
    // as they show the same frame.
    n.scale.x = -1.0f;
    n.position = Vec2{0.0f, y1 + h};
  });
  edit(game, second, [y2, h](Node& n) {
    n.scale.x = -1.0f;
    n.position = Vec2{700.0f, y2 + h};
  });
  attach(game, parent, first, tag1, 1);
  attach(game, parent, second, tag2, 1);
  return NodePair{first, second};
}

NodePair add_cloud_pair(Game& game, NodeHandle parent, std::string_view frame, float x1, float x2, float y,
                        std::int32_t tag1, std::int32_t tag2) {
  const NodeHandle first = frame_sprite(game, frame);
  const float h = content_size(game, first).height;
  const NodeHandle second = frame_sprite(game, frame);
  set_position(game, first, Vec2{x1, y + h});
  set_position(game, second, Vec2{x2, y + h});
  attach(game, parent, first, tag1, 1);
  attach(game, parent, second, tag2, 1);
  return NodePair{first, second};
}

void build_play_backgrounds(Game& game, const BackgroundHolders& holders, Skin skin) {
  BackgroundLayers layers;
  // A skin without a case of its own gets the way to school, so the run has layers whatever is
  // passed.
  switch (run_skin(skin)) {
    case Skin::LastSummer:
      layers = build_last_summer(game, holders);
      break;
    case Skin::FireworkShow:
      layers = build_firework_show(game, holders);
      break;
    default:
      layers = build_way_to_school(game, holders);
      break;
  }
  attach(game, holders.near_background, holders.near_holder, kNoTag, 0);
  attach(game, holders.far_background, holders.far_holder, kNoTag, 0);
  // The layers are stored last. Until then the scrolling finds whatever the variant held before,
  // which is nothing on a first build.
  play_scene(game).background_layers = std::move(layers);
}

void scroll_play_backgrounds(Game& game, float d, float h) {
  PlayScene& run = play_scene(game);
  std::visit(Scroller{game, run, d, h}, run.background_layers);
}

}  // namespace q::play
