#pragma once
// The game's sound part and the play, stop, pause and volume operations the
// scenes use. Main thread only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "audio/audio_output.hpp"
#include "audio/mixer.hpp"
#include "audio/sound_cache.hpp"

namespace q {

struct AudioSystem {
  std::shared_ptr<Mixer> mixer;
  SoundCache cache;
  // Counts every voice started; the new value is the voice's id (0: none).
  std::uint32_t next_voice_id = 0;
  // Declared last so that it is released first: the stream's thread has
  // stopped before the cache and the mixer go. Absent: the game is silent and
  // no sound is read or decoded.
  std::unique_ptr<AudioOutput> output;

  bool has_output() const { return output != nullptr; }
};

// The mixer (no voices, both volumes 1.0), an empty cache and, when the
// default device can be opened, the running output stream. Never fails.
AudioSystem create_audio_system(const AudioOutputRequest& request = {});

// The decoded sound of a package path, waiting for its preloading worker or
// decoding it on the spot; null without an output or when the sound is
// missing or undecodable.
std::shared_ptr<const Sound> get_sound(AudioSystem& audio, const AssetReader& read, std::string_view path);

// A loader step of the sound phase: starts decoding the sound on a worker
// unless it is known or pending or the package lacks it. Does nothing without
// an output. The loader keeps its own list, index and progress.
void preload_sound(AudioSystem& audio, const AssetReader& read, std::string_view path);

// Starts an effect or voice; returns its id, or 0 when the sound is
// unavailable (no id is used up then).
std::uint32_t play_sound(AudioSystem& audio, const AssetReader& read, std::string_view path, bool looping,
                         float volume);
// play_sound without looping at volume 1.0.
std::uint32_t play_effect_once(AudioSystem& audio, const AssetReader& read, std::string_view path);
// Stops the music, then starts the path as looping music at volume 1.0; later
// passes start at loop_start_seconds (negative or NaN: 0). An unavailable
// sound leaves the music stopped.
void play_music(AudioSystem& audio, const AssetReader& read, std::string_view path, float loop_start_seconds);

// Tells the output that a game step has run (see AudioOutput::after_game_step).
void audio_after_game_step(AudioSystem& audio);

void stop_music(AudioSystem& audio);
// Stops every voice that is not music.
void stop_effects(AudioSystem& audio);
// Stops one effect or voice by id; music is never stopped this way.
void stop_voice(AudioSystem& audio, std::uint32_t voice_id);
void pause_music(AudioSystem& audio);
void resume_music(AudioSystem& audio);
bool is_music_playing(const AudioSystem& audio);

void set_music_volume(AudioSystem& audio, float value);
void set_effect_volume(AudioSystem& audio, float value);
float get_music_volume(const AudioSystem& audio);
float get_effect_volume(const AudioSystem& audio);

// The numbers stored under the settings "sound_volume" (music) and
// "effect_volume" (effects and voices); none when the key is missing or
// holds no number.
struct VolumeSettings {
  std::optional<double> sound_volume;
  std::optional<double> effect_volume;
};

// Sets the effect volume and then the music volume from the settings, each
// narrowed to float and limited to 0..1, 0.5 where a setting is missing.
void apply_volume_settings(AudioSystem& audio, const VolumeSettings& settings);

}  // namespace q
