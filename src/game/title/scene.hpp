#pragma once
// The title scene: its entry by variant, the loading display, the main menu
// with START, GALLERY, OPTION and the sound switch, the best distance, the
// title music and title calls, and the ways out of the title.
//
// The scene shell enters and steps the title through title/entry.hpp. Every
// operation here requires the title to be the current scene and ends the
// process otherwise.
#include <cstdint>
#include <optional>
#include <string>

#include "game/game.hpp"
#include "game/title/state.hpp"

namespace q {

// Sets up the phase: the loading display, its flight out, the main menu or
// the title text alone.
void enter_title_phase(Game& game, TitlePhase phase);
// The title music unless music is playing and, with `with_call`, one random
// title call unless the effects are stored as off.
void play_title_music(Game& game, bool with_call);

// The best distance as the title shows it: the number in single precision
// with two decimals, right-aligned in 8 characters, then "m". None gives 0.
std::string format_best_distance(std::optional<double> best_record);

// The tap callbacks of the four menu buttons.
void on_title_start_button(Game& game, NodeHandle button);
void on_title_gallery_button(Game& game, NodeHandle button);
void on_title_option_button(Game& game, NodeHandle button);
void on_sound_toggle(Game& game, NodeHandle button);

// The Call at the end of START's zoom: a run, or on a first game the run with
// the tutorial (storing "is_first_game" as false).
void start_game_after_title(Game& game, NodeHandle node);
// A Call that requests the target with a 0.6 s cross-fade.
NodeCallback request_target_with_fade(SceneTarget target);
// The Call that builds the main menu after the title text's slide.
void show_title_menu(Game& game, NodeHandle node);

// GALLERY and OPTION: the button flies to the top left corner, the others
// hide, a white sheet opens over the screen and then the target fades in.
void leave_title_through_button(Game& game, std::int32_t button_tag, SceneTarget target);

}  // namespace q
