/*
 * Turns float samples into a whole Ogg Vorbis file in memory. Samples go in chunks to libvorbis,
 * which yields packets; libogg gathers these into pages, and each page is appended to the output
 * bytes. The header packets come first, then the audio, then an empty write that marks the end.
 * The sine functions supply samples, and reseal_ogg_page renews the checksum of a page that was
 * edited afterwards.
 */
#include "kit/ogg_writer.hpp"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace q::kit {

namespace {

// The page points into memory that libogg reuses, so both parts are copied before the next call on
// the stream.
void append_page(Bytes& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

Bytes write_ogg_vorbis(const std::vector<float>& interleaved, int channels, std::uint32_t sample_rate,
                       const OggOptions& options) {
  if (channels < 1) {
    throw std::runtime_error("ogg writer: no channels");
  }
  vorbis_info info;
  vorbis_info_init(&info);
  // On refusal only info has been set up, so it alone is cleared before the throw.
  if (vorbis_encode_init_vbr(&info, channels, static_cast<long>(sample_rate), options.quality) != 0) {
    vorbis_info_clear(&info);
    throw std::runtime_error("ogg writer: format refused by the encoder");
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, options.serial);

  Bytes out;
  ogg_page page;
  ogg_packet packet;
  ogg_packet header, header_comment, header_code;
  vorbis_analysis_headerout(&dsp, &comment, &header, &header_comment, &header_code);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &header_comment);
  ogg_stream_packetin(&stream, &header_code);
  // Flushing here closes the header pages, so that the first audio packet begins a new page, as
  // Vorbis in Ogg requires.
  while (ogg_stream_flush(&stream, &page) != 0) {
    append_page(out, page);
  }

  int packets = 0;
  const auto drain = [&] {
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        ++packets;
        // The count runs over the whole stream: with 3 packets per page a flush follows packets 3,
        // 6 and 9. The pageout below can still end a page sooner, when it has filled up.
        if (options.packets_per_page > 0 && packets % options.packets_per_page == 0) {
          while (ogg_stream_flush(&stream, &page) != 0) {
            append_page(out, page);
          }
        }
        while (ogg_stream_pageout(&stream, &page) != 0) {
          append_page(out, page);
        }
      }
    }
  };

  const auto per_frame = static_cast<std::size_t>(channels);
  // Samples short of a whole frame are dropped: 5 samples in 2 channels make 2 frames.
  const std::size_t frames = interleaved.size() / per_frame;
  constexpr std::size_t chunk = 1024;
  for (std::size_t start = 0; start < frames; start += chunk) {
    const std::size_t count = std::min(chunk, frames - start);
    float** planes = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
    for (std::size_t f = 0; f < count; ++f) {
      for (std::size_t c = 0; c < per_frame; ++c) {
        planes[c][f] = interleaved[(start + f) * per_frame + c];
      }
    }
    vorbis_analysis_wrote(&dsp, static_cast<int>(count));
    drain();
  }
  // Zero samples tell the encoder that the input has ended, so the next drain gets the blocks it
  // still held back.
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page) != 0) {
    append_page(out, page);
  }

  // The dsp state refers to info, so info is cleared last.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::vector<float> sine_samples(std::uint32_t sample_rate, int channels, std::size_t frames, float frequency,
                                float amplitude) {
  const auto per_frame = static_cast<std::size_t>(std::max(channels, 1));
  std::vector<float> samples(frames * per_frame);
  const double omega = 2.0 * 3.14159265358979323846 * frequency / sample_rate;
  for (std::size_t f = 0; f < frames; ++f) {
    // The phase comes from the frame number, not from a running sum, so rounding errors don't add
    // up.
    const double s = std::sin(omega * static_cast<double>(f));
    for (std::size_t c = 0; c < per_frame; ++c) {
      samples[f * per_frame + c] = static_cast<float>(amplitude * s / static_cast<double>(c + 1));
    }
  }
  return samples;
}

Bytes sine_ogg(std::uint32_t sample_rate, int channels, std::size_t frames, float frequency, float amplitude) {
  return write_ogg_vorbis(sine_samples(sample_rate, channels, frames, frequency, amplitude), channels, sample_rate);
}

void reseal_ogg_page(Bytes& ogg, std::size_t offset) {
  constexpr std::size_t header_size = 27;
  if (offset + header_size > ogg.size()) {
    throw std::runtime_error("ogg writer: no page there");
  }
  // Byte 26 counts the segments and the table after the fixed header holds their lengths: 255, 255
  // and 10 make a header of 30 bytes and a body of 520.
  const std::size_t segments = ogg[offset + 26];
  std::size_t body = 0;
  // A table cut off by the end of the bytes stops the loop early; the check below then throws,
  // because header_len counts the full table.
  for (std::size_t s = 0; s < segments && offset + header_size + s < ogg.size(); ++s) {
    body += ogg[offset + header_size + s];
  }
  const std::size_t header_len = header_size + segments;
  if (offset + header_len + body > ogg.size()) {
    throw std::runtime_error("ogg writer: page cut short");
  }
  ogg_page page{};
  page.header = ogg.data() + offset;
  page.header_len = static_cast<long>(header_len);
  page.body = ogg.data() + offset + header_len;
  page.body_len = static_cast<long>(body);
  ogg_page_checksum_set(&page);
}

}  // namespace q::kit
