#pragma once
// The flight of the launched heroine: its start, its fixed step, the kick,
// slow motion, the special modes' effects and the camera's zoom.
#include <string>

#include "game/game.hpp"
#include "game/play/state.hpp"

namespace q::play {

// Enters the flight: the flight block reset, the launch meter's values
// copied, the launch velocity, the zoom's anchor and the cast queue.
void start_flight(Game& game);
// One 1/60 s step of the flight.
void play_step(Game& game);
// Adds a kick of the strength at the angle (degrees) to the velocity.
void apply_kick(Game& game, float strength, float angle);
// 60 steps in which the character travels about one world unit.
void start_slow_motion(Game& game);
// No special mode; the character tinted back to white.
void end_special_mode(Game& game);
// The picture and sound of touko's charged kick.
void play_charge_burst(Game& game);

// The simulated time of one flight step outside slow motion and the cruise:
// at most 1/60 s, capped so that the travel stays within the height's cap.
// A height of 0 or -0 keeps IEEE semantics (-8.2 / 0 is an infinity).
float free_flight_step(float vx, float vy, float height);
// The camera's zoom after a step: out with the height from 2.5 up, else
// back to 1 (shrinking by 0.01 a step from above 1).
float flight_zoom(float height, bool touched_ground, float current_scale);

// The HUD's number texts: two decimals right-aligned in the width, then the
// suffix.
std::string fixed_field(float value, int width, const char* suffix);

}  // namespace q::play
