/*
 * Builds the node tree of one run under the scene's play root and stores in PlayScene the handles
 * and start values that play needs. The main function at the end reads the skin and screen size
 * once into a small context, which the helpers above it share. Helpers that return a layer leave
 * the attaching to it, while others attach to the root or world themselves, so the layers must
 * exist before their contents. Parts that get no handle in PlayScene are given tags by which they
 * can be found. Signs and flashes are mostly built hidden or off to the left, ready to be shown
 * later.
 */
#include "game/play/construction.hpp"

// Sections, in the order of build_play_scene's steps:
//   base layers and backgrounds (steps 2 to 8), launch meter (9), flyer (12),
//   armatures (13 to 15), launch site (16 to 21), pause button (22),
//   pause/result menu (29), last flash (30).
#include <array>
#include <cmath>
#include <utility>

#include "armature/armature_node.hpp"
#include "game/armature_pass.hpp"
#include "game/buttons.hpp"
#include "game/play/backgrounds.hpp"
#include "game/play/cast.hpp"
#include "game/play/entry.hpp"
#include "game/play/hud.hpp"
#include "game/play/nodes.hpp"
#include "game/play/pause.hpp"
#include "game/play/skin.hpp"
#include "game/play/special_modes.hpp"
#include "game/play/tags.hpp"
#include "text/bitmap_label.hpp"

namespace q::play {

namespace {

// The launch meter's labels and the flyer's gauge share this font; the TARGET label names its own
// larger one.
constexpr std::string_view kLabelFont = "arialblack32.fnt";

// Lives on build_play_scene's stack and holds a reference to the game, so no callback that
// outlives the build may keep it. Callbacks take the Game they are passed instead.
struct Built {
  Game& game;
  NodeHandle root;
  Skin skin;
  // The skin's HUD colour, applied to labels and signs that must stand out from that skin's
  // background.
  Color3 hud;
  float w;
  float h;
  // The launch site's x: floor(0.6 W) in double precision.
  float site_x;

  // A frame sprite with the edit applied, attached to the parent.
  template <typename F>
  NodeHandle frame(NodeHandle parent, std::string_view name, std::int32_t tag, std::int32_t z, F f) {
    // Looks the name up as a frame, where picture() below loads a picture of its own; both then
    // follow the same path through placed().
    return placed(parent, frame_sprite(game, name), tag, z, std::move(f));
  }
  // A whole-picture sprite with the edit applied, attached to the parent.
  template <typename F>
  NodeHandle picture(NodeHandle parent, std::string_view name, std::int32_t tag, std::int32_t z, F f) {
    return placed(parent, picture_sprite(game, name), tag, z, std::move(f));
  }

 private:
  template <typename F>
  NodeHandle placed(NodeHandle parent, NodeHandle sprite, std::int32_t tag, std::int32_t z, F f) {
    // The edit runs while the sprite is still detached, and tag and z are given only at the
    // attach, so callers pass those two as arguments instead of setting them in the edit.
    edit(game, sprite, std::move(f));
    attach(game, parent, sprite, tag, z);
    return sprite;
  }
};

// For sprites that need no other change than to start invisible.
const auto hidden = [](Node& n) { n.visible = false; };

// ---- Base layers (steps 3 to 8) ----

NodeHandle gradient_layer(Built& b) {
  // Returned unattached; build_play_scene puts it at z -2, behind the other layers.
  const NodeHandle layer = color_layer(b.game, Size2{b.w, b.h});
  const bool night = b.skin == Skin::FireworkShow;
  const Color4 bottom = night ? Color4{180, 148, 187, 255} : Color4{255, 255, 255, 255};
  const Color4 top = night ? Color4{14, 6, 108, 255} : Color4{52, 208, 253, 255};
  edit(b.game, layer, [&](Node& n) {
    // The first two corners are the lower ones and the last two the upper, so the colour changes
    // only vertically. std::get throws if the node holds another kind of content, so this edit
    // suits only nodes made by color_layer.
    std::get<ColorLayerContent>(n.node_content).corner_colors = {bottom, bottom, top, top};
  });
  return layer;
}

// A bare node without content or parent; build_play_backgrounds receives two of them together with
// the layers they belong to.
NodeHandle holder_node(Built& b) {
  Node n;
  n.anchor = Vec2{0.0f, 0.0f};
  return insert_node(b.game.nodes, std::move(n));
}

// Step 5: the fireworks' layer and flash; returns the layer.
NodeHandle build_fireworks_layers(Built& b) {
  // Runs only for the firework skin. The layer is returned for step 8 to attach, while the flash
  // goes to the root at once.
  const NodeHandle layer = container_layer(b.game, Size2{b.w, b.h});
  Node list;
  list.node_content = TriangleListContent{};
  list.visible = false;
  const NodeHandle triangles = insert_node(b.game.nodes, std::move(list));
  attach(b.game, layer, triangles, kTagFireworkTriangles, 100);
  const NodeHandle flash = color_layer(b.game, Size2{b.w, b.h});
  set_visible(b.game, flash, false);
  attach(b.game, b.root, flash, kNoTag, 1);
  // The flash starts both invisible and at opacity 0, so showing it takes a change to each.
  set_opacity(b.game.nodes, flash, 0);
  PlayScene& run = play_scene(b.game);
  run.firework_flash = flash;
  // Filled as a fresh value and moved in whole, so nothing of an earlier show survives into this
  // run.
  FireworksShow show;
  show.firework_layer = layer;
  show.firework_triangles = triangles;
  show.firework_life = 2.0f;
  show.max_fireworks = 8;
  run.fireworks_show = std::move(show);
  return layer;
}

// Step 6: the effect layer and its children but the last flash.
NodeHandle build_effect_layer(Built& b) {
  // The z values leave 7 free between the white layer at 6 and the mode flash at 8; the last flash
  // takes that place at the end of build_play_scene.
  const NodeHandle layer = container_layer(b.game, Size2{b.w, b.h});
  const Vec2 centre{b.w / 2.0f, b.h / 2.0f};
  // The centre is captured by value, and the same edit serves each sign that waits invisible in
  // the middle of the screen.
  const auto centred_hidden = [centre](Node& n) {
    n.position = centre;
    n.visible = false;
  };
  Node lines;
  lines.node_content = TriangleListContent{};
  lines.position = centre;
  lines.visible = false;
  attach(b.game, layer, insert_node(b.game.nodes, std::move(lines)), kTagSpeedLines, 100);
  b.picture(layer, "flash3.png", kTagHitFlash, 1, centred_hidden);
  // Anchored at the middle of its lower edge, so the sign keeps its foot at height 175 when it is
  // scaled.
  b.frame(layer, "crash.png", kTagCrashSign, 3, [&](Node& n) {
    n.position = Vec2{b.w / 2.0f, 175.0f};
    n.anchor = Vec2{0.5f, 0.0f};
    n.visible = false;
  });
  const NodeHandle aerial = b.frame(layer, "aerialcrash.png", kTagAerialCrashSign, 4, centred_hidden);
  set_color(b.game.nodes, aerial, Color3{51, 51, 255});
  b.picture(layer, "flash1.png", kTagComboFlash, 5, centred_hidden);
  const NodeHandle white = color_layer(b.game, Size2{b.w, b.h});
  set_visible(b.game, white, false);
  attach(b.game, layer, white, kTagWhiteLayer, 6);
  b.picture(layer, "flash2.png", kTagModeFlash, 8, centred_hidden);
  b.frame(layer, "t_cff.png", kTagCffSign, 9, centred_hidden);
  constexpr std::array<std::string_view, 4> kTypes{"t_typea.png", "t_typeb.png", "t_typec.png", "t_typed.png"};
  for (std::size_t i = 0; i < kTypes.size(); ++i) {
    // The title for index i gets the tag kTagFirstModeTitle + i, so typea to typed must stay in
    // this order and the four tags must be consecutive. The titles stay visible but wait at x
    // -200, left of the screen, so moving them in is enough to show them.
    b.frame(layer, kTypes[i], kTagFirstModeTitle + static_cast<std::int32_t>(i), 10, [&](Node& n) {
      n.position = Vec2{-200.0f, 0.6f * b.h};
    });
  }
  b.frame(layer, "t_combo.png", kTagComboTitle, 10, [&](Node& n) { n.position = Vec2{-200.0f, 0.75f * b.h}; });
  return layer;
}

// ---- Launch meter (step 9) ----

NodeHandle build_launch_meter(Built& b) {
  // Created without a size, because the size is taken from the back plate once that sprite exists.
  const NodeHandle meter = container_layer(b.game);
  // Returns an edit that pins a sprite's lower left corner to the given point of the meter.
  const auto corner = [](Vec2 position) {
    return [position](Node& n) {
      n.position = position;
      n.anchor = Vec2{0.0f, 0.0f};
    };
  };
  const NodeHandle plate = b.frame(meter, "meter0.png", kTagMeterBackPlate, 0, corner(Vec2{0.0f, 0.0f}));
  // The anchor at the middle of the left edge makes the arrow turn about its left end, close to
  // the plate's corner.
  b.frame(meter, "meter1.png", kTagMeterArrow, 2, [](Node& n) {
    n.position = Vec2{1.0f, 1.0f};
    n.anchor = Vec2{0.0f, 0.5f};
    n.rotation = Vec2{0.0f, 0.0f};
  });
  // Scale 0 makes the bar vanish without hiding it; with its anchor in the lower left corner it
  // grows up and to the right from (3, 3).
  b.frame(meter, "meter2.png", kTagMeterPowerBar, 1, [](Node& n) {
    n.position = Vec2{3.0f, 3.0f};
    n.anchor = Vec2{0.0f, 0.0f};
    n.scale = Vec2{0.0f, 0.0f};
  });
  b.frame(meter, "meter3.png", kTagMeterCover, 3, corner(Vec2{-3.0f, -3.0f}));
  // The tag is also passed as the z order, so renumbering a label's tag moves it in the drawing
  // order too. Labels start at scale 0 and need a scale before they can be seen.
  const auto meter_label = [&](std::string_view text, Vec2 position, std::int32_t tag) {
    const NodeHandle label = make_bitmap_label(b.game.nodes, *b.game.assets, text, kLabelFont, TextAlignment::Center);
    edit(b.game, label, [position](Node& n) {
      n.position = position;
      n.anchor = Vec2{0.5f, 0.5f};
      n.scale = Vec2{0.0f, 0.0f};
    });
    set_color(b.game.nodes, label, Color3{0, 0, 0});
    attach(b.game, meter, label, tag, tag);
  };
  meter_label("00000%", Vec2{35.0f, -10.0f}, kTagMeterPowerLabel);
  meter_label("00000\"", Vec2{80.0f, 65.0f}, kTagMeterAngleLabel);
  const NodeHandle contact =
      b.frame(meter, by_skin(b.skin, "contact.png", "contact_summer.png", "contact_fireworkshow.png"),
              kTagMeterContactSign, 6, [](Node& n) {
                n.position = Vec2{-70.0f, 40.0f};
              });
  set_color(b.game.nodes, contact, b.hud);
  b.frame(meter, "t_press.png", kTagMeterPressIcon, 7, [](Node& n) { n.position = Vec2{38.0f, -10.0f}; });
  // Sits exactly where the press icon does and starts hidden, so that one of the two shows at
  // first; a switch must change both.
  b.frame(meter, "t_release.png", kTagMeterReleaseIcon, 8, [](Node& n) {
    n.position = Vec2{38.0f, -10.0f};
    n.visible = false;
  });
  // Measured after the plate is built. On a 480 by 320 screen the meter's position below comes to
  // (140, 125).
  const Size2 plate_size = content_size(b.game, plate);
  edit(b.game, meter, [&](Node& n) {
    n.content_size = plate_size;
    n.position = Vec2{b.w / 2.0f - 100.0f, b.h / 2.0f - 35.0f};
    n.visible = false;
  });
  attach(b.game, b.root, meter, kTagLaunchMeter, 80);
  return meter;
}

// ---- Flyer (step 12) ----

// An Empty holding `count` frames turned by `step` degrees each.
NodeHandle fan_of(Built& b, NodeHandle parent, std::string_view name, int count, float step, Vec2 anchor,
                  std::int32_t tag) {
  // The anchor lies outside the frame, so each copy turns about a point beside itself and the
  // copies form a ring. Eight frames at 45 degrees or six at 60 both close the full 360; with step
  // 45 the copy k = 3 stands at 135. The copies have no tags and are shown, hidden and moved
  // through the fan.
  const NodeHandle fan = empty_node(b.game);
  for (int k = 0; k < count; ++k) {
    const float angle = static_cast<float>(k) * step;
    b.frame(fan, name, kNoTag, 0, [anchor, angle](Node& n) {
      n.anchor = anchor;
      n.rotation = Vec2{angle, angle};
    });
  }
  set_visible(b.game, fan, false);
  attach(b.game, parent, fan, tag, 2);
  return fan;
}

// Needs the world layer. The flyer node is a container that carries the body, its signs and its
// effects, so moving it moves them all.
void build_flyer(Built& b, NodeHandle world) {
  const NodeHandle flyer = container_layer(b.game);
  // The body has no tag and is reached later through flyer_body_node.
  const NodeHandle body = b.frame(flyer, flyer_frame_name(b.skin), kNoTag, 0, [](Node&) {});
  const NodeHandle wind = empty_node(b.game);
  // The lines are visible themselves, but their parent is hidden, so showing the parent is enough.
  // Their tags run on from kTagFirstWindLine.
  for (std::int32_t i = 0; i < 3; ++i) b.frame(wind, "lightsmall.png", kTagFirstWindLine + i, 1, [](Node&) {});
  set_visible(b.game, wind, false);
  attach(b.game, flyer, wind, kTagWindLines, 2);
  const auto boost = [](Node& n) {
    n.anchor = Vec2{0.0f, 0.0f};
    n.rotation = Vec2{-10.0f, -10.0f};
    n.skew.x = 10.0f;
    n.visible = false;
  };
  b.frame(flyer, "t_boost.png", kTagBoostSign, 3, boost);
  const NodeHandle ring = b.frame(flyer, "bakucff.png", kTagKickRing, -1, [](Node& n) {
    n.scale = Vec2{0.4f, 0.4f};
    n.visible = false;
  });
  set_color(b.game.nodes, ring, Color3{0, 255, 64});
  b.frame(flyer, "t_double.png", kTagDoubleSign, 2, hidden);
  fan_of(b, flyer, "lightsmall.png", 8, 45.0f, Vec2{-0.5f, 0.5f}, kTagLightFan);
  b.frame(flyer, "t_charge.png", kTagChargeSign, 2, hidden);
  // Three like rings of six, each under its own tag so that they can be animated apart.
  for (const std::int32_t tag : {kTagFirstCffRing, kTagSecondCffRing, kTagThirdCffRing}) {
    fan_of(b, flyer, "cffelement1.png", 6, 60.0f, Vec2{-1.0f, 0.0f}, tag);
  }
  for (const auto& [tag, position] :
       {std::pair{kTagFirstSpark, Vec2{5.0f, 20.0f}}, std::pair{kTagSecondSpark, Vec2{25.0f, -5.0f}}}) {
    // The init capture is needed because a lambda cannot capture a structured binding by its own
    // name before C++20.
    const NodeHandle spark = b.frame(flyer, "bakucff.png", tag, 2, [at = position](Node& n) {
      n.position = at;
      n.scale = Vec2{0.05f, 0.05f};
      n.rotation = Vec2{110.0f, 110.0f};
      n.visible = false;
    });
    set_color(b.game.nodes, spark, Color3{255, 127, 127});
  }
  b.frame(flyer, "t_zuba.png", kTagSlashSign, -1, hidden);
  b.frame(flyer, "t_recharge.png", kTagRechargeSign, 2, [](Node& n) {
    n.position = Vec2{120.0f, 20.0f};
    n.visible = false;
  });
  b.frame(flyer, "t_convert.png", kTagConvertSign, 2, [](Node& n) {
    n.position = Vec2{135.0f, 0.0f};
    n.visible = false;
  });
  const NodeHandle gauge = make_bitmap_label(b.game.nodes, *b.game.assets, "0000", kLabelFont, TextAlignment::Right);
  edit(b.game, gauge, [](Node& n) {
    n.position = Vec2{80.0f, 0.0f};
    n.visible = false;
  });
  attach(b.game, flyer, gauge, kTagModeGaugeLabel, 10);
  // The container takes the body's size, so its anchor refers to the body and not to the signs
  // around it.
  const Size2 body_size = content_size(b.game, body);
  edit(b.game, flyer, [&](Node& n) {
    n.content_size = body_size;
    n.position = Vec2{b.w / 2.0f + 50.0f, b.h / 2.0f};
  });
  attach(b.game, world, flyer, kTagFlyer, 272);
  // Stores the handles and sets the flyer's counters and flags to their start values, so a new run
  // does not inherit them.
  PlayScene& run = play_scene(b.game);
  run.flyer_node = flyer;
  run.flyer_body_node = body;
  run.wind_lines_node = wind;
  run.mode_gauge_label = gauge;
  run.wobble_counter = -1;
  run.squash_counter = -1;
  run.cruise_voice = 0;
  run.flyer_hidden = false;
}

// ---- Armatures (steps 13 to 15) ----

struct CastEntry {
  // Passed on with the id to the new cast member; here it is the row's index plus one, with 0 used
  // by the heroine and 8 by youko_block.
  std::uint8_t slot;
  std::string_view name;
  // character_tag turns this into the tag of the member's node in the world layer, so it must
  // differ between members.
  std::uint32_t id;
  // x becomes the member's hit_margin and y its hit_height.
  Vec2 hit;
  Vec2 kick;
  // Unused places stay empty and are skipped by bone_indices.
  std::array<std::string_view, 3> bones;
};

// The row order decides each member's index in PlayScene::cast, and that index is bound into its
// event callback. youko is index 0 and touko index 6; reordering rows changes what every such
// index means.
constexpr std::array<CastEntry, 7> kCast{{
    {1, "youko", 109, {-0.25f, 1.25f}, {}, {}},
    {2, "tomoki", 112, {-0.25f, 1.5f}, {}, {}},
    {3, "sakuraba", 111, {-0.25f, 1.5f}, {}, {"curry1a", "curry2", "curry1b"}},
    {4, "misato", 110, {-0.125f, 1.0f}, {}, {"taichi"}},
    {5, "kiri", 107, {0.25f, 1.25f}, {10.0f, 45.0f}, {"taichi"}},
    {6, "miki", 108, {0.0f, 1.25f}, {11.0f, 70.0f}, {"taichi"}},
    {7, "touko", 106, {0.25f, 1.25f}, {11.0f, 20.0f}, {"taichi"}},
}};

// The indices of the named bones in the member's armature, in the order
// given; names the armature lacks add nothing.
std::vector<std::uint64_t> bone_indices(const Game& game, NodeHandle armature_node,
                                        const std::array<std::string_view, 3>& names) {
  // The result can be shorter than the list of names. If sakuraba's armature lacked curry2,
  // curry1b would move from place 2 to place 1, so a place matches its name only when all bones
  // are found.
  std::vector<std::uint64_t> indices;
  const Node* n = game.nodes.resolve(armature_node);
  const auto* content = n ? std::get_if<ArmatureNodeContent>(&n->node_content) : nullptr;
  // A stale handle, a node of another kind or an armature without data gives an empty list and no
  // error.
  if (!content || !content->armature || !content->armature->data) return indices;
  const std::vector<BoneData>& bones = content->armature->data->bones;
  for (const std::string_view name : names) {
    if (name.empty()) continue;
    for (std::size_t i = 0; i < bones.size(); ++i) {
      if (bones[i].name == name) {
        indices.push_back(i);
        // Only the first bone of a name counts, so a duplicate cannot add a second index.
        break;
      }
    }
  }
  return indices;
}

// The owner is copied into the callback: an index for a cast member, nullopt for youko_block. As
// it is an index and not a pointer, it stays valid when the cast vector grows, but not if the
// members are reordered.
void bind_cast_event(Game& game, NodeHandle armature_node, CastEventOwner owner) {
  set_armature_event_callback(game, armature_node, [owner](Game& g, NodeHandle node, const ArmatureEvent& event) {
    on_cast_event(g, owner, node, event);
  });
}

// touko's three boost marks and her blade picture under her outer node.
void add_touko_marks(Built& b, NodeHandle outer) {
  constexpr std::array<Vec2, 3> kMarks{{{110.0f, 100.0f}, {100.0f, 70.0f}, {90.0f, 120.0f}}};
  for (std::size_t i = 0; i < kMarks.size(); ++i) {
    // An empty sprite that serves only as a movable origin for the burst and the boost sign. Both
    // sit at (120, 40) from it, so for the first mark at (110, 100) they appear at (230, 140)
    // under the outer node while the mark is neither turned nor scaled.
    Node mark;
    mark.node_content = SpriteContent{};
    mark.position = kMarks[i];
    const NodeHandle m = insert_node(b.game.nodes, std::move(mark));
    const NodeHandle burst = b.frame(m, "bakucff.png", kTagMarkBurst, 1, [](Node& n) {
      n.position = Vec2{120.0f, 40.0f};
      n.visible = false;
    });
    set_color(b.game.nodes, burst, Color3{255, 255, 0});
    set_opacity(b.game.nodes, burst, 127);
    b.frame(m, "t_boost.png", kTagMarkBoost, 2, [](Node& n) {
      n.position = Vec2{120.0f, 40.0f};
      n.anchor = Vec2{0.0f, 0.0f};
      n.rotation = Vec2{-10.0f, -10.0f};
      n.skew.x = 10.0f;
      n.visible = false;
    });
    const std::int32_t tag = kTagFirstToukoMark + static_cast<std::int32_t>(i);
    // The tag doubles as the z order, so later marks lie over earlier ones.
    attach(b.game, outer, m, tag, tag);
  }
  b.frame(outer, "t_zuba.png", kTagToukoBlade, 1004, hidden);
}

void build_armatures(Built& b, NodeHandle world) {
  // The heroine is kept outside the cast vector and gets no event callback here.
  CastMember heroine = make_armature_node(b.game, "tavisa", 0, 105);
  heroine.screen_offset = 0.0f;
  set_position(b.game, heroine.armature_node, Vec2{0.0f, 0.0f});
  set_position(b.game, heroine.outer_node, Vec2{b.w / 2.0f, 50.0f});
  attach(b.game, world, heroine.outer_node, character_tag(heroine.id), 100);
  // Moved into the scene last, since the calls above still read her handles and id.
  play_scene(b.game).heroine = std::move(heroine);

  // A separate armature for youko's block, parked at x -1000. Its z of 120 puts it in front of the
  // heroine at 100 and the cast at 99.
  CastMember block = make_armature_node(b.game, "youko_block", 8, 113);
  block.x = -1000.0f;
  bind_cast_event(b.game, block.armature_node, std::nullopt);
  attach(b.game, world, block.outer_node, character_tag(block.id), 120);
  play_scene(b.game).youko_block = std::move(block);

  // Must be empty before the loop, because each callback is bound to the loop index and that has
  // to equal the member's place in the vector.
  play_scene(b.game).cast.clear();
  for (std::size_t index = 0; index < kCast.size(); ++index) {
    const CastEntry& e = kCast[index];
    CastMember member = make_armature_node(b.game, e.name, e.slot, e.id);
    member.hit_margin = e.hit.x;
    member.hit_height = e.hit.y;
    member.kick = e.kick;
    member.bones = bone_indices(b.game, member.armature_node, e.bones);
    // Matched by name, so renaming touko's row would leave her without marks and blade.
    if (e.name == "touko") add_touko_marks(b, member.outer_node);
    bind_cast_event(b.game, member.armature_node, index);
    set_position(b.game, member.outer_node, Vec2{b.w / 2.0f, 0.0f});
    attach(b.game, world, member.outer_node, character_tag(e.id), 99);
    play_scene(b.game).cast.push_back(std::move(member));
  }
}

// ---- Launch site (steps 16 to 21) ----

void build_launch_site(Built& b, NodeHandle world) {
  // The figure, the TARGET label and the arrow added later by build_play_scene share this x and
  // stand above one another. Their z of 256 lies in front of the cast and behind the flyer at 272.
  const float x = b.site_x;
  b.frame(world, by_skin(b.skin, "taichi_stand.png", "taichi_stand_summer.png", "taichi_stand_firework.png"),
          kTagStandFigure, 256, [x](Node& n) {
            n.anchor = Vec2{0.5f, 0.0f};
            n.position = Vec2{x, 0.0f};
            n.scale = Vec2{0.75f, 0.75f};
          });
  const NodeHandle target =
      make_bitmap_label(b.game.nodes, *b.game.assets, "TARGET", "arialblack64short.fnt", TextAlignment::Right);
  set_color(b.game.nodes, target, b.hud);
  set_position(b.game, target, Vec2{x, 210.0f});
  attach(b.game, world, target, kTagTargetLabel, 256);
}

// ---- Pause button (step 22) and pause/result menu (step 29) ----

void build_pause_button(Built& b) {
  // The picture is made first because its size sets both the button's touch area and its position.
  const NodeHandle picture = picture_sprite(b.game, "pause.png");
  const Size2 size = content_size(b.game, picture);
  const NodeHandle button =
      make_button(b.game, picture, size.width, size.height, kNoTag, [](Game& g, NodeHandle) { pause_game(g); });
  const NodeHandle menu = make_menu(b.game);
  play_scene(b.game).pause_button_menu = menu;
  // For a 40 by 40 picture on a 480 by 320 screen this gives (220, -140), which is the lower right
  // corner when measured from the middle of the screen.
  set_position(b.game, button, Vec2{(b.w - size.width) / 2.0f, (size.height - b.h) / 2.0f});
  attach(b.game, menu, button, kNoTag, 0);
  attach(b.game, b.root, menu, kTagPauseButtonMenu, 1000);
}

// The panel covers the screen and lies at z 1001, just over the pause button's menu at 1000. It
// starts invisible and at opacity 0, so opening it takes both changes.
void build_pause_menu(Built& b) {
  const NodeHandle panel = color_layer(b.game, Size2{b.w, b.h});
  set_opacity(b.game.nodes, panel, 0);
  const NodeHandle menu = make_menu(b.game);
  edit(b.game, menu, [](Node& n) {
    n.position = Vec2{0.0f, 0.0f};
    n.anchor = Vec2{0.0f, 0.0f};
  });
  // The place in this array gives the button's tag, counted from kTagPauseResume, so the order
  // must match the tags.
  const std::array<std::pair<std::string_view, GameCallback>, 4> items{{
      {"RESUME", [](Game& g, NodeHandle) { resume_game(g); }},
      {"AGAIN", on_pause_again},
      {"QUIT", on_pause_quit},
      {"MORE GAME", [](Game&, NodeHandle) {}},
  }};
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::int32_t id = kTagPauseResume + static_cast<std::int32_t>(i);
    const NodeHandle button = make_menu_button(b.game, items[i].first, 150.0f, 44.0f, id, items[i].second);
    attach(b.game, menu, button, id, 0);
  }
  attach(b.game, panel, menu, kTagPauseMenu, 999);
  set_visible(b.game, panel, false);
  attach(b.game, b.root, panel, kTagPausePanel, 1001);
  PlayScene& run = play_scene(b.game);
  run.pause_panel = panel;
  run.pause_menu = menu;
}

}  // namespace

// Returns the tiles from left to right, and an empty vector when count is zero or negative.
std::vector<NodeHandle> add_tile_row(Game& game, NodeHandle parent, std::string_view frame, std::int32_t count, float y,
                                     std::int32_t z_order, std::int32_t first_tag) {
  std::vector<NodeHandle> tiles;
  float w = 0.0f;
  for (std::int32_t i = 0; i < count; ++i) {
    const NodeHandle tile = frame_sprite(game, frame);
    // The width is measured once from the first tile and reused, as all tiles show the same frame.
    // With a width of 100 the anchors stand at x 0, 100 and 200, so the first tile reaches 50 to
    // the left of the parent's origin.
    if (i == 0) w = content_size(game, tile).width;
    edit(game, tile, [i, w, y](Node& n) {
      n.anchor = Vec2{0.5f, 0.0f};
      n.position = Vec2{static_cast<float>(i) * w, y};
    });
    attach(game, parent, tile, first_tag + i, z_order);
    tiles.push_back(tile);
  }
  return tiles;
}

// Creates the nodes but attaches them to no parent; the caller places outer_node and attaches it.
CastMember make_armature_node(Game& game, std::string_view armature_name, std::uint8_t slot, std::uint32_t id) {
  const ArmatureNodes nodes = q::make_armature_node(game.nodes, *game.assets, armature_name, character_tag(id));
  return new_cast_member(nodes.holder, nodes.armature, slot, id, game.logical_size[0]);
}

// Expects play_root and placeholder_node to be set in the scene already. The placeholder is freed
// at the very end, when the handles that play uses have been replaced by real nodes.
void build_play_scene(Game& game) {
  // Step 1, and the skin read once for every choice below.
  const NodeHandle root = play_scene(game).play_root;
  const Skin skin = read_run_skin(game.save_store);
  const float w = game.logical_size[0];
  // The site's x is rounded down to a whole unit: a width of 568 gives 340.8 and so 340.
  Built b{game,
          root,
          skin,
          hud_color_of(skin),
          w,
          game.logical_size[1],
          static_cast<float>(std::floor(0.6 * static_cast<double>(w)))};
  // Step 2.
  play_scene(game).hud_color = b.hud;

  // Steps 3 and 4.
  const NodeHandle gradient = gradient_layer(b);
  const NodeHandle near_background = empty_node(game, Size2{b.w, b.h}, true);
  const NodeHandle far_background = empty_node(game, Size2{b.w, b.h}, true);
  const NodeHandle near_holder = holder_node(b);
  const NodeHandle far_holder = holder_node(b);
  // The backgrounds are filled while still detached and join the root in step 8.
  build_play_backgrounds(game, BackgroundHolders{near_holder, far_holder, near_background, far_background}, skin);
  play_scene(game).near_background = near_background;
  play_scene(game).far_background = far_background;

  // Step 5.
  std::optional<NodeHandle> firework_layer;
  // Stays empty for the other skins, and step 8 then attaches no firework layer.
  if (skin == Skin::FireworkShow) firework_layer = build_fireworks_layers(b);

  // Steps 6 and 7.
  const NodeHandle effect_layer = build_effect_layer(b);
  play_scene(game).effect_layer = effect_layer;
  const NodeHandle world = empty_node(game, Size2{b.w, b.h}, true);
  play_scene(game).world_layer = world;
  for (const NodeHandle layer : {world, near_background, far_background}) {
    // Sets the pivot 30 percent across at the lower edge for all three layers, so scaling them
    // keeps that point of the ground in place; at width 480 it lies at x 144.
    edit(game, layer, [](Node& n) { n.anchor = Vec2{0.3f, 0.0f}; });
  }

  // Step 8.
  attach(game, root, gradient, kNoTag, -2);
  if (firework_layer) attach(game, root, *firework_layer, kNoTag, 0);
  attach(game, root, far_background, kTagFarBackground, -1);
  attach(game, root, near_background, kTagNearBackground, 1);
  attach(game, root, effect_layer, kTagEffectLayer, 2);
  attach(game, root, world, kTagWorldLayer, 3);

  // Steps 9 to 12.
  play_scene(game).launch_meter = build_launch_meter(b);
  const HeightMarkerNodes marker = build_height_marker(game, root, skin, b.hud);
  const bool shine = special_shine_setting(game.save_store);
  // The setting is read once and kept, so the scene's flag agrees with the prompt built from it on
  // the next line.
  play_scene(game).special_shine = shine;
  const NodeHandle special_prompt = build_special_prompt(game, root, shine);
  build_flyer(b, world);

  // Steps 13 to 21.
  build_armatures(b, world);
  for (const NodeHandle layer : {world, near_background}) {
    edit(game, layer, [](Node& n) { n.scale = Vec2{1.0f, 1.0f}; });
  }
  build_launch_site(b, world);
  const NodeHandle aerial_icon = build_aerial_icon(game, root);
  const NodeHandle crash_gauge_group = build_crash_gauge_group(game, root);
  b.frame(world, "t_targetallow.png", kTagTargetArrow, 256, [&b](Node& n) {
    n.position = Vec2{b.site_x, 170.0f};
    n.scale = Vec2{0.75f, 0.75f};
  });
  // Needs the handle stored by build_flyer. Hiding the container hides the body with it, although
  // the body's own flag stays visible.
  set_visible(game, play_scene(game).flyer_node, false);

  // Steps 22 to 28.
  build_pause_button(b);
  const RecordLabelNodes records = build_record_labels(game, root, b.hud);
  const SpeedDisplayNodes speed = build_speed_display(game, root, b.hud);
  const SpeedometerMode speedometer_mode = speedometer_mode_setting(game.save_store);
  const NodeHandle crash_gauge_label = build_crash_gauge_label(game, root, b.hud);
  const ApproachNodes approach = build_approach_indicator(game, root);
  const NodeHandle specials_panel = build_specials_panel(game, root);
  // The handles returned by the HUD builders are stored together here, so a new one must be added
  // to this block to be reachable in play.
  PlayScene& run = play_scene(game);
  run.height_marker = marker.marker;
  run.height_marker_icon = marker.icon;
  run.height_label = marker.label;
  run.special_prompt = special_prompt;
  run.aerial_icon = aerial_icon;
  run.crash_gauge_group = crash_gauge_group;
  run.record_label = records.record;
  run.best_record_label = records.best;
  run.speed_group = speed.group;
  run.speed_label = speed.label;
  run.speed_arrow = speed.arrow;
  run.speedometer_mode = speedometer_mode;
  run.crash_gauge_label = crash_gauge_label;
  run.approach_indicator = approach.indicator;
  run.approach_lines = approach.lines;
  run.specials_panel = specials_panel;
  run.approach_counter = 0;

  // Steps 29 and 30.
  build_pause_menu(b);
  // Goes into the effect layer from step 6 at z 7, over the white layer and under the mode flash.
  b.picture(effect_layer, skin == Skin::FireworkShow ? "flash4a.png" : "flash4.png", kTagLastFlash, 7, [&b](Node& n) {
    n.position = Vec2{b.w / 2.0f, b.h / 2.0f};
    n.visible = false;
  });
  // No handle names the placeholder any more; freeing it keeps each run from
  // leaving a detached node behind.
  remove_node_tree(game.nodes, play_scene(game).placeholder_node);
}

}  // namespace q::play
