#pragma once
// The options' two volume sliders: building one, the value under a pointer,
// setting a value (the music follows at once), enabling and the effect
// volume's preview.
#include <cstddef>
#include <cstdint>

#include "game/game.hpp"
#include "game/options/state.hpp"

namespace q {

// A slider under the scene layer (tag = id) whose container's top centre is
// (x, y), showing the value limited to 0..1; the record keeps the value as
// given.
VolumeSlider add_slider(Game& game, SliderId slider_id, float value, float x, float y);

// The slider's position of a point: the point in the container's own space,
// its x limited to 0..track width.
float slider_value_at(Game& game, std::size_t slider, float x, float y);

// A position on the track as a value: position / track width. A track of
// no width or a position that is not a finite number gives 0.
float slider_fraction(float position, float track_width);

// Places thumb and bar for the value limited to 0..1 (a value that is not a
// finite number counts as 0) and stores it; the music slider sets the music
// volume. An index outside the sliders is fatal.
void set_slider_value(Game& game, std::size_t slider, float value);

// Every slider takes presses and the focus, or not; enabled thumbs are
// opaque, disabled ones at opacity 128.
void set_sliders_enabled(Game& game, bool enabled);

// For the effect slider: the effect volume (limited to 0..1, 0 for a value
// that is not a finite number) and a sample voice at it. Other ids: nothing.
void preview_effect_volume(Game& game, SliderId slider_id, float value);

// Whether the point falls on the slider's area: its box widened by half a
// thumb at both ends.
bool slider_hit(Game& game, const VolumeSlider& slider, float x, float y);

}  // namespace q
