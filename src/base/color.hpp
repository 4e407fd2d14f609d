#pragma once
// Colours: bytes 0 to 255 per channel, or floats in 0..1.
#include <cstdint>

namespace q {

struct Color3 {
  std::uint8_t r = 255;
  std::uint8_t g = 255;
  std::uint8_t b = 255;

  friend bool operator==(const Color3&, const Color3&) = default;
};

struct Color4 {
  std::uint8_t r = 255;
  std::uint8_t g = 255;
  std::uint8_t b = 255;
  std::uint8_t a = 255;

  friend bool operator==(const Color4&, const Color4&) = default;
};

inline constexpr Color3 kWhite{255, 255, 255};

// A colour of four floats in 0..1.
struct ColorF {
  float r = 1.0f;
  float g = 1.0f;
  float b = 1.0f;
  float a = 1.0f;

  friend bool operator==(const ColorF&, const ColorF&) = default;
};

}  // namespace q
