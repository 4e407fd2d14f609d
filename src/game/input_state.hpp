#pragma once
// The Game's input state: pointer dispatch, focus and game pads.
#include <array>
#include <cstdint>

#include "node/node_handle.hpp"

namespace q {

enum class PointerState : std::uint32_t {
  // A touch that pressed a Button has slid off all Buttons of its Menu.
  MenuTouch = 0,
  ButtonPressed = 1,
  Idle = 2,
};

enum class FocusKind : std::int32_t {
  None = -1,
  // A Button of a Menu.
  MenuButton = 0,
  SceneItemActivated = 1,
  SceneItemAdjusted = 2,
};

struct FocusItem {
  FocusKind kind = FocusKind::None;
  // Null when there is no focus.
  NodeHandle node;
};

// Held buttons: up, down, left, right, A, B, START, BACK.
using PadState = std::array<bool, 8>;

struct PadSlot {
  // The last poll failed; the pad rests for `countdown` more updates.
  bool failed = false;
  std::uint32_t countdown = 0;
};

}  // namespace q
