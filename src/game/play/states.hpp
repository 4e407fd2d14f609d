#pragma once
// The play states' entry actions, the ready sequence, the result with its
// records, statistics and achievements.
#include <cstdint>
#include <string_view>

#include "game/game.hpp"
#include "game/play/state.hpp"

namespace q::play {

// Replaces the play state and runs its entry actions; leaving the start or
// ready state stops play_root's Actions.
void set_play_state(Game& game, PlayState state);
// The entry actions of the state alone (the pause calls it directly).
void enter_play_state(Game& game, PlayState state);

// Takes every Action off play_root, finishing each: a Call not yet reached
// never runs.
void stop_play_root_actions(Game& game);
// The ready sequence without its achievement: the character placed, the
// heroine's start animation, the flyer's slide and on_ready_finished 1.5 s
// later (the tutorial's practice launch uses it alone).
void start_ready_sequence(Game& game);
// The ready state: the ready sequence and achievement 0.
void enter_ready_state(Game& game);
// The Call that ends the ready sequence.
void on_ready_finished(Game& game, NodeHandle node);
// The achievements of a result, 0.1 s after it began; the result menu then
// answers touches.
void award_result_achievements(Game& game, float distance, float angle, float power);

// Rounded to the nearest float; beyond the float range an infinity.
float narrow_to_float(double value);
// A statistic narrowed to single precision; 0 when absent or not a number.
float stored_float(const SaveStore& store, std::string_view key);
// Truncated toward zero and saturated to 32 bits; NaN gives 0.
std::int32_t whole_part(float value);
// Rounded to the nearest whole number, halves away from zero, saturated to
// 32 bits; NaN gives 0.
std::int32_t rounded_whole(float value);

}  // namespace q::play
