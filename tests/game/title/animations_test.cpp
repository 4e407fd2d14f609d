// The title's per-step formulas and node builders, with records and nodes
// made by hand and the placeholder package's fonts (glyphs of 14 x 22 pixels
// at offset (1, 2) advancing 16, rows 24 high).
#include "game/title/animations.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "game/title/harness.hpp"
#include "node/sprite_builders.hpp"
#include "text/bitmap_label.hpp"

namespace q {
namespace {

using test::draws_between;
using test::TitleHarness;

constexpr float kW = 568.888916015625f;

// The state whose next draw's unit value has these top 24 bits.
std::uint64_t state_before_unit(std::uint32_t top24) {
  return test::state_before((static_cast<std::uint64_t>(top24) << 40) | 0xABCDEFu);
}

// An empty title (an unknown variant) with one plain node on its layer.
struct EmptyTitle {
  TitleHarness h{kit::game_package(), false};
  NodeHandle node;
  EmptyTitle() {
    switch_scene(h.g(), SceneTarget{Scene::Title, false, 7});
    node = insert_node(h.g().nodes, Node{});
    add_child(h.g().nodes, h.title().layer, node, -1, 0);
  }
  Node& n() { return *h.g().nodes.resolve(node); }
};

// "NOW}LOADING" right-aligned (88 units wide, the last glyph's edge half a
// unit short): glyph i centred at x = 8 i + 4.5, y = 5.5; the hop starts
// floor((x + 150) / 40) steps into each 60-step cycle.
TEST(TitleAnimations, LoadingGlyphRecords) {
  TitleHarness h(kit::game_package(), false);
  const std::vector<LoadingGlyph>& records = h.title().glyph_records;
  ASSERT_EQ(records.size(), 11u);
  const float offsets[] = {3, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5};
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    const LoadingGlyph& r = records[i];
    EXPECT_EQ(r.home_position, (Vec2{8.0f * static_cast<float>(i) + 4.5f, 5.5f}));
    EXPECT_EQ(r.bounce_offset, offsets[i]);
    EXPECT_EQ(r.end_offset, (Vec2{125.0f, 15.0f}));
    EXPECT_EQ(r.hop_length, 40.0f);
    EXPECT_EQ(r.bounce_counter, 40.0f);
    EXPECT_EQ(r.spin_turns, std::floor(r.spin_turns));
    EXPECT_GE(r.spin_turns, -1.0f);
    EXPECT_LE(r.spin_turns, 2.0f);
    EXPECT_GE(r.swoop.x, -400.0f);
    EXPECT_LT(r.swoop.x, 0.0f);
    EXPECT_GE(r.swoop.y, 0.0f);
    EXPECT_LT(r.swoop.y, 320.0f);
    EXPECT_EQ(r.delay, std::floor(r.delay));
    EXPECT_GE(r.delay, 0.0f);
    EXPECT_LE(r.delay, 14.0f);
    EXPECT_EQ(r.flight_total + r.delay, 80.0f);
    EXPECT_EQ(r.time_left, r.flight_total);
  }
  // The red letter is "}" (tag 3), the others orange.
  const Node* label = h.node(h.layer_child(2));
  ASSERT_NE(label, nullptr);
  for (const NodeHandle glyph : label->children) {
    const Node* g = h.node(glyph);
    EXPECT_EQ(g->displayed_color, g->tag == 3 ? (Color3{255, 0, 0}) : (Color3{255, 102, 0})) << g->tag;
  }
  // Bottom right corner: (W - 88 - 20, 10).
  EXPECT_EQ(label->position, (Vec2{kW - 108.0f, 10.0f}));
  EXPECT_EQ(label->z_order, 2);
}

// The first draw of the label is glyph 0's u1: spin_turns = floor(4 u1) - 1.
TEST(TitleAnimations, FirstDrawTurnsTheFirstLetter) {
  struct Case {
    std::uint32_t top24;
    float spin_turns;
  };
  for (const Case& c : {Case{0x000000, -1.0f}, Case{0x3FFFFF, -1.0f}, Case{0x400000, 0.0f}, Case{0x7FFFFF, 0.0f},
                        Case{0x800000, 1.0f}, Case{0xC00000, 2.0f}, Case{0xFFFFFF, 2.0f}}) {
    SCOPED_TRACE(c.top24);
    TitleHarness h(kit::game_package(), false);
    h.g().rng = state_before_unit(c.top24);
    switch_scene(h.g(), title_target(TitleEntry::StartUp));
    ASSERT_FALSE(h.title().glyph_records.empty());
    EXPECT_EQ(h.title().glyph_records[0].spin_turns, c.spin_turns);
  }
}

// The four draws of a record in turn: spin_turns = floor(4 u1) - 1, swoop
// (400 u2 - 400, 320 u3), delay floor(15 u4) taken off the 80 steps of the
// flight; the hop starts floor((x + 150) / 40) steps into the cycle. The
// state is chosen for u4 (draws worked out from the generator); u4 either
// side of 1 / 15 and the largest.
TEST(TitleAnimations, LoadingGlyphDrawsAndHopOffset) {
  struct Case {
    std::uint32_t top24_u4;
    float x;
    float bounce_offset;
    float spin_turns;
    Vec2 swoop;
    float delay;
  };
  const Case cases[] = {
      {0x111111, 9.99f, 3.0f, 2.0f, {-264.13928f, 239.05780f}, 0.0f},
      {0x111112, 10.0f, 4.0f, 1.0f, {-101.02151f, 231.71404f}, 1.0f},
      {0xFFFFFF, -150.0f, 0.0f, 2.0f, {-281.35260f, 51.534081f}, 14.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top24_u4);
    EmptyTitle t;
    t.n().position = {c.x, 7.0f};
    std::uint64_t state = (static_cast<std::uint64_t>(c.top24_u4) << 40) | 0xABCDEFu;
    for (int i = 0; i < 4; ++i) state = test::state_before(state);
    t.h.g().rng = state;
    const LoadingGlyph r = make_loading_glyph(t.h.g(), t.node);
    EXPECT_EQ(draws_between(state, t.h.g().rng), 4);
    EXPECT_EQ(r.home_position, (Vec2{c.x, 7.0f}));
    EXPECT_EQ(r.bounce_offset, c.bounce_offset);
    EXPECT_EQ(r.spin_turns, c.spin_turns);
    EXPECT_NEAR(r.swoop.x, c.swoop.x, 1e-3f);
    EXPECT_NEAR(r.swoop.y, c.swoop.y, 1e-3f);
    EXPECT_EQ(r.delay, c.delay);
    EXPECT_EQ(r.flight_total, 80.0f - c.delay);
    EXPECT_EQ(r.time_left, 80.0f - c.delay);
  }
}

// Glyph 0 (offset 3) hops while its value v = counter + 3 runs from 40 to 0:
// after step k the counter was 41 - k. Glyph 10 (offset 5) hops 2 steps later.
TEST(TitleAnimations, LoadingBounceThroughTheFrameLoop) {
  struct Case {
    int step;
    std::size_t glyph;
    float y;
    float scale_x;
  };
  const Case cases[] = {
      {1, 0, 5.5f, 1.0f},                              // v = 43: resting before the hop
      {4, 0, 5.5f, 1.0f},                              // v = 40: the hop starts
      {14, 0, 32.0165f, 0.0f},                         // v = 30: sin(3 pi / 4) x 37.5 up, edge on
      {24, 0, 43.0f, -1.0f},                           // v = 20: the top, turned over
      {44, 0, 5.5f, 1.0f},                             // v = 0: landed
      {50, 0, 5.5f, 1.0f},                             // v = -6: resting
      {6, 10, 5.5f, 1.0f},                             // glyph 10 starts at v = 40
      {26, 10, 43.0f, -1.0f},  {84, 0, 43.0f, -1.0f},  // the next cycle repeats from step 61
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << " glyph " << c.glyph);
    TitleHarness h(kit::game_package(), false);
    h.steps(c.step);
    const LoadingGlyph& r = h.title().glyph_records[c.glyph];
    const Node* n = h.node(r.node);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->position.x, r.home_position.x);
    EXPECT_NEAR(n->position.y, c.y, 1e-4f);
    EXPECT_NEAR(n->scale.x, c.scale_x, 1e-5f);
    EXPECT_EQ(n->scale.y, 1.0f);
  }
}

// f = time left / 80: at the start the letter is home; at the quarter it has
// swelled to 1.375; at the end it is half size at (home x / 2 + 125, home y + 15).
TEST(TitleAnimations, FlyOutFormula) {
  struct Case {
    float time_left;
    Vec2 position;
    float scale;
    float rotation;
  };
  const Case cases[] = {
      {80.0f, {100.0f, 20.0f}, 1.0f, -360.0f},
      {60.0f, {27.32864f, 94.46068f}, 1.375f, -270.0f},
      {40.0f, {-62.5f, 127.5f}, 0.75f, -180.0f},
      {0.0f, {175.0f, 35.0f}, 0.5f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time_left);
    EmptyTitle t;
    LoadingGlyph r;
    r.node = t.node;
    r.home_position = {100.0f, 20.0f};
    r.swoop = {-200.0f, 100.0f};
    r.spin_turns = 1.0f;
    r.delay = 0.0f;
    r.flight_total = 80.0f;
    r.time_left = c.time_left;
    t.h.title().glyph_records = {r};
    EXPECT_FALSE(step_loading_fly_out(t.h.g()));
    EXPECT_NEAR(t.n().position.x, c.position.x, 1e-3f);
    EXPECT_NEAR(t.n().position.y, c.position.y, 1e-3f);
    EXPECT_NEAR(t.n().scale.x, c.scale, 1e-5f);
    EXPECT_NEAR(t.n().scale.y, c.scale, 1e-5f);
    EXPECT_NEAR(t.n().rotation.x, c.rotation, 1e-3f);
    EXPECT_NEAR(t.n().rotation.y, c.rotation, 1e-3f);
    EXPECT_EQ(t.h.title().glyph_records[0].time_left, c.time_left - 1.0f);
  }
  // A waiting record only counts its delay, 3 calls for a delay of 3, and
  // flies from the 4th; one out of time ends the flight, and so does an
  // empty list.
  EmptyTitle t;
  LoadingGlyph waiting;
  waiting.node = t.node;
  waiting.home_position = {100.0f, 20.0f};
  waiting.delay = 3.0f;
  waiting.flight_total = 77.0f;
  waiting.time_left = 77.0f;
  t.h.title().glyph_records = {waiting};
  for (const float delay_left : {2.0f, 1.0f, 0.0f}) {
    EXPECT_FALSE(step_loading_fly_out(t.h.g()));
    EXPECT_EQ(t.h.title().glyph_records[0].delay, delay_left);
    EXPECT_EQ(t.h.title().glyph_records[0].time_left, 77.0f);
    EXPECT_EQ(t.n().position, (Vec2{0.0f, 0.0f}));
  }
  EXPECT_FALSE(step_loading_fly_out(t.h.g()));
  EXPECT_EQ(t.h.title().glyph_records[0].time_left, 76.0f);
  EXPECT_EQ(t.n().position, (Vec2{100.0f, 20.0f}));
  t.h.title().glyph_records[0].time_left = -1.0f;
  EXPECT_TRUE(step_loading_fly_out(t.h.g()));
  t.h.title().glyph_records.clear();
  EXPECT_TRUE(step_loading_fly_out(t.h.g()));
}

// The straight line from the start point to home plus the arc a t^2 + b t,
// which rises u = 80 at t = 20 (a = -0.2, b = 8).
TEST(TitleAnimations, FlyInFormula) {
  struct Case {
    float time_left;
    Vec2 position;
    float rotation;
    float scale;
  };
  const Case cases[] = {
      {40.0f, {300.0f, 150.0f}, 400.0f, 1.0f},
      {20.0f, {200.0f, 180.0f}, 200.0f, 1.5f},
      {10.0f, {150.0f, 135.0f}, 100.0f, 1.75f},
      {0.0f, {100.0f, 50.0f}, 0.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time_left);
    EmptyTitle t;
    FlyInGlyph r;
    r.node = t.node;
    r.home_position = {100.0f, 50.0f};
    r.start_point = {300.0f, 150.0f};
    r.home_scale = 2.0f;
    r.spin = 10.0f;
    r.delay = 0;
    r.time_left = c.time_left;
    r.arc = {-0.2f, 8.0f};
    t.h.title().fly_in_records = {r};
    EXPECT_TRUE(step_title_intro(t.h.g()));
    EXPECT_NEAR(t.n().position.x, c.position.x, 1e-3f);
    EXPECT_NEAR(t.n().position.y, c.position.y, 1e-3f);
    EXPECT_EQ(t.n().rotation, (Vec2{c.rotation, c.rotation}));
    EXPECT_EQ(t.n().scale, (Vec2{c.scale, c.scale}));
  }
}

// With the delay of 10 a letter stands 11 calls at its start, then flies 40;
// the 52nd call answers that the intro is over.
TEST(TitleAnimations, FlyInLastsFiftyOneCalls) {
  EmptyTitle t;
  FlyInGlyph r;
  r.node = t.node;
  r.start_point = {300.0f, 150.0f};
  t.h.title().fly_in_records = {r};
  for (int call = 1; call <= 51; ++call) {
    ASSERT_TRUE(step_title_intro(t.h.g())) << call;
    if (call <= 11) {
      EXPECT_EQ(t.n().position, (Vec2{300.0f, 150.0f})) << call;
    }
  }
  EXPECT_EQ(t.n().position, (Vec2{0.0f, 0.0f}));
  EXPECT_FALSE(step_title_intro(t.h.g()));
  // Empty: true; outside the title: false.
  t.h.title().fly_in_records.clear();
  EXPECT_TRUE(step_title_intro(t.h.g()));
  switch_scene(t.h.g(), SceneTarget{Scene::Options});
  EXPECT_FALSE(step_title_intro(t.h.g()));
}

TEST(TitleAnimations, StartLettersFlyIn) {
  EmptyTitle t;
  Game& g = t.h.g();
  // A label "AB" of scale 2 at y 20: B = 5 + (80 - 20) / 2; glyphs at x 4.5
  // and 12.5.
  const NodeHandle label = add_title_label(g, "AB", -1);
  g.nodes.resolve(label)->scale = {2.0f, 2.0f};
  g.nodes.resolve(label)->position = {0.0f, 20.0f};
  g.rng = state_before_unit(0xC00000);  // u1 = 0.75: spin 20
  std::uint64_t before = g.rng;
  start_letters_fly_in(g, label, false, 10.0f, 5.0f);
  EXPECT_EQ(draws_between(before, g.rng), 4);
  std::vector<FlyInGlyph> records = t.h.title().fly_in_records;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].home_position, (Vec2{4.5f, 5.5f}));
  EXPECT_EQ(records[1].home_position, (Vec2{12.5f, 5.5f}));
  EXPECT_NEAR(records[0].start_point.x, 220.006958f, 1e-4f);
  EXPECT_NEAR(records[1].start_point.x, 221.006958f, 1e-4f);
  for (const FlyInGlyph& r : records) {
    EXPECT_EQ(r.start_point.y, 35.0f);
    EXPECT_EQ(r.home_scale, 1.0f);
    EXPECT_EQ(r.delay, 10);
    EXPECT_EQ(r.duration, 40.0f);
    EXPECT_EQ(r.time_left, 40.0f);
    // (a, b) = (-u / 400, u / 10) with u below B / 2 + 200 = 217.5.
    EXPECT_NEAR(r.arc.x, -r.arc.y / 40.0f, 1e-6f);
    EXPECT_GE(r.arc.y, 0.0f);
    EXPECT_LT(r.arc.y, 21.75f);
  }
  EXPECT_EQ(records[0].spin, 20.0f);

  // A button's label is its first child; its base is the button's y (20 + 12 / 2).
  t.h.title().fly_in_records.clear();
  const NodeHandle button = add_title_menu_button(g, "AB", 20.0f, {});
  start_letters_fly_in(g, button, true, 0.0f, 0.0f);
  records = t.h.title().fly_in_records;
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].start_point.y, 54.0f);
  EXPECT_NEAR(records[0].start_point.x, 419.888916f, 1e-4f);

  // Nothing to record: a button without children, an empty text, a missing
  // node, a label of a missing font; none of them draws.
  t.h.title().fly_in_records.clear();
  const NodeHandle bare = insert_node(g.nodes, Node{});
  const NodeHandle empty = add_title_label(g, "", 6);
  const NodeHandle missing = make_bitmap_label(g.nodes, *g.assets, "AB", "nofont.fnt", TextAlignment::Left);
  const NodeHandle gone = add_title_label(g, "AB", 6);
  remove_node_tree(g.nodes, gone);
  before = g.rng;
  start_letters_fly_in(g, bare, true, 0.0f, 0.0f);
  start_letters_fly_in(g, empty, false, 0.0f, 0.0f);
  start_letters_fly_in(g, missing, false, 0.0f, 0.0f);
  start_letters_fly_in(g, gone, false, 0.0f, 0.0f);
  EXPECT_TRUE(t.h.title().fly_in_records.empty());
  EXPECT_EQ(g.rng, before);
}

TEST(TitleAnimations, TitleMenuButton) {
  TitleHarness h(kit::game_package(), false);
  Game& g = h.g();
  int taps = 0;
  const NodeHandle button = add_title_menu_button(g, "OPTION", 100.0f, [&taps](Game&, NodeHandle) { ++taps; });
  const Node* b = g.nodes.resolve(button);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(node_kind(b->node_content), NodeKind::Button);
  EXPECT_FALSE(b->parent);
  EXPECT_EQ(b->content_size, (Size2{48.0f, 12.0f}));
  EXPECT_EQ(b->position, (Vec2{54.0f, 106.0f}));
  EXPECT_EQ(b->anchor, (Vec2{0.5f, 0.5f}));
  ASSERT_EQ(b->children.size(), 1u);
  const Node* label = g.nodes.resolve(b->children.front());
  EXPECT_EQ(label->position, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(label->anchor, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(label->color, (Color3{0, 0, 0}));
  ASSERT_TRUE(g.button_callbacks.tap.contains(button));
  EXPECT_FALSE(g.button_callbacks.press.contains(button));
  (*g.button_callbacks.tap[button])(g, button);
  EXPECT_EQ(taps, 1);
}

TEST(TitleAnimations, RecreateNode) {
  TitleHarness h(kit::game_package(), false);
  Game& g = h.g();
  // A sprite becomes a progress sprite of the same picture, shown from nothing.
  const NodeHandle sprite = sprite_from_image_file(g.nodes, *g.assets, "topbg.jpg");
  set_color(g.nodes, sprite, Color3{10, 20, 30});
  set_opacity(g.nodes, sprite, 99);
  g.nodes.resolve(sprite)->position = {5.0f, 6.0f};
  add_child(g.nodes, *g.root, sprite, 3, 4);
  const SpriteContent before = std::get<SpriteContent>(g.nodes.resolve(sprite)->node_content);
  const NodeHandle progress = recreate_node(g, sprite);
  EXPECT_FALSE(g.nodes.alive(sprite));
  const Node* p = g.nodes.resolve(progress);
  ASSERT_NE(p, nullptr);
  const auto& content = std::get<ProgressSpriteContent>(p->node_content);
  EXPECT_TRUE(content.sprite.texture_source == before.texture_source);
  EXPECT_EQ(content.sprite.rect.width, before.rect.width);
  EXPECT_EQ(content.midpoint, (Vec2{0.5f, 0.5f}));
  EXPECT_EQ(content.change_rate, (Vec2{0.0f, 1.0f}));
  EXPECT_EQ(content.percentage, 0.0f);
  EXPECT_EQ(p->content_size, (Size2{569.0f, 320.0f}));
  EXPECT_EQ(p->displayed_color, (Color3{10, 20, 30}));
  EXPECT_EQ(p->displayed_opacity, 99);
  EXPECT_EQ(p->position, (Vec2{0.0f, 0.0f}));
  EXPECT_EQ(p->tag, -1);
  EXPECT_FALSE(p->parent);
  // A label becomes an empty node; a dead handle too.
  const NodeHandle label = add_title_label(g, "AB", 0);
  const NodeHandle empty = recreate_node(g, label);
  EXPECT_FALSE(g.nodes.alive(label));
  for (const NodeHandle made : {empty, recreate_node(g, label)}) {
    const Node* e = g.nodes.resolve(made);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(node_kind(e->node_content), NodeKind::Empty);
    EXPECT_EQ(e->anchor, (Vec2{0.0f, 0.0f}));
    EXPECT_EQ(e->content_size, (Size2{0.0f, 0.0f}));
    EXPECT_EQ(e->color, (Color3{255, 255, 255}));
  }
}

TEST(TitleAnimations, ShineAndFrames) {
  struct Row {
    float width;
    Vec2 centre;
  };
  const Row rows[] = {
      {190.0f, {110.0f, 202.0f}}, {270.0f, {150.0f, 162.0f}}, {220.0f, {125.0f, 122.0f}}, {370.0f, {200.0f, 82.0f}}};
  for (const bool full_size : {true, false}) {
    SCOPED_TRACE(full_size);
    EmptyTitle t;
    Game& g = t.h.g();
    const std::size_t before = g.nodes.resolve(t.h.title().layer)->children.size();
    add_title_shine(g, full_size);
    const std::vector<NodeHandle> children = g.nodes.resolve(t.h.title().layer)->children;
    ASSERT_EQ(children.size(), before + 6);
    const Node* shine = g.nodes.resolve(children[before]);
    EXPECT_EQ(node_kind(shine->node_content), NodeKind::Sprite);
    EXPECT_EQ(shine->content_size, (Size2{32.0f, 32.0f}));
    EXPECT_EQ(shine->position, (Vec2{kW / 2.0f, 280.0f}));
    EXPECT_EQ(shine->scale, (Vec2{12.0f, 0.0f}));
    for (std::size_t i = 0; i < 4; ++i) {
      const Node* frame = g.nodes.resolve(children[before + 1 + i]);
      EXPECT_EQ(node_kind(frame->node_content), NodeKind::NineSliceSprite);
      EXPECT_EQ(frame->content_size, (Size2{rows[i].width, 40.0f}));
      EXPECT_EQ(frame->position, rows[i].centre);
      EXPECT_EQ(frame->scale.x, full_size ? 1.0f : 0.0f);
      EXPECT_EQ(frame->z_order, 0);
    }
    const Node* inset = g.nodes.resolve(children[before + 5]);
    EXPECT_EQ(inset->content_size, (Size2{270.0f, 20.0f}));
    EXPECT_EQ(inset->anchor, (Vec2{0.0f, 0.5f}));
    EXPECT_EQ(inset->position, (Vec2{30.0f, 233.0f}));
    // The frames pop open in 0.2 s, the band grows to twice its height in
    // 1 s, each after the step that starts its clock.
    t.h.steps(13);
    EXPECT_EQ(g.nodes.resolve(children[before + 1])->scale, (Vec2{1.0f, 1.0f}));
    t.h.steps(48);
    EXPECT_NEAR(g.nodes.resolve(children[before])->scale.y, 2.0f, 1e-4f);
  }
}

TEST(TitleAnimations, FindTitleButtonNeedsTheMenu) {
  TitleHarness h(kit::game_package(), false);
  switch_scene(h.g(), title_target(TitleEntry::BackToMenu));
  const auto found = find_title_button(h.g(), 3);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first, *h.layer_child(100));
  EXPECT_EQ(h.text_of(h.node(found->second)->children.front()), "OPTION");
  EXPECT_FALSE(find_title_button(h.g(), 5));
  remove_node_tree(h.g().nodes, found->first);
  EXPECT_FALSE(find_title_button(h.g(), 3));
  // finish_title_intro without a menu only marks the intro done.
  h.title().intro_done = false;
  finish_title_intro(h.g());
  EXPECT_TRUE(h.title().intro_done);
}

}  // namespace
}  // namespace q
