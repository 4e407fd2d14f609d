#pragma once
// The seasonal skin as the run uses it: a stored index outside 0 to 2 counts
// as the first skin, and the frame names that differ by skin.
#include <string_view>

#include "data/save_store.hpp"

namespace q::play {

// The skin, any value that names none taken as "way_to_school".
inline Skin run_skin(Skin skin) {
  switch (skin) {
    case Skin::WayToSchool:
    case Skin::LastSummer:
    case Skin::FireworkShow:
      return skin;
  }
  return Skin::WayToSchool;
}

// selected_skin (with its one-time migration) as the run uses it.
inline Skin read_run_skin(SaveStore& store) {
  return run_skin(selected_skin(store));
}

// Picks the name of the skin: way_to_school, last_summer, firework_show.
inline std::string_view by_skin(Skin skin, std::string_view way_to_school, std::string_view last_summer,
                                std::string_view firework_show) {
  switch (run_skin(skin)) {
    case Skin::LastSummer:
      return last_summer;
    case Skin::FireworkShow:
      return firework_show;
    default:
      return way_to_school;
  }
}

// The flying heroine's picture, also the height marker's icon.
inline std::string_view flyer_frame_name(Skin skin) {
  return by_skin(skin, "c_taichifly.png", "c_taichifly_summer.png", "c_taichifly_firework.png");
}

}  // namespace q::play
