#pragma once
// The length of one game step.

namespace q {

// The fixed step of every pass, 1/60 s in single precision.
inline constexpr float kGameStep = 0.016666668f;

}  // namespace q
