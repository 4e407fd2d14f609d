#include "audio/mixer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace q {

namespace {

// Truncates toward zero into a signed 64-bit integer, saturating; NaN gives 0.
std::int64_t truncate_saturating(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  if (value >= 9223372036854775808.0) {
    return std::numeric_limits<std::int64_t>::max();
  }
  if (value < -9223372036854775808.0) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return static_cast<std::int64_t>(value);
}

std::int64_t add_saturating(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  }
  return sum;
}

}  // namespace

float clamp_volume(float value) {
  if (std::isnan(value)) {
    return 0.0f;
  }
  return std::clamp(value, 0.0f, 1.0f);
}

float clip_sample(float value) {
  if (std::isnan(value)) {
    return 0.0f;
  }
  return std::clamp(value, -1.0f, 1.0f);
}

float catmull_rom(float p0, float p1, float p2, float p3, float t) {
  // The grouping below is the exact order of operations; keep it.
  const float c1 = (p2 - p0) * 0.5f;
  const float c2 = (p2 * 2.0f + (p0 - p1 * 2.5f)) - p3 * 0.5f;
  const float c3 = (p1 - p2) * 1.5f + (p3 - p0) * 0.5f;
  return ((c3 * t + c2) * t + c1) * t + p1;
}

StereoFrame fetch_sample(const Sound& sound, std::int64_t i, std::int64_t k, bool looping) {
  const auto frames = static_cast<std::int64_t>(sound.frame_count());
  std::int64_t idx = add_saturating(i, k);
  if (looping) {
    // The neighbours wrap through the whole sound, not to the loop point.
    idx %= frames;
    if (idx < 0) {
      idx += frames;
    }
  } else {
    idx = std::clamp<std::int64_t>(idx, 0, frames - 1);
  }
  const auto at = static_cast<std::size_t>(idx) * 2;
  return {sound.samples[at], sound.samples[at + 1]};
}

bool mix_voice(Voice& voice, std::span<float> out, const MixFormat& format) {
  if (voice.paused) {
    return true;
  }
  if (!voice.sound) {
    return false;
  }
  const Sound& sound = *voice.sound;
  const std::size_t frame_count = sound.frame_count();
  if (frame_count == 0) {
    return false;
  }
  const double step = static_cast<double>(sound.sample_rate) / format.output_rate;
  const float gain = voice.volume * (voice.is_music ? format.music_volume : format.effect_volume);

  const std::size_t channels = format.channels;
  const std::size_t n = out.size();
  const std::size_t m = n - (n % channels);
  if (m < channels) {
    return true;
  }

  const double frames = static_cast<double>(frame_count);
  const double last = frames - 1.0;
  // A loop point past the last frame counts as the last frame. Negative or
  // NaN loop points cannot come from the play operations; they count as 0.
  const double loop_start =
      (std::isnan(voice.loop_point) || voice.loop_point < 0.0) ? 0.0 : std::min(voice.loop_point, last);
  const double loop_length = frames - loop_start;  // at least one frame

  const std::size_t out_frames = m / channels;
  for (std::size_t j = 0; j < out_frames; ++j) {
    // A loop shorter than one step may need more than one wrap to bring the
    // position back inside the sound.
    while (voice.source_position >= frames) {
      if (!voice.looping) {
        return false;
      }
      double past = voice.source_position - frames;
      if (past >= loop_length) {
        past = std::fmod(past, loop_length);
      }
      voice.source_position = past + loop_start;
    }

    const std::int64_t i = truncate_saturating(voice.source_position);
    const auto t = static_cast<float>(voice.source_position - static_cast<double>(i));
    float left = 0.0f;
    float right = 0.0f;
    if (i >= 1 && i + 2 < static_cast<std::int64_t>(frame_count)) {
      // All four neighbours inside the sound: no wrapping or clamping.
      const float* p = sound.samples.data() + static_cast<std::size_t>(i - 1) * 2;
      left = catmull_rom(p[0], p[2], p[4], p[6], t);
      right = catmull_rom(p[1], p[3], p[5], p[7], t);
    } else {
      const StereoFrame p0 = fetch_sample(sound, i, -1, voice.looping);
      const StereoFrame p1 = fetch_sample(sound, i, 0, voice.looping);
      const StereoFrame p2 = fetch_sample(sound, i, 1, voice.looping);
      const StereoFrame p3 = fetch_sample(sound, i, 2, voice.looping);
      left = catmull_rom(p0.left, p1.left, p2.left, p3.left, t);
      right = catmull_rom(p0.right, p1.right, p2.right, p3.right, t);
    }

    if (channels == 1) {
      out[j] = (left + right) * 0.5f * gain + out[j];
    } else {
      // Channels past the first two stay silent.
      out[j * channels] += left * gain;
      out[j * channels + 1] += right * gain;
    }
    voice.source_position += step;
  }
  return true;
}

Mixer::Mixer() {
  // Room for the usual number of voices, so that starting one rarely
  // reallocates while the audio thread waits for the lock.
  voices_.reserve(64);
}

void Mixer::set_output_format(std::uint64_t channels, std::uint32_t sample_rate) {
  std::lock_guard lock(mutex_);
  channels_ = channels;
  sample_rate_ = sample_rate;
}

std::uint64_t Mixer::channels() const {
  std::lock_guard lock(mutex_);
  return channels_;
}

std::uint32_t Mixer::sample_rate() const {
  std::lock_guard lock(mutex_);
  return sample_rate_;
}

void Mixer::add_voice(Voice voice) {
  std::lock_guard lock(mutex_);
  voices_.push_back(std::move(voice));
}

void Mixer::stop_music() {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [](const Voice& v) { return v.is_music; });
}

void Mixer::stop_effects() {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [](const Voice& v) { return !v.is_music; });
}

void Mixer::stop_voice(std::uint32_t voice_id) {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(voices_.begin(), voices_.end(),
                               [voice_id](const Voice& v) { return v.voice_id == voice_id && !v.is_music; });
  if (it != voices_.end()) {
    voices_.erase(it);
  }
}

void Mixer::pause_music() {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    if (v.is_music) {
      v.paused = true;
    }
  }
}

void Mixer::resume_music() {
  std::lock_guard lock(mutex_);
  for (Voice& v : voices_) {
    if (v.is_music) {
      v.paused = false;
    }
  }
}

bool Mixer::is_music_playing() const {
  std::lock_guard lock(mutex_);
  return std::any_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.is_music && !v.paused; });
}

void Mixer::set_music_volume(float value) {
  const float clamped = clamp_volume(value);
  std::lock_guard lock(mutex_);
  music_volume_ = clamped;
}

void Mixer::set_effect_volume(float value) {
  const float clamped = clamp_volume(value);
  std::lock_guard lock(mutex_);
  effect_volume_ = clamped;
}

float Mixer::music_volume() const {
  std::lock_guard lock(mutex_);
  return music_volume_;
}

float Mixer::effect_volume() const {
  std::lock_guard lock(mutex_);
  return effect_volume_;
}

std::vector<Voice> Mixer::voices() const {
  std::lock_guard lock(mutex_);
  return voices_;
}

void Mixer::fill_output_buffer(std::span<float> out) {
  std::lock_guard lock(mutex_);
  std::fill(out.begin(), out.end(), 0.0f);
  const MixFormat format{
      .output_rate = static_cast<double>(std::max<std::uint32_t>(sample_rate_, 1)),
      .channels = static_cast<std::size_t>(std::max<std::uint64_t>(channels_, 1)),
      .music_volume = music_volume_,
      .effect_volume = effect_volume_,
  };
  // Ended voices are taken out in place; the survivors keep their order.
  std::size_t kept = 0;
  for (std::size_t v = 0; v < voices_.size(); ++v) {
    if (mix_voice(voices_[v], out, format)) {
      if (kept != v) {
        voices_[kept] = std::move(voices_[v]);
      }
      ++kept;
    }
  }
  voices_.erase(voices_.begin() + static_cast<std::ptrdiff_t>(kept), voices_.end());
  for (float& sample : out) {
    sample = clip_sample(sample);
  }
}

}  // namespace q
