#pragma once
// The options' skin list: reading "skin.xml", the row of skin pictures in
// its clipped window, scrolling and coasting it, and choosing a skin.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/tables.hpp"
#include "game/game.hpp"
#include "game/options/state.hpp"

namespace q {

struct SkinEntry {
  std::int32_t id = 0;
  // A sprite-frame name.
  std::string button;
};

// The next child element of that name after the cursor, read as a skin (the
// trimmed texts of its first "id" and "button" children; an id that is no
// signed 32-bit decimal reads 0), moving the cursor past it; none at the end.
std::optional<SkinEntry> read_skin_entry(XmlChildCursor& cursor, std::string_view name);

// The button names of the "skin" entries of a skin list, stably sorted by id;
// empty for a text that does not parse.
std::vector<std::string> read_skin_buttons(std::string_view xml_text);

// Units between two skin cells.
inline constexpr float kSkinCellPitch = 170.0f;

// Removes the old cells and builds one per skin button, the current skin's
// picture bright and the others dimmed.
void rebuild_skin_list(Game& game);

// Stops the list's running actions and moves it to x at once.
void set_skin_list_x(Game& game, float x);
// Stops the list's running actions and moves it to x over 0.15 s.
void scroll_skin_list(Game& game, float x);

// The list's x that shows skin i as far as the rest range allows (the focus
// scrolls there).
float skin_focus_x(const OptionScene& scene, std::size_t index);

// The options step's part for the list: one step of the coasting, ending in
// a spring back into the rest range.
void coast_skin_list(Game& game);

// Chooses the skin: stored, the skin's assets loaded again and the scene
// locked until the loader is done. Nothing for the current skin or while the
// scene is locked.
void select_skin(Game& game, std::int32_t index);

// The delayed choice of a tapped skin picture.
NodeCallback on_skin_button(std::int32_t index);

// The section titles' colour for the selected skin: white on the firework
// show's night, black otherwise.
Color3 section_title_color(Game& game);

}  // namespace q
