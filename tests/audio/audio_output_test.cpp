#include "audio/audio_output.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "audio/audio_services.hpp"
#include "kit/portable_folder.hpp"
#include "kit/temp_folder.hpp"

namespace q {
namespace {

std::shared_ptr<const Sound> constant_sound(float value, std::size_t frames) {
  Sound sound;
  sound.sample_rate = 48000;
  sound.samples.assign(frames * 2, value);
  return std::make_shared<const Sound>(std::move(sound));
}

Voice looping_voice(std::uint32_t id, float value) {
  Voice v;
  v.sound = constant_sound(value, 4096);
  v.voice_id = id;
  v.looping = true;
  return v;
}

TEST(AudioOutputCallback, FillsTheWholeByteBuffer) {
  Mixer mixer;
  mixer.set_output_format(2, 48000);
  mixer.add_voice(looping_voice(1, 0.25f));
  // Four whole floats and two stray bytes, all overwritten.
  alignas(float) std::uint8_t bytes[18];
  std::memset(bytes, 0x7F, sizeof bytes);
  audio_output_callback(&mixer, bytes, sizeof bytes);
  float samples[4];
  std::memcpy(samples, bytes, sizeof samples);
  for (float s : samples) {
    EXPECT_EQ(s, 0.25f);
  }
  EXPECT_EQ(bytes[16], 0);
  EXPECT_EQ(bytes[17], 0);
  audio_output_callback(&mixer, bytes, 0);
  EXPECT_EQ(mixer.voices()[0].source_position, 2.0);
}

// Chooses SDL's audio driver for the rest of the process.
void use_audio_driver(const char* name) {
  ::setenv("SDL_AUDIODRIVER", name, 1);
}

TEST(AudioOutputStream, WithoutADeviceTheGameIsSilent) {
  use_audio_driver("no-such-driver");
  AudioSystem audio = create_audio_system();
  ASSERT_TRUE(audio.mixer);
  EXPECT_FALSE(audio.has_output());
  EXPECT_EQ(audio.mixer->channels(), 0u);
  EXPECT_EQ(audio.mixer->sample_rate(), 0u);
  EXPECT_EQ(audio.mixer->music_volume(), 1.0f);
  EXPECT_EQ(audio.mixer->effect_volume(), 1.0f);
  EXPECT_EQ(audio.next_voice_id, 0u);
}

TEST(AudioOutputStream, DummyDeviceCallsTheMixerOnItsOwnThread) {
  use_audio_driver("dummy");
  AudioSystem audio = create_audio_system();
  ASSERT_TRUE(audio.has_output());
  // The dummy device states no format of its own.
  EXPECT_EQ(audio.mixer->channels(), 2u);
  EXPECT_EQ(audio.mixer->sample_rate(), 48000u);

  audio.mixer->add_voice(looping_voice(1, 0.5f));
  // The main thread keeps using the mixer while the stream's thread mixes.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool advanced = false;
  while (!advanced && std::chrono::steady_clock::now() < give_up) {
    audio.mixer->add_voice(looping_voice(2, 0.1f));
    audio.mixer->stop_voice(2);
    audio.mixer->set_effect_volume(0.5f);
    const std::vector<Voice> voices = audio.mixer->voices();
    advanced = !voices.empty() && voices[0].source_position > 0.0;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(advanced);
  // Releasing the system stops the stream while the callback may be running.
  audio = AudioSystem{};
  EXPECT_FALSE(audio.has_output());
}

// A stream of a requested channel count, captured by SDL's disk driver: a
// constant sound of left 0.25 and right 0.75 (which the interpolation keeps
// exact) reaches a mono stream as their average and a six-channel stream on
// its first two channels only.
TEST(AudioOutputStream, MonoAndSixChannelStreamsCarryTheMixersLayout) {
  struct Case {
    std::uint8_t channels;
    std::vector<float> frame;
  };
  const Case cases[] = {
      {1, {0.5f}},
      {6, {0.25f, 0.75f, 0.0f, 0.0f, 0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.channels});
    kit::TempFolder dir;
    const std::filesystem::path capture = dir.path() / "capture.raw";
    use_audio_driver("disk");
    ::setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    {
      AudioSystem audio = create_audio_system({.channels = c.channels});
      ASSERT_TRUE(audio.has_output());
      EXPECT_EQ(audio.mixer->channels(), c.channels);
      Sound sound;
      sound.sample_rate = audio.mixer->sample_rate();
      for (int f = 0; f < 4096; ++f) {
        sound.samples.push_back(0.25f);
        sound.samples.push_back(0.75f);
      }
      Voice voice;
      voice.sound = std::make_shared<const Sound>(std::move(sound));
      voice.voice_id = 1;
      voice.looping = true;
      audio.mixer->add_voice(voice);
      // Three device buffers mixed with the voice in them.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (std::chrono::steady_clock::now() < give_up) {
        const std::vector<Voice> voices = audio.mixer->voices();
        if (!voices.empty() && voices[0].source_position >= 3.0 * output_buffer_frames) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }  // closing the stream flushes the capture
    const std::string bytes = kit::read_text_file(capture);
    const std::size_t frame_bytes = sizeof(float) * c.channels;
    ASSERT_EQ(bytes.size() % frame_bytes, 0u);
    std::size_t sounding = 0;
    std::size_t other = 0;
    const std::vector<float> silence(c.channels, 0.0f);
    std::vector<float> frame(c.channels);
    for (std::size_t at = 0; at < bytes.size(); at += frame_bytes) {
      std::memcpy(frame.data(), bytes.data() + at, frame_bytes);
      if (frame == c.frame) {
        ++sounding;
      } else if (frame != silence) {
        ++other;  // buffers mixed before the voice was added are silent
      }
    }
    EXPECT_GE(sounding, 2u * output_buffer_frames);
    EXPECT_EQ(other, 0u);
  }
  ::unsetenv("SDL_DISKAUDIOFILE");
}

}  // namespace
}  // namespace q
