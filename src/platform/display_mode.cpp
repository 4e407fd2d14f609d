/*
 * Switches one SDL window between desktop full screen and a centred window. The window pointer and
 * the first offered size are shared by the whole file, and a later offer changes nothing until the
 * size is forgotten.
 */
#include "platform/display_mode.hpp"

#include <SDL.h>

#include <optional>

namespace q {

namespace {

SDL_Window* display_window = nullptr;
std::optional<std::array<int, 2>> remembered_size;

}  // namespace

void set_display_window(SDL_Window* window) {
  display_window = window;
}

void offer_windowed_size(int width, int height) {
  if (!remembered_size) remembered_size = std::array<int, 2>{width, height};
}

void offer_current_windowed_size() {
  if (display_window == nullptr) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(display_window, &w, &h);
  offer_windowed_size(w, h);
}

std::array<int, 2> windowed_size() {
  return remembered_size.value_or(std::array<int, 2>{1280, 720});
}

void forget_windowed_size() {
  remembered_size.reset();
}

void apply_display_mode(bool borderless) {
  // Comes before any switch, so that a first call from windowed mode records that size and not the
  // full-screen one.
  offer_current_windowed_size();
  if (display_window == nullptr) return;
  const int display = SDL_GetWindowDisplayIndex(display_window);
  SDL_Rect usable{};
  if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return;
  if (borderless) {
    SDL_SetWindowFullscreen(display_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  // Full screen ends first, because the size and position below are meant for the windowed state.
  // A 1280 x 720 window in a usable area of 1920 x 1040 at 0, 0 lands at 320, 160.
  SDL_SetWindowFullscreen(display_window, 0);
  const auto [w, h] = windowed_size();
  SDL_SetWindowSize(display_window, w, h);
  SDL_SetWindowPosition(display_window, usable.x + (usable.w - w) / 2, usable.y + (usable.h - h) / 2);
}

}  // namespace q
