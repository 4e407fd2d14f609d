#pragma once
// One hidden window with an OpenGL 3.3 core context (stencil 8, 4 samples,
// like the game's) for the tests that draw for real.
#include <SDL.h>

#include <string>

namespace q::kit {

struct GlTestWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // Why there is no context, when there is none.
  std::string error;
};

// Made on the first call with that drawable size and kept for the whole run:
// shutting SDL's video down unloads the GL driver, whose allocations then look
// leaked. Later calls return the same window whatever size they ask.
const GlTestWindow& gl_test_window(int width, int height);

}  // namespace q::kit
