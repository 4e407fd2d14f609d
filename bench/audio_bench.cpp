// The audio thread's cost per device buffer, and whole-file decoding.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "audio/mixer.hpp"
#include "audio/ogg_decoder.hpp"
#include "kit/ogg_writer.hpp"

namespace {

// One buffer of 1,024 stereo frames at 48,000 Hz mixed from `state.range(0)`
// looping 44,100 Hz voices.
void BM_FillOutputBuffer(benchmark::State& state) {
  auto sound = std::make_shared<q::Sound>();
  sound->sample_rate = 44100;
  sound->samples = q::kit::sine_samples(44100, 2, 44100);
  q::Mixer mixer;
  mixer.set_output_format(2, 48000);
  for (std::int64_t v = 0; v < state.range(0); ++v) {
    q::Voice voice;
    voice.sound = sound;
    voice.voice_id = static_cast<std::uint32_t>(v + 1);
    voice.looping = true;
    voice.volume = 0.1f;
    mixer.add_voice(voice);
  }
  std::vector<float> out(2 * 1024);
  for (auto _ : state) {
    mixer.fill_output_buffer(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024 * state.range(0));
}
BENCHMARK(BM_FillOutputBuffer)->Arg(1)->Arg(8)->Arg(32);

// Ten seconds of 44,100 Hz stereo decoded whole.
void BM_DecodeOggVorbis(benchmark::State& state) {
  const q::kit::Bytes file = q::kit::sine_ogg(44100, 2, 441000);
  for (auto _ : state) {
    auto sound = q::decode_ogg_vorbis(file);
    benchmark::DoNotOptimize(sound);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_DecodeOggVorbis)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
