#include "audio/audio_output.hpp"

#include <SDL.h>

#include <cstring>
#include <span>

#include "audio/mixer.hpp"

namespace q {

namespace {

constexpr int fallback_rate = 48000;
constexpr int fallback_channels = 2;

class SdlAudioOutput final : public AudioOutput {
 public:
  SdlAudioOutput(std::shared_ptr<Mixer> mixer) : mixer_(std::move(mixer)) {}
  ~SdlAudioOutput() override {
    // Closing waits for the device's thread, which may be inside the
    // callback holding the mixer's lock: the caller must not hold it.
    if (device_ != 0) {
      SDL_CloseAudioDevice(device_);
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  // The callback's own reference to the mixer, alive as long as the stream.
  std::shared_ptr<Mixer> mixer_;
  SDL_AudioDeviceID device_ = 0;
};

}  // namespace

void audio_output_callback(void* mixer, std::uint8_t* stream, int length) {
  if (length <= 0) {
    return;
  }
  const auto bytes = static_cast<std::size_t>(length);
  const std::size_t samples = bytes / sizeof(float);
  auto* out = reinterpret_cast<float*>(stream);
  static_cast<Mixer*>(mixer)->fill_output_buffer(std::span<float>(out, samples));
  // A trailing partial sample, which a float stream never asks for, stays silent.
  if (samples * sizeof(float) < bytes) {
    std::memset(stream + samples * sizeof(float), 0, bytes - samples * sizeof(float));
  }
}

std::unique_ptr<AudioOutput> open_audio_output(const std::shared_ptr<Mixer>& mixer, const AudioOutputRequest& request) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return nullptr;
  }
  // From here on the output object owns the subsystem reference.
  auto output = std::make_unique<SdlAudioOutput>(mixer);

  int rate = fallback_rate;
  int channels = fallback_channels;
  SDL_AudioSpec device_spec{};
  char* name = nullptr;
  if (SDL_GetDefaultAudioInfo(&name, &device_spec, 0) == 0) {
    if (device_spec.freq > 0) {
      rate = device_spec.freq;
    }
    if (device_spec.channels > 0) {
      channels = device_spec.channels;
    }
  }
  SDL_free(name);
  if (request.channels) {
    channels = *request.channels;
  }
  mixer->set_output_format(static_cast<std::uint64_t>(channels), static_cast<std::uint32_t>(rate));

  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = static_cast<Uint8>(channels);
  wanted.samples = output_buffer_frames;
  wanted.callback = audio_output_callback;
  wanted.userdata = output->mixer_.get();
  // No changes allowed: SDL converts to whatever the device takes, so the
  // callback always sees exactly this format. A null name is the system's
  // default output, which SDL follows where the backend can.
  output->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  if (output->device_ == 0) {
    return nullptr;
  }
  SDL_PauseAudioDevice(output->device_, 0);
  return output;
}

}  // namespace q
