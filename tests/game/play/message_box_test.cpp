// The tutorial's message box: its nodes, the typewriter and its markup, the
// two layouts with texts of each UI language, and the tutorial's operations
// on the box.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/play/message_box.hpp"
#include "game/play/tags.hpp"
#include "game/play/tutorial.hpp"
#include "node/action_pass.hpp"
#include "tutorial_fixture.hpp"

namespace q {
namespace {

constexpr float kW = 568.888916015625f;
constexpr float kH = 320.0f;

// A built tutorial run holding a fresh box.
struct BoxRun {
  std::unique_ptr<test::ReplayRun> run = test::built_tutorial();
  Game& g() { return run->game(); }
  play::MessageBox& box() {
    play::Tutorial& t = *play_scene(g()).tutorial;
    if (!t.message_box) t.message_box = play::make_message_box(g());
    return *t.message_box;
  }
  // Types until the text is complete (at most 500 steps); the steps taken.
  int type_out() {
    int steps = 0;
    while (box().typing && steps < 500) {
      play::type_message_box(g(), box());
      ++steps;
    }
    return steps;
  }
};

TEST(MessageBox, BuildsItsNodesUnderThePlayRoot) {
  BoxRun r;
  Game& g = r.g();
  const play::MessageBox& box = r.box();
  const NodeHandle root = play_scene(g).play_root;
  EXPECT_EQ(test::child(g, root, play::kTagMessageBox), box.container);
  const Node& container = test::node_of(g, box.container);
  EXPECT_EQ(container.z_order, 8000);
  EXPECT_EQ(container.position, (Vec2{84.4444580078125f, 192.0f}));
  EXPECT_EQ(container.content_size, (Size2{400.0f, 125.0f}));
  EXPECT_EQ(container.opacity, 0);
  EXPECT_EQ(container.color, (Color3{0, 0, 0}));
  EXPECT_FALSE(container.cascade_color);
  EXPECT_FALSE(container.cascade_opacity);
  EXPECT_TRUE(container.ignore_anchor);

  EXPECT_EQ(test::child(g, box.container, 50), box.panel);
  EXPECT_EQ(test::node_of(g, box.panel).content_size, (Size2{400.0f, 125.0f}));
  EXPECT_EQ(test::node_of(g, box.panel).anchor, (Vec2{0.0f, 0.0f}));
  EXPECT_TRUE(std::holds_alternative<NineSliceSpriteContent>(test::node_of(g, box.panel).node_content));

  EXPECT_EQ(test::child(g, box.container, 100), box.label);
  EXPECT_EQ(test::node_of(g, box.label).position, (Vec2{110.0f, 10.0f}));
  EXPECT_EQ(test::node_of(g, box.label).color, (Color3{255, 255, 255}));
  EXPECT_EQ(test::node_of(g, box.label).content_size, (Size2{280.0f, 105.0f}));

  EXPECT_EQ(test::child(g, box.container, 200), box.face);
  EXPECT_TRUE(test::shows_frame(g, box.face, "mikiface1.png"));
  EXPECT_EQ(test::node_of(g, box.face).position, (Vec2{10.0f, 10.0f}));
  EXPECT_EQ(test::node_of(g, box.face).anchor, (Vec2{0.0f, 0.0f}));

  EXPECT_EQ(test::child(g, box.container, 300), box.dagger);
  EXPECT_TRUE(test::shows_frame(g, box.dagger, "dagger.png"));
  EXPECT_FALSE(test::node_of(g, box.dagger).visible);
  EXPECT_EQ(test::node_of(g, box.dagger).rotation, (Vec2{30.0f, 30.0f}));
  EXPECT_EQ(test::node_of(g, box.dagger).position, (Vec2{380.0f, 20.0f}));

  EXPECT_TRUE(box.face_shown);
  EXPECT_FALSE(box.typing);
  EXPECT_FALSE(box.finished);
  EXPECT_EQ(box.font_size, 18.0f);
}

// What the label shows after each typewriter step: one character or one
// markup code per step, a line feed appended when a line is done, the box
// finished in the step that completes the last line.
TEST(MessageBox, TypesOneCharacterOrCodePerStep) {
  struct Case {
    const char* text;
    std::vector<std::string> lines;
    std::vector<std::string> shown;  // after step 1, 2, ...; finished after the last
  };
  const Case cases[] = {
      {"Ab", {"Ab"}, {"A", "Ab"}},
      {"  Ab \n\n \t \ncd  ", {"Ab", "cd"}, {"A", "Ab\n", "Ab\nc", "Ab\ncd"}},
      {"$t2Hi", {"$t2Hi"}, {"", "H", "Hi"}},
      {"a$x9b", {"a$x9b"}, {"a", "a", "ab"}},
      {"日本", {"日本"}, {"日", "日本"}},
      {"é$f", {"é$f"}, {"é", "é"}},
      {"A$", {"A$"}, {"A", "A"}},
      {"$f2\nB", {"$f2", "B"}, {"\n", "\nB"}},
      {"", {}, {""}},
      {" \n\n\t", {}, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BoxRun r;
    play::MessageBox& box = r.box();
    play::set_message_box_text(r.g(), box, c.text);
    EXPECT_EQ(box.lines, c.lines);
    EXPECT_TRUE(box.typing);
    for (std::size_t step = 0; step < c.shown.size(); ++step) {
      EXPECT_FALSE(box.finished) << "before step " << step + 1;
      EXPECT_FALSE(test::node_of(r.g(), box.dagger).visible);
      play::type_message_box(r.g(), box);
      EXPECT_EQ(box.shown_text, c.shown[step]) << "after step " << step + 1;
    }
    EXPECT_TRUE(box.finished);
    EXPECT_FALSE(box.typing);
    EXPECT_TRUE(test::node_of(r.g(), box.dagger).visible);
    EXPECT_EQ(test::node_of(r.g(), box.dagger).actions.size(), 1u);
    // Further steps change nothing.
    play::type_message_box(r.g(), box);
    EXPECT_EQ(box.shown_text, c.shown.back());
  }
}

TEST(MessageBox, MarkupSetsAlignmentSizeAndFace) {
  struct Case {
    const char* text;
    TextAlignment h;
    VerticalAlignment v;
    float size;
    const char* face;
  };
  const Case cases[] = {
      {"ab", TextAlignment::Left, VerticalAlignment::Top, 18.0f, "mikiface1.png"},
      {"$t1ab", TextAlignment::Center, VerticalAlignment::Top, 18.0f, "mikiface1.png"},
      {"ab$t2cd", TextAlignment::Center, VerticalAlignment::Middle, 24.0f, "mikiface1.png"},
      {"$t3ab", TextAlignment::Left, VerticalAlignment::Top, 14.0f, "mikiface1.png"},
      {"$t2a$t3b", TextAlignment::Center, VerticalAlignment::Middle, 14.0f, "mikiface1.png"},
      {"$t9ab$x9", TextAlignment::Left, VerticalAlignment::Top, 18.0f, "mikiface1.png"},
      {"$f4ab", TextAlignment::Left, VerticalAlignment::Top, 18.0f, "mikiface4.png"},
      {"$fxab", TextAlignment::Left, VerticalAlignment::Top, 18.0f, "mikiface0.png"},
      {"a\nb$f", TextAlignment::Left, VerticalAlignment::Top, 18.0f, "mikiface0.png"},
      {"$f3a$f5", TextAlignment::Left, VerticalAlignment::Top, 18.0f, "mikiface5.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BoxRun r;
    Game& g = r.g();
    play::MessageBox& box = r.box();
    play::set_message_box_text(g, box, c.text);
    r.type_out();
    EXPECT_EQ(box.align_h, c.h);
    EXPECT_EQ(box.align_v, c.v);
    EXPECT_EQ(box.font_size, c.size);
    EXPECT_TRUE(test::shows_frame(g, box.face, c.face));
    // One face, tagged 200, at its place.
    EXPECT_EQ(test::child(g, box.container, 200), box.face);
    EXPECT_EQ(test::node_of(g, box.face).position, (Vec2{10.0f, 10.0f}));
    EXPECT_EQ(test::node_of(g, box.container).children.size(), 4u);
  }
}

TEST(MessageBox, NewTextRestartsTheTypewriter) {
  BoxRun r;
  Game& g = r.g();
  play::MessageBox& box = r.box();
  play::set_message_box_text(g, box, "$t2Done");
  EXPECT_EQ(r.type_out(), 5);
  ASSERT_TRUE(box.finished);
  play::set_message_box_text(g, box, "Next");
  EXPECT_EQ(box.shown_text, "");
  EXPECT_EQ(box.line_index, 0u);
  EXPECT_EQ(box.byte_index, 0u);
  EXPECT_EQ(box.align_h, TextAlignment::Left);
  EXPECT_EQ(box.align_v, VerticalAlignment::Top);
  EXPECT_EQ(box.font_size, 18.0f);
  EXPECT_TRUE(box.typing);
  EXPECT_FALSE(box.finished);
  EXPECT_FALSE(test::node_of(g, box.dagger).visible);
  EXPECT_TRUE(test::node_of(g, box.dagger).actions.empty());
  // The label shows nothing until the first step.
  const NodeImage* picture = test::label_picture(g, box.label);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(test::ink_rows(*picture).first, -1);
  // Hiding the container does not stop the typewriter.
  play::show_tutorial_message_box(g, false);
  play::type_message_box(g, box);
  EXPECT_EQ(box.shown_text, "N");
}

// The two layouts with a short, a long (wrapped) and a two-line text of each
// UI language: the label's place and box, and where its ink lies.
TEST(MessageBox, LayoutsInEachLanguage) {
  struct Layout {
    float height;
    bool face;
    Vec2 label_position;
    Size2 label_size;
  };
  const Layout layouts[] = {
      {125.0f, true, {110.0f, 10.0f}, {280.0f, 105.0f}},
      {60.0f, false, {10.0f, 10.0f}, {380.0f, 40.0f}},
      {125.0f, false, {10.0f, 10.0f}, {380.0f, 105.0f}},
  };
  for (const char* language : {"en", "ja", "zh-tw"}) {
    for (const Layout& layout : layouts) {
      SCOPED_TRACE(std::string(language) + " height " + std::to_string(layout.height) +
                   (layout.face ? " face" : " no face"));
      BoxRun r;
      Game& g = r.g();
      test::use_language(g, language);
      play::MessageBox& box = r.box();
      play::layout_message_box(g, box, layout.height, layout.face);
      EXPECT_EQ(box.size, (Size2{400.0f, layout.height}));
      EXPECT_EQ(test::node_of(g, box.container).content_size, (Size2{400.0f, layout.height}));
      EXPECT_EQ(test::node_of(g, box.panel).content_size, (Size2{400.0f, layout.height}));
      EXPECT_EQ(test::node_of(g, box.panel).position.y, 0.0f);
      EXPECT_EQ(test::node_of(g, box.face).visible, layout.face);
      EXPECT_EQ(test::node_of(g, box.dagger).position, (Vec2{380.0f, 20.0f}));
      EXPECT_EQ(test::node_of(g, box.label).position, layout.label_position);

      // Ink of each text, typed out: rows counted from the picture's top at
      // twice the logical size.
      std::map<std::string, test::InkRows> ink;
      for (const char* key : {"Step1_Text_1", "Step2_Text_1", "Step1_Text_2", "Step1_Text_4"}) {
        play::set_tutorial_text(g, key);
        r.type_out();
        ASSERT_TRUE(box.finished);
        EXPECT_EQ(test::node_of(g, box.label).content_size, layout.label_size) << key;
        const NodeImage* picture = test::label_picture(g, box.label);
        ASSERT_NE(picture, nullptr) << key;
        EXPECT_EQ(picture->width, static_cast<std::uint32_t>(layout.label_size.width * 2.0f));
        ink[key] = test::ink_rows(*picture);
        ASSERT_GE(ink[key].first, 0) << key << " shows nothing";
      }
      // Top-aligned texts start within the first line (18 units, 36 rows).
      for (const char* key : {"Step1_Text_1", "Step2_Text_1", "Step1_Text_2"}) {
        EXPECT_LT(ink[key].first, 36) << key;
      }
      // One line, two lines, then the long text wrapped onto more.
      EXPECT_LT(ink["Step1_Text_1"].last, 54);
      EXPECT_GT(ink["Step1_Text_2"].last, ink["Step1_Text_1"].last + 20);
      if (layout.height > 100.0f) {
        EXPECT_GT(ink["Step2_Text_1"].last, ink["Step1_Text_2"].last + 20);
      }
      // "$t2": centred both ways at size 24 (the picture's middle is at the
      // label's logical size in rows and columns).
      const int middle = (ink["Step1_Text_4"].first + ink["Step1_Text_4"].last) / 2;
      EXPECT_NEAR(middle, static_cast<int>(layout.label_size.height), 12);
      const int centre = (ink["Step1_Text_4"].first_column + ink["Step1_Text_4"].last_column) / 2;
      EXPECT_NEAR(centre, static_cast<int>(layout.label_size.width), 16);
      EXPECT_GT(ink["Step1_Text_4"].last - ink["Step1_Text_4"].first, 30) << "size 24 is 48 rows high";
      // Wrapped, the long text reaches across the box but never past it.
      EXPECT_GT(ink["Step2_Text_1"].last_column, static_cast<int>(layout.label_size.width * 2.0f * 0.7f));
      EXPECT_LT(ink["Step2_Text_1"].last_column, static_cast<int>(layout.label_size.width * 2.0f));
    }
  }
}

TEST(MessageBox, PopInGrowsTheContainer) {
  BoxRun r;
  Game& g = r.g();
  const NodeHandle container = r.box().container;
  play::pop_in_message_box(g, container);
  EXPECT_EQ(test::node_of(g, container).scale, (Vec2{0.0f, 0.0f}));
  // The first pass starts the action; 12 steps of 1/60 s take it to 1.
  for (int i = 0; i < 7; ++i) action_pass(g.nodes, g);
  const float half = test::node_of(g, container).scale.x;
  EXPECT_GT(half, 0.45f);
  EXPECT_LT(half, 0.55f);
  for (int i = 0; i < 5; ++i) action_pass(g.nodes, g);
  EXPECT_LT(test::node_of(g, container).scale.x, 1.0f);
  action_pass(g.nodes, g);
  EXPECT_EQ(test::node_of(g, container).scale, (Vec2{1.0f, 1.0f}));
}

TEST(MessageBox, TheFinishedDaggerFlipsEveryTwoAndAHalfSeconds) {
  BoxRun r;
  Game& g = r.g();
  play::MessageBox& box = r.box();
  play::set_message_box_text(g, box, "Ab");
  r.type_out();
  ASSERT_TRUE(box.finished);
  // Its x scale is cos(180 degrees x the fraction of 2.5 s): the first pass
  // starts it; a third in (50 steps) it is cos 60 degrees, and again one
  // flip of 150 steps later.
  action_pass(g.nodes, g);
  EXPECT_FLOAT_EQ(test::node_of(g, box.dagger).scale.x, 1.0f);
  for (int i = 0; i < 50; ++i) action_pass(g.nodes, g);
  EXPECT_NEAR(test::node_of(g, box.dagger).scale.x, 0.5f, 0.005f);
  for (int i = 0; i < 25; ++i) action_pass(g.nodes, g);
  EXPECT_NEAR(test::node_of(g, box.dagger).scale.x, 0.0f, 0.005f);
  for (int i = 0; i < 125; ++i) action_pass(g.nodes, g);
  EXPECT_NEAR(test::node_of(g, box.dagger).scale.x, 0.5f, 0.005f);
}

TEST(MessageBox, TutorialOperations) {
  BoxRun r;
  Game& g = r.g();
  // Without a box they do nothing.
  ASSERT_FALSE(play_scene(g).tutorial->message_box);
  play::place_tutorial_message_box(g, 60.0f, false, 0.7f);
  play::show_tutorial_message_box(g, false);
  play::set_tutorial_text(g, "Step1_Text_1");
  EXPECT_FALSE(play_scene(g).tutorial->message_box);
  EXPECT_FALSE(child_by_tag(g.nodes, play_scene(g).play_root, play::kTagMessageBox));

  play::MessageBox& box = r.box();
  play::place_tutorial_message_box(g, 60.0f, false, 0.7f);
  EXPECT_EQ(test::node_of(g, box.container).position, (Vec2{84.4444580078125f, 224.0f}));
  EXPECT_EQ(box.size, (Size2{400.0f, 60.0f}));
  EXPECT_FALSE(box.face_shown);
  play::place_tutorial_message_box(g, 125.0f, true, 0.6f);
  EXPECT_EQ(test::node_of(g, box.container).position, (Vec2{84.4444580078125f, 192.0f}));
  play::show_tutorial_message_box(g, false);
  EXPECT_FALSE(test::node_of(g, box.container).visible);
  play::show_tutorial_message_box(g, true);
  EXPECT_TRUE(test::node_of(g, box.container).visible);

  // A key the table lacks shows the key itself.
  play::set_tutorial_text(g, "No_Such_Key");
  r.type_out();
  EXPECT_EQ(box.shown_text, "No_Such_Key");
  play::set_tutorial_text(g, "Step1_Text_2");
  r.type_out();
  EXPECT_EQ(box.shown_text, "Stop the arrow,\nthen set the power.");
  EXPECT_TRUE(test::shows_frame(g, box.face, "mikiface2.png"));
}

TEST(MessageBoxDeathTest, NeedsATutorialAndTheRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  {
    auto run = test::built_run(Skin::WayToSchool);
    EXPECT_DEATH(play::set_tutorial_text(run->game(), "Step1_Text_0"), "pas de tutoriel en cours");
    EXPECT_DEATH(play::show_tutorial_message_box(run->game(), true), "pas de tutoriel en cours");
    EXPECT_DEATH(play::place_tutorial_message_box(run->game(), 125.0f, true, 0.6f), "pas de tutoriel en cours");
  }
  {
    test::ReplayRun title{test::ReplaySetup{}};
    title.tick();
    EXPECT_DEATH(play::set_tutorial_text(title.game(), "Step1_Text_0"), "la partie n'est pas la scène en cours");
  }
}

// The retry text: "%2.0f" replaced in order by the angle, the power and 0,
// rounded as printf rounds (halves to even) and right-aligned in two
// characters; any other "%" sequence is kept as written.
TEST(RetryText, ReplacesThePlaceholdersLiterally) {
  struct Case {
    const char* text;
    float angle;
    float power;
    const char* expected;
  };
  const Case cases[] = {
      {"Angle %2.0f, power %2.0f", 45.0f, 80.0f, "Angle 45, power 80"},
      {"Angle %2.0f, power %2.0f", 5.4f, 100.0f, "Angle  5, power 100"},
      {"Angle %2.0f, power %2.0f", 29.9f, 79.9f, "Angle 30, power 80"},
      {"Angle %2.0f, power %2.0f", 2.5f, 3.5f, "Angle  2, power  4"},
      {"Angle %2.0f, power %2.0f", 60.1f, 0.49f, "Angle 60, power  0"},
      {"%2.0f %2.0f %2.0f %2.0f", 1.0f, 2.0f, " 1  2  0  0"},
      {"%2.0f%2.0f", 7.0f, 8.0f, " 7 8"},
      {"100% %d %s %n %2.0f %% %x", 12.5f, 0.0f, "100% %d %s %n 12 %% %x"},
      {"%2.0 %2.0F %2.1f %02.0f", 1.0f, 2.0f, "%2.0 %2.0F %2.1f %02.0f"},
      {"%%2.0f", 9.0f, 0.0f, "% 9"},
      {"angle %2.0f", -0.4f, 0.0f, "angle -0"},
      {"Try again", 45.0f, 90.0f, "Try again"},
      {"", 45.0f, 90.0f, ""},
      {"角度 %2.0f、パワー %2.0f", 33.0f, 81.6f, "角度 33、パワー 82"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(play::format_retry_text(c.text, c.angle, c.power), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace q
