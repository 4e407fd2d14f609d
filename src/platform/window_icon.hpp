#pragma once
// The program's window icon at 16, 32 and 64 pixels: raw straight RGBA rows
// from the top, every alpha 255.
#include <array>
#include <cstdint>

namespace q {

template <int N>
constexpr std::array<std::uint8_t, N * N * 4> make_window_icon() {
  std::array<std::uint8_t, N * N * 4> px{};
  // A sky square with an orange ball on a white arc of flight.
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; ++x) {
      const int i = (y * N + x) * 4;
      // Coordinates in 64ths of the icon, pixel centres.
      const int u = (2 * x + 1) * 64 / (2 * N);
      const int v = (2 * y + 1) * 64 / (2 * N);
      std::uint8_t r = 40, g = 120, b = 220;
      const int ax = u - 8, ay = v - 72;  // arc centred below the bottom left
      const int arc = ax * ax + ay * ay;
      if (arc >= 52 * 52 && arc <= 57 * 57 && u < 40) r = g = b = 255;
      if (v >= 54) r = 70, g = 170, b = 60;  // ground
      const int bx = u - 44, by = v - 22;
      const int ball = bx * bx + by * by;
      if (ball <= 13 * 13) r = 255, g = 130, b = 20;
      if (ball <= 13 * 13 && ball >= 11 * 11) r = 150, g = 60, b = 0;
      px[i] = r;
      px[i + 1] = g;
      px[i + 2] = b;
      px[i + 3] = 255;
    }
  }
  return px;
}

inline constexpr auto kWindowIcon16 = make_window_icon<16>();
inline constexpr auto kWindowIcon32 = make_window_icon<32>();
inline constexpr auto kWindowIcon64 = make_window_icon<64>();

}  // namespace q
