#pragma once
// Game pads: SDL game controllers seen through the button and axis model of
// XInput (d-pad, A, B, START, BACK bits and a left stick with y upwards).
// SDL's controller mapping database and the SDL_GAMECONTROLLERCONFIG
// variable decide what a device's buttons are; A and B are the bottom and
// right face buttons whatever their labels.
#include <array>
#include <cstdint>
#include <optional>

namespace q {

// XInput button bits.
inline constexpr std::int32_t kPadUp = 0x0001;
inline constexpr std::int32_t kPadDown = 0x0002;
inline constexpr std::int32_t kPadLeft = 0x0004;
inline constexpr std::int32_t kPadRight = 0x0008;
inline constexpr std::int32_t kPadStart = 0x0010;
inline constexpr std::int32_t kPadBack = 0x0020;
inline constexpr std::int32_t kPadA = 0x1000;
inline constexpr std::int32_t kPadB = 0x2000;

// Sets SDL's hints for the pads; call before SDL's game-controller
// subsystem starts.
void configure_game_pads();

// Buttons mask and left stick x, y (y upwards) of pad 0..3; none when no
// pad answers in that slot. Each slot keeps its controller while it stays
// attached; an empty slot takes the first controller no other slot holds.
std::optional<std::array<std::int32_t, 3>> poll_game_pad(int index);

// Closes the controllers the slots hold (before SDL's subsystem stops).
void close_game_pads();

}  // namespace q
