#include "audio/ogg_decoder.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

namespace q {

namespace {

struct MemoryStream {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
};

std::size_t read_memory(void* destination, std::size_t size, std::size_t count, void* source) {
  auto* stream = static_cast<MemoryStream*>(source);
  if (size == 0 || count == 0) {
    return 0;
  }
  const std::size_t left = stream->bytes.size() - stream->position;
  const std::size_t items = std::min(count, left / size);
  const std::size_t length = items * size;
  if (length > 0) {
    std::memcpy(destination, stream->bytes.data() + stream->position, length);
    stream->position += length;
  }
  return items;
}

std::uint64_t read_le(const std::uint8_t* at, int count) {
  std::uint64_t value = 0;
  for (int k = count - 1; k >= 0; --k) {
    value = (value << 8) | at[k];
  }
  return value;
}

// The checksum of Ogg pages: CRC-32 of polynomial 0x04C11DB7, most
// significant bit first, initial value 0, no final complement.
constexpr std::array<std::uint32_t, 256> ogg_crc_table = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i << 24;
    for (int bit = 0; bit < 8; ++bit) {
      r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04C11DB7u : r << 1;
    }
    table[i] = r;
  }
  return table;
}();

// True when the bytes begin with a whole Ogg page of version 0 that begins a
// logical stream (its header-type flag "beginning of stream" set) and whose
// checksum holds. libvorbisfile would skip anything in front of the first
// page it can sync to, so a file with junk before it would still decode.
bool starts_with_stream_start_page(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t header_size = 27;
  constexpr std::uint8_t beginning_of_stream = 0x02;
  if (bytes.size() < header_size || std::memcmp(bytes.data(), "OggS", 4) != 0 || bytes[4] != 0 ||
      (bytes[5] & beginning_of_stream) == 0) {
    return false;
  }
  const std::size_t segments = bytes[26];
  if (bytes.size() < header_size + segments) {
    return false;
  }
  std::size_t size = header_size + segments;
  for (std::size_t s = 0; s < segments; ++s) {
    size += bytes[header_size + s];
  }
  if (bytes.size() < size) {
    return false;
  }
  // The checksum covers the whole page with its own four bytes (22 to 25)
  // counted as zeros.
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t byte = i >= 22 && i < 26 ? 0 : bytes[i];
    crc = (crc << 8) ^ ogg_crc_table[((crc >> 24) ^ byte) & 0xFF];
  }
  return crc == read_le(bytes.data() + 22, 4);
}

// Owns an opened OggVorbis_File.
class VorbisFile {
 public:
  explicit VorbisFile(MemoryStream& stream) {
    // Read-only callbacks: without seek and tell the file is decoded as a
    // stream, front to back, and never scanned for its length.
    const ov_callbacks callbacks{read_memory, nullptr, nullptr, nullptr};
    opened_ = ov_open_callbacks(&stream, &file_, nullptr, 0, callbacks) == 0;
  }
  ~VorbisFile() {
    // A failed open has already released what it took.
    if (opened_) {
      ov_clear(&file_);
    }
  }
  VorbisFile(const VorbisFile&) = delete;
  VorbisFile& operator=(const VorbisFile&) = delete;

  bool opened() const { return opened_; }
  OggVorbis_File* get() { return &file_; }

 private:
  OggVorbis_File file_{};
  bool opened_ = false;
};

// The granule position (frames up to its end) of the last page of the stream
// with that serial number, looked for in the final stretch of the bytes that a
// last page can start in; 0 when there is none. It only sizes the sample
// buffer ahead of decoding, so the page is not checked any further.
std::uint64_t last_granule(std::span<const std::uint8_t> bytes, std::uint32_t serial) {
  constexpr std::size_t header_size = 27;
  constexpr std::size_t max_page_size = header_size + 255 + 255 * 255;
  constexpr std::uint64_t no_granule = ~std::uint64_t{0};
  if (bytes.size() < header_size) {
    return 0;
  }
  const std::size_t stop = bytes.size() > max_page_size ? bytes.size() - max_page_size : 0;
  for (std::size_t at = bytes.size() - header_size + 1; at-- > stop;) {
    const std::uint8_t* page = bytes.data() + at;
    if (page[0] == 'O' && page[1] == 'g' && page[2] == 'g' && page[3] == 'S' && page[4] == 0 &&
        read_le(page + 14, 4) == serial) {
      const std::uint64_t granule = read_le(page + 6, 8);
      if (granule != no_granule) {
        return granule;
      }
    }
  }
  return 0;
}

// Frames worth reserving ahead of decoding. The stated length is outside
// input: it is trusted no further than the length cap and a generous number
// of frames per byte of file.
std::size_t expected_frames(std::span<const std::uint8_t> bytes, long serial, std::size_t max_frames) {
  constexpr std::uint64_t max_frames_per_byte = 64;
  std::uint64_t frames = last_granule(bytes, static_cast<std::uint32_t>(serial));
  frames = std::min<std::uint64_t>(frames, max_frames);
  frames = std::min<std::uint64_t>(frames, static_cast<std::uint64_t>(bytes.size()) * max_frames_per_byte);
  return static_cast<std::size_t>(frames);
}

}  // namespace

std::optional<Sound> decode_ogg_vorbis(std::span<const std::uint8_t> bytes, std::size_t max_frames) {
  if (!starts_with_stream_start_page(bytes)) {
    return std::nullopt;
  }
  MemoryStream stream{bytes, 0};
  VorbisFile file(stream);
  if (!file.opened()) {
    return std::nullopt;
  }
  const vorbis_info* info = ov_info(file.get(), -1);
  if (info == nullptr || info->channels < 1 || info->rate < 1 || info->rate > 0xFFFFFFFFL) {
    return std::nullopt;
  }
  const int channels = info->channels;
  Sound sound;
  sound.sample_rate = static_cast<std::uint32_t>(info->rate);

  // Sized once from the stated length, so the samples are neither copied
  // while they grow nor held with the slack of the last doubling.
  try {
    sound.samples.reserve(expected_frames(bytes, ov_serialnumber(file.get(), -1), max_frames) * 2);
  } catch (const std::bad_alloc&) {
    // Growing as decoding goes may still fit.
  }

  try {
    std::size_t frames = 0;
    while (frames < max_frames) {
      float** planes = nullptr;
      int link = 0;
      const long got = ov_read_float(file.get(), &planes, 4096, &link);
      if (got == OV_HOLE) {
        continue;  // damaged or missing data: go on after it
      }
      if (got <= 0) {
        break;  // end of the stream or an error: keep what was decoded
      }
      // The stream opened is logical bitstream 0. A chained stream that
      // follows is another track and ends the sound, also when the first one
      // gave no audio at all; its planes need not match the first stream's
      // channel count either.
      const vorbis_info* now = ov_info(file.get(), -1);
      if (link != 0 || now == nullptr || now->channels != channels) {
        break;
      }
      const std::size_t count = std::min(static_cast<std::size_t>(got), max_frames - frames);
      const float* left = planes[0];
      const float* right = channels >= 2 ? planes[1] : planes[0];
      const std::size_t start = sound.samples.size();
      sound.samples.resize(start + count * 2);
      float* out = sound.samples.data() + start;
      for (std::size_t f = 0; f < count; ++f) {
        out[2 * f] = left[f];
        out[2 * f + 1] = right[f];
      }
      frames += count;
    }
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  // A file that states more or less than it holds (cut short, damaged) leaves
  // room unused, reserved or from the last doubling; the sound is kept for
  // the whole run, so that room is given back.
  if (sound.samples.capacity() - sound.samples.size() > sound.samples.size() / 8) {
    sound.samples.shrink_to_fit();
  }
  return sound;
}

}  // namespace q
