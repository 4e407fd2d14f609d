#include "platform/gamepad.hpp"

#include <SDL.h>

namespace q {

namespace {

SDL_GameController* pads[4] = {nullptr, nullptr, nullptr, nullptr};

bool held_by_a_slot(SDL_JoystickID id) {
  for (SDL_GameController* pad : pads) {
    if (pad != nullptr && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) return true;
  }
  return false;
}

SDL_GameController* open_free_controller() {
  const int n = SDL_NumJoysticks();
  for (int j = 0; j < n; ++j) {
    if (!SDL_IsGameController(j) || held_by_a_slot(SDL_JoystickGetDeviceInstanceID(j))) continue;
    if (SDL_GameController* pad = SDL_GameControllerOpen(j)) return pad;
  }
  return nullptr;
}

}  // namespace

void configure_game_pads() {
  // Positional A and B, as on the pads the game was made for.
  SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
  // The pads are read whatever window has the focus: without this SDL drops
  // their presses while the game's window has none.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
}

std::optional<std::array<std::int32_t, 3>> poll_game_pad(int index) {
  if (index < 0 || index > 3 || SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) return std::nullopt;
  SDL_GameController*& pad = pads[index];
  if (pad != nullptr && !SDL_GameControllerGetAttached(pad)) {
    SDL_GameControllerClose(pad);
    pad = nullptr;
  }
  if (pad == nullptr) pad = open_free_controller();
  if (pad == nullptr) return std::nullopt;
  SDL_GameControllerUpdate();
  const auto held = [&](SDL_GameControllerButton b) { return SDL_GameControllerGetButton(pad, b) != 0; };
  std::int32_t buttons = 0;
  if (held(SDL_CONTROLLER_BUTTON_DPAD_UP)) buttons |= kPadUp;
  if (held(SDL_CONTROLLER_BUTTON_DPAD_DOWN)) buttons |= kPadDown;
  if (held(SDL_CONTROLLER_BUTTON_DPAD_LEFT)) buttons |= kPadLeft;
  if (held(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) buttons |= kPadRight;
  if (held(SDL_CONTROLLER_BUTTON_START)) buttons |= kPadStart;
  if (held(SDL_CONTROLLER_BUTTON_BACK)) buttons |= kPadBack;
  if (held(SDL_CONTROLLER_BUTTON_A)) buttons |= kPadA;
  if (held(SDL_CONTROLLER_BUTTON_B)) buttons |= kPadB;
  const std::int32_t x = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  // SDL's y grows downwards, XInput's upwards: a stick 15699 up reads -15699.
  const std::int32_t y = -static_cast<std::int32_t>(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
  return std::array<std::int32_t, 3>{buttons, x, y};
}

void close_game_pads() {
  for (SDL_GameController*& pad : pads) {
    if (pad != nullptr) SDL_GameControllerClose(pad);
    pad = nullptr;
  }
}

}  // namespace q
