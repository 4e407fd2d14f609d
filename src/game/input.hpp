#pragma once
// Game pads: polled once per update, combined into one pad state.
#include <array>
#include <cstdint>
#include <optional>

#include "game/game.hpp"

namespace q {

// The pad buttons of one raw state (buttons mask, left stick x, left stick y).
PadState decode_pad(const std::array<std::int32_t, 3>& raw);

// Polls the four pads (a failing pad rests for 120 updates), combines them
// and acts on what changed: START and BACK becoming held together end the
// program.
void poll_game_pads(Game& game);

}  // namespace q
