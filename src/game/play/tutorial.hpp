#pragma once
// The tutorial run: its start once loading is complete, its steps and its
// message box, the launch lesson's views, the lesson flights, the guide
// arrows, SKIP and the retry text. mark_tutorial_drag and release_in_tutorial
// are in the run's entry header (play/entry.hpp).
#include <cstdint>
#include <string>
#include <string_view>

#include "game/game.hpp"
#include "game/play/state.hpp"

namespace q::play {

// Starts the tutorial once the run's scene is built.
void start_tutorial(Game& game);
void tutorial_set_step(Game& game, std::uint8_t step);
// The tutorial's step logic of one game step.
void step_tutorial(Game& game);
// The message box's typing step.
void step_message_box(Game& game);

// The Tutorial of the current run; fatal when the run has none.
Tutorial& tutorial_state(Game& game);

// SKIP's tap: in step 1 or steps 4 to 8 the farewell (step 9), the flight
// frozen first from step 4 on; in any other step nothing.
void on_tutorial_skip(Game& game, NodeHandle button);

// The launch site as the launch lesson shows it: the meter reset, the stand
// figure, the dipping target arrow and "TARGET" shown, the records and the
// flyer hidden, the world at scale 1.
void reset_tutorial_launch_view(Game& game);
// The stage of a lesson: the launch site, the meter, the records and the
// speed display hidden, the world at scale 1.
void clear_tutorial_stage(Game& game);
// The aerial-crash lesson's flight from its start, running.
void restart_crash_lesson(Game& game);
// A blinking red "indicateallow.png" that sways by (dx, dy) and back;
// unattached.
NodeHandle add_tutorial_arrow(Game& game, float dx, float dy);
// Removes the play root's first child with the tag and its subtree.
void remove_play_child_by_tag(Game& game, std::int32_t tag);

// The retry text: every "%2.0f" replaced, in order, by the angle, the power
// and then 0, each rounded to a whole number as printf's "%2.0f" rounds and
// right-aligned in at least two characters. Everything else, other "%"
// sequences included, stays as written.
std::string format_retry_text(std::string_view text, float angle, float power);

// A good practice launch: power 80 or more at 30 to 60 degrees.
bool good_launch(float angle, float power);

}  // namespace q::play
