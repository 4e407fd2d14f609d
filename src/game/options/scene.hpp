#pragma once
// The options scene: its build (build_option_scene and step_option_scene are
// in options/entry.hpp), the buttons' handler, the credits panel, the
// speedometer dialog, the loading lock and the back action.
#include <cstdint>
#include <string>
#include <string_view>

#include "game/game.hpp"
#include "game/options/state.hpp"

namespace q {

// The ids of the scene's buttons, as their tags.
inline constexpr std::uint32_t kOptionBackButton = 1;
inline constexpr std::uint32_t kOptionCreditsButton = 2;
inline constexpr std::uint32_t kOptionTutorialButton = 3;
inline constexpr std::uint32_t kCreditsCloseButton = 100;
inline constexpr std::uint32_t kSpeedometerButton = 2005;

// Tags of the scene layer's children that others look for.
inline constexpr std::int32_t kLoadingLabelTag = 10000;
inline constexpr std::int32_t kSpeedometerDialogTag = 10002;

// The tap of every button of the scene's Menus: both volumes are stored
// first, then the button acts.
void on_option_scene_button(Game& game, std::uint32_t id);

// A choice of the speedometer dialog: the selector's label and the setting
// "speedmeter_state". Nothing unless the id is the selector's.
void on_speedometer_choice(Game& game, std::uint32_t id, std::uint32_t choice);

// The "LOADING" notice at the middle of the screen.
void add_loading_label(Game& game);

// The current skin's season background in place of the scene's one.
void replace_option_background(Game& game);

// The text split into lines at LF or CR LF (a line end at the very end ends
// the last line) and joined again with LF.
std::string normalize_line_ends(std::string_view text);

}  // namespace q
