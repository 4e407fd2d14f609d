#pragma once
// One hidden window with an OpenGL 3.3 core context (stencil 8, 4 samples,
// like the game's) for the tests and benchmarks that draw for real.
#include <gtest/gtest.h>

namespace q::kit {

// Makes the window's context current, or says why there is none:
// ASSERT_TRUE(kit::make_gl_test_window_current(width, height)).
//
// The window is made on the first call with that drawable size and kept for
// the whole run: shutting SDL's video down unloads the GL driver, whose
// allocations then look leaked. Later calls use the same window whatever
// size they ask.
::testing::AssertionResult make_gl_test_window_current(int width, int height);

}  // namespace q::kit
