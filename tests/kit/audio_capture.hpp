#pragma once
// Reading what SDL's disk audio driver writes (SDL_AUDIODRIVER=disk,
// SDL_DISKAUDIOFILE): the game's mix as 32-bit float samples, appended while
// the output stream runs.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace q::kit {

// The capture's size in bytes; 0 while the file does not exist.
std::uintmax_t capture_size(const std::filesystem::path& capture);

// The whole samples of the capture from byte `from` on (rounded down to a
// sample's start).
std::vector<float> capture_samples_since(const std::filesystem::path& capture, std::uintmax_t from);

// The largest finite magnitude among the samples; 0 for none.
float peak(const std::vector<float>& samples);

// Polls the capture from byte `from` on until a sample reaches `level`, the
// deadline passes or `alive` says the writer is gone; the loudest seen.
float wait_for_loud_capture(const std::filesystem::path& capture, float level, std::uintmax_t from,
                            std::chrono::milliseconds timeout, const std::function<bool()>& alive);

}  // namespace q::kit
