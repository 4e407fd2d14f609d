#include "game/input.hpp"

namespace q {

PadState decode_pad(const std::array<std::int32_t, 3>& raw) {
  const std::int32_t buttons = raw[0];
  const std::int32_t x = raw[1];
  const std::int32_t y = raw[2];
  PadState s{};
  s[0] = (buttons & 0x0001) != 0 || y > 15698;
  s[1] = (buttons & 0x0002) != 0 || y < -15698;
  s[2] = (buttons & 0x0004) != 0 || x < -15698;
  s[3] = (buttons & 0x0008) != 0 || x > 15698;
  s[4] = (buttons & 0x1000) != 0;
  s[5] = (buttons & 0x2000) != 0;
  s[6] = (buttons & 0x0010) != 0;
  s[7] = (buttons & 0x0020) != 0;
  return s;
}

void poll_game_pads(Game& game) {
  PadState combined{};
  for (int i = 0; i < 4; ++i) {
    PadSlot& slot = game.pad_slots[static_cast<std::size_t>(i)];
    if (slot.failed) {
      if (slot.countdown > 0) {
        --slot.countdown;
        continue;
      }
      slot.failed = false;
    }
    const auto raw = game.host.poll_pad ? game.host.poll_pad(i) : std::nullopt;
    if (!raw) {
      slot.failed = true;
      slot.countdown = 120;
      continue;
    }
    const PadState s = decode_pad(*raw);
    for (std::size_t k = 0; k < s.size(); ++k) combined[k] = combined[k] || s[k];
  }
  const PadState previous = game.previous_pads;
  game.previous_pads = combined;
  const bool chord = combined[6] && combined[7];
  const bool was_chord = previous[6] && previous[7];
  if (chord && !was_chord && game.host.request_quit) game.host.request_quit();
}

}  // namespace q
