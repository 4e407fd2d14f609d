/*
 * Checks decode_ogg_vorbis with streams that the kit's writer builds in memory, so what each sound
 * should hold is known in advance. A test makes a good stream, lets ogg_pages find its page
 * boundaries, then cuts, alters or joins bytes at those places and looks at the rate, frame count
 * and samples that come back. Bad headers or a bad first page must give no sound at all, while
 * damage further on only shortens the sound. Samples are expected as interleaved left and right
 * pairs whatever the channel count of the stream, and rms relies on that.
 */
#include "audio/ogg_decoder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "kit/ogg_writer.hpp"

namespace q {
namespace {

using kit::Bytes;

// Byte ranges of the Ogg pages of a well-formed stream, in order.
struct PageSpan {
  // Both values are in bytes, and offset counts from the start of the stream. The size covers
  // header, segment table and body, so offset + size is where the next page begins.
  std::size_t offset;
  std::size_t size;
};

// Walks from page to page by adding up sizes. An Ogg page is a 27-byte header whose last byte
// counts the segments, then one length byte per segment, then the body. With 2 segments of 255 and
// 10 bytes the page takes 27 + 2 + 265 = 294 bytes.
std::vector<PageSpan> ogg_pages(const Bytes& bytes) {
  std::vector<PageSpan> pages;
  std::size_t at = 0;
  // The length check comes first so that neither the compare nor the read of byte 26 runs past the
  // end. The walk ends at the first place without the capture pattern.
  while (at + 27 <= bytes.size() && std::memcmp(bytes.data() + at, "OggS", 4) == 0) {
    const std::size_t segments = bytes[at + 26];
    std::size_t size = 27 + segments;
    for (std::size_t s = 0; s < segments; ++s) {
      size += bytes[at + 27 + s];
    }
    pages.push_back({at, size});
    at += size;
  }
  return pages;
}

Bytes prefix(const Bytes& bytes, std::size_t length) {
  return Bytes(bytes.begin(), bytes.begin() + length);
}

// Root mean square of one side of interleaved stereo: channel is 0 for left or 1 for right, and
// the step of 2 stays on that side. A sine of amplitude 0.5 gives about 0.354, and an empty sound
// gives 0 instead of dividing by zero.
double rms(const std::vector<float>& samples, std::size_t channel) {
  double sum = 0.0;
  std::size_t count = 0;
  for (std::size_t i = channel; i < samples.size(); i += 2) {
    sum += double(samples[i]) * samples[i];
    ++count;
  }
  return count == 0 ? 0.0 : std::sqrt(sum / count);
}

TEST(DecodeOggVorbis, KeepsRateAndLengthOfMonoAndStereoFiles) {
  struct Case {
    std::uint32_t rate;
    int channels;
    std::size_t frames;
  };
  // Lengths such as 1000 and 300 are not whole numbers of Vorbis blocks, so an exact match needs
  // the last block trimmed to the length the stream states.
  const Case cases[] = {{8000, 1, 1000}, {22050, 1, 4410}, {44100, 2, 4410}, {48000, 2, 9600}, {11025, 2, 300}};
  for (const Case& c : cases) {
    const auto sound = decode_ogg_vorbis(kit::sine_ogg(c.rate, c.channels, c.frames));
    ASSERT_TRUE(sound) << c.rate << "/" << c.channels;
    EXPECT_EQ(sound->sample_rate, c.rate);
    EXPECT_EQ(sound->frame_count(), c.frames) << c.rate << "/" << c.channels;
  }
}

TEST(DecodeOggVorbis, MonoIsDoubledAndStereoKeepsItsSides) {
  const auto mono = decode_ogg_vorbis(kit::sine_ogg(22050, 1, 22050));
  ASSERT_TRUE(mono);
  for (std::size_t f = 0; f < mono->frame_count(); ++f) {
    ASSERT_EQ(mono->samples[2 * f], mono->samples[2 * f + 1]) << f;
  }
  // Vorbis is lossy, so loudness is compared within a tolerance and not sample by sample.
  EXPECT_NEAR(rms(mono->samples, 0), 0.5 / std::sqrt(2.0), 0.03);

  // The kit's right channel has half the amplitude of the left one.
  const auto stereo = decode_ogg_vorbis(kit::sine_ogg(44100, 2, 44100));
  ASSERT_TRUE(stereo);
  EXPECT_NEAR(rms(stereo->samples, 0), 0.5 / std::sqrt(2.0), 0.03);
  EXPECT_NEAR(rms(stereo->samples, 1), 0.25 / std::sqrt(2.0), 0.03);
}

TEST(DecodeOggVorbis, MoreChannelsKeepOnlyTheFirstTwo) {
  // Three channels, the third alone loud.
  std::vector<float> samples(3 * 8000);
  for (std::size_t f = 0; f < 8000; ++f) {
    // Only index 2 of each group of three is written, so the first two channels stay silent.
    // Mixing the third one in, even at a third of its level, would give an rms near 0.19, far
    // above the 0.01 allowed below.
    samples[3 * f + 2] = 0.8f * static_cast<float>(std::sin(0.05 * static_cast<double>(f)));
  }
  const auto sound = decode_ogg_vorbis(kit::write_ogg_vorbis(samples, 3, 16000));
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->frame_count(), 8000u);
  EXPECT_LT(rms(sound->samples, 0), 0.01);
  EXPECT_LT(rms(sound->samples, 1), 0.01);
}

TEST(DecodeOggVorbis, RejectsWhatIsNotOggVorbis) {
  const Bytes good = kit::sine_ogg(8000, 1, 800);
  const auto pages = ogg_pages(good);
  // The tests index pages 0 and 1 as the header pages and need at least one page of audio after
  // them.
  ASSERT_GE(pages.size(), 3u);
  Bytes bad_setup = good;
  bad_setup[pages[1].offset + pages[1].size / 2] ^= 0x5A;  // the comment and setup headers' page
  const Bytes cases[] = {
      {},
      kit::Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
      Bytes(4096, 0),
      prefix(good, pages[0].size),  // identification header only
      bad_setup,
  };
  for (const Bytes& bytes : cases) {
    EXPECT_FALSE(decode_ogg_vorbis(bytes)) << bytes.size() << " bytes";
  }
}

// Bytes in front of the first page are not skipped, and that page must be a
// whole, sound page of version 0 that begins a stream.
TEST(DecodeOggVorbis, RejectsWhatDoesNotBeginWithAStreamStartPage) {
  const Bytes good = kit::sine_ogg(8000, 2, 800);
  const auto pages = ogg_pages(good);
  ASSERT_GE(pages.size(), 3u);
  Bytes junk_in_front(16, 0x20);
  junk_in_front.insert(junk_in_front.end(), good.begin(), good.end());
  Bytes one_junk_byte{'O'};
  one_junk_byte.insert(one_junk_byte.end(), good.begin(), good.end());
  Bytes not_beginning = good;
  not_beginning[5] &= ~0x02;  // the header-type flag "beginning of stream"
  // Without a new checksum the page would be refused for the checksum alone, and the flag would go
  // untested. The version case below needs the same step.
  kit::reseal_ogg_page(not_beginning, 0);
  Bytes version_1 = good;
  version_1[4] = 1;
  kit::reseal_ogg_page(version_1, 0);
  Bytes bad_checksum = good;
  // Bytes 22 to 25 of a page hold its checksum, so this spoils the stored value and leaves the
  // content alone.
  bad_checksum[22] ^= 0x01;
  Bytes resealed = good;
  kit::reseal_ogg_page(resealed, 0);
  // Shows that resealing an untouched page changes nothing, so the cases above differ from the
  // good stream only in the edited field and its checksum.
  ASSERT_EQ(resealed, good);
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"16 junk bytes in front", junk_in_front},
      {"one junk byte in front", one_junk_byte},
      {"first page does not begin a stream", not_beginning},
      {"first page of version 1", version_1},
      {"first page fails its checksum", bad_checksum},
      {"first page cut short", prefix(good, pages[0].size - 1)},
      {"second page first", Bytes(good.begin() + static_cast<std::ptrdiff_t>(pages[1].offset), good.end())},
  };
  ASSERT_TRUE(decode_ogg_vorbis(good));
  for (const Case& c : cases) {
    EXPECT_FALSE(decode_ogg_vorbis(c.bytes)) << c.what;
  }
}

TEST(DecodeOggVorbis, HeadersWithoutAudioGiveAnEmptySound) {
  const Bytes good = kit::sine_ogg(8000, 2, 800);
  const auto pages = ogg_pages(good);
  ASSERT_GE(pages.size(), 3u);
  // The cut falls right after the second page, which completes the headers. The rate is known by
  // then, so the result is a sound without samples and not a failure.
  const auto sound = decode_ogg_vorbis(prefix(good, pages[1].offset + pages[1].size));
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->sample_rate, 8000u);
  EXPECT_TRUE(sound->samples.empty());
}

TEST(DecodeOggVorbis, CutFileGivesWhatCameBeforeTheCut) {
  // Few packets per page spread the audio over many pages, so a cut in the middle has whole audio
  // pages on both sides.
  const Bytes good = kit::write_ogg_vorbis(kit::sine_samples(22050, 2, 22050), 2, 22050, {.packets_per_page = 4});
  const auto full = decode_ogg_vorbis(good);
  ASSERT_TRUE(full);
  const auto pages = ogg_pages(good);
  ASSERT_GE(pages.size(), 10u);
  const std::size_t middle = pages[pages.size() / 2].offset;
  // The cuts fall on a page boundary, inside a page header, and one byte before the end. The last
  // one still has to lose frames, because an incomplete page gives nothing.
  for (std::size_t cut : {middle, middle + 7, good.size() - 1}) {
    const auto part = decode_ogg_vorbis(prefix(good, cut));
    ASSERT_TRUE(part) << cut;
    EXPECT_GT(part->frame_count(), 0u) << cut;
    EXPECT_LT(part->frame_count(), full->frame_count()) << cut;
    // What is left must match the full decode exactly, since a cut may not alter the samples ahead
    // of it.
    EXPECT_TRUE(std::equal(part->samples.begin(), part->samples.end(), full->samples.begin())) << cut;
  }
}

TEST(DecodeOggVorbis, DamagedPageIsSkippedAndDecodingGoesOn) {
  const Bytes good = kit::write_ogg_vorbis(kit::sine_samples(22050, 1, 22050), 1, 22050, {.packets_per_page = 4});
  const auto pages = ogg_pages(good);
  ASSERT_GE(pages.size(), 10u);
  const PageSpan hit = pages[pages.size() / 2];
  Bytes damaged = good;
  damaged[hit.offset + hit.size - 3] ^= 0xFF;  // breaks the page's checksum
  // Counts what the pages ahead of the damaged one give. The margin of 1000 frames below can then
  // only be met by audio from pages after it.
  const auto before = decode_ogg_vorbis(prefix(good, hit.offset));
  const auto sound = decode_ogg_vorbis(damaged);
  ASSERT_TRUE(before);
  ASSERT_TRUE(sound);
  EXPECT_GT(sound->frame_count(), before->frame_count() + 1000);
}

TEST(DecodeOggVorbis, ChainedStreamEndsTheSound) {
  Bytes chained = kit::write_ogg_vorbis(kit::sine_samples(16000, 1, 1600), 1, 16000, {.serial = 1});
  // Rate, channel count and length all differ from the first stream, so any part of it that got
  // into the sound would show in the checks.
  const Bytes second = kit::write_ogg_vorbis(kit::sine_samples(44100, 2, 9000), 2, 44100, {.serial = 2});
  chained.insert(chained.end(), second.begin(), second.end());
  const auto sound = decode_ogg_vorbis(chained);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->sample_rate, 16000u);
  EXPECT_EQ(sound->frame_count(), 1600u);
}

TEST(DecodeOggVorbis, ChainedStreamAfterASilentOneIsNotTaken) {
  // Three channels without audio, then a mono stream: the sound is the first
  // stream's, empty, and the second one's single plane is never read as three.
  Bytes chained = kit::write_ogg_vorbis({}, 3, 16000, {.serial = 1});
  const Bytes second = kit::write_ogg_vorbis(kit::sine_samples(11025, 1, 5000), 1, 11025, {.serial = 2});
  chained.insert(chained.end(), second.begin(), second.end());
  const auto sound = decode_ogg_vorbis(chained);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->sample_rate, 16000u);
  EXPECT_TRUE(sound->samples.empty());
}

TEST(DecodeOggVorbis, StopsAtTheFrameLimit) {
  // The second argument is the limit in frames, not in samples. The result must stop at exactly
  // 1000 and not at the end of the block that crosses it.
  const auto sound = decode_ogg_vorbis(kit::sine_ogg(8000, 2, 8000), 1000);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->frame_count(), 1000u);
}

// The samples are sized from the length the last page states, which is
// outside input: a file that states more or less than it holds still decodes,
// and no sound keeps much more room than its samples fill.
TEST(DecodeOggVorbis, SamplesAreHeldWithLittleSlack) {
  const Bytes good = kit::write_ogg_vorbis(kit::sine_samples(44100, 2, 44100), 2, 44100, {.packets_per_page = 4});
  const auto pages = ogg_pages(good);
  ASSERT_GE(pages.size(), 10u);
  const auto with_last_granule = [&](std::uint64_t granule) {
    Bytes bytes = good;
    for (int k = 0; k < 8; ++k) {
      // The granule position is 64 bits, little-endian, in bytes 6 to 13 of the page, so byte k
      // takes bits 8k and up. For 1 << 40 only byte 11 becomes nonzero, with the value 1.
      bytes[pages.back().offset + 6 + k] = static_cast<std::uint8_t>(granule >> (8 * k));
    }
    return bytes;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    std::size_t min_frames;
  };
  const Case cases[] = {
      {"whole file", good, 44100},
      {"cut inside a page", prefix(good, pages[pages.size() / 2].offset + 100), 1000},
      {"states far more", with_last_granule(std::uint64_t{1} << 40), 30000},
      {"states a single frame", with_last_granule(1), 30000},
  };
  for (const Case& c : cases) {
    const auto sound = decode_ogg_vorbis(c.bytes);
    ASSERT_TRUE(sound) << c.name;
    EXPECT_GE(sound->frame_count(), c.min_frames) << c.name;
    // The spare room may be at most an eighth of the samples held: 44100 stereo frames are 88200
    // floats and allow 11025 more. Room kept for a falsely stated length would break this.
    EXPECT_LE(sound->samples.capacity() - sound->samples.size(), sound->samples.size() / 8) << c.name;
  }
}

TEST(DecodeOggVorbis, RandomDamageNeverCrashes) {
  const Bytes good = kit::sine_ogg(11025, 2, 4000);
  // The fixed seed gives the same damage on every run, so a failing round can be repeated.
  std::mt19937 random(1234);
  for (int round = 0; round < 200; ++round) {
    Bytes bytes = good;
    const int flips = 1 + round % 8;
    for (int i = 0; i < flips; ++i) {
      bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
    }
    if (round % 3 == 0) {
      // Every third round also cuts the stream, to anything from 0 bytes to one less than its full
      // length.
      bytes.resize(random() % bytes.size());
    }
    const auto sound = decode_ogg_vorbis(bytes);
    if (sound) {
      // Either outcome is accepted here. A sound that does come back must still hold whole left
      // and right pairs.
      EXPECT_EQ(sound->samples.size() % 2, 0u);
    }
  }
}

}  // namespace
}  // namespace q
