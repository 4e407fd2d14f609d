#include "game/gallery/grid.hpp"

#include <gtest/gtest.h>

#include "game/focus.hpp"
#include "game/gallery/fixture.hpp"

namespace q {
namespace {

using test::faded_target;
using test::GalleryHarness;

// World centre of cell i: the container's origin (20, 58) plus the cell's
// place (16 + 36 column, 200 - 36 row).
Vec2 cell_centre(int i) {
  return Vec2{36.0f + 36.0f * static_cast<float>(i % 6), 258.0f - 36.0f * static_cast<float>(i / 6)};
}

// (W - 232) / 2 + 232 for W = 568.8889.
constexpr float kA2 = 400.44446f;

struct Grid : ::testing::Test {
  GalleryHarness h;
  Game& g = h.g();
  void SetUp() override { switch_scene(g, SceneTarget{Scene::Gallery}); }
  GalleryScene& s() { return gallery_scene(g); }
  const Node& icon(int i) { return h.node(s().cells[static_cast<std::size_t>(i)].icon); }
};

TEST_F(Grid, CellsOfEarnedLockedAndMissingContents) {
  ASSERT_EQ(scene_kind(g), Scene::Gallery);
  // 0 to 5 earned; 6, 7 (whose code is one byte), 26 and the animations 11
  // and 30 to 34 have contents that are not earned; the others have none.
  for (int i = 0; i < 36; ++i) {
    EXPECT_EQ(s().cells[static_cast<std::size_t>(i)].earned, i <= 5) << i;
  }
  const NodeHandle cells = h.node(s().highlight).parent.value();
  struct Case {
    int id;
    float x, y;
    bool visible;
  } cases[] = {{0, 16, 200, true}, {5, 196, 200, true}, {6, 16, 164, false}, {7, 52, 164, false}, {35, 196, 20, true}};
  for (const Case& c : cases) {
    const auto tagged = child_by_tag(g.nodes, cells, c.id);
    ASSERT_TRUE(tagged) << c.id;
    const Node& n = h.node(*tagged);
    EXPECT_EQ(n.position, (Vec2{c.x, c.y})) << c.id;
    EXPECT_EQ(n.visible, c.visible) << c.id;
    EXPECT_EQ(n.z_order, 100) << c.id;
  }
  // A missing content's cell is the blank tile itself; a present one shows its
  // icon frame over a blank tile.
  const auto frame_of = [&](NodeHandle n) { return std::get<SpriteContent>(h.node(n).node_content).sprite_frame; };
  EXPECT_EQ(frame_of(*child_by_tag(g.nodes, cells, 35)), get_sprite_frame(*g.assets, "iconxx.png"));
  EXPECT_EQ(frame_of(s().cells[3].icon), get_sprite_frame(*g.assets, "gicon03.png"));
  // The earned icons pop up from nothing to half size in 0.5 s.
  EXPECT_EQ(icon(2).scale, (Vec2{0.0f, 0.0f}));
  EXPECT_FALSE(s().back_enabled);
  EXPECT_TRUE(h.playing("bgmogg/bgm1.ogg"));
  EXPECT_TRUE(h.playing("spvoiceogg/miki_gallery.ogg"));
  h.ticks(31);
  EXPECT_EQ(icon(2).scale, (Vec2{0.5f, 0.5f}));
  EXPECT_TRUE(s().back_enabled);
  EXPECT_EQ(s().selected, -1);
  EXPECT_FLOAT_EQ(h.node(s().thumbnail).position.x, kA2);
  EXPECT_EQ(frame_of(s().thumbnail), get_sprite_frame(*g.assets, "gthumbna.png"));
}

TEST_F(Grid, PressAndDragSelectEarnedCellsInsideThePanel) {
  h.ticks(31);
  struct Step {
    char kind;  // 'P' press, 'M' move, 'R' release
    Vec2 at;
    int selected;
  } steps[] = {
      {'P', {250.0f, 300.0f}, -1},               // outside the panel: the press still drags
      {'M', cell_centre(3), 3},                  // into the panel
      {'M', cell_centre(4), 4},                  // over the next cell
      {'M', cell_centre(6), 4},                  // a cell that is not earned
      {'M', {56.0f, 258.0f}, 1},                 // a column starts every 36 units
      {'M', {92.0f, 237.9f}, 1},                 // just below the top row: id 8, none
      {'M', {92.0f, 238.0f}, 2},                 // the top row's lower edge
      {'M', {200.0f, 258.0f}, 5},                // the last column's left edge
      {'M', {199.9f, 258.0f}, 4},                // just left of it
      {'M', {236.5f, 240.0f}, 4},                // right of the panel
      {'M', {100.0f, 274.5f}, 4},                // above it
      {'M', {100.0f, 57.5f}, 4},                 // below it
      {'M', {20.0f, 274.0f - 36.0f * 5.5f}, 4},  // left edge, row of ids 30 to 35: none earned
      {'M', {20.0f, 273.9f}, 0},                 // the top left corner
      {'R', cell_centre(5), 0},                  // a release selects nothing
      {'M', cell_centre(5), 0},                  // nor does a move after it
  };
  for (const Step& st : steps) {
    if (st.kind == 'P') h.press(st.at.x, st.at.y);
    if (st.kind == 'M') h.move(st.at.x, st.at.y);
    if (st.kind == 'R') h.release(st.at.x, st.at.y);
    EXPECT_EQ(s().selected, st.selected) << st.kind << " " << st.at.x << "," << st.at.y;
  }
  EXPECT_EQ(s().press_state, GalleryPress::None);
}

TEST_F(Grid, SelectionShowsItsThumbnailTextsAndHalo) {
  struct Case {
    int id;
    const char* thumbnail;
  } cases[] = {{0, "gthumb_pic00.png"}, {1, "gthumbna.png"},    {2, "gthumbanim.png"},
               {3, "gthumbmusic.png"},  {4, "gthumbvoice.png"}, {5, "gthumb_pic05.png"}};
  int previous = -1;
  for (const Case& c : cases) {
    h.tap(cell_centre(c.id).x, cell_centre(c.id).y);
    ASSERT_EQ(s().selected, c.id);
    EXPECT_EQ(std::get<SpriteContent>(h.node(s().thumbnail).node_content).sprite_frame,
              get_sprite_frame(*g.assets, c.thumbnail))
        << c.id;
    const Node& halo = h.node(s().highlight);
    EXPECT_TRUE(halo.visible);
    EXPECT_EQ(halo.position, icon(c.id).position);
    EXPECT_EQ(std::get<SpriteContent>(halo.node_content).sprite_frame,
              get_sprite_frame(*g.assets, "gicon0" + std::to_string(c.id) + ".png"));
    EXPECT_EQ(icon(c.id).z_order, 110);
    if (previous != -1) {
      EXPECT_EQ(icon(previous).z_order, 100);
    }
    h.ticks(13);
    EXPECT_EQ(icon(c.id).scale, (Vec2{1.0f, 1.0f})) << c.id;
    if (previous != -1) {
      EXPECT_EQ(icon(previous).scale, (Vec2{0.5f, 0.5f}));
    }
    previous = c.id;
  }
  // The caption pops open; dragging over the selected cell restarts nothing.
  EXPECT_EQ(h.node(*child_by_tag(g.nodes, s().layer, 501)).scale, (Vec2{1.0f, 1.0f}));
  h.tap(cell_centre(5).x, cell_centre(5).y);
  EXPECT_TRUE(icon(5).actions.empty());
  EXPECT_EQ(icon(5).scale, (Vec2{1.0f, 1.0f}));
}

TEST_F(Grid, TheLargeThumbnailOpensThePageOnlyWhenReleasedOnIt) {
  h.tap(cell_centre(1).x, cell_centre(1).y);
  h.ticks(15);
  h.press(kA2, 180.0f);
  EXPECT_EQ(s().press_state, GalleryPress::Thumbnail);
  h.ticks(6);
  h.release(kA2, 300.0f);  // off it: only its scale comes back
  EXPECT_EQ(h.node(s().thumbnail).scale, (Vec2{1.0f, 1.0f}));
  h.ticks(10);
  EXPECT_FALSE(faded_target(g));
  EXPECT_EQ(s().selected, 1);

  h.press(kA2, 180.0f);
  h.release(kA2, 181.0f);
  h.ticks(5);
  EXPECT_FALSE(faded_target(g));  // 0.1 s later
  h.ticks(2);
  ASSERT_TRUE(faded_target(g));
  EXPECT_EQ(faded_target(g)->scene, Scene::GalleryPage);
  EXPECT_EQ(faded_target(g)->variant, 1);
  EXPECT_TRUE(h.playing("seogg/se01.ogg"));
}

TEST_F(Grid, ButtonsRememberTheSelectionAndTheBackActionWaits) {
  on_back(g);
  EXPECT_FALSE(g.scene_request);  // within the first 0.5 s
  h.ticks(31);
  h.tap(55.0f, 27.0f);  // BACK with nothing selected
  ASSERT_TRUE(faded_target(g));
  EXPECT_EQ(faded_target(g)->scene, Scene::Title);
  EXPECT_EQ(faded_target(g)->variant, static_cast<std::int32_t>(TitleEntry::BackToMenu));
  EXPECT_FALSE(save_number(g.save_store, "positon_gallery"));

  g.scene_request.reset();
  h.tap(cell_centre(4).x, cell_centre(4).y);
  h.tap(kA2, 24.0f);  // VIEW CONTENT
  ASSERT_TRUE(faded_target(g));
  EXPECT_EQ(faded_target(g)->scene, Scene::GalleryPage);
  EXPECT_EQ(faded_target(g)->variant, 4);
  EXPECT_EQ(save_number(g.save_store, "positon_gallery"), 4.0);

  g.scene_request.reset();
  g.save_store.values.erase("positon_gallery");
  on_back(g);
  ASSERT_TRUE(faded_target(g));
  EXPECT_EQ(faded_target(g)->scene, Scene::Title);
  EXPECT_FALSE(save_number(g.save_store, "positon_gallery"));  // the back action stores nothing
}

TEST_F(Grid, FocusOnAnIconSelectsItAndActivatingOpensItsPage) {
  h.ticks(31);
  std::vector<FocusItem> items = focusable_items(g);
  ASSERT_EQ(items.size(), 2u + 6u + 1u);
  EXPECT_EQ(items[0].kind, FocusKind::MenuButton);
  EXPECT_EQ(items[1].kind, FocusKind::MenuButton);
  for (int i = 0; i <= 5; ++i) {
    EXPECT_EQ(items[2 + static_cast<std::size_t>(i)].node, s().cells[static_cast<std::size_t>(i)].icon);
  }
  EXPECT_EQ(items.back().node, s().thumbnail);
  // Up from nothing takes the item furthest up and left: the icon of cell 0.
  move_focus(g, FocusDirection::Up);
  ASSERT_EQ(g.focus.node, s().cells[0].icon);
  EXPECT_EQ(s().selected, 0);
  move_focus(g, FocusDirection::Right);
  EXPECT_EQ(g.focus.node, s().cells[1].icon);
  EXPECT_EQ(s().selected, 1);
  on_activate(g);
  ASSERT_TRUE(faded_target(g));
  EXPECT_EQ(faded_target(g)->variant, 1);
  EXPECT_FALSE(s().view_enabled);
  items = focusable_items(g);
  EXPECT_NE(items.back().node, s().thumbnail);  // not offered once viewing is off
}

TEST(GridEntry, StoredPositionRestoresItsCellWithoutTheGrowth) {
  struct Case {
    std::optional<SaveValue> stored;
    int selected;
  } cases[] = {{SaveValue::of_number(4), 4},    {SaveValue::of_number(4.9), 4},
               {SaveValue::of_number(-0.5), 0}, {SaveValue::of_number(6), -1},
               {SaveValue::of_number(36), -1},  {SaveValue::of_number(-1), -1},
               {SaveValue::of_string("4"), -1}, {std::nullopt, -1}};
  for (const Case& c : cases) {
    GalleryHarness h;
    Game& g = h.g();
    if (c.stored) g.save_store.values["positon_gallery"] = *c.stored;
    switch_scene(g, SceneTarget{Scene::Gallery});
    const GalleryScene& s = gallery_scene(g);
    EXPECT_EQ(s.selected, c.selected);
    if (c.selected < 0) continue;
    const Node& icon = h.node(s.cells[static_cast<std::size_t>(c.selected)].icon);
    EXPECT_EQ(icon.scale, (Vec2{1.0f, 1.0f}));
    EXPECT_TRUE(icon.actions.empty());
    EXPECT_EQ(icon.z_order, 110);
    EXPECT_FALSE(h.node(s.cells[2].icon).actions.empty());  // the others pop up
  }
}

TEST(GridEntry, WithAnEmptyTableEveryCellIsBlankAndBackStillWorks) {
  GalleryHarness h("0:ACH0");
  Game& g = h.g();
  g.gallery_table.clear();
  switch_scene(g, SceneTarget{Scene::Gallery});
  for (const GalleryCell& c : gallery_scene(g).cells) EXPECT_FALSE(c.earned);
  h.tap(cell_centre(0).x, cell_centre(0).y);
  EXPECT_EQ(gallery_scene(g).selected, -1);
  h.ticks(31);
  on_back(g);
  ASSERT_TRUE(faded_target(g));
  EXPECT_EQ(faded_target(g)->scene, Scene::Title);
}

TEST(GridDeath, GridOperationsOutsideTheGridAreFatal) {
  GalleryHarness h;
  EXPECT_DEATH(select_gallery_cell(h.g(), 0, false), "la galerie n'est pas la scène en cours");
  EXPECT_DEATH(press_in_gallery_grid(h.g(), 0.0f, 0.0f), "la galerie n'est pas la scène en cours");
}

}  // namespace
}  // namespace q
