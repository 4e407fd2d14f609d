#pragma once
// A whole placeholder package: every kind of asset the game reads, with
// plain pictures and short tones, so the game runs end to end without the
// real package.
#include "kit/zip_writer.hpp"

namespace q::kit {

// Adds the placeholder assets to the writer.
void add_game_assets(ZipWriter& writer);

// A finished package of the placeholder assets.
Bytes game_package();

}  // namespace q::kit
