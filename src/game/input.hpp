#pragma once
// Window input and game pads turned into the game's one pointer, the focus,
// the back action, the pause toggle and the display-mode toggle.
#include <array>
#include <cstdint>
#include <optional>

#include "game/game.hpp"

namespace q {

// A window point (pixels, y downwards) in logical units (y upwards), through
// the inverse of the letterbox of a drawable of width x height pixels.
// Points in the black bars map outside the logical screen.
Vec2 window_to_logical(float width, float height, float logical_width, float logical_height, float x, float y);

// The pad buttons of one raw state (buttons mask, left stick x, left stick y).
PadState decode_pad(const std::array<std::int32_t, 3>& raw);

// Polls the four pads (a failing pad rests for 120 updates), combines them
// and acts on what changed: directions move the focus, A presses and
// activates, B goes back, releasing START toggles the pause, and START and
// BACK becoming held together end the program.
void poll_game_pads(Game& game);

// The activate press of Space, Enter and pad A: at the focused Button's
// centre, or at (-10000, -10000) without a focus, so that it reaches the
// scene; a focused scene item takes nothing.
void activate_press(Game& game);

// P and pad START: pauses or resumes a run in its start, flight or pause
// state; refused during transitions, over a gallery page and in a tutorial.
void toggle_pause(Game& game);

// F11 and Alt+Enter: flips `borderless`, applies it and stores
// "displaysetting".
void toggle_display_mode(Game& game);

}  // namespace q
