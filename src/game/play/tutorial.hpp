#pragma once
// The tutorial's own operations besides its entry points (play_tutorial.hpp):
// the launch lesson's views, the lesson flights, the guide arrows and the
// retry text.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/game.hpp"

namespace q::play {

// The Tutorial of the current run; fatal when the run has none.
Tutorial& tutorial_state(Game& game);

// The retry text: every "%2.0f" replaced, in order, by the angle, the power
// and then 0, each rounded to a whole number as printf's "%2.0f" rounds and
// right-aligned in at least two characters. Everything else, other "%"
// sequences included, stays as written.
std::string format_retry_text(std::string_view text, float angle, float power);

}  // namespace q::play
