#pragma once
// The game window's two display modes: borderless full screen over its
// display, and a normal window of the size it had at start, centred in the
// display's usable area.
#include <array>

struct SDL_Window;

namespace q {

// The window the display modes act on; the window shell sets it while its
// loop runs and clears it (null) before the window goes.
void set_display_window(SDL_Window* window);

// Offers a windowed client size to remember; only the first offer counts.
void offer_windowed_size(int width, int height);
// Offers the display window's current client size (nothing without a window).
void offer_current_windowed_size();
// The remembered windowed client size; 1280 x 720 when nothing was offered.
std::array<int, 2> windowed_size();
// Forgets the remembered size (tests).
void forget_windowed_size();

// Borderless desktop full screen, or back to the remembered windowed size
// centred in the usable area of the window's display. Nothing without a
// display window or when the display's bounds cannot be read.
void apply_display_mode(bool borderless);

}  // namespace q
