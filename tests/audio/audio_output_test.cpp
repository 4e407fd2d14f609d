#include "audio/audio_output.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "audio/audio_services.hpp"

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
void use_audio_driver(const char* name) { ::setenv("SDL_AUDIODRIVER", name, 1); }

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

}  // namespace
}  // namespace q
