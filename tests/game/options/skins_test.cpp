// The options' skin list: reading "skin.xml", the cells, dragging, coasting
// and springing back, tapping and activating pictures, and the skin change
// with its reload.
#include <gtest/gtest.h>

#include "armature/armature_node.hpp"
#include "data/xml.hpp"
#include "game/focus.hpp"
#include "game/options/fixture.hpp"
#include "game/options/skins.hpp"
#include "kit/option_assets.hpp"

namespace q {
namespace {

using test::OptionHarness;

// A picture's centre on the screen: the window's corner (10, 185), the
// list's x, the cell pitch 170 and the picture at (85, 35) in its cell.
float picture_x(float list_x, int index) {
  return 10.0f + list_x + 170.0f * static_cast<float>(index) + 85.0f;
}
constexpr float kPictureY = 220.0f;
// Inside the window above the pictures (they end 65 units up in the list).
constexpr float kAbovePictures = 270.0f;

void choose_stored_skin(OptionHarness& h, int skin) {
  h.set("game_version", SaveValue::of_number(12));
  h.set("skin_selected", SaveValue::of_number(skin));
}

float list_x(OptionHarness& h) {
  return h.node(h.scene().skin_list).position.x;
}

std::vector<kit::SkinSpec> skins(int n) {
  std::vector<kit::SkinSpec> out;
  for (int i = 0; i < n; ++i) out.push_back({std::to_string(i), kit::kSkinPictures[static_cast<std::size_t>(i % 3)]});
  return out;
}

TEST(OptionSkins, ReadSkinEntry) {
  struct Case {
    const char* xml;
    std::int32_t id;
    const char* button;
  };
  const Case cases[] = {
      {"<skin><id>3</id><button>a.png</button></skin>", 3, "a.png"},
      {"<skin><id> 7 </id><button>\n a.png \n</button></skin>", 7, "a.png"},
      {"<skin><id> +7 </id></skin>", 7, ""},
      {"<skin><id>-12</id></skin>", -12, ""},
      {"<skin><id>-</id></skin>", 0, ""},
      {"<skin><id>7a</id></skin>", 0, ""},
      {"<skin><id>2147483648</id></skin>", 0, ""},
      {"<skin><id>-2147483648</id></skin>", -2147483647 - 1, ""},
      {"<skin><id></id><button/></skin>", 0, ""},
      {"<skin id=\"5\" button=\"b.png\"><id>1</id><id>2</id><button>c.png</button><button>d.png</button></skin>", 1,
       "c.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    const std::string text = std::string("<skins><other><id>9</id></other>") + c.xml + "</skins>";
    const XmlDocument doc = parse_xml_document(text);
    ASSERT_TRUE(doc);
    XmlChildCursor cursor{&doc->children, 0};
    const std::optional<SkinEntry> entry = read_skin_entry(cursor, "skin");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->id, c.id);
    EXPECT_EQ(entry->button, c.button);
    EXPECT_EQ(cursor.pos, 2u);
    EXPECT_FALSE(read_skin_entry(cursor, "skin"));
  }
}

TEST(OptionSkins, ListIsSortedByIdKeepingTheOrderOfEqualIds) {
  EXPECT_EQ(read_skin_buttons(kit::skin_list_xml({{"3", "c"}, {"1", "a"}, {"2", "b"}})),
            (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(read_skin_buttons(kit::skin_list_xml({{"2", "x"}, {"1", "y"}, {"2", "z"}, {"-1", "w"}})),
            (std::vector<std::string>{"w", "y", "x", "z"}));
  EXPECT_TRUE(read_skin_buttons("<skins").empty());
  EXPECT_TRUE(read_skin_buttons("<skins/>").empty());
}

TEST(OptionSkins, CellsOfTheSkinList) {
  OptionHarness h;  // no skin stored: firework_show
  OptionScene& s = h.enter();
  ASSERT_EQ(s.current_skin, 2);
  // The package lists the ids 3, 1, 2: sorted, the pictures of ids 1, 2, 3.
  EXPECT_EQ(s.skin_buttons,
            (std::vector<std::string>{kit::kSkinPictures[0], kit::kSkinPictures[1], kit::kSkinPictures[2]}));
  ASSERT_EQ(s.skin_pictures.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Node& picture = h.node(s.skin_pictures[i]);
    EXPECT_EQ(picture.content_size, (Size2{120.0f, 60.0f}));
    EXPECT_EQ(picture.position, (Vec2{75.0f, 35.0f}));
    const bool current = i == 2;
    EXPECT_EQ(picture.color, current ? (Color3{255, 255, 255}) : (Color3{127, 127, 127}));
    EXPECT_EQ(picture.opacity, current ? 255 : 127);
    const Node& area = h.node(*picture.parent);
    EXPECT_EQ(area.tag, 100);
    EXPECT_EQ(area.content_size, (Size2{150.0f, 70.0f}));
    EXPECT_EQ(area.opacity, 0);
    const Node& cell = h.node(*area.parent);
    EXPECT_EQ(cell.tag, static_cast<std::int32_t>(i));
    EXPECT_EQ(cell.position, (Vec2{170.0f * static_cast<float>(i), 0.0f}));
  }
  // The list starts moving to 2 x -85 over 0.15 s.
  EXPECT_EQ(list_x(h), 0.0f);
  h.ticks(3);
  EXPECT_LT(list_x(h), 0.0f);
  EXPECT_GT(list_x(h), -170.0f);
  h.ticks(7);
  EXPECT_EQ(list_x(h), -170.0f);
}

TEST(OptionSkins, NoSkinListGivesAnEmptyWindowThatStillDrags) {
  kit::ZipWriter w;
  kit::add_game_assets(w);
  w.add_asset("skin.xml", std::string_view("not xml"));
  OptionHarness h(w.finish());
  OptionScene& s = h.enter();
  EXPECT_TRUE(s.skin_buttons.empty());
  EXPECT_TRUE(s.skin_pictures.empty());
  h.press(100, kAbovePictures);
  EXPECT_TRUE(h.g().press_to_scene);
  h.move(110, kAbovePictures);
  h.move(130, kAbovePictures);
  EXPECT_EQ(list_x(h), 20.0f);
}

TEST(OptionSkins, DragStartsAtItsDistanceAndMovesByEachDelta) {
  OptionHarness h;
  choose_stored_skin(h, 0);
  OptionScene& s = h.enter();
  h.ticks(10);
  h.press(170, kAbovePictures);
  ASSERT_TRUE(std::holds_alternative<ListDragPress>(s.press));
  h.move(173, kAbovePictures);  // 3 units: not yet
  EXPECT_FALSE(std::get<ListDragPress>(s.press).dragging);
  h.move(170, kAbovePictures + 3.1111112f);  // the start distance: dragging, no move yet
  EXPECT_TRUE(std::get<ListDragPress>(s.press).dragging);
  EXPECT_EQ(list_x(h), 0.0f);
  h.move(180, kAbovePictures + 3.1111112f);
  EXPECT_EQ(list_x(h), 10.0f);
  EXPECT_EQ(s.coast_speed, 10.0f);
  h.move(195, 100);  // outside the window: the point is kept, nothing moves
  EXPECT_EQ(list_x(h), 10.0f);
  h.move(200, kAbovePictures);
  EXPECT_EQ(list_x(h), 15.0f);
  EXPECT_EQ(s.coast_speed, 5.0f);
  // While dragging the list is not held in its range.
  h.move(15, kAbovePictures);
  EXPECT_EQ(list_x(h), -170.0f);
  h.move(12, kAbovePictures);
  EXPECT_EQ(list_x(h), -173.0f);
}

TEST(OptionSkins, CoastingAndSpringBackForOneTwoAndThreeSkins) {
  struct Case {
    int skins;
    // The list's x after each coasting step; the coasting ends at the last.
    std::vector<float> coast;
  };
  // A drag that moved the list by 10 and then 20 (x = 30, speed 20). The
  // coasting range is from 548.8889 - 170 n - 109.77778 up to 109.77778,
  // the lower end winning when it lies above: one skin gives 269.1111, two
  // 99.1111; with three the list runs 20, 19, 18.05, 17.1475 until it
  // reaches the upper end. The rest range is 0 for every n <= 3.
  const Case cases[] = {
      {1, {269.11111f}},
      {2, {99.11111f}},
      {3, {50.0f, 69.0f, 87.05f, 104.1975f, 109.77778f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skins);
    OptionHarness h(test::package_with_skins(skins(c.skins)));
    choose_stored_skin(h, 0);
    OptionScene& s = h.enter();
    h.ticks(10);
    h.press(170, kAbovePictures);
    h.move(174, kAbovePictures);
    h.move(184, kAbovePictures);
    h.move(204, kAbovePictures);
    EXPECT_EQ(list_x(h), 30.0f);
    h.release(204, kAbovePictures);
    EXPECT_TRUE(s.coasting);
    for (std::size_t i = 0; i < c.coast.size(); ++i) {
      h.ticks(1);
      EXPECT_NEAR(list_x(h), c.coast[i], 1e-3) << "step " << i + 1;
      EXPECT_EQ(s.coasting, i + 1 < c.coast.size()) << "step " << i + 1;
    }
    // The spring back: 0.15 s to the rest range.
    h.ticks(10);
    EXPECT_NEAR(list_x(h), 0.0f, 1e-4);
  }
}

TEST(OptionSkins, FlingStopsWhenSlowOrAtTheLowerEnd) {
  {
    // A last delta of 2: 14 steps (2 x 0.95^14 is the first speed <= 1).
    OptionHarness h;
    choose_stored_skin(h, 0);
    OptionScene& s = h.enter();
    h.ticks(10);
    h.press(170, kAbovePictures);
    h.move(174, kAbovePictures);
    h.move(176, kAbovePictures);
    h.release(176, kAbovePictures);
    h.ticks(13);
    EXPECT_TRUE(s.coasting);
    h.ticks(1);
    EXPECT_FALSE(s.coasting);
    EXPECT_NEAR(list_x(h), 22.493f, 1e-3);
    h.ticks(10);
    EXPECT_NEAR(list_x(h), 0.0f, 1e-4);
  }
  {
    // Leftwards with 3 skins: -60, then the lower end 38.8889 - 109.77778.
    OptionHarness h;
    choose_stored_skin(h, 0);
    OptionScene& s = h.enter();
    h.ticks(10);
    h.press(400, kAbovePictures);
    h.move(396, kAbovePictures);
    h.move(376, kAbovePictures);
    h.move(356, kAbovePictures);
    EXPECT_EQ(list_x(h), -40.0f);
    h.release(356, kAbovePictures);
    h.ticks(1);
    EXPECT_EQ(list_x(h), -60.0f);
    EXPECT_TRUE(s.coasting);
    h.ticks(1);
    EXPECT_NEAR(list_x(h), -70.88889f, 1e-3);
    EXPECT_FALSE(s.coasting);
    // A press on the window during a coast ends it at once.
    h.ticks(10);
    h.press(170, kAbovePictures);
    h.move(174, kAbovePictures);
    h.move(194, kAbovePictures);
    h.release(194, kAbovePictures);
    ASSERT_TRUE(s.coasting);
    h.press(170, kAbovePictures);
    EXPECT_FALSE(s.coasting);
    EXPECT_EQ(s.coast_speed, 0.0f);
  }
}

TEST(OptionSkins, TappingAPictureChoosesItsSkinAfterItsAnimation) {
  OptionHarness h;
  choose_stored_skin(h, 0);
  OptionScene& s = h.enter_loaded();
  h.forget_voices();
  const NodeHandle picture = s.skin_pictures[2];
  h.press(picture_x(0, 2), kPictureY);
  ASSERT_TRUE(std::holds_alternative<SkinPress>(s.press));
  h.ticks(13);
  EXPECT_EQ(h.node(picture).scale, (Vec2{0.9f, 0.9f}));
  h.release(picture_x(0, 2), kPictureY);
  EXPECT_EQ(h.node(picture).scale, (Vec2{1.0f, 1.0f}));
  h.ticks(5);
  EXPECT_EQ(s.current_skin, 0) << "the choice waits 0.1 s";
  h.ticks(3);
  EXPECT_EQ(s.current_skin, 2);
  EXPECT_EQ(h.number("skin_selected"), 2.0);
  EXPECT_EQ(h.voices_of("seogg/se14.ogg"), 1);
  EXPECT_TRUE(h.has_loading_label());
  EXPECT_TRUE(s.loading);
  ASSERT_TRUE(s.background);
  EXPECT_EQ(s.background->skin_name, "firework_show");
  for (const NodeHandle label : s.section_labels) EXPECT_EQ(h.node(label).color, (Color3{255, 255, 255}));
  // The list is rebuilt with the new skin bright and moves to 2 x -85.
  EXPECT_FALSE(h.g().nodes.alive(picture));
  EXPECT_EQ(h.node(s.skin_pictures[2]).opacity, 255);
  EXPECT_EQ(h.node(s.skin_pictures[0]).opacity, 127);
  h.ticks(10);
  EXPECT_EQ(list_x(h), -170.0f);
}

TEST(OptionSkins, PressesThatChooseNothing) {
  OptionHarness h;
  choose_stored_skin(h, 0);
  OptionScene& s = h.enter_loaded();
  // Slid off before the release.
  h.press(picture_x(0, 1), kPictureY);
  h.move(picture_x(0, 1), 300);
  h.release(picture_x(0, 1), 300);
  h.ticks(12);
  EXPECT_EQ(s.current_skin, 0);
  EXPECT_EQ(h.node(s.skin_pictures[1]).scale, (Vec2{1.0f, 1.0f}));
  EXPECT_EQ(list_x(h), 0.0f);
  // The current skin's picture: a list drag, no shrinking.
  h.press(picture_x(0, 0), kPictureY);
  EXPECT_TRUE(std::holds_alternative<ListDragPress>(s.press));
  h.release(picture_x(0, 0), kPictureY);
  h.ticks(12);
  EXPECT_EQ(h.node(s.skin_pictures[0]).scale, (Vec2{1.0f, 1.0f}));
  EXPECT_EQ(s.current_skin, 0);
}

TEST(OptionSkins, ChoicesRefusedWhileLockedOrOfTheCurrentSkin) {
  OptionHarness h;
  OptionScene& s = h.enter();  // loading
  h.forget_voices();
  select_skin(h.g(), 0);
  EXPECT_EQ(s.current_skin, 2);
  EXPECT_EQ(h.number("skin_selected"), 2.0);
  h.ticks(64);
  select_skin(h.g(), 2);
  EXPECT_FALSE(s.loading);
  EXPECT_EQ(h.voices_of("seogg/se14.ogg"), 0);
  select_skin(h.g(), 1);
  EXPECT_EQ(s.current_skin, 1);
  // Locked again until the armatures are loaded.
  select_skin(h.g(), 0);
  EXPECT_EQ(s.current_skin, 1);
  EXPECT_EQ(h.voices_of("seogg/se14.ogg"), 1);
}

TEST(OptionSkins, SkinChangeReloadsTheSkinAssetsThroughTheLoader) {
  OptionHarness h;
  OptionScene& s = h.enter_loaded();
  AssetStore& store = *h.g().assets;
  const std::string armature_frame = "tavisa_tavisa_0.png";
  ASSERT_TRUE(get_sprite_frame(store, armature_frame));
  EXPECT_EQ(get_sprite_frame(store, armature_frame)->texture, "merge_firework.png");
  select_skin(h.g(), 1);
  // The caches were emptied; the two common sheets are back but for the
  // forgotten frame, and no sheet counts as loaded.
  EXPECT_FALSE(get_sprite_frame(store, armature_frame));
  EXPECT_TRUE(get_sprite_frame(store, kit::kSkinPictures[0]));
  EXPECT_FALSE(get_sprite_frame(store, "c_taichifly.png"));
  EXPECT_TRUE(store.loaded_sheets.reading()->empty());
  EXPECT_TRUE(store.armatures.reading()->empty());
  EXPECT_TRUE(h.g().loader.active);
  EXPECT_TRUE(h.g().loader.armatures_only);
  EXPECT_EQ(h.g().loader.progress, 0.0f);
  EXPECT_FALSE(h.menu_enabled(s.menu));
  EXPECT_FALSE(s.sliders[0].enabled);
  // Nine armature steps end the lock.
  h.ticks(8);
  EXPECT_TRUE(s.loading);
  h.ticks(1);
  EXPECT_FALSE(s.loading);
  EXPECT_EQ(h.g().loader.progress, 1.0f);
  EXPECT_FALSE(h.has_loading_label());
  EXPECT_TRUE(h.menu_enabled(s.menu));
  EXPECT_TRUE(s.sliders[1].enabled);
  EXPECT_EQ(store.armatures.reading()->size(), 9u);
  ASSERT_TRUE(get_sprite_frame(store, armature_frame));
  EXPECT_EQ(get_sprite_frame(store, armature_frame)->texture, "merge_summer.png");
  EXPECT_EQ(s.background->skin_name, "last_summer");
  // The loader then stays on while it writes the summer sheet's rows, a band
  // a step, and ends.
  EXPECT_TRUE(h.g().loader.active);
  for (int step = 0; step < 40 && h.g().loader.active; ++step) h.ticks(1);
  EXPECT_FALSE(h.g().loader.active);
  const auto summer = h.g().texture_cache.entries.find(std::make_shared<const std::string>("merge_summer.png"));
  ASSERT_NE(summer, h.g().texture_cache.entries.end());
  EXPECT_TRUE(summer->second.loaded.texture);
  // A run entered now loads the summer sheet as well.
  switch_scene(h.g(), SceneTarget{Scene::Run});
  h.ticks(9);
  EXPECT_EQ(get_sprite_frame(store, armature_frame)->texture, "merge_summer.png");
}

TEST(OptionSkins, FocusScrollsToPicturesAndActivatesThem) {
  OptionHarness h(test::package_with_skins(skins(5)));
  choose_stored_skin(h, 0);
  OptionScene& s = h.enter_loaded();
  // Five skins: the rest range reaches down to 548.8889 - 850.
  set_focus(h.g(), FocusItem{FocusKind::SceneItemActivated, s.skin_pictures[1]});
  const float expected[] = {-170.0f, -255.0f, -301.11111f};
  for (int i = 0; i < 3; ++i) {
    move_focus(h.g(), FocusDirection::Right);
    ASSERT_EQ(h.g().focus.node, s.skin_pictures[static_cast<std::size_t>(i + 2)]);
    h.ticks(10);
    EXPECT_NEAR(list_x(h), expected[i], 1e-3) << "picture " << i + 2;
  }
  // The activate key chooses at once.
  on_activate(h.g());
  EXPECT_EQ(s.current_skin, 4);
  EXPECT_TRUE(s.loading);
}

}  // namespace
}  // namespace q
