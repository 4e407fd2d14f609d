#pragma once
// Helpers of the end-to-end tests that look at the real binary's window: a
// logical point of the game on the screen, colour comparison with a
// tolerance, and writing a screenshot beside the test.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "kit/xtest_input.hpp"
#include "kit/xwd_reader.hpp"

namespace q::kit {

// A logical point of the game (origin bottom left) on the screen, through
// the window's letterbox.
struct ScreenMap {
  XTestInput::WindowRect window;
  std::array<int, 2> operator()(float x, float y) const;
};

// True when each of the pixel's red, green and blue is within the tolerance
// of the colour's.
bool near_colour(std::array<std::uint8_t, 4> pixel, std::array<std::uint8_t, 3> colour, int tolerance);

// Pixels of the window's part of two screenshots that differ.
int changed_window_pixels(const Screenshot& a, const Screenshot& b, const XTestInput::WindowRect& window);

// Pixels of the window within the tolerance of any of the colours, in one
// pass over the pixels (quick enough for screenshots taken in a row, in a
// slow build too).
int colours_pixels(const Screenshot& shot, const XTestInput::WindowRect& window,
                   std::span<const std::array<std::uint8_t, 3>> colours, int tolerance);

// Pixels of the window whose red, green and blue are each within the
// tolerance of the colour's.
int colour_pixels(const Screenshot& shot, const XTestInput::WindowRect& window, std::array<std::uint8_t, 3> colour,
                  int tolerance);

// Writes the screenshot as a PNG file of that name.
void save_png(const Screenshot& shot, const std::string& name);

}  // namespace q::kit
