#pragma once
// The flight of the launched heroine: its start, its fixed step and the kick.
#include "game/game.hpp"

namespace q::play {

// Enters the flight: the flyer shown and the launch meter's values copied.
void start_flight(Game& game);
// One 1/60 s step of the flight.
void play_step(Game& game);
// Adds a kick of the strength at the angle (degrees) to the velocity.
void apply_kick(Game& game, float strength, float angle);

}  // namespace q::play
