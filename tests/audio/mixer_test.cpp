#include "audio/mixer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace q {
namespace {

constexpr float nan_f = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_f = std::numeric_limits<float>::infinity();

// A sound whose frame f has left = lefts[f] and right = -lefts[f].
std::shared_ptr<const Sound> ramp_sound(std::uint32_t rate, const std::vector<float>& lefts) {
  Sound sound;
  sound.sample_rate = rate;
  for (float l : lefts) {
    sound.samples.push_back(l);
    sound.samples.push_back(-l);
  }
  return std::make_shared<const Sound>(std::move(sound));
}

Voice voice_of(std::shared_ptr<const Sound> sound, std::uint32_t id, bool looping = false) {
  Voice v;
  v.sound = std::move(sound);
  v.voice_id = id;
  v.looping = looping;
  return v;
}

// A mixer whose output runs at `rate` frames per second on `channels` channels.
std::shared_ptr<Mixer> mixer_at(std::uint32_t rate, std::uint64_t channels) {
  auto mixer = std::make_shared<Mixer>();
  mixer->set_output_format(channels, rate);
  return mixer;
}

std::vector<float> left_channel(const std::vector<float>& out, std::size_t channels) {
  std::vector<float> lefts;
  for (std::size_t i = 0; i < out.size(); i += channels) {
    lefts.push_back(out[i]);
  }
  return lefts;
}

TEST(CatmullRom, ExactValues) {
  struct Case {
    float p0, p1, p2, p3, t, expected;
  };
  const Case cases[] = {
      {0, 1, 0, 0, 0.5f, 0.5625f},                               // overshoot of a single peak
      {0, 0, 1, 0, 0.5f, 0.5625f},    {1, 2, 3, 4, 0.0f, 2.0f},  // passes through p1
      {1, 2, 3, 4, 1.0f, 3.0f},                                  // and p2
      {1, 2, 3, 4, 0.25f, 2.25f},                                // a straight line stays straight
      {-1, -1, -1, -1, 0.75f, -1.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(catmull_rom(c.p0, c.p1, c.p2, c.p3, c.t), c.expected)
        << c.p0 << " " << c.p1 << " " << c.p2 << " " << c.p3 << " t=" << c.t;
  }
}

TEST(FetchSample, WrapsWhenLoopingAndClampsOtherwise) {
  const auto sound = ramp_sound(1, {10, 11, 12});
  struct Case {
    std::int64_t i, k;
    bool looping;
    float left;
  };
  const Case cases[] = {
      {0, -1, true, 12},  {2, 1, true, 10},  {2, 2, true, 11},  {1, 0, true, 11},
      {0, -1, false, 10}, {2, 1, false, 12}, {2, 2, false, 12}, {1, 1, false, 12},
  };
  for (const Case& c : cases) {
    const StereoFrame f = fetch_sample(*sound, c.i, c.k, c.looping);
    EXPECT_EQ(f.left, c.left) << c.i << "+" << c.k << " looping " << c.looping;
    EXPECT_EQ(f.right, -c.left);
  }
}

TEST(Volumes, ClampSendsNanToZero) {
  struct Case {
    float given;
    float stored;   // as a volume, 0..1
    float clipped;  // as an output sample, -1..1
  };
  const Case cases[] = {
      {0.25f, 0.25f, 0.25f}, {-0.5f, 0.0f, -0.5f},  {2.0f, 1.0f, 1.0f}, {-2.0f, 0.0f, -1.0f}, {nan_f, 0.0f, 0.0f},
      {inf_f, 1.0f, 1.0f},   {-inf_f, 0.0f, -1.0f}, {1.0f, 1.0f, 1.0f}, {-1.0f, 0.0f, -1.0f},
  };
  Mixer mixer;
  EXPECT_EQ(mixer.music_volume(), 1.0f);
  EXPECT_EQ(mixer.effect_volume(), 1.0f);
  for (const Case& c : cases) {
    mixer.set_music_volume(c.given);
    mixer.set_effect_volume(c.given);
    EXPECT_EQ(mixer.music_volume(), c.stored) << c.given;
    EXPECT_EQ(mixer.effect_volume(), c.stored) << c.given;
    EXPECT_EQ(clip_sample(c.given), c.clipped) << c.given;
  }
}

TEST(MixVoice, PlaysFramesAtEqualRatesOnEveryLayout) {
  // At equal rates every output frame falls on a source frame (t = 0).
  const auto sound = ramp_sound(100, {0.125f, 0.25f, 0.5f});
  struct Case {
    std::uint64_t channels;
    std::vector<float> expected;  // whole buffer of 4 frames
  };
  const Case cases[] = {
      {1, {0, 0, 0, 0}},  // (left + right) / 2 of an antisymmetric sound
      {2, {0.125f, -0.125f, 0.25f, -0.25f, 0.5f, -0.5f, 0, 0}},
      {3, {0.125f, -0.125f, 0, 0.25f, -0.25f, 0, 0.5f, -0.5f, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    auto mixer = mixer_at(100, c.channels);
    mixer->add_voice(voice_of(sound, 1));
    std::vector<float> out(c.expected.size(), 7.0f);
    mixer->fill_output_buffer(out);
    EXPECT_EQ(out, c.expected) << c.channels << " channels";
    // Past its last frame the voice ended.
    EXPECT_TRUE(mixer->voices().empty());
  }
}

TEST(MixVoice, MonoOutputAveragesLeftAndRight) {
  Sound sound;
  sound.sample_rate = 10;
  sound.samples = {0.5f, 0.25f, 1.0f, 0.0f};
  auto mixer = mixer_at(10, 1);
  mixer->add_voice(voice_of(std::make_shared<const Sound>(sound), 1, true));
  std::vector<float> out(4);
  mixer->fill_output_buffer(out);
  EXPECT_EQ(out, (std::vector<float>{0.375f, 0.5f, 0.375f, 0.5f}));
}

TEST(MixVoice, UpsamplesWithTheSpline) {
  // Source rate 1 on an output of rate 2: half a frame per output frame.
  const auto sound = ramp_sound(1, {0, 1, 0, 0});
  auto mixer = mixer_at(2, 2);
  mixer->add_voice(voice_of(sound, 1));
  std::vector<float> out(2 * 6);
  mixer->fill_output_buffer(out);
  EXPECT_EQ(left_channel(out, 2), (std::vector<float>{0, 0.5625f, 1, 0.5625f, 0, -0.0625f}));
  ASSERT_EQ(mixer->voices().size(), 1u);
  EXPECT_EQ(mixer->voices()[0].source_position, 3.0);
}

TEST(MixVoice, QuarterStepsFollowTheSplineWorkedByHand) {
  // Source rate 1 on an output of rate 4: t runs 0, 0.25, 0.5, 0.75 between
  // frames. Frames 0, 0, 1, 0 around each base frame i (clamped at the edges)
  // give, with gain 0.5 x 0.5 = 0.25:
  //   i = 0: p = 0, 0, 1, 0: ((-1.5t + 2)t + 0.5)t
  //   i = 1: p = 0, 1, 0, 0: ((1.5t - 2.5)t)t + 1
  //   i = 2: p = 1, 0, 0, 0: ((-0.5t + 1)t - 0.5)t
  //   i = 3: p = 0, 0, 0, 0: 0
  // Channel 3 gets nothing; the voice ends at position 4.
  const auto sound = ramp_sound(1, {0, 1, 0, 0});
  auto mixer = mixer_at(4, 3);
  mixer->set_effect_volume(0.5f);
  Voice v = voice_of(sound, 1);
  v.volume = 0.5f;
  mixer->add_voice(v);
  std::vector<float> out(3 * 18, 9.0f);
  mixer->fill_output_buffer(out);
  const std::vector<float> lefts{0,          0.056640625f,
                                 0.140625f,  0.216796875f,
                                 0.25f,      0.216796875f,
                                 0.140625f,  0.056640625f,
                                 0,          -0.017578125f,
                                 -0.015625f, -0.005859375f,
                                 0,          0,
                                 0,          0,
                                 0,          0};
  for (std::size_t j = 0; j < lefts.size(); ++j) {
    EXPECT_EQ(out[3 * j], lefts[j]) << j;
    EXPECT_EQ(out[3 * j + 1], -lefts[j]) << j;
    EXPECT_EQ(out[3 * j + 2], 0.0f) << j;
  }
  EXPECT_TRUE(mixer->voices().empty());
}

TEST(MixVoice, NeighboursWrapForALoopingVoiceAndRepeatForOthers) {
  // Frames 1, 0, 0, 0 at half-frame steps. At 0.5 the frame before frame 0 is
  // frame 3 (0) when looping, frame 0 again (1) otherwise; at 2.5 and 3.5 the
  // frames after the last are frames 0 and 1 when looping, the last again
  // otherwise.
  struct Case {
    bool looping;
    std::vector<float> lefts;  // positions 0, 0.5, ..., 3.5
  };
  const Case cases[] = {
      {true, {1, 0.5625f, 0, -0.0625f, 0, -0.0625f, 0, 0.5625f}},
      {false, {1, 0.5f, 0, -0.0625f, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    auto mixer = mixer_at(2, 2);
    mixer->add_voice(voice_of(ramp_sound(1, {1, 0, 0, 0}), 1, c.looping));
    std::vector<float> out(2 * 8);
    mixer->fill_output_buffer(out);
    EXPECT_EQ(left_channel(out, 2), c.lefts) << "looping " << c.looping;
    ASSERT_EQ(mixer->voices().size(), 1u);
    EXPECT_EQ(mixer->voices()[0].source_position, 4.0);
  }
}

TEST(MixVoice, StepIsSourceRateOverOutputRate) {
  auto mixer = mixer_at(48000, 2);
  mixer->add_voice(voice_of(ramp_sound(22050, std::vector<float>(100, 0.0f)), 1));
  std::vector<float> out(2);
  mixer->fill_output_buffer(out);
  EXPECT_EQ(mixer->voices()[0].source_position, 0.459375);
}

TEST(MixVoice, GainIsVoiceVolumeTimesGroupVolume) {
  const auto sound = ramp_sound(1, {0.5f, 0.5f});
  auto mixer = mixer_at(1, 2);
  mixer->set_effect_volume(0.5f);
  mixer->set_music_volume(0.25f);
  Voice effect = voice_of(sound, 1, true);
  effect.volume = 0.5f;
  Voice music = voice_of(sound, 2, true);
  music.is_music = true;
  std::vector<float> out(2);

  mixer->add_voice(effect);
  mixer->fill_output_buffer(out);
  EXPECT_EQ(out[0], 0.125f);
  mixer->stop_effects();
  mixer->add_voice(music);
  mixer->fill_output_buffer(out);
  EXPECT_EQ(out[0], 0.125f);
  EXPECT_EQ(out[1], -0.125f);
}

TEST(MixVoice, NanAndInfinityNeverReachTheOutput) {
  Sound wild;
  wild.sample_rate = 1;
  wild.samples = {nan_f, inf_f, -inf_f, nan_f, 0.5f, 0.5f};
  auto mixer = mixer_at(1, 2);
  Voice v = voice_of(std::make_shared<const Sound>(wild), 1, true);
  mixer->add_voice(v);
  Voice nan_volume = voice_of(ramp_sound(1, {0.5f}), 2, true);
  nan_volume.volume = nan_f;
  mixer->add_voice(nan_volume);
  std::vector<float> out(2 * 6);
  mixer->fill_output_buffer(out);
  for (float s : out) {
    EXPECT_FALSE(std::isnan(s));
    EXPECT_LE(std::fabs(s), 1.0f);
  }
}

TEST(MixVoice, SumsAreClippedToPlusMinusOne) {
  const auto sound = ramp_sound(1, {0.75f});
  auto mixer = mixer_at(1, 2);
  mixer->add_voice(voice_of(sound, 1, true));
  mixer->add_voice(voice_of(sound, 2, true));
  std::vector<float> out(2);
  mixer->fill_output_buffer(out);
  EXPECT_EQ(out, (std::vector<float>{1.0f, -1.0f}));
}

TEST(MixVoice, OnlyWholeFramesAreFilled) {
  const auto sound = ramp_sound(1, {0.5f, 0.5f, 0.5f, 0.5f});
  {
    // Five samples on six channels: less than a frame, nothing moves.
    auto mixer = mixer_at(1, 6);
    mixer->add_voice(voice_of(sound, 1));
    std::vector<float> out(5, 3.0f);
    mixer->fill_output_buffer(out);
    EXPECT_EQ(out, std::vector<float>(5, 0.0f));
    EXPECT_EQ(mixer->voices()[0].source_position, 0.0);
  }
  {
    // Seven samples on two channels: three frames, the last sample silent.
    auto mixer = mixer_at(1, 2);
    mixer->add_voice(voice_of(sound, 1));
    std::vector<float> out(7, 3.0f);
    mixer->fill_output_buffer(out);
    EXPECT_EQ(out, (std::vector<float>{0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.0f}));
    EXPECT_EQ(mixer->voices()[0].source_position, 3.0);
  }
}

TEST(MixVoice, EndedVoicesLeaveAndTheOthersKeepTheirOrder) {
  auto mixer = mixer_at(1, 2);
  mixer->add_voice(voice_of(ramp_sound(1, {0.25f, 0.25f, 0.25f, 0.25f}), 1));
  mixer->add_voice(voice_of(ramp_sound(1, {0.5f}), 2));
  mixer->add_voice(voice_of(ramp_sound(1, {0.125f, 0.125f, 0.125f}), 3));
  mixer->add_voice(voice_of(std::make_shared<const Sound>(), 4));  // empty sound: dropped
  std::vector<float> out(2 * 3);
  mixer->fill_output_buffer(out);
  // Voice 2 ends at the second frame: the rest of the buffer has only 1 and 3.
  EXPECT_EQ(left_channel(out, 2), (std::vector<float>{0.875f, 0.375f, 0.375f}));
  std::vector<std::uint32_t> ids;
  for (const Voice& v : mixer->voices()) {
    ids.push_back(v.voice_id);
  }
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 3}));
  mixer->fill_output_buffer(out);
  EXPECT_EQ(left_channel(out, 2), (std::vector<float>{0.25f, 0.0f, 0.0f}));
  EXPECT_TRUE(mixer->voices().empty());
}

TEST(MixVoice, LoopingVoicesWrapToTheirLoopPoint) {
  struct Case {
    const char* name;
    double loop_point;
    std::uint32_t source_rate;  // output rate is 1
    std::vector<float> lefts;   // expected left channel
  };
  // Frame f of the sound has left value f / 16.
  const Case cases[] = {
      {"from the start", 0.0, 1, {0, 0.0625f, 0.125f, 0, 0.0625f, 0.125f, 0}},
      {"loop point inside", 1.0, 1, {0, 0.0625f, 0.125f, 0.0625f, 0.125f, 0.0625f, 0.125f}},
      {"past the end counts as the last frame", 100.0, 1, {0, 0.0625f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f}},
      // Three frames per step over a one-frame loop: wraps until inside.
      {"loop shorter than a step", 2.0, 3, {0, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f}},
  };
  const auto sound = ramp_sound(1, {0, 0.0625f, 0.125f});
  for (const Case& c : cases) {
    Sound fast = *sound;
    fast.sample_rate = c.source_rate;
    auto mixer = mixer_at(1, 2);
    Voice v = voice_of(std::make_shared<const Sound>(fast), 1, true);
    v.loop_point = c.loop_point;
    mixer->add_voice(v);
    std::vector<float> out(2 * c.lefts.size());
    mixer->fill_output_buffer(out);
    EXPECT_EQ(left_channel(out, 2), c.lefts) << c.name;
    ASSERT_EQ(mixer->voices().size(), 1u) << c.name;
  }
}

TEST(MixVoice, HugeStepOverAShortLoopStaysInsideTheSound) {
  // 40 source frames per output frame over a two-frame loop of a ten-frame
  // sound: one subtraction per frame would leave the position past the end.
  std::vector<float> lefts;
  for (int f = 0; f < 10; ++f) {
    lefts.push_back(static_cast<float>(f) / 64.0f);
  }
  auto mixer = mixer_at(1, 2);
  Voice v = voice_of(ramp_sound(40, lefts), 1, true);
  v.loop_point = 8.0;
  mixer->add_voice(v);
  std::vector<float> out(2 * 4);
  mixer->fill_output_buffer(out);
  EXPECT_EQ(left_channel(out, 2), (std::vector<float>{0, 8 / 64.0f, 8 / 64.0f, 8 / 64.0f}));
}

TEST(MixVoice, PausedVoiceKeepsItsPlace) {
  const auto sound = ramp_sound(1, {0.25f, 0.5f, 0.75f});
  auto mixer = mixer_at(1, 2);
  Voice music = voice_of(sound, 1, true);
  music.is_music = true;
  mixer->add_voice(music);
  std::vector<float> out(2);
  mixer->fill_output_buffer(out);
  EXPECT_TRUE(mixer->is_music_playing());
  mixer->pause_music();
  EXPECT_FALSE(mixer->is_music_playing());
  mixer->fill_output_buffer(out);
  EXPECT_EQ(out, (std::vector<float>{0, 0}));
  EXPECT_EQ(mixer->voices()[0].source_position, 1.0);
  mixer->resume_music();
  mixer->fill_output_buffer(out);
  EXPECT_EQ(out[0], 0.5f);
}

TEST(MixVoice, ZeroVolumeIsSilentButVoicesStillEnd) {
  auto mixer = mixer_at(1, 2);
  mixer->set_effect_volume(0.0f);
  mixer->add_voice(voice_of(ramp_sound(1, {0.5f, 0.5f}), 1));
  std::vector<float> out(2 * 3);
  mixer->fill_output_buffer(out);
  EXPECT_EQ(out, std::vector<float>(6, 0.0f));
  EXPECT_TRUE(mixer->voices().empty());
}

TEST(MixerVoices, StopOperationsPickTheirGroup) {
  const auto sound = ramp_sound(1, {0.5f});
  auto make = [&](std::uint32_t id, bool music) {
    Voice v = voice_of(sound, id, true);
    v.is_music = music;
    return v;
  };
  auto ids = [](const Mixer& m) {
    std::vector<std::uint32_t> out;
    for (const Voice& v : m.voices()) {
      out.push_back(v.voice_id);
    }
    return out;
  };
  Mixer mixer;
  for (auto [id, music] : {std::pair{1u, false}, {2u, true}, {3u, false}, {4u, true}, {5u, false}}) {
    mixer.add_voice(make(id, music));
  }
  mixer.stop_voice(2);   // music is never stopped by id
  mixer.stop_voice(99);  // unknown id
  EXPECT_EQ(ids(mixer), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  mixer.stop_voice(3);
  EXPECT_EQ(ids(mixer), (std::vector<std::uint32_t>{1, 2, 4, 5}));
  mixer.stop_music();
  EXPECT_EQ(ids(mixer), (std::vector<std::uint32_t>{1, 5}));
  EXPECT_FALSE(mixer.is_music_playing());
  mixer.add_voice(make(6, true));
  mixer.stop_effects();
  EXPECT_EQ(ids(mixer), (std::vector<std::uint32_t>{6}));
  EXPECT_TRUE(mixer.is_music_playing());
}

TEST(MixerVoices, UnsetFormatMixesAsOneChannelAtOneFrameASecond) {
  Mixer mixer;
  EXPECT_EQ(mixer.channels(), 0u);
  EXPECT_EQ(mixer.sample_rate(), 0u);
  mixer.add_voice(voice_of(ramp_sound(1, {0.5f, 0.25f}), 1));
  std::vector<float> out(3);
  mixer.fill_output_buffer(out);
  EXPECT_EQ(out, (std::vector<float>{0, 0, 0}));  // mono average of an antisymmetric sound
  EXPECT_TRUE(mixer.voices().empty());
}

// --- Bit-exact output --------------------------------------------------------

// A stereo sound of `frames` frames filled from a fixed generator: multiples of
// 2^-24 within -0.5..0.5, exact on any machine, and using the whole mantissa so
// that any change to the order of operations shows in the rounding.
std::shared_ptr<const Sound> noise_sound(std::uint32_t rate, std::size_t frames, std::uint32_t seed) {
  Sound sound;
  sound.sample_rate = rate;
  std::uint32_t x = seed;
  for (std::size_t s = 0; s < frames * 2; ++s) {
    x = x * 1664525u + 1013904223u;
    sound.samples.push_back(static_cast<float>(static_cast<std::int32_t>(x >> 8) - (1 << 23)) / 16777216.0f);
  }
  return std::make_shared<const Sound>(std::move(sound));
}

// FNV-1a over the bit patterns of the samples.
std::uint64_t bits_hash(const std::vector<float>& samples) {
  std::uint64_t h = 14695981039346656037ull;
  for (float s : samples) {
    std::uint32_t b = 0;
    std::memcpy(&b, &s, sizeof b);
    for (int k = 0; k < 4; ++k) {
      h = (h ^ ((b >> (8 * k)) & 0xFFu)) * 1099511628211ull;
    }
  }
  return h;
}

// Three 1,024-frame buffers at 48,000 Hz of: a looping 44,100 Hz effect with a
// fractional loop point that wraps twice per buffer, looping 22,050 Hz music,
// and a 44,100 Hz effect that ends inside the second buffer. The output must
// not change by a single bit, whatever is done to make mixing faster.
TEST(MixVoice, ResampledLoopingMixIsBitExact) {
  struct Pin {
    std::size_t buffer, index;
    float value;
  };
  struct Case {
    std::uint64_t channels;
    std::uint64_t hash;  // of the three buffers one after the other
    std::vector<Pin> pins;
    double positions[2];  // of the two looping voices after the last buffer
  };
  const Case cases[] = {
      // Stereo: the first frame, the effect's first wrap (frame 480), the
      // once-voice's last frame (608) and the frame after it, the last sample.
      {2,
       0x8d2b1f813e72ee3eull,
       {{0, 0, -0x1.fa8b94p-2f},
        {0, 1, -0x1.f18b96p-5f},
        {0, 960, 0x1.69e426p-4f},
        {0, 961, -0x1.41d748p-4f},
        {1, 1216, 0x1.84d56p-3f},
        {1, 1219, 0x1.3071cp-7f},
        {2, 2047, -0x1.957656p-4f}},
       {0x1.b5fd70a3d6e97p+8, 0x1.a666666666626p+7}},
      {1,
       0x74a387829712d574ull,
       {{0, 0, -0x1.1c5e84p-2f},
        {0, 480, 0x1.4066f8p-8f},
        {1, 608, 0x1.5c5b7ap-2f},
        {1, 609, 0x1.3dd65ep-3f},
        {1, 610, 0x1.a14436p-4f},
        {2, 1023, -0x1.f344b6p-5f}},
       {0x1.b5fd70a3d6e97p+8, 0x1.a666666666626p+7}},
  };
  for (const Case& c : cases) {
    auto mixer = mixer_at(48000, c.channels);
    mixer->set_effect_volume(0.8f);
    mixer->set_music_volume(0.6f);
    Voice effect = voice_of(noise_sound(44100, 441, 1), 1, true);
    effect.loop_point = 100.37;
    effect.volume = 0.7f;
    Voice music = voice_of(noise_sound(22050, 300, 2), 2, true);
    music.is_music = true;
    Voice once = voice_of(noise_sound(44100, 1500, 3), 3);
    once.volume = 0.9f;
    mixer->add_voice(effect);
    mixer->add_voice(music);
    mixer->add_voice(once);

    std::vector<float> all;
    std::vector<std::vector<float>> buffers;
    for (int b = 0; b < 3; ++b) {
      std::vector<float> out(1024 * c.channels);
      mixer->fill_output_buffer(out);
      all.insert(all.end(), out.begin(), out.end());
      buffers.push_back(out);
    }
    EXPECT_EQ(bits_hash(all), c.hash) << c.channels << " channels";
    for (const Pin& p : c.pins) {
      EXPECT_EQ(buffers[p.buffer][p.index], p.value)
          << c.channels << " channels, buffer " << p.buffer << " [" << p.index << "]";
    }
    const std::vector<Voice> left = mixer->voices();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].source_position, c.positions[0]);
    EXPECT_EQ(left[1].source_position, c.positions[1]);
  }
}

}  // namespace
}  // namespace q
