/*
 * Drives the sound and music services against a real mixer, with no audio device behind it.
 * Generated Ogg files sit in an in-memory package, the services fetch them through a reader that
 * counts its lookups, and the resulting voices are read back from the mixer. The tests that check
 * sample values pull the buffers themselves, either by filling one directly or by stepping an
 * output that mixes one game step per call. Voice ids, the decoded-sound cache and the group
 * volumes live in the audio system, so each test builds a new one.
 */
#include "audio/audio_services.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "game/game_lists.hpp"
#include "kit/ogg_writer.hpp"
#include "kit/stepped_output.hpp"

namespace q {
namespace {

// Stands for a started stream; the tests drive the mixer themselves.
class SilentOutput final : public AudioOutput {};

// The mixer gets its format in both cases, so the two kinds of system differ only in whether an
// output object is present.
AudioSystem system_with_output(bool output) {
  AudioSystem audio;
  audio.mixer = std::make_shared<Mixer>();
  audio.mixer->set_output_format(2, 48000);
  if (output) {
    // This output never asks for samples, so positions stand still and no voice ends until a test
    // fills a buffer.
    audio.output = std::make_unique<SilentOutput>();
  }
  return audio;
}

// Counts every lookup, hits and misses alike, so a test can tell a cached sound from one fetched
// again. The transparent comparator lets find take a string_view directly.
struct FakePackage {
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;
  int reads = 0;

  // The returned function keeps a pointer to this package, so the package must outlive it and stay
  // at the same address. Files are looked up at call time, so those added later are found too.
  AssetReader reader() {
    return [this](std::string_view path) -> std::optional<std::vector<std::uint8_t>> {
      ++reads;
      const auto it = files.find(path);
      if (it == files.end()) {
        return std::nullopt;
      }
      return it->second;
    };
  }
};

class AudioServices : public ::testing::Test {
 protected:
  AudioServices() {
    package.files["seogg/se01.ogg"] = kit::sine_ogg(22050, 1, 2205);
    package.files["voiceogg/kiri01.ogg"] = kit::sine_ogg(44100, 2, 4410);
    package.files["bgmogg/bgm1.ogg"] = kit::sine_ogg(32000, 2, 32000);
  }
  FakePackage package;
  // Must stay below package: members are initialised in declaration order, and this one captures
  // the package's address.
  AssetReader read = package.reader();
  AudioSystem audio = system_with_output(true);
};

TEST_F(AudioServices, VoiceIdsCountOnlyStartedVoices) {
  EXPECT_EQ(play_sound(audio, read, "seogg/se01.ogg", false, 1.0f), 1u);
  // A missing file gives 0, which is never a started voice's id, and leaves the counter at 1. The
  // music then takes 2 and the next effect 3.
  EXPECT_EQ(play_sound(audio, read, "seogg/none.ogg", false, 1.0f), 0u);
  EXPECT_EQ(audio.next_voice_id, 1u);
  play_music(audio, read, "bgmogg/bgm1.ogg", 0.0f);  // music draws from the same counter
  EXPECT_EQ(play_effect_once(audio, read, "voiceogg/kiri01.ogg"), 3u);

  const std::vector<Voice> voices = audio.mixer->voices();
  ASSERT_EQ(voices.size(), 3u);
  EXPECT_EQ(voices[0].voice_id, 1u);
  EXPECT_FALSE(voices[0].is_music);
  EXPECT_EQ(voices[1].voice_id, 2u);
  EXPECT_TRUE(voices[1].is_music);
  EXPECT_TRUE(voices[1].looping);
  EXPECT_EQ(voices[2].volume, 1.0f);
  EXPECT_FALSE(voices[2].looping);
}

TEST_F(AudioServices, PlaySoundKeepsLoopFlagAndVolumeAsGiven) {
  const std::uint32_t id = play_sound(audio, read, "seogg/se01.ogg", true, 1.5f);
  const std::vector<Voice> voices = audio.mixer->voices();
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_TRUE(voices[0].looping);
  // A voice's own volume may exceed 1; only the group volumes are clamped to 0..1.
  EXPECT_EQ(voices[0].volume, 1.5f);
  EXPECT_EQ(voices[0].loop_point, 0.0);
  stop_voice(audio, id);
  EXPECT_TRUE(audio.mixer->voices().empty());
}

TEST_F(AudioServices, MusicLoopPointIsSecondsTimesRate) {
  const float nan_f = std::numeric_limits<float>::quiet_NaN();
  const std::pair<float, double> cases[] = {
      {6.1f, static_cast<double>(6.1f) * 32000.0},  // the float value of 6.1, not rounded
      {0.0f, 0.0},
      {-2.0f, 0.0},
      {nan_f, 0.0},
  };
  // All cases share one mixer, so from the second pass on play_music also has to replace the voice
  // left by the pass before.
  for (const auto& [seconds, loop_point] : cases) {
    play_music(audio, read, "bgmogg/bgm1.ogg", seconds);
    const std::vector<Voice> voices = audio.mixer->voices();
    ASSERT_EQ(voices.size(), 1u);  // the old music was stopped
    EXPECT_EQ(voices[0].loop_point, loop_point) << seconds;
  }
  // Proves the first case can tell the two apart: 6.1f is slightly below 6.1, so its product falls
  // just short of 195,200.
  EXPECT_NE(static_cast<double>(6.1f) * 32000.0, 6.1 * 32000.0);
}

TEST_F(AudioServices, MissingMusicStopsTheOldOne) {
  play_music(audio, read, "bgmogg/bgm1.ogg", 0.0f);
  // A looping effect beside the music shows that the failed change of music removes music voices
  // only.
  const std::uint32_t effect = play_sound(audio, read, "seogg/se01.ogg", true, 1.0f);
  EXPECT_TRUE(is_music_playing(audio));
  play_music(audio, read, "bgmogg/none.ogg", 0.0f);
  EXPECT_FALSE(is_music_playing(audio));
  const std::vector<Voice> voices = audio.mixer->voices();
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_EQ(voices[0].voice_id, effect);
}

TEST_F(AudioServices, PauseStopAndVolumeOperationsReachTheMixer) {
  play_music(audio, read, "bgmogg/bgm1.ogg", 0.0f);
  // The counter holds the last id given out, so it must be read before the next sound starts.
  const std::uint32_t music = audio.next_voice_id;
  play_sound(audio, read, "seogg/se01.ogg", true, 1.0f);
  stop_voice(audio, music);  // music is not stopped by id
  pause_music(audio);
  EXPECT_FALSE(is_music_playing(audio));
  resume_music(audio);
  // Also proves that the stop by id above did nothing: a removed voice could not be resumed.
  EXPECT_TRUE(is_music_playing(audio));
  stop_effects(audio);
  EXPECT_EQ(audio.mixer->voices().size(), 1u);
  stop_music(audio);
  EXPECT_TRUE(audio.mixer->voices().empty());

  set_music_volume(audio, 0.25f);
  set_effect_volume(audio, 3.0f);
  EXPECT_EQ(get_music_volume(audio), 0.25f);
  EXPECT_EQ(get_effect_volume(audio), 1.0f);
}

TEST_F(AudioServices, VolumeSettingsDefaultToOneHalfAndAreClamped) {
  const double nan_d = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::optional<double> stored;
    float volume;
  };
  // NaN counts as 0, and 1e300, far beyond the range of a float, must still end at 1.
  const Case cases[] = {{std::nullopt, 0.5f}, {0.25, 0.25f}, {2.0, 1.0f}, {-1.0, 0.0f},
                        {nan_d, 0.0f},        {1e300, 1.0f}, {0.1, 0.1f}};
  // Each value goes through both settings while the other is held at 0.75, so swapped settings
  // would show.
  for (const Case& c : cases) {
    apply_volume_settings(audio, {.sound_volume = c.stored, .effect_volume = 0.75});
    EXPECT_EQ(get_music_volume(audio), c.volume);
    EXPECT_EQ(get_effect_volume(audio), 0.75f);
    apply_volume_settings(audio, {.sound_volume = 0.75, .effect_volume = c.stored});
    EXPECT_EQ(get_effect_volume(audio), c.volume);
    EXPECT_EQ(get_music_volume(audio), 0.75f);
  }
}

TEST_F(AudioServices, PreloadingWalksTheListAndFirstUseJoins) {
  package.files["seogg/se03.ogg"] = kit::sine_ogg(22050, 1, 1000);
  package.files["voiceogg/youko03.ogg"] = kit::sine_ogg(22050, 1, 1000);
  for (const std::string_view name : preload_sound_names) preload_sound(audio, read, name);
  EXPECT_EQ(audio.cache.pending_count(), 4u);
  // 55 lookups with four hits leave 51 misses. Misses are not remembered, so the second walk
  // repeats exactly those 51.
  EXPECT_EQ(package.reads, 55);
  for (const std::string_view name : preload_sound_names) preload_sound(audio, read, name);
  EXPECT_EQ(audio.cache.pending_count(), 4u);
  EXPECT_EQ(package.reads, 55 + 51);  // only the missing ones are looked up again

  // Playing a preloaded sound finishes its pending decode instead of reading the file again. The
  // id is 1 because preloading uses up none.
  EXPECT_EQ(play_sound(audio, read, "voiceogg/youko03.ogg", false, 1.0f), 1u);
  EXPECT_EQ(audio.cache.state("voiceogg/youko03.ogg"), SoundState::Decoded);
  EXPECT_EQ(audio.cache.pending_count(), 3u);
  EXPECT_EQ(package.reads, 55 + 51);
}

TEST(AudioServicesWithoutOutput, NothingIsReadAndNoVoiceStarts) {
  FakePackage package;
  package.files["seogg/se01.ogg"] = kit::sine_ogg(22050, 1, 2205);
  const AssetReader read = package.reader();
  AudioSystem audio = system_with_output(false);
  // A music voice already in the mixer, as after a failed stream.
  Voice old;
  old.is_music = true;
  old.sound = std::make_shared<const Sound>();
  audio.mixer->add_voice(old);

  EXPECT_EQ(play_sound(audio, read, "seogg/se01.ogg", false, 1.0f), 0u);
  // Removes the old music even though nothing new can start. No buffer is filled in this test, so
  // the voice cannot have left by ending.
  play_music(audio, read, "seogg/se01.ogg", 1.0f);
  for (const std::string_view name : preload_sound_names) preload_sound(audio, read, name);
  EXPECT_FALSE(get_sound(audio, read, "seogg/se01.ogg"));
  EXPECT_EQ(package.reads, 0);
  EXPECT_TRUE(audio.mixer->voices().empty());
  EXPECT_FALSE(is_music_playing(audio));
  EXPECT_EQ(audio.next_voice_id, 0u);
  // Volumes are stored in the mixer and so work without an output; the absent one takes the
  // default of one half.
  apply_volume_settings(audio, {.sound_volume = 0.2, .effect_volume = std::nullopt});
  EXPECT_EQ(get_music_volume(audio), 0.2f);
  EXPECT_EQ(get_effect_volume(audio), 0.5f);
}

TEST_F(AudioServices, DecodedSoundsPlayAtTheDeviceRate) {
  // A 22,050 Hz mono sine on a 48,000 Hz stereo output: equal sides, about
  // the sine's loudness, and the position moves by 22,050 / 48,000 per frame.
  play_sound(audio, read, "seogg/se01.ogg", false, 1.0f);
  std::vector<float> out(2 * 2048);
  audio.mixer->fill_output_buffer(out);
  double sum = 0.0;
  for (std::size_t f = 0; f < 2048; ++f) {
    ASSERT_EQ(out[2 * f], out[2 * f + 1]);
    sum += double(out[2 * f]) * out[2 * f];
  }
  // The root mean square of a sine is its peak over the square root of 2, here about 0.354 for a
  // peak of 0.5. The tolerance leaves room for lossy coding and resampling.
  EXPECT_NEAR(std::sqrt(sum / 2048), 0.5 / std::sqrt(2.0), 0.05);
  // About 940.8 of 2205 source frames are used, so the voice is still in the list to be read.
  EXPECT_NEAR(audio.mixer->voices()[0].source_position, 2048 * 0.459375, 1e-9);
}

TEST_F(AudioServices, TheSteppedOutputHearsOneGameStepAtATime) {
  AudioSystem stepped;
  stepped.mixer = std::make_shared<Mixer>();
  stepped.mixer->set_output_format(kit::SteppedOutput::kChannels, kit::SteppedOutput::kRate);
  auto output = std::make_unique<kit::SteppedOutput>(stepped.mixer);
  // Taken before the move below. Moving the unique_ptr leaves the object where it is, so the
  // reference holds as long as stepped keeps this output.
  const kit::SteppedOutput& heard = *output;
  stepped.output = std::move(output);
  // 2205 frames at 22,050 Hz last a tenth of a second: six steps of 800
  // frames at 48,000 Hz. The voice names its sound by the package path.
  ASSERT_EQ(play_effect_once(stepped, read, "seogg/se01.ogg"), 1u);
  audio_after_game_step(stepped);
  std::vector<Voice> voices = stepped.mixer->voices();
  ASSERT_EQ(voices.size(), 1u);
  ASSERT_TRUE(voices[0].sound);
  EXPECT_EQ(voices[0].sound->path, "seogg/se01.ogg");
  // One step is 800 output frames, and 800 x 0.459375 = 367.5 source frames.
  EXPECT_NEAR(voices[0].source_position, 367.5, 1e-9);
  ASSERT_EQ(heard.last_step().size(), 1600u);
  EXPECT_GT(*std::max_element(heard.last_step().begin(), heard.last_step().end()), 0.3f);
  // Six steps advance 6 x 367.5 = 2205 frames, exactly the sound's length. A voice is dropped only
  // when a further frame is wanted, so it is still listed here and leaves in the seventh step.
  for (int step = 2; step <= 6; ++step) audio_after_game_step(stepped);
  voices = stepped.mixer->voices();
  ASSERT_EQ(voices.size(), 1u) << "the sixth step still reads the sound's last frames";
  EXPECT_NEAR(voices[0].source_position, 2205.0, 1e-6);
  audio_after_game_step(stepped);
  EXPECT_TRUE(stepped.mixer->voices().empty());
  // The step ratio is not exact in binary, so the seventh step could still read a sliver of the
  // sound. The eighth starts with no voices and must be pure silence.
  audio_after_game_step(stepped);
  EXPECT_EQ(heard.steps(), 8u);
  EXPECT_TRUE(std::all_of(heard.last_step().begin(), heard.last_step().end(), [](float v) { return v == 0.0f; }));
}

}  // namespace
}  // namespace q
