#pragma once
// Builds Ogg Vorbis sounds in memory for tests.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace q::kit {

using Bytes = std::vector<std::uint8_t>;

struct OggOptions {
  float quality = 0.3f;  // VBR quality, -0.1 to 1.0
  int serial = 0x51;     // the stream's serial number
  // Ends a page after this many audio packets (0: pages of about 4 KiB), so
  // tests can damage or cut short files at page boundaries.
  int packets_per_page = 0;
};

// Encodes interleaved samples of `channels` per frame as one Ogg Vorbis
// stream. Throws std::runtime_error when the encoder refuses the format.
Bytes write_ogg_vorbis(const std::vector<float>& interleaved, int channels, std::uint32_t sample_rate,
                       const OggOptions& options = {});

// `frames` frames of a sine of `frequency` Hz; channel c has the amplitude
// amplitude / (c + 1), so the channels differ.
std::vector<float> sine_samples(std::uint32_t sample_rate, int channels, std::size_t frames, float frequency = 440.0f,
                                float amplitude = 0.5f);

// write_ogg_vorbis of sine_samples.
Bytes sine_ogg(std::uint32_t sample_rate, int channels, std::size_t frames, float frequency = 440.0f,
               float amplitude = 0.5f);

// Recomputes (with libogg) the checksum of the Ogg page that starts at
// `offset`, after a test has edited its header.
void reseal_ogg_page(Bytes& ogg, std::size_t offset);

}  // namespace q::kit
