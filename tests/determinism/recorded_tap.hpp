#pragma once
// The tap a recorder adds to its script as it watches a run: a pointer press
// on the next tick and its release some ticks after it.
#include <algorithm>
#include <array>

#include "determinism/replay.hpp"

namespace q::determinism {

// The press on the tick after `now` and the release `hold` ticks after it
// (at the least one), both at the logical point.
inline std::array<ReplayEvent, 2> tap_events(int now, Vec2 at, int hold) {
  std::array<ReplayEvent, 2> events;
  events[0].tick = now + 1;
  events[0].kind = ReplayEventKind::PointerPress;
  events[1].tick = now + 1 + std::max(hold, 1);
  events[1].kind = ReplayEventKind::PointerRelease;
  for (ReplayEvent& e : events) e.point = at;
  return events;
}

}  // namespace q::determinism
