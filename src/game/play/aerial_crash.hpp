#pragma once
// The heroine's aerial crash and its gauge. The tap in flight is
// tap_in_flight (play/entry.hpp).
#include <cstdint>

#include "game/game.hpp"
#include "game/play/state.hpp"

namespace q::play {

// The gauge's fill and the crash's availability; returns the state 0 to 3.
std::uint32_t update_crash_gauge(Game& game, bool in_range, bool falling, float step);
void perform_aerial_crash(Game& game, bool falling);
void play_aerial_crash_effect(Game& game, bool falling, std::int32_t left);
void aerial_crash_hit(Game& game);
void rearm_aerial_crash(Game& game);
// The three red daggers visible again.
void show_crash_gauge(Game& game);

}  // namespace q::play
