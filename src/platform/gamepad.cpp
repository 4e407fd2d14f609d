#include "platform/gamepad.hpp"

#include <SDL.h>

namespace q {

namespace {

SDL_GameController* pads[4] = {nullptr, nullptr, nullptr, nullptr};

// The index-th joystick that is a game controller.
int joystick_of_pad(int index) {
  int seen = 0;
  const int n = SDL_NumJoysticks();
  for (int j = 0; j < n; ++j) {
    if (!SDL_IsGameController(j)) continue;
    if (seen == index) return j;
    ++seen;
  }
  return -1;
}

}  // namespace

std::optional<std::array<std::int32_t, 3>> poll_game_pad(int index) {
  if (index < 0 || index > 3) return std::nullopt;
  SDL_GameController*& pad = pads[index];
  if (pad != nullptr && !SDL_GameControllerGetAttached(pad)) {
    SDL_GameControllerClose(pad);
    pad = nullptr;
  }
  if (pad == nullptr) {
    const int j = joystick_of_pad(index);
    if (j < 0) return std::nullopt;
    pad = SDL_GameControllerOpen(j);
    if (pad == nullptr) return std::nullopt;
  }
  SDL_GameControllerUpdate();
  const auto held = [&](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; };
  std::int32_t buttons = 0;
  if (held(SDL_CONTROLLER_BUTTON_DPAD_UP)) buttons |= 0x0001;
  if (held(SDL_CONTROLLER_BUTTON_DPAD_DOWN)) buttons |= 0x0002;
  if (held(SDL_CONTROLLER_BUTTON_DPAD_LEFT)) buttons |= 0x0004;
  if (held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) buttons |= 0x0008;
  if (held(SDL_CONTROLLER_BUTTON_START)) buttons |= 0x0010;
  if (held(SDL_CONTROLLER_BUTTON_BACK)) buttons |= 0x0020;
  if (held(SDL_CONTROLLER_BUTTON_A)) buttons |= 0x1000;
  if (held(SDL_CONTROLLER_BUTTON_B)) buttons |= 0x2000;
  const std::int32_t x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  // SDL's y grows downwards; XInput's upwards.
  const std::int32_t y = -1 - static_cast<std::int32_t>(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
  return std::array<std::int32_t, 3>{buttons, x, y};
}

}  // namespace q
