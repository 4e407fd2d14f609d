#pragma once
// The output stream on the default audio device.
#include <cstdint>
#include <memory>
#include <optional>

namespace q {

class Mixer;

// A started output stream. Releasing it stops the stream and waits for its
// thread.
class AudioOutput {
 public:
  AudioOutput() = default;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;
  virtual ~AudioOutput() = default;

  // Called once after every game step. A device's stream, which its own
  // thread drives, has nothing to do here; an output that no device drives
  // mixes a step's frames.
  virtual void after_game_step() {}
};

// Frames per device buffer asked of the stream.
inline constexpr std::uint16_t output_buffer_frames = 1024;

// What the caller asks of the stream in place of the device's own format; the
// game asks nothing, tests ask for mono and multichannel streams.
struct AudioOutputRequest {
  std::optional<std::uint8_t> channels;
};

// Opens and starts a 32-bit float stream on the default output device at the
// device's channel count and rate (2 channels at 48,000 Hz where the system
// does not say; a requested channel count replaces the device's), after
// storing that format in the mixer. The stream's thread mixes through its own
// reference to the mixer. None, silently, when no stream can be had.
std::unique_ptr<AudioOutput> open_audio_output(const std::shared_ptr<Mixer>& mixer,
                                               const AudioOutputRequest& request = {});

// The stream's data callback: `mixer` is a Mixer, `stream` a buffer of `length`
// bytes of interleaved floats, overwritten whole.
void audio_output_callback(void* mixer, std::uint8_t* stream, int length);

}  // namespace q
