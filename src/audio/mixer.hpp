#pragma once
// The software mixer shared by the main thread and the audio thread.
//
// Sections: Voice, the mixing pieces (interpolation, fetching, one voice),
// Mixer (every member function takes the one mutex).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "audio/sound.hpp"

namespace q {

// One playing sound inside the Mixer.
struct Voice {
  // Read position in frames of the sound, fractional.
  double source_position = 0.0;
  // Frame position a looping voice returns to after its last frame.
  double loop_point = 0.0;
  std::shared_ptr<const Sound> sound;
  std::uint32_t voice_id = 0;
  // The voice's own gain, kept as given.
  float volume = 1.0f;
  bool is_music = false;
  bool looping = false;
  // A paused voice stays in the list but is neither mixed nor advanced.
  bool paused = false;
};

// --- Mixing pieces, usable without a Mixer ---------------------------------

// A volume limited to 0..1; NaN gives 0.
float clamp_volume(float value);
// An output sample limited to -1..1; NaN gives 0.
float clip_sample(float value);

// Catmull-Rom spline through p1 (t = 0) and p2 (t = 1), single precision.
float catmull_rom(float p0, float p1, float p2, float p3, float t);

struct StereoFrame {
  float left = 0.0f;
  float right = 0.0f;
};

// Frame i + k of the sound: wrapped into the sound for a looping voice,
// clamped to the first and last frame otherwise. The sound must hold a frame.
StereoFrame fetch_sample(const Sound& sound, std::int64_t i, std::int64_t k, bool looping);

// What one output buffer is mixed with: taken once per buffer.
struct MixFormat {
  double output_rate = 1.0;  // at least 1
  std::size_t channels = 1;  // at least 1
  float music_volume = 1.0f;
  float effect_volume = 1.0f;
};

// Adds one voice into an interleaved buffer and advances it; false when the
// voice has ended and must be taken out of the list.
bool mix_voice(Voice& voice, std::span<float> out, const MixFormat& format);

// --- Mixer -------------------------------------------------------------------

class Mixer {
 public:
  Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // The output's channel count and frame rate (0 until an output is set up).
  void set_output_format(std::uint64_t channels, std::uint32_t sample_rate);
  std::uint64_t channels() const;
  std::uint32_t sample_rate() const;

  // Appends a voice at the end of the list.
  void add_voice(Voice voice);
  // Removes every music voice.
  void stop_music();
  // Removes every voice that is not music.
  void stop_effects();
  // Removes the voice with that id unless it is music; an unknown id does nothing.
  void stop_voice(std::uint32_t voice_id);
  void pause_music();
  void resume_music();
  // True when some music voice is not paused.
  bool is_music_playing() const;

  // Both are stored limited to 0..1 (NaN gives 0); 1.0 at creation.
  void set_music_volume(float value);
  void set_effect_volume(float value);
  float music_volume() const;
  float effect_volume() const;

  // A copy of the voice list, in order (for inspection).
  std::vector<Voice> voices() const;

  // The output callback: overwrites the whole interleaved buffer with the
  // mix of every voice. Allocates nothing.
  void fill_output_buffer(std::span<float> out);

 private:
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  std::uint64_t channels_ = 0;
  std::uint32_t sample_rate_ = 0;
  float music_volume_ = 1.0f;
  float effect_volume_ = 1.0f;
};

}  // namespace q
