/*
 * Gives tests a real OpenGL context and reports through a googletest result whether it could be
 * made current. A function-local static builds the window once and records either a context or an
 * error text, so a failed set-up is remembered and not tried again. Later calls read that record
 * and, when it holds a context, make it current on the calling thread.
 */
#include "kit/gl_test_window.hpp"

#include <SDL.h>

#include <string>

#include "platform/window.hpp"

// Under LeakSanitizer: the GL driver and the libraries it loads keep
// allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:_dri.so\n"
         "leak:libgallium\n"
         "leak:libLLVM\n"
         "leak:libGLX_mesa.so\n"
         "leak:libEGL_mesa.so\n"
         "leak:libdbus-1.so\n"
         "leak:libX11.so\n";
}

namespace q::kit {

namespace {

struct GlTestWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // Why there is no context, when there is none.
  std::string error;
};

const GlTestWindow& gl_test_window(int width, int height) {
  // The initialiser runs once, even if several threads arrive together, so only the first call's
  // width and height are captured.
  static const GlTestWindow made = [width, height] {
    GlTestWindow w;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      w.error = std::string("no display: ") + SDL_GetError();
      return w;
    }
    // The game's attributes, multisampled, so read-backs go through the resolve.
    set_gl_window_attributes(4);
    // SDL applies the GL attributes while creating a window, so they have to be set before this
    // call.
    w.window = SDL_CreateWindow("test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (w.window == nullptr) {
      w.error = std::string("no GL window: ") + SDL_GetError();
      return w;
    }
    w.context = SDL_GL_CreateContext(w.window);
    if (w.context == nullptr) {
      w.error = std::string("no GL 3.3 core context: ") + SDL_GetError();
      return w;
    }
    int drawable_width = 0;
    int drawable_height = 0;
    SDL_GL_GetDrawableSize(w.window, &drawable_width, &drawable_height);
    if (drawable_width != width || drawable_height != height) {
      w.error = "unexpected drawable size";
      // A null context is what the caller tests for, so a size mismatch is reported like the
      // earlier failures.
      w.context = nullptr;
    }
    return w;
  }();
  return made;
}

}  // namespace

::testing::AssertionResult make_gl_test_window_current(int width, int height) {
  const GlTestWindow& window = gl_test_window(width, height);
  if (window.context == nullptr) return ::testing::AssertionFailure() << window.error;
  if (SDL_GL_MakeCurrent(window.window, window.context) != 0) {
    return ::testing::AssertionFailure() << "the GL context cannot be made current: " << SDL_GetError();
  }
  return ::testing::AssertionSuccess();
}

}  // namespace q::kit
