#pragma once
// The aerial crash: the gauge that fills while the heroine flies low, the
// crash a tap performs, and the HUD's daggers.
#include <cstdint>

#include "game/game.hpp"

namespace q::play {

// Fills the gauge by the step while in range and decides whether a tap
// performs a crash now; returns the gauge's state, 0 to 3.
std::uint32_t update_crash_gauge(Game& game, bool in_range, bool falling, float step);
// The crash itself: the freeze, the heroine's movement, the effect, the hit
// 0.833 s later and the re-arming 2.0 s later.
void perform_aerial_crash(Game& game, bool falling);
// The three red daggers visible again.
void show_crash_gauge(Game& game);

}  // namespace q::play
