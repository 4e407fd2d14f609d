// The run's scene graph after the build: tags, z-orders and drawing order,
// skin variants, hidden and visible nodes, the cast, and the placeholder
// before the build.
#include <gtest/gtest.h>

#include <utility>

#include "fixture.hpp"
#include "game/play/construction.hpp"
#include "game/play/entry.hpp"
#include "game/play/pause.hpp"
#include "game/play/states.hpp"

namespace q {
namespace {

// The screen every expected position below is worked out for. A height of 320 at 16:9 gives a
// width of 320 * 16 / 9 = 568.888..., and the long literal is the nearest float to it. Most
// positions are compared with exact equality, so a rounded width such as 568.89 would break them.
constexpr float kW = 568.888916015625f;
constexpr float kH = 320.0f;

using TagZ = std::pair<std::int32_t, std::int32_t>;

// Lists a parent's children as (tag, z-order) pairs in the order they are drawn. Use this one when
// a test is about what covers what; attached_children keeps the order of attachment instead.
std::vector<TagZ> drawn_children(const Game& g, NodeHandle parent) {
  std::vector<TagZ> out;
  for (const NodeHandle c : drawing_order(g.nodes, parent).children) {
    const Node& n = test::node_of(g, c);
    out.emplace_back(n.tag, n.z_order);
  }
  return out;
}

// Reads the node's own child list without sorting it, so the pairs come in order of attachment.
// That order matters on its own: it settles which of two children with equal z-order is drawn
// first, and which one a lookup by a shared tag finds.
std::vector<TagZ> attached_children(const Game& g, NodeHandle parent) {
  std::vector<TagZ> out;
  for (const NodeHandle c : test::node_of(g, parent).children) {
    const Node& n = test::node_of(g, c);
    out.emplace_back(n.tag, n.z_order);
  }
  return out;
}

TEST(PlayConstruction, PlayRootChildrenInDrawingOrder) {
  // Where z-orders tie, the row order is part of the check: at z 500, tag 405 comes before 404 and
  // 406, so attaching them in another order fails the test even though no z-order has changed.
  const std::vector<TagZ> common_tail = {{2, 1},     {3, 2},     {1, 3},       {102, 80},  {103, 80},  {114, 80},
                                         {400, 400}, {402, 402}, {403, 403},   {405, 500}, {404, 500}, {406, 500},
                                         {300, 501}, {301, 501}, {1000, 1000}, {4, 1001}};
  for (const Skin skin : {Skin::WayToSchool, Skin::LastSummer, Skin::FireworkShow}) {
    SCOPED_TRACE(static_cast<int>(skin));
    auto run = test::built_run(skin);
    Game& g = run->game();
    // The first pair is the gradient, the lowest child in every skin. Tag -1 is shared with the
    // fireworks' two nodes, so only the z-order tells them apart here.
    std::vector<TagZ> expected = {{-1, -2}, {39321, -1}};
    // The fireworks' layer (z 0) and flash (z 1, attached before the near
    // background) only in "firework_show".
    if (skin == Skin::FireworkShow) expected.insert(expected.end(), {{-1, 0}, {-1, 1}});
    // The tail must follow the fireworks' pairs: the flash and tag 2 both have z 1, and the flash
    // is drawn first because it was attached first.
    expected.insert(expected.end(), common_tail.begin(), common_tail.end());
    EXPECT_EQ(drawn_children(g, play_scene(g).play_root), expected);
  }
}

TEST(PlayConstruction, WorldLayerChildrenAndTheLaunchSite) {
  auto run = test::built_run(Skin::WayToSchool);
  Game& g = run->game();
  const play::PlayScene& r = play_scene(g);
  // The list is in order of attachment, not of z: tag 100 comes first in spite of z 272. Tags 109
  // to 106 are the seven cast members in the order of the cast list, all at z 99, so their order
  // of attachment decides who covers whom. Tags 105 and 113 are the ids of the heroine and of
  // youko's block.
  EXPECT_EQ(attached_children(g, r.world_layer), (std::vector<TagZ>{{100, 272},
                                                                    {105, 100},
                                                                    {113, 120},
                                                                    {109, 99},
                                                                    {112, 99},
                                                                    {111, 99},
                                                                    {110, 99},
                                                                    {107, 99},
                                                                    {108, 99},
                                                                    {106, 99},
                                                                    {104, 256},
                                                                    {201, 256},
                                                                    {202, 256}}));
  // The stand, the "TARGET" label and the target arrow at floor(0.6 W) = 341.
  for (const auto& [tag, y] : {std::pair{104, 0.0f}, std::pair{201, 210.0f}, std::pair{202, 170.0f}}) {
    // The comparison is exact, so the floor is tested too: 0.6 * 568.89 is 341.33, which would not
    // equal 341.
    EXPECT_EQ(test::node_of(g, test::child(g, r.world_layer, tag)).position, (Vec2{341.0f, y})) << tag;
  }
  // The launch meter's origin corner at (W/2 - 100, H/2 - 35).
  const Node& meter = test::node_of(g, r.launch_meter);
  EXPECT_TRUE(meter.ignore_anchor);
  // 568.8889 / 2 - 100 = 184.4444 and 320 / 2 - 35 = 125. With the anchor ignored, the position is
  // the meter's lower left corner and not its middle.
  EXPECT_EQ(meter.position, (Vec2{184.444458f, 125.0f}));
  EXPECT_EQ(meter.content_size, (Size2{100.0f, 60.0f}));
  EXPECT_EQ(attached_children(g, r.launch_meter),
            (std::vector<TagZ>{{3, 0}, {2, 2}, {1, 1}, {9, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}}));
  // The anchors of the zooming layers, the flyer in the middle.
  for (const NodeHandle layer : {r.world_layer, r.near_background, r.far_background}) {
    // The three layers need the same anchor, 30% along the bottom edge: it is the point that stays
    // in place when a node is scaled, and with different anchors the layers would slide against
    // each other during a zoom.
    EXPECT_EQ(test::node_of(g, layer).anchor, (Vec2{0.3f, 0.0f}));
  }
  // Exactly, the flyer is 50 to the right of the screen's middle: x is about 334.44, y is 160.
  EXPECT_EQ(test::node_of(g, r.flyer_node).position, (Vec2{kW / 2.0f + 50.0f, kH / 2.0f}));
  // The pause button in the bottom right corner of its screen-sized Menu.
  const Node& menu = test::node_of(g, r.pause_button_menu);
  // An assertion rather than an expectation, since the next line takes the first child.
  ASSERT_EQ(menu.children.size(), 1u);
  const Node& button = test::node_of(g, menu.children[0]);
  // The offset counts from the middle of the screen: (264.44, -140) from (284.44, 160) is (548.89,
  // 20), which is 20 in from the right edge and 20 up from the bottom.
  EXPECT_EQ(button.position, (Vec2{(kW - 40.0f) / 2.0f, (40.0f - kH) / 2.0f}));
  // The tap callback is kept under the button's handle, not under that of the Menu around it.
  EXPECT_TRUE(g.button_callbacks.tap.contains(menu.children[0]));
}

TEST(PlayConstruction, HiddenAndVisibleAfterTheBuild) {
  auto run = test::built_run(Skin::WayToSchool);
  Game& g = run->game();
  const play::PlayScene& r = play_scene(g);
  for (const NodeHandle n : {r.flyer_node, r.launch_meter, r.pause_panel, r.record_label, r.best_record_label,
                             r.height_marker, r.special_prompt, r.approach_indicator}) {
    // This reads the node's own flag only. A node under a hidden parent can still have its flag
    // set, so these checks say nothing about the children of the hidden groups.
    EXPECT_FALSE(test::node_of(g, n).visible);
  }
  for (const std::int32_t tag : {100, 1, 3, 4, 5, 6, 8, 9, 7}) {
    EXPECT_FALSE(test::node_of(g, test::child(g, r.effect_layer, tag)).visible) << tag;
  }
  // The captions wait off screen, visible.
  for (const auto& [tag, y] : {std::pair{10, 0.6f * kH}, std::pair{11, 0.6f * kH}, std::pair{12, 0.6f * kH},
                               std::pair{13, 0.6f * kH}, std::pair{14, 0.75f * kH}}) {
    const Node& caption = test::node_of(g, test::child(g, r.effect_layer, tag));
    // Position alone keeps the captions out of sight: x is -200, with y at 192 for tags 10 to 13
    // and 240 for tag 14. Code that moves one of them on screen has no flag to set.
    EXPECT_TRUE(caption.visible) << tag;
    EXPECT_EQ(caption.position, (Vec2{-200.0f, y})) << tag;
  }
  EXPECT_FALSE(test::node_of(g, r.heroine.outer_node).visible);
  EXPECT_FALSE(test::node_of(g, r.youko_block.outer_node).visible);
  for (const play::CastMember& m : r.cast) EXPECT_FALSE(test::node_of(g, m.outer_node).visible) << m.id;
  for (const NodeHandle n : {r.aerial_icon, r.crash_gauge_group, r.crash_gauge_label, r.speed_group, r.specials_panel,
                             r.pause_button_menu}) {
    EXPECT_TRUE(test::node_of(g, n).visible);
  }
  // The placeholder is gone once nothing names it.
  EXPECT_FALSE(g.nodes.alive(r.placeholder_node));
  // Two children of the flyer bear tag 10: the lookup finds the ring.
  EXPECT_TRUE(test::shows_frame(g, test::child(g, r.flyer_node, 10), "bakucff.png"));
  // Because of the shared tag, the label has to be reached through its own handle; a lookup of tag
  // 10 under the flyer would give the ring.
  EXPECT_EQ(test::node_of(g, r.mode_gauge_label).tag, 10);
  EXPECT_EQ(test::node_of(g, r.mode_gauge_label).z_order, 10);
}

TEST(PlayConstruction, TheCastAndItsEventCallbacks) {
  auto run = test::built_run(Skin::WayToSchool);
  Game& g = run->game();
  const play::PlayScene& r = play_scene(g);
  // One row for each cast member, in the order of the cast list. The position in the list matters,
  // as the bone checks further down pick members by index.
  struct Expected {
    std::uint32_t id;
    std::uint8_t slot;
    float margin;
    float height;
    Vec2 kick;
  };
  const Expected expected[] = {{109, 1, -0.25f, 1.25f, {}},
                               {112, 2, -0.25f, 1.5f, {}},
                               {111, 3, -0.25f, 1.5f, {}},
                               {110, 4, -0.125f, 1.0f, {}},
                               {107, 5, 0.25f, 1.25f, {10.0f, 45.0f}},
                               {108, 6, 0.0f, 1.25f, {11.0f, 70.0f}},
                               {106, 7, 0.25f, 1.25f, {11.0f, 20.0f}}};
  // Stops the test here if the counts differ, as the loop indexes the table with the cast's own
  // index.
  ASSERT_EQ(r.cast.size(), std::size(expected));
  for (std::size_t i = 0; i < r.cast.size(); ++i) {
    const play::CastMember& m = r.cast[i];
    EXPECT_EQ(m.id, expected[i].id);
    EXPECT_EQ(m.slot, expected[i].slot);
    EXPECT_EQ(m.hit_margin, expected[i].margin);
    EXPECT_EQ(m.hit_height, expected[i].height);
    EXPECT_EQ(m.kick, expected[i].kick);
    // Every member starts out the same way, pending with x at -1, whatever its slot.
    EXPECT_EQ(m.x, -1.0f);
    EXPECT_EQ(m.state, play::CastState::Pending);
    // The value equals (568.8889 / 2 - 50) / 100. It is compared with a tolerance of a few float
    // steps, unlike the exact comparisons around it.
    EXPECT_FLOAT_EQ(m.screen_offset, 2.3444445f);
    EXPECT_EQ(test::node_of(g, m.outer_node).position, (Vec2{kW / 2.0f, 0.0f}));
    // Callbacks are keyed by the armature's node, not by the outer node that carries the position.
    EXPECT_TRUE(g.event_callbacks.contains(m.armature_node)) << m.id;
  }
  // The package's misato and kiri have the bone "taichi" third; sakuraba has
  // "curry1a", "curry2" and "curry1b" after her body, head and two angle
  // bones; youko lacks the named bones.
  EXPECT_EQ(r.cast[3].bones, (std::vector<std::uint64_t>{2}));
  // Bone numbers count from zero: four bones come before the first "curry" bone, so the three are
  // 4, 5 and 6. Likewise the third bone, "taichi", is number 2.
  EXPECT_EQ(r.cast[2].bones, (std::vector<std::uint64_t>{4, 5, 6}));
  EXPECT_EQ(r.cast[4].bones, (std::vector<std::uint64_t>{2}));
  // Names that the armature lacks leave the list empty, so code that goes through the bones must
  // accept none.
  EXPECT_TRUE(r.cast[0].bones.empty());
  EXPECT_EQ(r.heroine.id, 105u);
  EXPECT_EQ(r.heroine.screen_offset, 0.0f);
  EXPECT_EQ(test::node_of(g, r.heroine.outer_node).position, (Vec2{kW / 2.0f, 50.0f}));
  EXPECT_FALSE(g.event_callbacks.contains(r.heroine.armature_node));
  EXPECT_EQ(r.youko_block.id, 113u);
  EXPECT_EQ(r.youko_block.x, -1000.0f);
  EXPECT_TRUE(g.event_callbacks.contains(r.youko_block.armature_node));
  // Seven cast members and youko's block make eight. The total also catches a callback registered
  // for some other node, which the checks by node would miss.
  EXPECT_EQ(g.event_callbacks.size(), 8u);
  // Only touko's node holds the marks 1001 to 1004.
  for (const play::CastMember& m : r.cast) {
    const std::vector<TagZ> children = attached_children(g, m.outer_node);
    if (m.id == 106) {
      EXPECT_EQ(children, (std::vector<TagZ>{{999, 1}, {1001, 1001}, {1002, 1002}, {1003, 1003}, {1004, 1004}}));
    } else {
      EXPECT_EQ(children, (std::vector<TagZ>{{999, 1}})) << m.id;
    }
  }
}

TEST(PlayConstruction, SkinVariants) {
  struct Case {
    // An empty value stands for a save without a skin choice, which is a different case from index
    // 0.
    std::optional<double> skin_selected;
    Color4 bottom;
    Color4 top;
    Color3 hud;
    const char* contact;
    const char* flyer;
    const char* stand;
    const char* last_flash;
    bool fireworks;
  };
  const Color4 white{255, 255, 255, 255};
  // Summed without alpha, white gives 765 against 513 for this blue. The firework gradient gives
  // 515 against 128, so both pass the brightness check below.
  const Color4 sky{52, 208, 253, 255};
  const Case cases[] = {
      {0.0, white, sky, {0, 0, 0}, "contact.png", "c_taichifly.png", "taichi_stand.png", "flash4.png", false},
      {1.0,
       white,
       sky,
       {0, 0, 0},
       "contact_summer.png",
       "c_taichifly_summer.png",
       "taichi_stand_summer.png",
       "flash4.png",
       false},
      {2.0,
       {180, 148, 187, 255},
       {14, 6, 108, 255},
       {255, 255, 255},
       "contact_fireworkshow.png",
       "c_taichifly_firework.png",
       "taichi_stand_firework.png",
       "flash4a.png",
       true},
      // An index outside 0 to 2 is the first skin.
      {7.0, white, sky, {0, 0, 0}, "contact.png", "c_taichifly.png", "taichi_stand.png", "flash4.png", false},
      {-1.0, white, sky, {0, 0, 0}, "contact.png", "c_taichifly.png", "taichi_stand.png", "flash4.png", false},
      // A fresh save file selects "firework_show".
      {std::nullopt,
       {180, 148, 187, 255},
       {14, 6, 108, 255},
       {255, 255, 255},
       "contact_fireworkshow.png",
       "c_taichifly_firework.png",
       "taichi_stand_firework.png",
       "flash4a.png",
       true},
  };
  for (const Case& c : cases) {
    // -99 only labels the case without a saved index; none of the cases uses it as one.
    SCOPED_TRACE(c.skin_selected.value_or(-99.0));
    SaveMap extra;
    // Version and skin are added together or not at all, so the last case starts from a save that
    // holds neither.
    if (c.skin_selected) {
      extra["game_version"] = SaveValue::of_number(12);
      extra["skin_selected"] = SaveValue::of_number(*c.skin_selected);
    }
    // No skin is passed to the helper here, which leaves the choice to the saved values under
    // test.
    auto run = test::built_run(std::nullopt, extra);
    Game& g = run->game();
    const play::PlayScene& r = play_scene(g);
    // The gradient is taken as the first child drawn because its tag, -1, is not unique once the
    // fireworks are there.
    const Node& gradient = test::node_of(g, drawing_order(g.nodes, r.play_root).children.front());
    // std::get throws if the node holds another kind of content, so a wrong node at the back fails
    // the test instead of being misread.
    const auto& corners = std::get<ColorLayerContent>(gradient.node_content).corner_colors;
    // The corners are stored with the two bottom ones first, then the two top ones, and each pair
    // shares a colour.
    EXPECT_EQ(corners, (std::array<Color4, 4>{c.bottom, c.bottom, c.top, c.top}));
    // Lighter at the bottom edge.
    EXPECT_GT(c.bottom.r + c.bottom.g + c.bottom.b, c.top.r + c.top.g + c.top.b);
    EXPECT_EQ(r.hud_color, c.hud);
    EXPECT_TRUE(test::shows_frame(g, test::child(g, r.launch_meter, 6), c.contact));
    EXPECT_EQ(test::node_of(g, test::child(g, r.launch_meter, 6)).color, c.hud);
    EXPECT_TRUE(test::shows_frame(g, r.flyer_body_node, c.flyer));
    // The height marker reuses the flyer's picture, so a new skin has to change both together.
    EXPECT_TRUE(test::shows_frame(g, r.height_marker_icon, c.flyer));
    EXPECT_TRUE(test::shows_frame(g, test::child(g, r.world_layer, 104), c.stand));
    EXPECT_TRUE(test::shows_picture(g, test::child(g, r.effect_layer, 7), c.last_flash));
    EXPECT_EQ(r.fireworks_show.has_value(), c.fireworks);
    EXPECT_EQ(r.firework_flash.has_value(), c.fireworks);
    // Both optionals are dereferenced inside, so this part must run only for the skin that fills
    // them.
    if (c.fireworks) {
      EXPECT_TRUE(r.fireworks_show->fireworks.empty());
      EXPECT_EQ(r.fireworks_show->firework_life, 2.0f);
      EXPECT_EQ(r.fireworks_show->max_fireworks, 8u);
      EXPECT_FALSE(test::node_of(g, r.fireworks_show->firework_triangles).visible);
      // The flash is attached from the start but fully transparent.
      EXPECT_EQ(test::node_of(g, *r.firework_flash).opacity, 0);
    }
    // The HUD texts take hud_color, the meter's labels stay black.
    const NodeHandle target = test::child(g, r.world_layer, 201);
    for (const NodeHandle n :
         {test::child(g, r.record_label, 1), test::child(g, r.record_label, 2), test::child(g, r.best_record_label, 2),
          r.speed_label, r.height_label, r.crash_gauge_label, target}) {
      EXPECT_EQ(test::node_of(g, n).color, c.hud);
    }
    // The firework skin is the telling case: its HUD colour is white, so labels wrongly given that
    // colour would show up only there.
    for (const std::int32_t tag : {4, 5}) {
      EXPECT_EQ(test::node_of(g, test::child(g, r.launch_meter, tag)).color, (Color3{0, 0, 0}));
    }
  }
}

TEST(PlayConstruction, BeforeTheBuildEveryHandleNamesThePlaceholder) {
  // The run is set up directly and advanced by a single tick, which is enough for the play scene
  // to exist but not for it to be built.
  test::ReplayRun run(test::run_setup(Skin::WayToSchool));
  run.tick();
  Game& g = run.game();
  play::PlayScene& r = play_scene(g);
  // The rest of the test only means something before the build, so it stops here if that one tick
  // already finished it.
  ASSERT_FALSE(r.scene_built);
  const NodeHandle p = r.placeholder_node;
  ASSERT_TRUE(g.nodes.alive(p));
  // Without a parent the placeholder hangs outside the drawn tree, so changes made through the
  // handles that name it cannot appear on screen.
  EXPECT_FALSE(test::node_of(g, p).parent);
  // The play root is the exception: it is already a real node, attached under the Game's root.
  EXPECT_NE(r.play_root, p);
  for (const NodeHandle h : {r.flyer_node, r.world_layer, r.launch_meter, r.record_label, r.pause_panel, r.pause_menu,
                             r.approach_indicator, r.heroine.outer_node, r.youko_block.armature_node}) {
    EXPECT_EQ(h, p);
  }
  // The play root: of the screen's size, tag 4660 under the Game's root.
  const Node& root = test::node_of(g, r.play_root);
  EXPECT_EQ(root.tag, 4660);
  EXPECT_EQ(root.content_size, (Size2{kW, kH}));
  EXPECT_EQ(root.parent, g.root);
  EXPECT_EQ(r.play_state.kind, play::PlayStateKind::Loading);
  EXPECT_EQ(r.saved_play_state.kind, play::PlayStateKind::None);
  EXPECT_EQ(r.beach_object_base, 400.0f);
  EXPECT_EQ(r.speedometer_mode, play::SpeedometerMode::AlongFlight);
  // Entry actions on the placeholder change nothing drawn.
  r.play_state.kind = play::PlayStateKind::Start;
  // The entry actions work through handles that still name the placeholder. They have to find a
  // live node there, which is why it was checked to be alive above.
  play::set_play_state(g, play::PlayState{play::PlayStateKind::Ready});
  play::show_pause_menu(g);
  // Having neither parent nor children afterwards shows that the two calls did not attach the
  // placeholder anywhere or hang new nodes under it.
  EXPECT_FALSE(test::node_of(g, p).parent);
  EXPECT_TRUE(test::node_of(g, p).children.empty());
}

}  // namespace
}  // namespace q
