#pragma once
// What a member of the cast does when the flyer meets it: the normal hits,
// youko's block and cancel, the special prompt and its tap window, the crash
// specials with the release that ends them, the combo, the crash statistics,
// and the heroine's start before the flight.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "game/game.hpp"
#include "game/play/state.hpp"

namespace q::play {

// n steps of slow motion covering about f world units.
void begin_slow_motion(Game& game, float steps, float factor);
// The flight stands still until another slow motion is set.
void freeze_flight(PlayScene& run);

void normal_hit(Game& game, std::size_t index);
void youko_intercept(Game& game, std::size_t index);
void youko_block_member(Game& game, std::size_t index);
void place_youko_block(Game& game, std::size_t index);
void start_combo(Game& game, std::size_t index);

void show_special_prompt(Game& game);
void special_prompt_success(Game& game);
void special_prompt_missed(Game& game);
// The waiting member acts on tap_result.
void take_tap_result(Game& game, std::size_t index);

void on_cast_crash(Game& game, std::size_t index);
// The Call that runs on_cast_crash for the member.
Action make_crash_call(Game& game, std::size_t index);
void on_member_unpause(Game& game, std::size_t index);
// One more of the statistic (unless no_records) with its achievements.
void count_crash_stat(Game& game, std::string_view key, std::int32_t achievement, std::int32_t threshold,
                      std::uint32_t bit);

// The heroine's start animation.
void start_heroine_crash(Game& game);

// The speed read-out's text while it is not rewritten.
inline constexpr std::string_view kHiddenSpeedText = "---.--:/;";

}  // namespace q::play
