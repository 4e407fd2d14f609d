#pragma once
// The run's HUD: record labels, speed display, height marker, aerial icon,
// crash gauge, special prompt, approach indicator and specials panel. Each
// builder makes its nodes in their order and attaches the top node to
// play_root; the construction calls them at their places among its steps.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/color.hpp"
#include "game/game.hpp"
#include "game/play/state.hpp"

namespace q::play {

// The HUD texts' colour: black, white in the skin "firework_show".
Color3 hud_color_of(Skin skin);

// A record value as the labels show it: two decimals, right-aligned in nine
// characters, then ":" (1234.5 gives "  1234.50:"); infinities and NaN as
// "inf", "-inf" and "nan" in the same field.
std::string format_record_value(float value);

// A caption/value pair: an invisible ColorLayer holding the value (a
// CharMapLabel, kTagRecordValue) and the caption (a BitmapLabel,
// kTagRecordCaption) left of it. Unattached.
NodeHandle make_record_label(Game& game, std::string_view caption, std::string_view value);
// The widths of the pair's value and caption summed; 0 when the pair
// or either child is gone.
float record_label_width(const NodeArena& arena, NodeHandle pair);
// Colours both children of the pair (their own and displayed colours, passed
// down to a cascading child's glyphs); opacity is left alone.
void set_label_pair_color(Game& game, NodeHandle pair, Color3 color);
// Writes the value child's text.
void set_record_value(Game& game, NodeHandle pair, float value);

// 1 unless "kamcord_state" is a number whose whole part is 1 or more.
bool special_shine_setting(const SaveStore& store);
// From "speedmeter_state": 2 gives Vertical, 1 Horizontal, anything else
// AlongFlight.
SpeedometerMode speedometer_mode_setting(const SaveStore& store);

struct HeightMarkerNodes {
  NodeHandle marker;
  NodeHandle icon;
  NodeHandle label;
};
struct RecordLabelNodes {
  NodeHandle record;
  NodeHandle best;
};
struct SpeedDisplayNodes {
  NodeHandle group;
  NodeHandle label;
  NodeHandle arrow;
};
struct ApproachNodes {
  NodeHandle indicator;
  NodeHandle lines;
};

// The builders, in the construction's order; `root` is play_root.
HeightMarkerNodes build_height_marker(Game& game, NodeHandle root, Skin skin, Color3 hud_color);
NodeHandle build_special_prompt(Game& game, NodeHandle root, bool shine);
NodeHandle build_aerial_icon(Game& game, NodeHandle root);
NodeHandle build_crash_gauge_group(Game& game, NodeHandle root);
RecordLabelNodes build_record_labels(Game& game, NodeHandle root, Color3 hud_color);
SpeedDisplayNodes build_speed_display(Game& game, NodeHandle root, Color3 hud_color);
NodeHandle build_crash_gauge_label(Game& game, NodeHandle root, Color3 hud_color);
ApproachNodes build_approach_indicator(Game& game, NodeHandle root);
NodeHandle build_specials_panel(Game& game, NodeHandle root);

}  // namespace q::play
