/*
 * Measures how loud a growing file of raw floats is, so that a test can wait for sound to appear.
 * The waiting function keeps a byte offset, reads the new tail on each round, folds its peak into
 * a running maximum and moves the offset on.
 */
#include "kit/audio_capture.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace q::kit {

namespace fs = std::filesystem;

std::uintmax_t capture_size(const fs::path& capture) {
  // The error_code overload reports a missing file instead of throwing.
  std::error_code error;
  const std::uintmax_t size = fs::file_size(capture, error);
  return error ? 0 : size;
}

std::vector<float> capture_samples_since(const fs::path& capture, std::uintmax_t from) {
  std::ifstream in(capture, std::ios::binary);
  // Clearing the low two bits rounds down to a float's start: 10 becomes 8.
  in.seekg(static_cast<std::streamoff>(from & ~std::uintmax_t{sizeof(float) - 1}));
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out(bytes.size() / sizeof(float));
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

float peak(const std::vector<float>& samples) {
  float m = 0.0f;
  for (const float v : samples) {
    if (std::isfinite(v)) m = std::max(m, std::fabs(v));
  }
  return m;
}

float wait_for_loud_capture(const fs::path& capture, float level, std::uintmax_t from,
                            std::chrono::milliseconds timeout, const std::function<bool()>& alive) {
  std::uintmax_t read = from;
  float loudest = 0.0f;
  // The deadline is tested between rounds, so a call can overrun it by one sleep and one read.
  for (const auto give_up = std::chrono::steady_clock::now() + timeout;
       loudest < level && std::chrono::steady_clock::now() < give_up;) {
    if (!alive()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    // Only whole samples count as read: the next poll starts at the first
    // one not yet complete.
    const std::vector<float> samples = capture_samples_since(capture, read);
    loudest = std::max(loudest, peak(samples));
    read = (read & ~std::uintmax_t{sizeof(float) - 1}) + samples.size() * sizeof(float);
  }
  return loudest;
}

}  // namespace q::kit
