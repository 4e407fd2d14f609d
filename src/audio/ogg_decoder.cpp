#include "audio/ogg_decoder.hpp"

#include <algorithm>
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

}  // namespace

std::optional<Sound> decode_ogg_vorbis(std::span<const std::uint8_t> bytes, std::size_t max_frames) {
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

  try {
    int first_link = -1;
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
      if (first_link < 0) {
        first_link = link;
      } else if (link != first_link) {
        break;  // a chained stream that follows is another track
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
  return sound;
}

}  // namespace q
