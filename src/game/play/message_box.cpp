/*
 * Builds a speech box and types its text out step by step. set_message_box_text splits a text into
 * lines and rewinds the typewriter; each type_message_box call then moves one character or markup
 * code from the lines into shown_text and lays the label out again. The MessageBox record carries
 * the state between calls: the position in the text, the alignment and font size that markup may
 * change, and the typing and finished flags. The tutorial functions apply the same operations to
 * the box held by the running tutorial.
 */
#include "game/play/message_box.hpp"

#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "data/utf8.hpp"
#include "game/play/nodes.hpp"
#include "game/play/tags.hpp"
#include "node/action_pass.hpp"
#include "text/localize.hpp"

namespace q::play {

namespace {

constexpr float kBoxWidth = 400.0f;
constexpr std::int32_t kPanelTag = 50;
constexpr std::int32_t kLabelTag = 100;
constexpr std::int32_t kFaceTag = 200;
constexpr std::int32_t kDaggerTag = 300;

// The label shows shown_text wrapped to the box beside the face (or the
// whole box without it), 10 units in from the edges.
void layout_label(Game& game, const MessageBox& box) {
  TextStyle style;
  style.font_name = "Arial";
  // With the face the label starts at x 110 and is 280 wide; without it, it starts at x 10 and is
  // 380 wide. Both end at x 390, so these widths must change together with the positions in
  // layout_message_box.
  style.width = box.face_shown ? kBoxWidth - 120.0f : kBoxWidth - 20.0f;
  style.height = box.size.height - 20.0f;
  style.size = box.font_size;
  style.h_align = box.align_h;
  style.v_align = box.align_v;
  layout_truetype_label(game.nodes, box.label, box.shown_text, style, game.truetype_fallback);
}

// Dropping empty lines lets type_message_box read a line's first byte without a check. An empty
// text gives an empty list.
std::vector<std::string> non_empty_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    // Without a further newline, find returns npos and the text's size is taken instead; start
    // then passes the size and the loop ends.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string line = trim_white_space(text.substr(start, end - start));
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// Lays the label out once more so that the last character shows, then ends the typing and starts
// the dagger flipping until the next text stops it.
void finish_typing(Game& game, MessageBox& box) {
  layout_label(game, box);
  box.typing = false;
  set_visible(game, box.dagger, true);
  run_action(game.nodes, box.dagger, make_repeat_forever(make_cosine_flip(2.5f, 0.0f, 180.0f)));
  box.finished = true;
}

// The code "$<k><d>" at the start of `code`: its effect on the box and the
// number of bytes it takes (only what the line holds).
std::size_t apply_markup(Game& game, MessageBox& box, std::string_view code) {
  std::size_t pos = 1;
  const bool has_letter = pos < code.size();
  const std::uint32_t letter = has_letter ? next_code_point(code, pos) : 0;
  // A "$" that ends the line makes the result 2, one past the line's end, so the caller must
  // compare with "less than" to see the line as done.
  if (!has_letter) ++pos;
  std::int32_t number = 0;
  if (pos < code.size()) {
    const char d = code[pos];
    // The third character is consumed as a whole code point, so a multi-byte one is not split; a
    // non-digit leaves number at 0. For "$f3" the letter is f, number is 3 and the result is 3.
    std::size_t after = pos;
    (void)next_code_point(code, after);
    if (d >= '0' && d <= '9') number = d - '0';
    pos = after;
  }
  // These settings belong to the whole label, so lines already typed change too. They last until
  // set_message_box_text restores the defaults.
  if (letter == 't') {
    if (number == 1) {
      box.align_h = TextAlignment::Center;
    } else if (number == 2) {
      box.align_h = TextAlignment::Center;
      box.align_v = VerticalAlignment::Middle;
      box.font_size = 24.0f;
    } else if (number == 3) {
      box.font_size = 14.0f;
    }
  } else if (letter == 'f') {
    // The old face leaves the tree before its handle is overwritten, so the container holds one
    // child tagged kFaceTag.
    remove_node_tree(game.nodes, box.face);
    box.face = make_message_box_face(game, number);
    attach(game, box.container, box.face, kFaceTag, kFaceTag);
  }
  return pos;
}

// A missing tutorial is fatal, while a tutorial without a box gives null. The pointer goes into
// the tutorial's own record, so it must not outlive that box.
MessageBox* tutorial_box(Game& game) {
  PlayScene& run = play_scene(game);
  if (!run.tutorial) fatal_error("pas de tutoriel en cours");
  return run.tutorial->message_box ? &*run.tutorial->message_box : nullptr;
}

}  // namespace

MessageBox make_message_box(Game& game) {
  const float w = game.logical_size[0];
  const float h = game.logical_size[1];
  MessageBox box;
  box.container = container_layer(game, Size2{kBoxWidth, 125.0f});
  // Centres the box across the screen: a logical width of 480 gives x 40.
  set_position(game, box.container, Vec2{(w - kBoxWidth) * 0.5f, h * 0.6f});
  attach(game, play_scene(game).play_root, box.container, kTagMessageBox, kTagMessageBox);

  box.panel = make_nine_slice_sprite(game.nodes, *game.assets, "mblayer.png", Rect{4.0f, 4.0f, 120.0f, 120.0f},
                                     kBoxWidth, 125.0f);
  edit(game, box.panel, [](Node& n) { n.anchor = Vec2{0.0f, 0.0f}; });
  attach(game, box.container, box.panel, kPanelTag, kPanelTag);

  TextStyle style;
  style.font_name = "Arial";
  style.size = 18.0f;
  box.label = make_truetype_label(game.nodes, "", style, game.truetype_fallback);
  set_color(game.nodes, box.label, Color3{255, 255, 255});
  edit(game, box.label, [](Node& n) { n.anchor = Vec2{0.0f, 0.0f}; });
  attach(game, box.container, box.label, kLabelTag, kLabelTag);

  box.face = make_message_box_face(game, 1);
  attach(game, box.container, box.face, kFaceTag, kFaceTag);

  box.dagger = frame_sprite(game, "dagger.png");
  edit(game, box.dagger, [](Node& n) {
    n.rotation = Vec2{30.0f, 30.0f};
    n.visible = false;
  });
  attach(game, box.container, box.dagger, kDaggerTag, kDaggerTag);

  // Comes last because it edits the container, panel, dagger, face and label made above, and it
  // also fills in size and face_shown.
  layout_message_box(game, box, 125.0f, true);
  return box;
}

NodeHandle make_message_box_face(Game& game, std::int32_t n) {
  const NodeHandle face = frame_sprite(game, "mikiface" + std::to_string(n) + ".png");
  edit(game, face, [](Node& node) {
    node.position = Vec2{10.0f, 10.0f};
    node.anchor = Vec2{0.0f, 0.0f};
  });
  return face;
}

void layout_message_box(Game& game, MessageBox& box, float height, bool face_shown) {
  // Both fields are set first because layout_label reads them at the end of this function.
  box.size = Size2{kBoxWidth, height};
  box.face_shown = face_shown;
  edit(game, box.container, [height](Node& n) { n.content_size = Size2{kBoxWidth, height}; });
  edit(game, box.panel, [height](Node& n) {
    n.content_size = Size2{kBoxWidth, height};
    n.position.y = 0.0f;
  });
  set_position(game, box.dagger, Vec2{380.0f, 20.0f});
  set_visible(game, box.face, face_shown);
  set_position(game, box.label, face_shown ? Vec2{110.0f, 10.0f} : Vec2{10.0f, 10.0f});
  layout_label(game, box);
}

// The face is not reset, so one chosen by "$f" stays for the next text. A text with no lines still
// sets typing; the next step then finishes it at once.
void set_message_box_text(Game& game, MessageBox& box, std::string_view text) {
  box.lines = non_empty_lines(text);
  box.shown_text.clear();
  box.line_index = 0;
  box.byte_index = 0;
  set_visible(game, box.dagger, false);
  stop_all_actions(game.nodes, box.dagger);
  box.align_h = TextAlignment::Left;
  box.align_v = VerticalAlignment::Top;
  box.font_size = 18.0f;
  box.typing = true;
  box.finished = false;
  // With shown_text now empty, this clears the previous text from the label.
  layout_label(game, box);
}

void pop_in_message_box(Game& game, NodeHandle container) {
  // The scaling action starts from the current scale, so it must be zero first.
  edit(game, container, [](Node& n) { n.scale = Vec2{0.0f, 0.0f}; });
  run_action(game.nodes, container, make_scale_to(0.2f, Vec2{1.0f, 1.0f}));
}

// For the lines "Hi" and "yo" four steps are needed: the second also adds the line break, and the
// fourth shows "o" and finishes.
void type_message_box(Game& game, MessageBox& box) {
  if (!box.typing) return;
  if (box.line_index >= box.lines.size()) {
    finish_typing(game, box);
    return;
  }
  const std::string& line = box.lines[box.line_index];
  std::size_t b = box.byte_index;
  // byte_index is below the line's length here, since lines are not empty and a line that has been
  // used up is left in the same step.
  if (line[b] != '$') {
    const std::size_t start = b;
    (void)next_code_point(line, b);
    // Copies all the bytes of one character, so shown_text does not end inside a UTF-8 sequence:
    // "é" adds two bytes in one step.
    box.shown_text.append(line, start, b - start);
  } else {
    b += apply_markup(game, box, std::string_view(line).substr(b));
  }
  if (b < line.size()) {
    box.byte_index = b;
    layout_label(game, box);
    return;
  }
  ++box.line_index;
  if (box.line_index < box.lines.size()) {
    box.byte_index = 0;
    // The break is added only when another line follows, so the finished text has no empty last
    // line.
    box.shown_text.push_back('\n');
    layout_label(game, box);
  } else {
    box.byte_index = b;
    finish_typing(game, box);
  }
}

void place_tutorial_message_box(Game& game, float height, bool face_shown, float y_fraction) {
  MessageBox* box = tutorial_box(game);
  if (!box) return;
  layout_message_box(game, *box, height, face_shown);
  const float y = y_fraction * game.logical_size[1];
  // Only y is written, which keeps the centred x from make_message_box. A fraction of 0.6 at
  // logical height 320 gives y 192.
  edit(game, box->container, [y](Node& n) { n.position.y = y; });
}

// Changes visibility only; the typewriter's position and flags stay as they are.
void show_tutorial_message_box(Game& game, bool visible) {
  MessageBox* box = tutorial_box(game);
  if (!box) return;
  set_visible(game, box->container, visible);
}

// Restarts the typing with the new text but leaves the box's height, position and visibility to
// the two functions above.
void set_tutorial_text(Game& game, std::string_view key) {
  MessageBox* box = tutorial_box(game);
  const std::string text = localize(game.string_table, key);
  if (!box) return;
  set_message_box_text(game, *box, text);
}

}  // namespace q::play
