// The audio thread's cost per device buffer, whole-file decoding, and the
// memory that the preloaded sounds hold.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/mixer.hpp"
#include "audio/ogg_decoder.hpp"
#include "audio/sound_cache.hpp"
#include "game/game_lists.hpp"
#include "kit/ogg_writer.hpp"

namespace {

// Peak resident size of the process so far, in bytes.
double peak_rss_bytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0;  // kilobytes on Linux
}

// The 55 sounds of the loader's list as mono Ogg files of the lengths such
// sounds have (effects about a second, voices two to three), at 22,050 and
// 44,100 Hz by turns, preloaded on their workers and then all collected.
// Reports what the decoded sounds hold and the process's peak resident size
// before and after; it is registered first, so that in a full run no other
// benchmark has raised the peak before it.
void BM_PreloadAllSounds(benchmark::State& state) {
  std::map<std::string, q::kit::Bytes, std::less<>> package;
  std::size_t index = 0;
  for (std::string_view name : q::preload_sound_names) {
    const bool voice = name.starts_with("voiceogg/");
    const std::uint32_t rate = index % 2 == 0 ? 22050 : 44100;
    const double seconds =
        voice ? 2.0 + 0.25 * static_cast<double>(index % 5) : 0.4 + 0.15 * static_cast<double>(index % 7);
    const auto frames = static_cast<std::size_t>(seconds * rate);
    package.emplace(std::string(name), q::kit::sine_ogg(rate, 1, frames, 220.0f + 20.0f * static_cast<float>(index)));
    ++index;
  }
  const q::AssetReader read = [&package](std::string_view path) -> std::optional<std::vector<std::uint8_t>> {
    const auto it = package.find(path);
    if (it == package.end()) {
      return std::nullopt;
    }
    return it->second;
  };
  const double peak_before = peak_rss_bytes();

  double sample_bytes = 0;
  double held_bytes = 0;
  for (auto _ : state) {
    q::SoundCache cache;
    for (std::string_view name : q::preload_sound_names) {
      cache.preload(name, read);
    }
    sample_bytes = 0;
    held_bytes = 0;
    for (std::string_view name : q::preload_sound_names) {
      const std::shared_ptr<const q::Sound> sound = cache.get(name, read);
      if (!sound) {
        state.SkipWithError("a preloaded sound failed to decode");
        return;
      }
      sample_bytes += static_cast<double>(sound->samples.size() * sizeof(float));
      held_bytes += static_cast<double>(sound->samples.capacity() * sizeof(float));
    }
    benchmark::DoNotOptimize(cache);
  }
  const auto bytes = [](double value) {
    return benchmark::Counter(value, benchmark::Counter::kDefaults, benchmark::Counter::OneK::kIs1024);
  };
  state.counters["samples"] = bytes(sample_bytes);
  state.counters["held"] = bytes(held_bytes);
  state.counters["peak_rss_before"] = bytes(peak_before);
  state.counters["peak_rss_after"] = bytes(peak_rss_bytes());
}
BENCHMARK(BM_PreloadAllSounds)->Unit(benchmark::kMillisecond)->Iterations(1);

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

// `state.range(0)` seconds of 44,100 Hz stereo decoded whole; "realtime" is
// how many times faster than playback.
void BM_DecodeOggVorbis(benchmark::State& state) {
  const auto seconds = static_cast<std::size_t>(state.range(0));
  const q::kit::Bytes file = q::kit::sine_ogg(44100, 2, 44100 * seconds);
  for (auto _ : state) {
    auto sound = q::decode_ogg_vorbis(file);
    benchmark::DoNotOptimize(sound);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(seconds), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeOggVorbis)->Arg(10)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
