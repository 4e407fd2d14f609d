#pragma once
// One decoded sound, shared read-only between the cache and the voices.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace q {

struct Sound {
  // Interleaved stereo: left, right for each frame.
  std::vector<float> samples;
  // Source frames per second, as the file states it.
  std::uint32_t sample_rate = 0;
  // The package path the cache read it from; empty for a sound decoded
  // elsewhere.
  std::string path;

  std::size_t frame_count() const { return samples.size() / 2; }
};

}  // namespace q
