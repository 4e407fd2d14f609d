#pragma once
// Game pads: SDL game controllers seen through the button and axis model of
// XInput (d-pad, A, B, START, BACK bits and a left stick with y upwards).
#include <array>
#include <cstdint>
#include <optional>

namespace q {

// Buttons mask and left stick x, y of pad 0..3; none when no pad answers.
std::optional<std::array<std::int32_t, 3>> poll_game_pad(int index);

}  // namespace q
