#pragma once
// The character demonstrations: a run opened from an animation page of the
// gallery that shows a column of buttons named after one character's moves;
// each button restarts the flight at a fixed point with a chosen part of the
// cast for a fixed time, then the flight freezes and the buttons return.
#include <cstdint>
#include <span>
#include <string_view>

#include "game/game.hpp"
#include "game/play/state.hpp"

namespace q::play {

// Where a demonstration's flight starts: distance, height and velocity.
struct DemoStart {
  float x = 7.5f;
  float y = 2.0f;
  float vx = 5.0f;
  float vy = -2.0f;
};

// The Demonstration of the current run; fatal without one.
Demonstration& demonstration_state(Game& game);

// The start of a demonstration run once its scene is built: the record, no
// records kept, the flight state, the HUD hidden, the button column and the
// name label, and the first demonstration set up and frozen a step later.
void start_demonstration_run(Game& game);
// The flight restarted at the start with only the members of the ids, for
// the duration (0 or less: no time end).
void start_demo_flight(Game& game, float duration, DemoStart start, std::span<const std::uint32_t> ids);
// Sets up the demonstration of the name's button (1-based), then brings the
// buttons back; with freeze the flight freezes after one more step.
void start_demonstration(Game& game, std::string_view name, std::int32_t button_id, bool freeze);
// The button column slides off (when sliding) and the demonstration of the
// button starts.
void run_demonstration(Game& game, std::int32_t button_id, bool slide);
// The tap callback of the button with the id.
void on_demonstration_button(Game& game, std::int32_t button_id);
// One step of a demonstration's flight: the flight stepped unless frozen,
// the timer, the aerial crash, the ready sequence and the end.
void update_demonstration_flight(Game& game);

}  // namespace q::play
