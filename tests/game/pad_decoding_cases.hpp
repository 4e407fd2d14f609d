#pragma once
// Raw pad states (buttons mask, left stick x, left stick y) and the buttons
// they hold (up, down, left, right, A, B, START, BACK): the stick counts as a
// direction from 15699 either way, X and the shoulders count for nothing.
#include <array>
#include <cstdint>
#include <vector>

#include "game/input_state.hpp"
#include "platform/gamepad.hpp"

namespace q::test {

struct PadDecodingCase {
  std::array<std::int32_t, 3> raw;
  PadState state;
};

inline const std::vector<PadDecodingCase>& pad_decoding_cases() {
  static const std::vector<PadDecodingCase> cases = {
      {{kPadUp | kPadA, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0}},
      {{kPadDown | kPadLeft | kPadRight | kPadB | kPadStart | kPadBack, 0, 0}, {0, 1, 1, 1, 0, 1, 1, 1}},
      {{0x000F, 0, 0}, {1, 1, 1, 1, 0, 0, 0, 0}},
      {{0x3030, 0, 0}, {0, 0, 0, 0, 1, 1, 1, 1}},
      {{0x4000 | 0x0100, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},  // X and a shoulder
      {{0, 15698, 15698}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{0, -15698, -15698}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{0, 15698, -15698}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{0, 15699, 15699}, {1, 0, 0, 1, 0, 0, 0, 0}},
      {{0, -15699, -15699}, {0, 1, 1, 0, 0, 0, 0, 0}},
      {{0, -32768, 32767}, {1, 0, 1, 0, 0, 0, 0, 0}},
  };
  return cases;
}

}  // namespace q::test
