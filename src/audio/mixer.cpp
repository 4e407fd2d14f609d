#include "audio/mixer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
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

// Four floats worked on at once: left and right of two output frames. Each
// lane is plain single-precision arithmetic (never fused, as the build keeps
// multiplies and adds apart), so a lane gives the very value that the same
// operations give on one float.
using Lanes = float __attribute__((vector_size(16)));

// The Catmull-Rom spline through p1 (t = 0) and p2 (t = 1), on floats or on
// lanes. The grouping below is the exact order of operations; keep it.
template <class T>
T spline(T p0, T p1, T p2, T p3, T t) {
  const T c1 = (p2 - p0) * 0.5f;
  const T c2 = (p2 * 2.0f + (p0 - p1 * 2.5f)) - p3 * 0.5f;
  const T c3 = (p1 - p2) * 1.5f + (p3 - p0) * 0.5f;
  return ((c3 * t + c2) * t + c1) * t + p1;
}

Lanes load_lanes(const float* from) {
  Lanes v;
  std::memcpy(&v, from, sizeof v);
  return v;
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
  return spline(p0, p1, p2, p3, t);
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
  const float* const samples = sound.samples.data();
  // A position in [1, fast_end) has its four neighbours i - 1 .. i + 2 inside
  // the sound.
  const double fast_end = frames - 2.0;
  // With a step that is not negative, positions only grow: checking the first
  // of two positions against 1 and the second against fast_end covers both.
  const bool forward = step >= 0.0;
  // The position stays in a register while the buffer is mixed and is stored
  // back at the end; nothing else reads it meanwhile.
  double position = voice.source_position;
  std::size_t j = 0;
  while (j < out_frames) {
    // Two output frames at a time while both read inside the sound: no
    // wrapping, clamping or saturation, and left and right of both frames
    // worked out together in one set of lanes.
    while (forward && j + 1 < out_frames) {
      const double pa = position;
      const double pb = position + step;
      if (!(pa >= 1.0 && pb < fast_end)) {
        break;
      }
      const auto ia = static_cast<std::int64_t>(pa);
      const auto ib = static_cast<std::int64_t>(pb);
      const auto ta = static_cast<float>(pa - static_cast<double>(ia));
      const auto tb = static_cast<float>(pb - static_cast<double>(ib));
      // Frames i - 1 .. i + 2 of each position, four floats at a time; the
      // lanes then hold {left a, right a, left b, right b} of one neighbour.
      const float* a = samples + static_cast<std::size_t>(ia - 1) * 2;
      const float* b = samples + static_cast<std::size_t>(ib - 1) * 2;
      const Lanes a01 = load_lanes(a);
      const Lanes a23 = load_lanes(a + 4);
      const Lanes b01 = load_lanes(b);
      const Lanes b23 = load_lanes(b + 4);
      const Lanes v =
          spline(__builtin_shufflevector(a01, b01, 0, 1, 4, 5), __builtin_shufflevector(a01, b01, 2, 3, 6, 7),
                 __builtin_shufflevector(a23, b23, 0, 1, 4, 5), __builtin_shufflevector(a23, b23, 2, 3, 6, 7),
                 Lanes{ta, ta, tb, tb});
      if (channels == 2) {
        float* o = out.data() + j * 2;
        Lanes sum;
        std::memcpy(&sum, o, sizeof sum);
        sum = sum + v * gain;
        std::memcpy(o, &sum, sizeof sum);
      } else if (channels == 1) {
        out[j] = (v[0] + v[1]) * 0.5f * gain + out[j];
        out[j + 1] = (v[2] + v[3]) * 0.5f * gain + out[j + 1];
      } else {
        const Lanes g = v * gain;
        out[j * channels] += g[0];
        out[j * channels + 1] += g[1];
        out[(j + 1) * channels] += g[2];
        out[(j + 1) * channels + 1] += g[3];
      }
      position = pb + step;
      j += 2;
    }
    if (j == out_frames) {
      break;
    }

    // One frame anywhere in the sound. A loop shorter than one step may need
    // more than one wrap to bring the position back inside the sound.
    while (position >= frames) {
      if (!voice.looping) {
        voice.source_position = position;
        return false;
      }
      double past = position - frames;
      if (past >= loop_length) {
        past = std::fmod(past, loop_length);
      }
      position = past + loop_start;
    }

    const std::int64_t i = truncate_saturating(position);
    const auto t = static_cast<float>(position - static_cast<double>(i));
    float left = 0.0f;
    float right = 0.0f;
    if (i >= 1 && i + 2 < static_cast<std::int64_t>(frame_count)) {
      // All four neighbours inside the sound: no wrapping or clamping.
      const float* p = samples + static_cast<std::size_t>(i - 1) * 2;
      left = spline(p[0], p[2], p[4], p[6], t);
      right = spline(p[1], p[3], p[5], p[7], t);
    } else {
      const StereoFrame p0 = fetch_sample(sound, i, -1, voice.looping);
      const StereoFrame p1 = fetch_sample(sound, i, 0, voice.looping);
      const StereoFrame p2 = fetch_sample(sound, i, 1, voice.looping);
      const StereoFrame p3 = fetch_sample(sound, i, 2, voice.looping);
      left = spline(p0.left, p1.left, p2.left, p3.left, t);
      right = spline(p0.right, p1.right, p2.right, p3.right, t);
    }

    if (channels == 1) {
      out[j] = (left + right) * 0.5f * gain + out[j];
    } else {
      // Channels past the first two stay silent.
      out[j * channels] += left * gain;
      out[j * channels + 1] += right * gain;
    }
    position += step;
    ++j;
  }
  voice.source_position = position;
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
