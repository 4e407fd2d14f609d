// The HUD: label formats, the settings it reads, the caption/value pairs and
// their layout.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixture.hpp"
#include "game/play/hud.hpp"
#include "game/play/tags.hpp"

namespace q {
namespace {

// The HUD is checked from two sides: pure helpers are fed tables of inputs, and whole runs are
// built so that the nodes held by the play scene can be compared with exact texts, colours and
// places. A run is built from a skin and optional saved values, the scene hands out node handles,
// and tags lead from a parent to its parts. Positions are measured against a view 320 units high
// and 320 * 16 / 9 wide, that width being written out as its float value because the comparisons
// are exact.
constexpr float kW = 568.888916015625f;
constexpr float kH = 320.0f;

TEST(PlayHud, RecordValueFormat) {
  // The number is padded on the left to nine characters with two decimals, then a colon follows:
  // 1234.5 gives two spaces, "1234.50" and ":". Nine is a minimum, so 100000000 grows to twelve
  // characters plus the colon instead of being cut. Infinities and NaN are padded the same way.
  const std::pair<float, const char*> cases[] = {
      {1234.5f, "  1234.50:"},
      {0.00001f, "     0.00:"},
      {0.0f, "     0.00:"},
      // 0.005f lies just below 0.005, 2.675f just below 2.675.
      {0.005f, "     0.00:"},
      {2.675f, "     2.67:"},
      {-3.14159f, "    -3.14:"},
      {123456.789f, "123456.79:"},
      {100000000.0f, "100000000.00:"},
      {std::numeric_limits<float>::infinity(), "      inf:"},
      {-std::numeric_limits<float>::infinity(), "     -inf:"},
      {std::numeric_limits<float>::quiet_NaN(), "      nan:"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(play::format_record_value(value), text) << value;
}

TEST(PlayHud, SpecialShineFromKamcordState) {
  // In these cases only a stored number of 1 or more turns the shine off. A missing key, the
  // string "1" and NaN all leave it on, so neither a string conversion nor a "less than 1" test
  // would do, as NaN fails every ordered comparison.
  const std::pair<std::optional<SaveValue>, bool> cases[] = {
      {std::nullopt, true},
      {SaveValue::of_number(0.0), true},
      {SaveValue::of_number(0.9), true},
      {SaveValue::of_string("1"), true},
      {SaveValue::of_number(std::nan("")), true},
      {SaveValue::of_number(1.0), false},
      {SaveValue::of_number(5.0), false},
  };
  for (const auto& [value, shine] : cases) {
    SCOPED_TRACE(shine);
    SaveMap extra;
    // For nullopt the key stays out of the map altogether, which is a different case from a stored
    // 0.
    if (value) extra["kamcord_state"] = *value;
    auto run = test::built_run(Skin::WayToSchool, extra);
    Game& g = run->game();
    const play::PlayScene& r = play_scene(g);
    EXPECT_EQ(r.special_shine, shine);
    const NodeHandle icon = test::child(g, r.special_prompt, play::kTagPromptIcon);
    const Node& n = test::node_of(g, icon);
    // The icon node takes one of two forms. With the shine it is a clipping node that holds the
    // picture and the moving shine as children; without it, the icon node shows the picture
    // itself.
    if (shine) {
      const auto* clip = std::get_if<ClippingNodeContent>(&n.node_content);
      // The assertion has to come before the dereferences below; when it fails it ends the whole
      // test, including the remaining cases.
      ASSERT_NE(clip, nullptr);
      ASSERT_TRUE(clip->stencil);
      EXPECT_TRUE(test::shows_frame(g, *clip->stencil, "t_special.png"));
      // The stencil is reached through the clipping content alone and is not a child in the node
      // tree, so code that walks parents or children will not meet it.
      EXPECT_FALSE(test::node_of(g, *clip->stencil).parent);
      EXPECT_TRUE(test::shows_frame(g, test::child(g, icon, play::kTagPromptIconPicture), "t_special.png"));
      // The shine waits its own width left of the text (40 units).
      EXPECT_EQ(test::node_of(g, test::child(g, icon, play::kTagPromptShine)).position, (Vec2{-20.0f, 0.0f}));
    } else {
      EXPECT_TRUE(test::shows_frame(g, icon, "t_special.png"));
    }
  }
}

TEST(PlayHud, SpeedometerModeFromTheSetting) {
  // Numbers lose their fraction before the mode is chosen: 1.7 counts as 1 and gives mode 0, 2.9
  // counts as 2 and gives mode 1. The other inputs here, including the string "2" and the boolean
  // true, fall back to mode 2.
  const std::pair<std::optional<SaveValue>, std::int32_t> cases[] = {
      {SaveValue::of_number(1.0), 0},
      {SaveValue::of_number(2.0), 1},
      {SaveValue::of_number(0.0), 2},
      {SaveValue::of_number(1.7), 0},
      {SaveValue::of_number(2.9), 1},
      {SaveValue::of_string("2"), 2},
      {std::nullopt, 2},
      {SaveValue::of_number(-1.0), 2},
      {SaveValue::of_bool(true), 2},
  };
  for (const auto& [value, mode] : cases) {
    SaveStore store;
    if (value) store.values["speedmeter_state"] = *value;
    // In the failure message, -99 stands for a missing setting.
    EXPECT_EQ(play::speedometer_mode_setting(store), static_cast<play::SpeedometerMode>(mode))
        << (value ? value->number : -99.0);
  }
  // The same setting is followed through a complete build: a saved 2 must arrive in the scene as
  // Vertical, the mode numbered 1 above.
  auto run = test::built_run(Skin::WayToSchool, SaveMap{{"speedmeter_state", SaveValue::of_number(2.0)}});
  EXPECT_EQ(play_scene(run->game()).speedometer_mode, play::SpeedometerMode::Vertical);
}

TEST(PlayHud, RecordLabelPairsAndTheirPlaces) {
  auto run = test::built_run(Skin::WayToSchool);
  Game& g = run->game();
  const play::PlayScene& r = play_scene(g);
  // Both pairs share one layout and differ only in height, 270 for the record and 290 for the best
  // record.
  for (const auto& [pair, y] : {std::pair{r.record_label, kH - 50.0f}, std::pair{r.best_record_label, kH - 30.0f}}) {
    const Node& n = test::node_of(g, pair);
    const NodeHandle value = test::child(g, pair, play::kTagRecordValue);
    const NodeHandle caption = test::child(g, pair, play::kTagRecordCaption);
    // Placed by the width of "100000000.00:", 13 cells of 16 units; the
    // run's start has since written "     0.00:", 10 cells.
    const Node& v = test::node_of(g, value);
    EXPECT_EQ(v.content_size, (Size2{160.0f, 18.0f}));
    const float l = test::node_of(g, caption).content_size.width;
    // With a zero caption width the sums below could still agree, so an empty caption has to be
    // ruled out first.
    ASSERT_GT(l, 0.0f);
    EXPECT_EQ(test::node_of(g, caption).position, (Vec2{l / 2.0f, 9.0f}));
    // The value is centred in the room kept for 13 cells: 13 * 16 = 208, half of which is 104,
    // added after the caption. With a caption 48 wide, the caption sits at 24, the value at 152,
    // and the pair is 256 wide.
    EXPECT_EQ(v.position, (Vec2{104.0f + l, 9.0f}));
    EXPECT_EQ(n.content_size, (Size2{l + 208.0f, 18.0f}));
    // The measured width follows the text now shown, 10 cells or 160 units, while the pair's
    // content size keeps the 208 reserved at layout. The two therefore differ by 48 here.
    EXPECT_EQ(play::record_label_width(g.nodes, pair), l + 160.0f);
    EXPECT_EQ(n.anchor, (Vec2{1.0f, 0.5f}));
    EXPECT_EQ(n.scale, (Vec2{0.75f, 0.75f}));
    // The comparison is exact, so the expected value should keep this grouping; summing the floats
    // in another order may change the last bit.
    EXPECT_EQ(n.position, (Vec2{kW + 10.0f - (l + 208.0f), y}));
  }
  // The record labels' numbers at the start of a normal run.
  run->run_until(100);
  // The node is looked up again on each call, so the text read is the one present after the run
  // has advanced. std::get throws if the value is not a character-map label.
  const auto text = [&](NodeHandle pair) {
    return std::get<CharMapLabelContent>(test::node_of(g, test::child(g, pair, play::kTagRecordValue)).node_content)
        .text;
  };
  EXPECT_EQ(text(r.record_label), "     0.00:");
  EXPECT_EQ(text(r.best_record_label), "     0.00:");
  // Without its value a pair measures 0, not its caption's width.
  remove_node_tree(g.nodes, test::child(g, r.best_record_label, play::kTagRecordValue));
  EXPECT_EQ(play::record_label_width(g.nodes, r.best_record_label), 0.0f);
  // An empty handle is accepted and measures 0 as well.
  EXPECT_EQ(play::record_label_width(g.nodes, NodeHandle{}), 0.0f);
}

TEST(PlayHud, SetLabelPairColorReachesTheGlyphs) {
  auto run = test::built_run(Skin::WayToSchool);
  Game& g = run->game();
  const NodeHandle pair = play_scene(g).record_label;
  play::set_label_pair_color(g, pair, Color3{255, 0, 0});
  const Node& caption = test::node_of(g, test::child(g, pair, play::kTagRecordCaption));
  // Without this check a caption with no glyph children would pass the loop without testing
  // anything.
  ASSERT_FALSE(caption.children.empty());
  for (const NodeHandle glyph : caption.children) {
    // The caption is drawn by one child node per glyph, so colouring the pair must reach a level
    // deeper there than for the value, which is a single label node. The displayed colour is
    // compared because it is the one that results on the child.
    EXPECT_EQ(test::node_of(g, glyph).displayed_color, (Color3{255, 0, 0}));
  }
  EXPECT_EQ(test::node_of(g, test::child(g, pair, play::kTagRecordValue)).displayed_color, (Color3{255, 0, 0}));
  // Opacity is left alone.
  EXPECT_EQ(test::node_of(g, pair).opacity, 0);
}

TEST(PlayHud, TheOtherHudNodes) {
  auto run = test::built_run(Skin::WayToSchool);
  Game& g = run->game();
  const play::PlayScene& r = play_scene(g);
  EXPECT_EQ(test::node_of(g, r.height_marker).position, (Vec2{kW / 2.0f, kH}));
  EXPECT_EQ(test::node_of(g, r.height_marker).content_size, (Size2{24.0f, 20.0f}));
  EXPECT_EQ(test::node_of(g, r.height_label).position, (Vec2{55.0f, -90.0f}));
  EXPECT_EQ(std::get<CharMapLabelContent>(test::node_of(g, r.height_label).node_content).text, "0000.00:");
  EXPECT_EQ(test::node_of(g, r.aerial_icon).position, (Vec2{10.0f, kH - 40.0f}));
  EXPECT_EQ(test::node_of(g, r.aerial_icon).color, (Color3{204, 204, 204}));
  const std::pair<Vec2, Color3> daggers[] = {{{20.0f, kH - 100.0f}, {255, 102, 102}},
                                             {{40.0f, kH - 100.0f}, {255, 102, 102}},
                                             {{60.0f, kH - 100.0f}, {255, 102, 102}},
                                             {{20.0f, kH - 70.0f}, {102, 102, 255}}};
  // The index serves three purposes: it is the child's tag, its place in the table and its
  // expected z order. Three daggers stand in a row at height 220, and the fourth, in the other
  // tint, at 250.
  for (std::int32_t i = 0; i < 4; ++i) {
    const Node& d = test::node_of(g, test::child(g, r.crash_gauge_group, i));
    EXPECT_EQ(d.position, daggers[i].first);
    EXPECT_EQ(d.color, daggers[i].second);
    EXPECT_EQ(d.z_order, i);
  }
  const Node& gauge = test::node_of(g, r.crash_gauge_label);
  const auto& gauge_text = std::get<CharMapLabelContent>(gauge.node_content);
  EXPECT_EQ(gauge_text.text, "100:");
  EXPECT_EQ(gauge_text.cell_width, 13.0f);
  // 48 is the character code of '0', and ':' is 58, directly after '9', so every character of
  // "100:" lies at or after the first one of the map.
  EXPECT_EQ(gauge_text.first_char, 48u);
  EXPECT_EQ(gauge.position, (Vec2{32.0f, kH - 78.0f}));
  EXPECT_EQ(test::node_of(g, r.speed_group).position, (Vec2{kW - 5.0f, kH - 70.0f}));
  EXPECT_EQ(std::get<CharMapLabelContent>(test::node_of(g, r.speed_label).node_content).text, "0.00:/;");
  EXPECT_EQ(test::node_of(g, r.speed_arrow).position, (Vec2{-100.0f, 9.0f}));
  // The approach faces, hidden, by character id; the lines empty.
  const NodeHandle faces = test::child(g, r.approach_indicator, play::kTagApproachFaces);
  // Tags are gathered in child order and compared as a whole list, so a missing, extra or
  // reordered face fails, and so does an empty group.
  std::vector<std::int32_t> tags;
  for (const NodeHandle f : test::node_of(g, faces).children) {
    tags.push_back(test::node_of(g, f).tag);
    EXPECT_FALSE(test::node_of(g, f).visible);
  }
  EXPECT_EQ(tags, (std::vector<std::int32_t>{106, 107, 108, 109, 110, 111, 112}));
  EXPECT_TRUE(std::get<TriangleListContent>(test::node_of(g, r.approach_lines).node_content).triangles.empty());
  EXPECT_EQ(test::node_of(g, r.approach_indicator).position, (Vec2{kW - 86.0f, kH - 90.0f}));
  // The specials panel: grey faces, the two hidden marks.
  const NodeHandle panel = test::child(g, r.specials_panel, play::kTagSpecialsHolder);
  // These ids also tag faces under the approach indicator, so the lookup must start from this
  // panel's holder. Being found by tag, the faces are not checked for order here.
  for (const std::int32_t id : {110, 106, 107, 108}) {
    EXPECT_EQ(test::node_of(g, test::child(g, panel, id)).color, (Color3{127, 127, 127})) << id;
  }
  EXPECT_EQ(test::node_of(g, test::child(g, panel, 107)).position, (Vec2{64.0f, 0.0f}));
  EXPECT_FALSE(test::node_of(g, test::child(g, panel, play::kTagSpecialsBlockSign)).visible);
  EXPECT_FALSE(test::node_of(g, test::child(g, panel, play::kTagSpecialsVersusSign)).visible);
  // The base is visible from the start, unlike the two marks above, so hiding the holder's
  // children as a group would fail here.
  EXPECT_TRUE(test::node_of(g, test::child(g, panel, play::kTagSpecialsBase)).visible);
}

}  // namespace
}  // namespace q
