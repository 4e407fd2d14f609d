/*
 * Encodes small pictures in memory and makes altered copies of finished files. The PNG helpers
 * fill a spec and pass through one libspng encoder, and the JPEG helpers share one TurboJPEG call.
 * The editing functions never decode pixels: they walk the file's chunks or marker segments into a
 * list of offsets, then copy byte ranges around the part they change. Library errors and files
 * that cannot be walked end in a std::runtime_error.
 */
#include "kit/image_writer.hpp"

#include <libdeflate.h>
#include <spng.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace q::kit {

namespace {

// Being noreturn, it lets functions that return a value end with a call to it when a search finds
// nothing.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("image_writer: " + what);
}

// The marker segments before the start of scan: (offset of the 0xFF, total
// length including the marker), in order. Fails on anything it cannot walk.
struct Segment {
  std::size_t offset;
  std::size_t length;
  std::uint8_t marker;
};

// The list ends with the start of scan segment itself, because the compressed data after it is not
// laid out as segments with lengths. Running out of bytes before that marker is a failure.
std::vector<Segment> header_segments(const Bytes& jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) fail("not a JPEG");
  std::vector<Segment> segments;
  std::size_t pos = 2;
  while (pos + 4 <= jpeg.size()) {
    if (jpeg[pos] != 0xFF) fail("unexpected byte between segments");
    const std::uint8_t marker = jpeg[pos + 1];
    // The stored big-endian length counts its own two bytes but not the marker's two, hence the
    // added 2: bytes 00 43 give 67 + 2 = 69, which is the step to the next marker.
    const std::size_t length = (std::size_t{jpeg[pos + 2]} << 8 | jpeg[pos + 3]) + 2;
    segments.push_back(Segment{pos, length, marker});
    if (marker == 0xDA) return segments;
    pos += length;
  }
  fail("no start of scan");
}

}  // namespace

// Each step runs only while rc is still 0, so the first libspng error is the one reported. The
// header is set first, then the palette and transparency, and the image is encoded last. The
// context is freed before the exception is thrown.
Bytes write_png(const PngSpec& spec) {
  spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
  if (!ctx) fail("spng_ctx_new");
  spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
  spng_ihdr ihdr{};
  ihdr.width = spec.width;
  ihdr.height = spec.height;
  ihdr.bit_depth = spec.bit_depth;
  ihdr.color_type = spec.colour_type;
  ihdr.interlace_method = spec.interlaced ? 1 : 0;
  int rc = spng_set_ihdr(ctx, &ihdr);
  if (rc == 0 && spec.colour_type == 3) {
    spng_plte plte{};
    plte.n_entries = static_cast<std::uint32_t>(spec.palette.size());
    for (std::size_t i = 0; i < spec.palette.size() && i < 256; ++i) {
      plte.entries[i].red = spec.palette[i][0];
      plte.entries[i].green = spec.palette[i][1];
      plte.entries[i].blue = spec.palette[i][2];
    }
    rc = spng_set_plte(ctx, &plte);
    if (rc == 0 && !spec.palette_alpha.empty()) {
      spng_trns trns{};
      trns.n_type3_entries = static_cast<std::uint32_t>(spec.palette_alpha.size());
      std::memcpy(trns.type3_alpha, spec.palette_alpha.data(), spec.palette_alpha.size());
      rc = spng_set_trns(ctx, &trns);
    }
  }
  // Both the grey and the red field take the first value, so the same code serves grey and RGB
  // pictures.
  if (rc == 0 && spec.colour_key) {
    spng_trns trns{};
    trns.gray = (*spec.colour_key)[0];
    trns.red = (*spec.colour_key)[0];
    trns.green = (*spec.colour_key)[1];
    trns.blue = (*spec.colour_key)[2];
    rc = spng_set_trns(ctx, &trns);
  }
  if (rc == 0) {
    // The raw format hands the samples over in PNG's own layout, so no conversion happens and
    // their size must match what the header implies. Finalising also writes the end chunk.
    rc = spng_encode_image(ctx, spec.samples.data(), spec.samples.size(), SPNG_FMT_RAW, SPNG_ENCODE_FINALIZE);
  }
  if (rc != 0) {
    spng_ctx_free(ctx);
    fail(std::string("spng encode: ") + spng_strerror(rc));
  }
  std::size_t size = 0;
  int error = 0;
  // This call passes ownership of the buffer to the caller, so it outlives the context freed next
  // and has to be released with std::free after the copy.
  void* buffer = spng_get_png_buffer(ctx, &size, &error);
  spng_ctx_free(ctx);
  if (!buffer || error != 0) fail("spng_get_png_buffer");
  const auto* begin = static_cast<const std::uint8_t*>(buffer);
  Bytes png(begin, begin + size);
  std::free(buffer);
  return png;
}

namespace {

PngSpec spec_of(std::uint32_t width, std::uint32_t height, std::uint8_t colour_type, const Bytes& samples) {
  PngSpec spec;
  spec.width = width;
  spec.height = height;
  spec.colour_type = colour_type;
  spec.samples = samples;
  return spec;
}

}  // namespace

Bytes png_rgba(std::uint32_t width, std::uint32_t height, const Bytes& rgba) {
  return write_png(spec_of(width, height, 6, rgba));
}

Bytes png_rgb(std::uint32_t width, std::uint32_t height, const Bytes& rgb) {
  return write_png(spec_of(width, height, 2, rgb));
}

Bytes png_grey(std::uint32_t width, std::uint32_t height, const Bytes& grey) {
  return write_png(spec_of(width, height, 0, grey));
}

Bytes png_palette(std::uint32_t width, std::uint32_t height, const Bytes& indices,
                  const std::vector<std::array<std::uint8_t, 3>>& palette, const Bytes& alpha) {
  PngSpec spec = spec_of(width, height, 3, indices);
  spec.palette = palette;
  spec.palette_alpha = alpha;
  return write_png(spec);
}

Bytes png_solid(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
  // Widening the width first makes the product a std::size_t calculation instead of a 32-bit one;
  // a 2 x 3 picture needs 24 bytes.
  Bytes pixels(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) std::memcpy(&pixels[i], rgba.data(), 4);
  return png_rgba(width, height, pixels);
}

namespace {

constexpr std::size_t kPngSignatureSize = 8;

// The type is a view into the PNG's own bytes, so a chunk must not outlive the buffer it was read
// from or any change to it.
struct PngChunk {
  std::size_t offset;  // of its length field
  std::uint32_t length;
  std::string_view type;
};

std::uint32_t read_be32(const Bytes& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

// The highest byte goes first: 0x01020304 is appended as 01 02 03 04.
void append_be32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Every chunk after the signature, in order. Fails on anything it cannot walk.
std::vector<PngChunk> png_chunks(const Bytes& png) {
  if (png.size() < kPngSignatureSize) fail("not a PNG");
  std::vector<PngChunk> chunks;
  std::size_t at = kPngSignatureSize;
  while (at < png.size()) {
    // Twelve bytes are the length, type and checksum fields that even an empty chunk has. Checking
    // for them first keeps the subtraction in the next length check from wrapping below zero.
    if (at + 12 > png.size()) fail("PNG chunk cut short");
    const std::uint32_t length = read_be32(png, at);
    if (length > png.size() - at - 12) fail("PNG chunk cut short");
    chunks.push_back(PngChunk{at, length, std::string_view(reinterpret_cast<const char*>(&png[at + 4]), 4)});
    at += 12 + std::size_t{length};
  }
  return chunks;
}

// The checksum covers the type and the data but not the length field, so it is computed from the
// position where the type was appended.
void append_chunk(Bytes& out, std::string_view type, const std::uint8_t* data, std::size_t size) {
  append_be32(out, static_cast<std::uint32_t>(size));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data, data + size);
  append_be32(out, static_cast<std::uint32_t>(libdeflate_crc32(0, &out[type_at], out.size() - type_at)));
}

}  // namespace

// Gathers the contents of the IDAT chunks and writes them out again at the first later chunk of
// another type. The compressed stream itself is unchanged, only its cuts move: 10 bytes with a
// piece of 4 become chunks of 4, 4 and 2. Other chunks are copied whole with their old checksums.
Bytes png_with_split_image_data(const Bytes& png, std::size_t piece) {
  if (piece == 0) fail("empty IDAT pieces");
  Bytes data;
  Bytes out(png.begin(), png.begin() + kPngSignatureSize);
  bool written = false;
  const std::vector<PngChunk> chunks = png_chunks(png);
  for (const PngChunk& chunk : chunks) {
    if (chunk.type == "IDAT") {
      data.insert(data.end(), png.begin() + static_cast<std::ptrdiff_t>(chunk.offset + 8),
                  png.begin() + static_cast<std::ptrdiff_t>(chunk.offset + 8 + chunk.length));
      continue;
    }
    // The written flag keeps the data from being repeated before every chunk that follows.
    if (!data.empty() && !written) {
      for (std::size_t at = 0; at < data.size(); at += piece) {
        append_chunk(out, "IDAT", data.data() + at, std::min(piece, data.size() - at));
      }
      written = true;
    }
    out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(chunk.offset),
               png.begin() + static_cast<std::ptrdiff_t>(chunk.offset + 12 + chunk.length));
  }
  if (!written) fail("no IDAT followed by another chunk");
  return out;
}

Bytes png_with_bad_checksum(const Bytes& png, std::string_view chunk_type) {
  const std::vector<PngChunk> chunks = png_chunks(png);
  // Searching from the back finds the last chunk of the type, which matters when there are several
  // IDAT chunks.
  for (auto chunk = chunks.rbegin(); chunk != chunks.rend(); ++chunk) {
    if (chunk->type != chunk_type) continue;
    Bytes out = png;
    // The checksum follows the 4-byte length, the 4-byte type and the data: a chunk at offset 8
    // with 13 data bytes has it at 29.
    const std::size_t crc_at = chunk->offset + 8 + chunk->length;
    for (std::size_t k = 0; k < 4; ++k) out[crc_at + k] ^= 0xFF;
    return out;
  }
  fail("no such PNG chunk");
}

namespace {

Bytes compress_jpeg(std::uint32_t width, std::uint32_t height, const Bytes& samples, int pixel_format, int subsampling,
                    int quality) {
  tjhandle handle = tjInitCompress();
  if (!handle) fail("tjInitCompress");
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // A pitch of 0 means rows without padding. The null buffer makes the library allocate the
  // output, so it must be released with tjFree on both the failing and the successful path.
  const int rc = tjCompress2(handle, samples.data(), static_cast<int>(width), 0, static_cast<int>(height), pixel_format,
                             &buffer, &size, subsampling, quality, TJFLAG_ACCURATEDCT);
  tjDestroy(handle);
  if (rc != 0 || !buffer) {
    tjFree(buffer);
    fail("tjCompress2");
  }
  Bytes jpeg(buffer, buffer + size);
  tjFree(buffer);
  return jpeg;
}

}  // namespace

Bytes jpeg_rgb(std::uint32_t width, std::uint32_t height, const Bytes& rgb, int quality) {
  return compress_jpeg(width, height, rgb, TJPF_RGB, TJSAMP_444, quality);
}

Bytes jpeg_grey(std::uint32_t width, std::uint32_t height, const Bytes& grey, int quality) {
  return compress_jpeg(width, height, grey, TJPF_GRAY, TJSAMP_GRAY, quality);
}

Bytes jpeg_solid(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 3> rgb) {
  Bytes pixels(std::size_t{width} * height * 3);
  for (std::size_t i = 0; i < pixels.size(); i += 3) std::memcpy(&pixels[i], rgb.data(), 3);
  return jpeg_rgb(width, height, pixels);
}

// The variable copied marks where the next kept range starts. A matching segment only moves it
// past its own end, so every segment with that marker is dropped, and the final insert carries
// over the rest of the file, scan data included.
Bytes jpeg_without_segments(const Bytes& jpeg, std::uint8_t marker) {
  Bytes out(jpeg.begin(), jpeg.begin() + 2);
  std::size_t copied = 2;
  for (const Segment& segment : header_segments(jpeg)) {
    if (segment.marker == marker) {
      copied = segment.offset + segment.length;
      continue;
    }
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(copied),
               jpeg.begin() + static_cast<std::ptrdiff_t>(segment.offset + segment.length));
    copied = segment.offset + segment.length;
  }
  out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(copied), jpeg.end());
  return out;
}

// Only the first matching segment gets the junk, and the bytes on either side of it stay as they
// were; a marker that is not found is a failure.
Bytes jpeg_with_junk_before(const Bytes& jpeg, std::uint8_t marker, const Bytes& junk) {
  for (const Segment& segment : header_segments(jpeg)) {
    if (segment.marker != marker) continue;
    Bytes out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(segment.offset));
    out.insert(out.end(), junk.begin(), junk.end());
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(segment.offset), jpeg.end());
    return out;
  }
  fail("marker not found");
}

}  // namespace q::kit
