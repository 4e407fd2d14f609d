/*
 * Builds the nodes of the HUD and formats the record texts. Each build function creates its
 * sprites and labels, places them from the logical size, attaches them to the root under fixed
 * tags and returns the handles that later updates need. The flight then changes texts, colours and
 * visibility through these handles and tags, so a tag altered here must still match its lookups
 * there. Several parts start hidden and wait for that code to show them.
 */
#include "game/play/hud.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <utility>

#include "game/play/cast.hpp"
#include "game/play/nodes.hpp"
#include "game/play/skin.hpp"
#include "game/play/tags.hpp"
#include "text/bitmap_label.hpp"
#include "text/charmap_label.hpp"

namespace q::play {

namespace {

constexpr std::string_view kRecordFont = "arialblack32.fnt";
constexpr std::string_view kRecordAtlas = "arialblack32-atlas.png";
constexpr std::string_view kDigitalAtlas = "digital30-atlas.png";
constexpr float kRecordCell = 16.0f;
constexpr std::uint32_t kRecordFirstCode = 32;
constexpr float kDigitalCell = 13.0f;
// 48 is the code of '0', so counted from it the digits take places 0 to 9 and ':' takes place 10,
// right after them.
constexpr std::uint32_t kDigitalFirstCode = 48;

// The value shown by the record labels at the build, one hundred million:
// its width places them.
constexpr float kWidestRecord = 100000000.0f;

NodeHandle record_atlas_label(Game& game, std::string_view text) {
  return make_charmap_label(game.nodes, *game.assets, text, kRecordAtlas, kRecordCell, kRecordFirstCode);
}

// A frame sprite at the position with tag and z, attached to the parent.
NodeHandle add_frame(Game& game, NodeHandle parent, std::string_view frame, Vec2 position, std::int32_t tag,
                     std::int32_t z) {
  const NodeHandle sprite = frame_sprite(game, frame);
  set_position(game, sprite, position);
  attach(game, parent, sprite, tag, z);
  return sprite;
}

}  // namespace

// White for the firework show and black for the rest. The test is on the result of run_skin, not
// on the skin passed in.
Color3 hud_color_of(Skin skin) {
  return run_skin(skin) == Skin::FireworkShow ? Color3{255, 255, 255} : Color3{0, 0, 0};
}

// Pads the number to nine characters on the left and then adds ':', so 123.45 becomes "
// 123.45:". Longer numbers are not cut: one hundred million takes 12 characters and the ':'.
// to_chars ignores the locale, so the decimal point stays a point, and 64 characters hold even the
// largest float.
std::string format_record_value(float value) {
  char digits[64];
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
  std::string text(digits, r.ptr);
  if (text.size() < 9) text.insert(0, 9 - text.size(), ' ');
  text += ':';
  return text;
}

// Joins a caption and a value side by side under one transparent layer. The value's text at the
// build fixes the layout: set_record_value later replaces the text but recomputes neither the
// positions nor the pair's size, so pass the widest value expected.
NodeHandle make_record_label(Game& game, std::string_view caption, std::string_view value) {
  const NodeHandle pair = color_layer(game, Size2{});
  set_color(game.nodes, pair, Color3{255, 0, 0});
  set_opacity(game.nodes, pair, 0);

  const NodeHandle value_label = record_atlas_label(game, value);
  edit(game, value_label, [](Node& n) {
    n.position.x = 0.0f;
    n.anchor = Vec2{0.5f, 0.5f};
  });
  attach(game, pair, value_label, kTagRecordValue, 0);

  const NodeHandle caption_label =
      make_bitmap_label(game.nodes, *game.assets, caption, kRecordFont, TextAlignment::Left);
  attach(game, pair, caption_label, kTagRecordCaption, 0);

  // Sizes can be read only once both labels exist. With a caption 100 wide and a value 208 wide,
  // the centres lie at 50 and 100 + 104 = 204, and the pair becomes 308 wide. Both parts are
  // centred on half the value's height.
  const float l = content_size(game, caption_label).width;
  const Size2 value_size = content_size(game, value_label);
  const float m = value_size.width;
  const float o = value_size.height;
  edit(game, caption_label, [l, o](Node& n) {
    n.anchor = Vec2{0.5f, 0.5f};
    n.position = Vec2{l / 2.0f, o / 2.0f};
  });
  set_position(game, value_label, Vec2{m / 2.0f + l, o / 2.0f});
  edit(game, pair, [l, m, o](Node& n) { n.content_size = Size2{l + m, o}; });
  return pair;
}

// The sum of both parts before any scale of the pair. A stale pair or a missing part gives 0
// instead of failing.
float record_label_width(const NodeArena& arena, NodeHandle pair) {
  const Node* n = arena.resolve(pair);
  if (!n || n->children.empty()) return 0.0f;
  const Node* value = arena.resolve(child_by_tag(arena, pair, kTagRecordValue));
  const Node* caption = arena.resolve(child_by_tag(arena, pair, kTagRecordCaption));
  if (!value || !caption) return 0.0f;
  return value->content_size.width + caption->content_size.width;
}

// Colours the two labels themselves, not the layer that holds them, and skips a label that is
// missing.
void set_label_pair_color(Game& game, NodeHandle pair, Color3 color) {
  const Node* p = game.nodes.resolve(pair);
  if (!p) return;
  // The layer's colour counts only if it cascades; otherwise white is handed down in its place.
  const Color3 parent_color = p->cascade_color ? p->displayed_color : kWhite;
  for (const std::int32_t tag : {kTagRecordValue, kTagRecordCaption}) {
    const std::optional<NodeHandle> child = child_by_tag(game.nodes, pair, tag);
    if (!child) continue;
    // Copied out of the edit so that the cascade below runs after it and starts from the colour
    // just written.
    bool cascades = false;
    edit(game, *child, [&](Node& n) {
      n.color = color;
      n.displayed_color = color;
      cascades = n.cascade_color;
    });
    if (cascades) update_displayed_color(game.nodes, *child, parent_color);
  }
}

void set_record_value(Game& game, NodeHandle pair, float value) {
  if (const std::optional<NodeHandle> label = child_by_tag(game.nodes, pair, kTagRecordValue)) {
    set_label_text(game.nodes, *label, format_record_value(value));
  }
}

// On unless the saved number is 1 or more; with nothing saved it is on.
bool special_shine_setting(const SaveStore& store) {
  const std::optional<double> state = save_number(store, "kamcord_state");
  return !state || save_number_to_i32(*state) < 1;
}

// 1 selects horizontal and 2 vertical. Nothing saved, 0 and any other number all give the speed
// along the flight.
SpeedometerMode speedometer_mode_setting(const SaveStore& store) {
  const std::optional<double> state = save_number(store, "speedmeter_state");
  if (!state) return SpeedometerMode::AlongFlight;
  switch (save_number_to_i32(*state)) {
    case 2:
      return SpeedometerMode::Vertical;
    case 1:
      return SpeedometerMode::Horizontal;
    default:
      return SpeedometerMode::AlongFlight;
  }
}

// Hangs the marker from the middle of the top edge. hud_height later changes only its x, so the y
// set here stays for good, and it also switches on the marker, which starts hidden.
HeightMarkerNodes build_height_marker(Game& game, NodeHandle root, Skin skin, Color3 hud_color) {
  const float w = game.logical_size[0];
  const float h = game.logical_size[1];
  HeightMarkerNodes out;
  out.marker = container_layer(game);
  const NodeHandle arrow = add_frame(game, out.marker, "out.png", Vec2{0.0f, 0.0f}, kTagMarkerArrow, 1);
  edit(game, arrow, [](Node& n) { n.anchor = Vec2{0.5f, 1.0f}; });
  out.icon = add_frame(game, out.marker, flyer_frame_name(skin), Vec2{0.0f, -90.0f}, kTagMarkerIcon, 2);
  // A placeholder until hud_height writes the first height. The anchor at the left edge lets
  // longer numbers grow to the right, away from the icon.
  out.label = record_atlas_label(game, "0000.00:");
  edit(game, out.label, [](Node& n) {
    n.position = Vec2{55.0f, -90.0f};
    n.anchor = Vec2{0.0f, 0.0f};
    n.scale = Vec2{0.75f, 0.75f};
  });
  set_color(game.nodes, out.label, hud_color);
  attach(game, out.marker, out.label, kTagMarkerLabel, 3);
  const Size2 arrow_size = content_size(game, arrow);
  edit(game, out.marker, [arrow_size, w, h](Node& n) {
    n.content_size = arrow_size;
    n.visible = false;
    n.position = Vec2{w / 2.0f, h};
  });
  attach(game, root, out.marker, kTagHeightMarker, 80);
  return out;
}

// Builds the prompt with a plain icon or with one that a glint can cross. In both forms the child
// under kTagPromptIcon is the whole icon, so code that looks it up need not know which was built.
NodeHandle build_special_prompt(Game& game, NodeHandle root, bool shine) {
  const float w = game.logical_size[0];
  const float h = game.logical_size[1];
  const NodeHandle prompt = empty_node(game, Size2{}, true);
  if (shine) {
    // The picture serves twice: once as the stencil, held by the clipping content and not attached
    // as a child, and once as the visible child. The glint is thus seen only inside the icon's
    // outline.
    const NodeHandle stencil = frame_sprite(game, "t_special.png");
    const Size2 stencil_size = content_size(game, stencil);
    Node clip;
    clip.node_content = ClippingNodeContent{false, stencil};
    clip.anchor = Vec2{0.0f, 0.0f};
    clip.content_size = stencil_size;
    const NodeHandle clipping = insert_node(game.nodes, std::move(clip));
    add_frame(game, clipping, "t_special.png", Vec2{0.0f, 0.0f}, kTagPromptIconPicture, 1);
    const NodeHandle glint = frame_sprite(game, "vshine.png");
    edit(game, glint, [](Node& n) {
      n.anchor = Vec2{0.5f, 0.0f};
      // Parks the glint to the left by its own width, so it starts beside the icon and not on it.
      n.position = Vec2{-n.content_size.width, 0.0f};
    });
    attach(game, clipping, glint, kTagPromptShine, 2);
    attach(game, prompt, clipping, kTagPromptIcon, 1);
  } else {
    add_frame(game, prompt, "t_special.png", Vec2{0.0f, 0.0f}, kTagPromptIcon, 1);
  }
  add_frame(game, prompt, "special_ng.png", Vec2{0.0f, 0.0f}, kTagPromptMissSign, 2);
  add_frame(game, prompt, "t_press_sp.png", Vec2{0.0f, -50.0f}, kTagPromptPressSign, 3);
  edit(game, prompt, [w, h](Node& n) {
    n.position = Vec2{w / 2.0f, h / 2.0f + 20.0f};
    n.visible = false;
  });
  attach(game, root, prompt, kTagSpecialPrompt, 80);
  return prompt;
}

// Starts in the grey and without the tilt that show_crash_gauge_state gives for states other than
// 0 and 2.
NodeHandle build_aerial_icon(Game& game, NodeHandle root) {
  const float h = game.logical_size[1];
  const NodeHandle icon = frame_sprite(game, "aerial.png");
  edit(game, icon, [h](Node& n) {
    n.anchor = Vec2{0.0f, 0.0f};
    n.position = Vec2{10.0f, h - 40.0f};
    n.scale = Vec2{0.8f, 0.8f};
  });
  set_color(game.nodes, icon, Color3{204, 204, 204});
  attach(game, root, icon, kTagAerialIcon, 400);
  return icon;
}

NodeHandle build_crash_gauge_group(Game& game, NodeHandle root) {
  const float h = game.logical_size[1];
  const NodeHandle group = empty_node(game);
  struct Dagger {
    Vec2 position;
    Color3 color;
  };
  // The order is part of the contract: the index becomes both the tag's offset and the z, so the
  // three red daggers have offsets 0 to 2 and the blue one above them has 3.
  const std::array<Dagger, 4> daggers{{{{20.0f, h - 100.0f}, {255, 102, 102}},
                                       {{40.0f, h - 100.0f}, {255, 102, 102}},
                                       {{60.0f, h - 100.0f}, {255, 102, 102}},
                                       {{20.0f, h - 70.0f}, {102, 102, 255}}}};
  for (std::size_t i = 0; i < daggers.size(); ++i) {
    const auto number = static_cast<std::int32_t>(i);
    const NodeHandle dagger =
        add_frame(game, group, "dagger.png", daggers[i].position, kTagFirstCrashDagger + number, number);
    set_color(game.nodes, dagger, daggers[i].color);
  }
  attach(game, root, group, kTagCrashGaugeGroup, 402);
  return group;
}

// Both pairs are built with the widest value, so their places suit the longest record, and both
// stay hidden until other code shows them.
RecordLabelNodes build_record_labels(Game& game, NodeHandle root, Color3 hud_color) {
  const float w = game.logical_size[0];
  const float h = game.logical_size[1];
  const std::string value = format_record_value(kWidestRecord);
  RecordLabelNodes out;
  const auto place = [&](NodeHandle pair, float y) {
    set_label_pair_color(game, pair, hud_color);
    // Taken before the scale of 0.75 is applied. The longer caption of the best record gives a
    // larger width, so that pair is set further left: with w = 480, a width of 308 gives x = 182.
    const float width = record_label_width(game.nodes, pair);
    edit(game, pair, [&](Node& n) {
      n.anchor = Vec2{1.0f, 0.5f};
      n.scale = Vec2{0.75f, 0.75f};
      n.visible = false;
      n.position = Vec2{w + 10.0f - width, y};
    });
  };
  out.record = make_record_label(game, "RECORD:", value);
  place(out.record, h - 50.0f);
  attach(game, root, out.record, kTagRecordLabel, 501);
  out.best = make_record_label(game, "BEST RECORD:", value);
  place(out.best, h - 30.0f);
  attach(game, root, out.best, kTagBestRecordLabel, 501);
  return out;
}

// The group sits 5 from the right edge. The text is anchored at its right end, so it grows to the
// left, towards the arrow, as the number gets longer.
SpeedDisplayNodes build_speed_display(Game& game, NodeHandle root, Color3 hud_color) {
  const float w = game.logical_size[0];
  const float h = game.logical_size[1];
  SpeedDisplayNodes out;
  out.group = container_layer(game);
  set_position(game, out.group, Vec2{w - 5.0f, h - 70.0f});
  // hud_speed turns this arrow in the vertical and along-flight modes; in the horizontal one it
  // keeps the angle it has here.
  out.arrow = add_frame(game, out.group, "varrow.png", Vec2{-100.0f, 9.0f}, kTagSpeedArrow, 2);
  out.label = record_atlas_label(game, "0.00:/;");
  set_color(game.nodes, out.label, hud_color);
  edit(game, out.label, [](Node& n) {
    n.scale = Vec2{0.6f, 0.6f};
    n.anchor = Vec2{1.0f, 0.5f};
    n.position = Vec2{0.0f, 9.0f};
  });
  attach(game, out.group, out.label, kTagSpeedLabel, 1);
  attach(game, root, out.group, kTagSpeedDisplay, 500);
  return out;
}

// Starts at 100, the value that start_flight gives the crash gauge.
NodeHandle build_crash_gauge_label(Game& game, NodeHandle root, Color3 hud_color) {
  const float h = game.logical_size[1];
  const NodeHandle label =
      make_charmap_label(game.nodes, *game.assets, "100:", kDigitalAtlas, kDigitalCell, kDigitalFirstCode);
  set_color(game.nodes, label, hud_color);
  edit(game, label, [h](Node& n) {
    n.anchor = Vec2{0.0f, 0.0f};
    n.position = Vec2{32.0f, h - 78.0f};
  });
  attach(game, root, label, kTagCrashGaugeLabel, 403);
  return label;
}

// Creates a face for each character up front, all hidden, so that showing one later is only a
// change of visibility.
ApproachNodes build_approach_indicator(Game& game, NodeHandle root) {
  const float w = game.logical_size[0];
  const float h = game.logical_size[1];
  ApproachNodes out;
  out.indicator = container_layer(game, Size2{96.0f, 32.0f});
  edit(game, out.indicator, [w, h](Node& n) {
    n.position = Vec2{w - 86.0f, h - 90.0f};
    n.visible = false;
  });
  const NodeHandle faces = empty_node(game);
  constexpr std::array<std::pair<std::string_view, std::uint32_t>, 7> kFaces{{{"c_toukoface.png", kIdTouko},
                                                                              {"c_kiriface.png", kIdKiri},
                                                                              {"c_mikiface.png", kIdMiki},
                                                                              {"c_youkoface.png", kIdYouko},
                                                                              {"c_misatoface.png", kIdMisato},
                                                                              {"c_sakurabaface.png", kIdSakuraba},
                                                                              {"c_tomokiface.png", kIdTomoki}}};
  for (const auto& [frame, id] : kFaces) {
    const NodeHandle face = frame_sprite(game, frame);
    set_visible(game, face, false);
    // The tag comes from the character's id, which is how a face is found again; two entries with
    // the same id would clash.
    attach(game, faces, face, character_tag(id), 1);
  }
  attach(game, out.indicator, faces, kTagApproachFaces, 0);
  Node lines;
  // Starts as an empty triangle list. The content type matters, because clear_approach_lines
  // empties the node only if it holds such a list. The z of 2 puts the lines above the faces.
  lines.node_content = TriangleListContent{};
  out.lines = insert_node(game.nodes, std::move(lines));
  attach(game, out.indicator, out.lines, kTagApproachLines, 2);
  attach(game, root, out.indicator, kTagApproachIndicator, 500);
  return out;
}

// The sprites hang under a holder inside the panel, and hud_specials looks up the holder first and
// then its children by tag. Without the holder it changes nothing.
NodeHandle build_specials_panel(Game& game, NodeHandle root) {
  const NodeHandle panel = container_layer(game);
  set_position(game, panel, Vec2{20.0f, 20.0f});
  const NodeHandle holder = empty_node(game);
  struct Item {
    std::string_view frame;
    std::int32_t tag;
    std::int32_t z;
    Vec2 position;
    bool corner_anchor;
    bool grey;
    bool hidden;
  };
  // The faces stand 32 apart, and the -16 of the other items is half of that, which lines their
  // corners up with the row. The z order puts the base at 0, the faces and the title at 1 and the
  // two signs at 2, so a visible sign covers the faces.
  constexpr std::array<Item, 8> kItems{
      {{"c_misatoface.png", character_tag(kIdMisato), 1, {0.0f, 0.0f}, false, true, false},
       {"c_toukoface.png", character_tag(kIdTouko), 1, {32.0f, 0.0f}, false, true, false},
       {"c_kiriface.png", character_tag(kIdKiri), 1, {64.0f, 0.0f}, false, true, false},
       {"c_mikiface.png", character_tag(kIdMiki), 1, {96.0f, 0.0f}, false, true, false},
       {"spindtitle.png", kTagSpecialsTitle, 1, {-16.0f, 16.0f}, true, false, false},
       {"spindblock.png", kTagSpecialsBlockSign, 2, {-16.0f, -16.0f}, true, false, true},
       {"spindversus.png", kTagSpecialsVersusSign, 2, {-16.0f, -16.0f}, true, false, true},
       {"spbase.png", kTagSpecialsBase, 0, {-16.0f, -16.0f}, true, false, false}}};
  for (const Item& item : kItems) {
    const NodeHandle sprite = frame_sprite(game, item.frame);
    edit(game, sprite, [&item](Node& n) {
      n.position = item.position;
      if (item.corner_anchor) n.anchor = Vec2{0.0f, 0.0f};
      n.visible = !item.hidden;
    });
    // The same grey that hud_specials uses for a special not available, so the panel looks right
    // before its first refresh.
    if (item.grey) set_color(game.nodes, sprite, Color3{127, 127, 127});
    attach(game, holder, sprite, item.tag, item.z);
  }
  attach(game, panel, holder, kTagSpecialsHolder, 0);
  attach(game, root, panel, kTagSpecialsPanel, 500);
  return panel;
}

}  // namespace q::play
