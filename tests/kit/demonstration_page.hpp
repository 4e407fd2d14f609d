#pragma once
// The animation pages of the synthetic package's gallery: which contents
// they are, and how the end-to-end tests see one over its run: the column of
// demonstration buttons and the part of the run that only the demonstration
// moves (logical units, origin bottom left).
#include <array>
#include <cstdint>

#include "kit/game_package.hpp"

namespace q::kit {

// One animation content: its id (its cell of the gallery grid and its code
// "ACH" followed by the id) and the character its demonstration shows (its
// hint).
struct DemonstrationContent {
  std::int32_t id;
  const char* name;
};
// Every character with demonstrations of its own has a content: 2 kiri, the
// page the end-to-end tests open, and the others at ids that none of the
// tests' runs earns (11 asks for a million units of total distance, no event
// raises 30 to 34). They have no icon.
inline constexpr std::array<DemonstrationContent, 7> kDemonstrationContents{{
    {2, "Kiri"},
    {11, "Tavisa"},
    {30, "Youko"},
    {31, "Mens"},
    {32, "Touko"},
    {33, "Miki"},
    {34, "Misato"},
}};

// The first button of the demonstration's column (NORMAL), and a point left
// in it, clear of its label.
inline constexpr std::array<float, 2> kDemonstrationNormal{75.0f, 263.0f};
inline constexpr std::array<float, 2> kDemonstrationColumnPoint{10.0f, 263.0f};
// A tap on the run clear of every control, which brings the page's slid
// away controls back.
inline constexpr std::array<float, 2> kDemonstrationTap{300.0f, 150.0f};

// The run around the flyer, clear of the page's own controls.
struct LogicalArea {
  float left, bottom, right, top;
};
inline constexpr LogicalArea kDemonstrationRunArea{180.0f, 0.0f, 440.0f, 200.0f};

}  // namespace q::kit
