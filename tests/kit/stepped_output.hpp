#pragma once
// An audio output for headless games that a device never drives.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "audio/audio_output.hpp"
#include "audio/mixer.hpp"

namespace q::kit {

// Stands for a device's stream that keeps in step with the game: after each
// game step it mixes one step's frames (a 60th of a second, stereo at
// 48 kHz) from the mixer, so that voices advance, loop and end at the same
// step in every run, on any machine. The samples of the last step are kept.
class SteppedOutput final : public AudioOutput {
 public:
  static constexpr std::uint32_t kRate = 48000;
  static constexpr std::uint64_t kChannels = 2;
  static constexpr std::uint32_t kStepsPerSecond = 60;
  static constexpr std::size_t kFramesPerStep = kRate / kStepsPerSecond;

  explicit SteppedOutput(std::shared_ptr<Mixer> mixer)
      : mixer_(std::move(mixer)), samples_(kFramesPerStep * kChannels) {}

  void after_game_step() override {
    mixer_->fill_output_buffer(samples_);
    ++steps_;
  }
  // Interleaved left and right; silence before the first step.
  std::span<const float> last_step() const { return samples_; }
  std::uint64_t steps() const { return steps_; }

 private:
  std::shared_ptr<Mixer> mixer_;
  std::vector<float> samples_;
  std::uint64_t steps_ = 0;
};

}  // namespace q::kit
