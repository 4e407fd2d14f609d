/*
 * Turns the scenes' play, stop and volume calls into operations on one shared mixer, which the
 * output's thread may be reading at the same time. Starting a sound first gets its decoded samples
 * from the cache, then numbers a voice and hands it to the mixer. Without an output the cache is
 * never asked, so no voice starts, while volumes can still be set and read.
 */
#include "audio/audio_services.hpp"

#include <algorithm>
#include <utility>

#include "base/fatal.hpp"

namespace q {

AudioSystem create_audio_system(const AudioOutputRequest& request) {
  AudioSystem audio;
  audio.mixer = std::make_shared<Mixer>();
  // The mixer has to exist by now, because opening the stream stores the device format in it and
  // its thread mixes from it.
  audio.output = open_audio_output(audio.mixer, request);
  return audio;
}

std::shared_ptr<const Sound> get_sound(AudioSystem& audio, const AssetReader& read, std::string_view path) {
  if (!audio.has_output()) {
    return nullptr;
  }
  return audio.cache.get(path, read);
}

void preload_sound(AudioSystem& audio, const AssetReader& read, std::string_view path) {
  if (!audio.has_output()) {
    return;
  }
  audio.cache.preload(path, read);
}

std::uint32_t play_sound(AudioSystem& audio, const AssetReader& read, std::string_view path, bool looping,
                         float volume) {
  // May wait for a worker or decode: done before the mixer is locked.
  std::shared_ptr<const Sound> sound = get_sound(audio, read, path);
  if (!sound) {
    return 0;
  }
  // Incremented before use, so the first voice gets 1 and 0 stays free to mean failure. Music
  // draws from the same counter.
  const std::uint32_t id = ++audio.next_voice_id;
  audio.mixer->add_voice(Voice{
      .source_position = 0.0,
      .loop_point = 0.0,
      .sound = std::move(sound),
      .voice_id = id,
      .volume = volume,
      .is_music = false,
      .looping = looping,
      .paused = false,
  });
  return id;
}

std::uint32_t play_effect_once(AudioSystem& audio, const AssetReader& read, std::string_view path) {
  return play_sound(audio, read, path, false, 1.0f);
}

void play_music(AudioSystem& audio, const AssetReader& read, std::string_view path, float loop_start_seconds) {
  // Stopped before the lookup, so the old track is already silent while the new one is awaited or
  // decoded.
  audio.mixer->stop_music();
  std::shared_ptr<const Sound> sound = get_sound(audio, read, path);
  if (!sound) {
    return;
  }
  const std::uint32_t id = ++audio.next_voice_id;
  const float seconds = loop_start_seconds > 0.0f ? loop_start_seconds : 0.0f;  // NaN fails the test
  // Seconds become frames: 1.5 s at 44,100 Hz gives frame 66,150. Worked out before the voice
  // takes over the sound pointer.
  const double loop_point = static_cast<double>(seconds) * static_cast<double>(sound->sample_rate);
  audio.mixer->add_voice(Voice{
      .source_position = 0.0,
      .loop_point = loop_point,
      .sound = std::move(sound),
      .voice_id = id,
      .volume = 1.0f,
      .is_music = true,
      .looping = true,
      .paused = false,
  });
}

void audio_after_game_step(AudioSystem& audio) {
  if (audio.output) {
    audio.output->after_game_step();
  }
}

void stop_music(AudioSystem& audio) {
  audio.mixer->stop_music();
}
void stop_effects(AudioSystem& audio) {
  audio.mixer->stop_effects();
}
void stop_voice(AudioSystem& audio, std::uint32_t voice_id) {
  audio.mixer->stop_voice(voice_id);
}
// Marks only the music voices present now; a track started later plays unpaused.
void pause_music(AudioSystem& audio) {
  audio.mixer->pause_music();
}
void resume_music(AudioSystem& audio) {
  audio.mixer->resume_music();
}
bool is_music_playing(const AudioSystem& audio) {
  return audio.mixer->is_music_playing();
}

void set_music_volume(AudioSystem& audio, float value) {
  audio.mixer->set_music_volume(value);
}
void set_effect_volume(AudioSystem& audio, float value) {
  audio.mixer->set_effect_volume(value);
}
float get_music_volume(const AudioSystem& audio) {
  return audio.mixer->music_volume();
}
float get_effect_volume(const AudioSystem& audio) {
  return audio.mixer->effect_volume();
}

void apply_volume_settings(AudioSystem& audio, const VolumeSettings& settings) {
  // A stored 1e300 becomes 2.0 here and 1.0 in the mixer; NaN ends as 0.
  const auto volume = [](const std::optional<double>& stored) {
    // A number beyond float's range does not narrow; anything past 0..1
    // ends at the same limit, so it is brought near first (NaN stays NaN).
    return stored ? static_cast<float>(std::clamp(*stored, -2.0, 2.0)) : 0.5f;
  };
  audio.mixer->set_effect_volume(volume(settings.effect_volume));
  audio.mixer->set_music_volume(volume(settings.sound_volume));
}

}  // namespace q
