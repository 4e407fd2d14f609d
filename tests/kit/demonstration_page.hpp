#pragma once
// The animation page of the synthetic package's gallery as the end-to-end
// tests see it over its run: the column of demonstration buttons and the
// part of the run that only the demonstration moves (logical units, origin
// bottom left).
#include <array>
#include <cstdint>

#include "kit/game_package.hpp"

namespace q::kit {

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
