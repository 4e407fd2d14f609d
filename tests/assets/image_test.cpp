/*
 * Checks picture handling from raw bytes to a premultiplied texture: format detection, reading the
 * size from a header, decoding PNG and JPEG to RGBA, premultiplying in place, and the size cache
 * of an asset store. Inputs are generated in memory, then cut, split or damaged at chosen places,
 * so each case isolates one rule. Reading a size needs only the header, while decoding needs the
 * picture data too, and several inputs pass the first and fail the second. The cache tests resolve
 * a name within a packed store first and then look at the stored entries and the use count.
 */
#include "assets/image.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_store.hpp"
#include "kit/image_writer.hpp"
#include "kit/zip_writer.hpp"

namespace q {
namespace {

using kit::Bytes;

std::unique_ptr<AssetStore> make_store(const kit::ZipWriter& zip) {
  ZipIndexResult index = build_zip_index(zip.finish());
  EXPECT_TRUE(index.archive.has_value()) << index.error;
  return std::make_unique<AssetStore>(std::move(*index.archive));
}

Bytes pixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  return Bytes{r, g, b, a};
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Requires count to be at most data.size(), since the iterator is advanced without a check.
Bytes first_bytes(const Bytes& data, std::size_t count) {
  return Bytes(data.begin(), data.begin() + count);
}

// Samples are raw bytes as PNG lays them out, already packed at bit_depth. The colour types passed
// here are those of the PNG standard: 0 grey, 2 RGB, 4 grey with alpha, 6 RGBA.
kit::PngSpec png_spec(std::uint32_t width, std::uint32_t height, std::uint8_t colour_type, const Bytes& samples,
                      std::uint8_t bit_depth = 8) {
  kit::PngSpec spec;
  spec.width = width;
  spec.height = height;
  spec.colour_type = colour_type;
  spec.bit_depth = bit_depth;
  spec.samples = samples;
  return spec;
}

// Takes the spec by value so that it can wrap a png_spec call directly. For grey pictures only the
// first of the three key values matters, and callers pass 0 for the rest.
kit::PngSpec with_key(kit::PngSpec spec, std::array<std::uint16_t, 3> key) {
  spec.colour_key = key;
  return spec;
}

// Noise compresses badly, so most of the file is scan data.
Bytes noisy_jpeg(std::uint32_t width, std::uint32_t height) {
  // Widening the first factor makes the whole product std::size_t arithmetic instead of 32-bit.
  Bytes rgb(std::size_t{width} * height * 3);
  // The fixed seed gives the same bytes on each run, so the cut positions used by the tests stay
  // meaningful.
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : rgb) {
    // Unsigned overflow wraps modulo 2^32, which this kind of generator relies on. The top byte is
    // taken below because the low bits of such a sequence repeat after short periods.
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return kit::jpeg_rgb(width, height, rgb);
}

// A PNG cut right after its header chunk: the size reads, the pixels do not.
Bytes png_header_only(std::uint32_t width, std::uint32_t height) {
  // The signature takes 8 bytes and the header chunk 25: 4 for its length, 4 for its type, 13 of
  // data and 4 of checksum.
  return first_bytes(kit::png_solid(width, height), 8 + 25);
}

// 32 x 32 grey pictures of noise like those of the standard PNG suite
// (n0g01: 1 bit, n0g08: 8 bits), whose damaged-checksum variants are built
// from them.
Bytes suite_grey(std::uint8_t bit_depth) {
  // Multiplying before dividing matters for 1 bit: 32 * 32 * 1 / 8 is 128 bytes, whereas 1 / 8
  // taken first would be 0. At 8 bits the size is 1024.
  Bytes samples(std::size_t{32} * 32 * bit_depth / 8);
  std::uint32_t state = 777;
  for (std::uint8_t& byte : samples) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return kit::write_png(png_spec(32, 32, 0, samples, bit_depth));
}

// A PNG needs its full 8-byte signature, a JPEG the three bytes FF D8 FF. Nothing after those
// bytes is examined, so a bare signature counts as a PNG even though it could not be decoded.
TEST(ImageFormat, RecognisedFromTheFirstBytesOnly) {
  const Bytes png = kit::png_solid(2, 2);
  const Bytes jpeg = kit::jpeg_solid(2, 2);
  struct Case {
    const char* what;
    Bytes data;
    ImageFormat format;
  };
  const Case cases[] = {
      {"png", png, ImageFormat::Png},
      {"png signature alone", first_bytes(png, 8), ImageFormat::Png},
      {"png signature cut short", first_bytes(png, 7), ImageFormat::Unknown},
      {"jpeg", jpeg, ImageFormat::Jpeg},
      {"jpeg start marker and a marker byte", Bytes{0xFF, 0xD8, 0xFF}, ImageFormat::Jpeg},
      {"jpeg start marker alone", Bytes{0xFF, 0xD8}, ImageFormat::Unknown},
      {"start marker without a marker", Bytes{0xFF, 0xD8, 0x00, 0x00}, ImageFormat::Unknown},
      {"gif", kit::to_bytes("GIF89a\x01\x00\x01\x00"), ImageFormat::Unknown},
      {"empty", Bytes{}, ImageFormat::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(detect_image_format(c.data), c.format) << c.what;
}

TEST(ImageSize, ReadsTheHeaderOfEveryKind) {
  struct Case {
    const char* what;
    Bytes data;
    ImageSize size;
  };
  // Width and height differ in each case, so swapping them would fail. Bytes(6, 7) with
  // parentheses is six samples of value 7, while braces would give two bytes. The noisy JPEG keeps
  // 2000 bytes, enough for its headers but not for its scan.
  const Case cases[] = {
      {"png rgba", kit::png_solid(640, 480), {640, 480}},
      {"png grey", kit::png_grey(3, 2, Bytes(6, 7)), {3, 2}},
      {"png palette", kit::png_palette(5, 1, Bytes(5, 0), {{1, 2, 3}}), {5, 1}},
      {"png header alone", png_header_only(31, 9), {31, 9}},
      {"jpeg", kit::jpeg_solid(33, 17), {33, 17}},
      {"jpeg grey", kit::jpeg_grey(8, 24, Bytes(8 * 24, 90)), {8, 24}},
      {"jpeg whose scan is cut off", first_bytes(noisy_jpeg(40, 30), 2000), {40, 30}},
      {"jpeg with stray bytes before a marker",
       kit::jpeg_with_junk_before(kit::jpeg_solid(12, 10), 0xDB, Bytes{1, 2, 3}),
       {12, 10}},
      {"widest texture", kit::png_solid(65535, 1), {65535, 1}},
  };
  for (const Case& c : cases) {
    const std::optional<ImageSize> size = read_image_size(c.data);
    ASSERT_TRUE(size.has_value()) << c.what;
    EXPECT_EQ(*size, c.size) << c.what;
  }
}

// Without explicit limits a side may be at most 65535, so 65536 is refused while the test above
// accepts 65535. The header checksum counts even when no chunk follows it. A JPEG has to reach its
// frame header, because the size is stored there.
TEST(ImageSize, FailsForDamagedOtherOrOversizedPictures) {
  const Bytes jpeg = kit::jpeg_solid(16, 16);
  struct Case {
    const char* what;
    Bytes data;
  };
  const Case cases[] = {
      {"empty", Bytes{}},
      {"other format", kit::to_bytes("BM not a supported picture")},
      {"png cut inside its header", first_bytes(kit::png_solid(4, 4), 20)},
      {"jpeg cut before its frame header", first_bytes(jpeg, 20)},
      {"jpeg start marker only", Bytes{0xFF, 0xD8, 0xFF}},
      {"png wider than a texture", kit::png_solid(65536, 1)},
      {"png higher than a texture", png_header_only(1, 70000)},
      // As xhdn0g08 of the standard suite.
      {"png header checksum damaged", kit::png_with_bad_checksum(suite_grey(8), "IHDR")},
      {"png header alone, checksum damaged", kit::png_with_bad_checksum(png_header_only(4, 4), "IHDR")},
  };
  for (const Case& c : cases) EXPECT_FALSE(read_image_size(c.data).has_value()) << c.what;
}

// Limits are the longest side, then the pixel count, and both are inclusive. With {16, 1000} a 17
// x 1 picture has only 17 pixels and fails on its side alone. With {65535, 100} the 10 x 10
// picture just fits, and 10 x 11 fails with 110 pixels.
TEST(ImageLimits, AppliedByHeaderReadAndDecode) {
  struct Case {
    const char* what;
    Bytes data;
    ImageLimits limits;
    bool accepted;
  };
  const Case cases[] = {
      {"png at the side limit", kit::png_solid(16, 16), {16, 1000}, true},
      {"png one past the side limit", kit::png_solid(17, 1), {16, 1000}, false},
      {"jpeg one past the side limit", kit::jpeg_solid(1, 17), {16, 1000}, false},
      {"png at the pixel limit", kit::png_solid(10, 10), {65535, 100}, true},
      {"png one row past the pixel limit", kit::png_solid(10, 11), {65535, 100}, false},
      {"jpeg past the pixel limit", kit::jpeg_solid(11, 10), {65535, 100}, false},
  };
  for (const Case& c : cases) {
    // Both entry points must give the same answer, otherwise a picture could be sized and laid out
    // but then refused by the decoder.
    EXPECT_EQ(read_image_size(c.data, c.limits).has_value(), c.accepted) << c.what;
    EXPECT_EQ(decode_image_rgba(c.data, c.limits).has_value(), c.accepted) << c.what;
  }
}

// ASSERT needs a function returning void and leaves only this helper, so the calling test
// continues with its next picture. The label tells which one failed.
void expect_pixels(const std::optional<DecodedImage>& image, std::uint32_t width, std::uint32_t height,
                   const Bytes& rgba, const char* what) {
  ASSERT_TRUE(image.has_value()) << what;
  EXPECT_EQ(image->width, width) << what;
  EXPECT_EQ(image->height, height) << what;
  EXPECT_EQ(image->pixels, rgba) << what;
}

// Each colour type must come out as four bytes per pixel with alpha not multiplied in, so even a
// fully transparent pixel keeps its colour. The 1-bit sample 0xA0 begins with the bits 1, 0, 1 and
// therefore gives white, black, white.
TEST(ImageDecode, PngColourTypesBecomeStraightRgba) {
  const Bytes rgba = concat({pixel(255, 0, 0, 255), pixel(0, 255, 0, 128), pixel(0, 0, 255, 0), pixel(10, 20, 30, 1)});
  expect_pixels(decode_image_rgba(kit::png_rgba(2, 2, rgba)), 2, 2, rgba, "rgba kept unpremultiplied");

  expect_pixels(decode_image_rgba(kit::png_rgb(2, 1, Bytes{1, 2, 3, 4, 5, 6})), 2, 1,
                concat({pixel(1, 2, 3, 255), pixel(4, 5, 6, 255)}), "rgb gets alpha 255");

  expect_pixels(decode_image_rgba(kit::png_grey(2, 1, Bytes{0, 200})), 2, 1,
                concat({pixel(0, 0, 0, 255), pixel(200, 200, 200, 255)}), "grey");

  expect_pixels(decode_image_rgba(kit::write_png(png_spec(2, 1, 4, {50, 60, 70, 80}))), 2, 1,
                concat({pixel(50, 50, 50, 60), pixel(70, 70, 70, 80)}), "grey with alpha");

  // Palette with tRNS shorter than the palette: later entries are opaque.
  expect_pixels(decode_image_rgba(
                    kit::png_palette(3, 1, Bytes{2, 0, 1}, {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, Bytes{0, 128})),
                3, 1, concat({pixel(70, 80, 90, 255), pixel(10, 20, 30, 0), pixel(40, 50, 60, 128)}),
                "palette with transparency");

  // A pixel equal to the key gets alpha 0 but keeps its colour values, and the others become
  // opaque.
  expect_pixels(decode_image_rgba(kit::write_png(with_key(png_spec(2, 1, 2, {1, 2, 3, 9, 9, 9}), {1, 2, 3}))), 2, 1,
                concat({pixel(1, 2, 3, 0), pixel(9, 9, 9, 255)}), "rgb colour key");

  expect_pixels(decode_image_rgba(kit::write_png(with_key(png_spec(2, 1, 0, {7, 8}), {8, 0, 0}))), 2, 1,
                concat({pixel(7, 7, 7, 255), pixel(8, 8, 8, 0)}), "grey colour key");

  // 16-bit samples, big-endian in the file: the high byte is kept.
  expect_pixels(
      decode_image_rgba(kit::write_png(png_spec(1, 1, 6, {0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF, 0x80, 0x01}, 16))), 1, 1,
      pixel(0x12, 0xAB, 0x00, 0x80), "16-bit rgba");

  // 1-bit grey: 0 and 1 scale to 0 and 255.
  expect_pixels(decode_image_rgba(kit::write_png(png_spec(3, 1, 0, {0xA0}, 1))), 3, 1,
                concat({pixel(255, 255, 255, 255), pixel(0, 0, 0, 255), pixel(255, 255, 255, 255)}), "1-bit grey");
}

// A width of 9 runs past the 8-pixel tile of PNG interlacing and a height of 7 falls short of it,
// so the passes have uneven sizes.
TEST(ImageDecode, InterlacedPngMatchesTheSamePictureNotInterlaced) {
  Bytes rgba(9 * 7 * 4);
  // The factor 37 is odd, so its multiples modulo 256 repeat only after 256 steps. All 252 bytes
  // of the picture are therefore distinct, and a misplaced one cannot go unnoticed.
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 37 + 11);
  kit::PngSpec spec = png_spec(9, 7, 6, rgba);
  spec.interlaced = true;
  const Bytes interlaced = kit::write_png(spec);
  expect_pixels(decode_image_rgba(interlaced), 9, 7, rgba, "interlaced");
}

TEST(ImageDecode, PngImageDataSplitIntoChunksDecodesTheSame) {
  const Bytes whole = suite_grey(1);
  const Bytes split = kit::png_with_split_image_data(whole, 32);
  // Each further chunk costs 12 bytes for length, type and checksum, so growth by 24 means at
  // least two were added. Without this check the test could pass on data that was never split.
  ASSERT_GE(split.size(), whole.size() + 2 * 12) << "at least three image-data chunks";
  const std::optional<DecodedImage> expected = decode_image_rgba(whole);
  ASSERT_TRUE(expected.has_value());
  expect_pixels(decode_image_rgba(split), 32, 32, expected->pixels, "split image data");
}

// JPEG is lossy, so colours are compared within a small tolerance. Alpha does not come from the
// file and must be exactly 255. A grey picture has to give three identical channels, whatever the
// rounding of the value itself.
TEST(ImageDecode, JpegGivesOpaqueRgba) {
  const std::optional<DecodedImage> colour = decode_image_rgba(kit::jpeg_solid(16, 8, {200, 100, 50}));
  ASSERT_TRUE(colour.has_value());
  ASSERT_EQ(colour->pixels.size(), 16u * 8u * 4u);
  for (std::size_t i = 0; i < colour->pixels.size(); i += 4) {
    EXPECT_NEAR(colour->pixels[i], 200, 3);
    EXPECT_NEAR(colour->pixels[i + 1], 100, 3);
    EXPECT_NEAR(colour->pixels[i + 2], 50, 3);
    ASSERT_EQ(colour->pixels[i + 3], 255);
  }
  const std::optional<DecodedImage> grey = decode_image_rgba(kit::jpeg_grey(8, 8, Bytes(64, 77)));
  ASSERT_TRUE(grey.has_value());
  for (std::size_t i = 0; i < grey->pixels.size(); i += 4) {
    EXPECT_EQ(grey->pixels[i], grey->pixels[i + 1]);
    EXPECT_EQ(grey->pixels[i], grey->pixels[i + 2]);
    EXPECT_NEAR(grey->pixels[i], 77, 2);
    ASSERT_EQ(grey->pixels[i + 3], 255);
  }
}

// A damaged but recoverable scan still yields a full-size picture. Only the dimensions and the
// buffer length are compared, as the pixels after a cut have no expected value here.
TEST(ImageDecode, JpegWithOnlyWarningsCountsAsDecoded) {
  // Noise makes the scan the bulk of the file, so cutting at half the length lands within it and
  // leaves the headers whole.
  const Bytes jpeg = noisy_jpeg(64, 48);
  struct Case {
    const char* what;
    Bytes data;
  };
  const Case cases[] = {
      {"scan cut off (premature end)", first_bytes(jpeg, jpeg.size() / 2)},
      {"end marker missing", first_bytes(jpeg, jpeg.size() - 2)},
      {"stray bytes before the quantisation tables", kit::jpeg_with_junk_before(jpeg, 0xDB, Bytes{0x00, 0x11, 0x22})},
  };
  for (const Case& c : cases) {
    const std::optional<DecodedImage> image = decode_image_rgba(c.data);
    ASSERT_TRUE(image.has_value()) << c.what;
    EXPECT_EQ(image->width, 64u) << c.what;
    EXPECT_EQ(image->height, 48u) << c.what;
    EXPECT_EQ(image->pixels.size(), 64u * 48u * 4u) << c.what;
  }
}

TEST(ImageDecode, FailsForDamagedPictures) {
  const Bytes png = kit::png_solid(32, 32, {1, 2, 3, 4});
  Bytes png_bad_data = png;
  // Offset 43: the signature (8), the header chunk (25), the length and type of the data chunk
  // (8), then 2 more bytes to get past the zlib header into the compressed data.
  png_bad_data[8 + 25 + 8 + 2] ^= 0x5A;  // inside the first IDAT chunk: its checksum no longer holds
  Bytes png_bad_header_crc = png;
  // Offset 29 is the first checksum byte: the signature (8), the chunk's length and type (8) and
  // its 13 data bytes come before it.
  png_bad_header_crc[8 + 8 + 13] ^= 0xFF;  // the IHDR checksum, checked once the next chunk is read
  const Bytes jpeg = kit::jpeg_solid(16, 16);
  // Marker 0xDB introduces the quantisation tables, without which the coefficients cannot be
  // turned back into samples.
  const Bytes jpeg_no_tables = kit::jpeg_without_segments(jpeg, 0xDB);
  struct Case {
    const char* what;
    Bytes data;
  };
  // A PNG has to be whole for decoding: a bad checksum in the header, in the first or last data
  // chunk or in the end chunk rejects it, even where the pixels themselves could be recovered.
  const Case cases[] = {
      {"other format", kit::to_bytes("GIF89a")},
      {"png header alone", png_header_only(8, 8)},
      {"png cut inside its image data", first_bytes(png, png.size() - 20)},
      {"png image data damaged", png_bad_data},
      {"png header checksum damaged", png_bad_header_crc},
      {"png header checksum damaged, 8-bit grey", kit::png_with_bad_checksum(suite_grey(8), "IHDR")},
      // As xcsn0g01 of the standard suite: the image data is whole, only the
      // checksum after it fails, which the decode alone never reads.
      {"png last image-data checksum damaged", kit::png_with_bad_checksum(suite_grey(1), "IDAT")},
      {"png last of several image-data checksums damaged",
       kit::png_with_bad_checksum(kit::png_with_split_image_data(suite_grey(1), 32), "IDAT")},
      {"png end chunk checksum damaged", kit::png_with_bad_checksum(suite_grey(1), "IEND")},
      {"jpeg without quantisation tables", jpeg_no_tables},
      // The stray bytes raise a warning first; the missing tables then fail
      // the decode, which must not pass as a mere warning.
      {"jpeg warning then fatal error", kit::jpeg_with_junk_before(jpeg_no_tables, 0xC0, Bytes{0x01, 0x02})},
      {"jpeg start marker only", Bytes{0xFF, 0xD8, 0xFF}},
  };
  for (const Case& c : cases) EXPECT_FALSE(decode_image_rgba(c.data).has_value()) << c.what;
}

// Each colour becomes colour * alpha / 255 rounded to nearest, and alpha stays as it is. For 128
// at alpha 128 that is 64.25, so 64; 254 at alpha 254 is just above 253; 1 at alpha 1 is far below
// one half and becomes 0. Alpha 0 clears the colour.
TEST(Premultiply, RoundsToNearest) {
  struct Case {
    Bytes in;
    Bytes out;
  };
  const Case cases[] = {
      {pixel(255, 128, 0, 128), pixel(128, 64, 0, 128)}, {pixel(254, 254, 254, 254), pixel(253, 253, 253, 254)},
      {pixel(200, 200, 200, 0), pixel(0, 0, 0, 0)},      {pixel(1, 1, 1, 1), pixel(0, 0, 0, 1)},
      {pixel(255, 255, 255, 1), pixel(1, 1, 1, 1)},      {pixel(12, 34, 56, 255), pixel(12, 34, 56, 255)},
  };
  for (const Case& c : cases) {
    // Premultiplying works in place, so the constant case is copied first.
    Bytes pixels = c.in;
    premultiply_rgba(pixels);
    EXPECT_EQ(pixels, c.out);
  }
}

TEST(Premultiply, EveryChannelAndAlphaEqualsTheRoundedProduct) {
  Bytes pixels;
  // The counters are unsigned rather than bytes, because a byte would wrap from 255 to 0 and the
  // loop would not end.
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned c = 0; c < 256; ++c) {
      const auto v = static_cast<std::uint8_t>(c);
      pixels.insert(pixels.end(), {v, v, v, static_cast<std::uint8_t>(a)});
    }
  }
  premultiply_rgba(pixels);
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned c = 0; c < 256; ++c) {
      // This index follows the order of the filling loops, alpha outside and colour inside. Alpha
      // 1 with colour 2 is pixel 258, at byte 1032.
      const std::size_t i = (a * 256 + c) * 4;
      // No product lies exactly halfway between two integers, because 255 is odd, so the rounding
      // direction for ties cannot affect the expected value.
      const auto expected = static_cast<unsigned>(std::lround(c * a / 255.0));
      ASSERT_EQ(pixels[i], expected) << "c " << c << " a " << a;
      ASSERT_EQ(pixels[i + 3], a);
    }
  }
}

// Seven bytes hold one full pixel and three left over. The full pixel is cleared by its alpha of
// 0, and the rest must be neither changed nor read as a pixel.
TEST(Premultiply, LeavesATrailingPartialPixelAlone) {
  Bytes pixels = concat({pixel(100, 100, 100, 0), Bytes{9, 9, 9}});
  premultiply_rgba(pixels);
  EXPECT_EQ(pixels, concat({pixel(0, 0, 0, 0), Bytes{9, 9, 9}}));
}

// A name resolves to its variant under hd/ when there is one, otherwise to the plain entry, and
// the resolved name comes back with the size. A picture that cannot be sized is stored as an empty
// value, so its failure is also answered from the cache.
TEST(ImageSizeCached, ResolvesReadsAndRemembers) {
  kit::ZipWriter zip;
  zip.add_asset("title.png", kit::png_solid(640, 480));
  zip.add_asset("both.png", kit::png_solid(10, 10));
  zip.add_asset("hd/both.png", kit::png_solid(20, 20));
  zip.add_asset("hd/hdonly.png", kit::png_solid(6, 4));
  zip.add_asset("photo.png", kit::jpeg_solid(12, 8));  // the name does not decide the format
  zip.add_asset("damaged.png", png_header_only(30, 40));
  zip.add_asset("broken.png", kit::to_bytes("not a picture"));
  auto store = make_store(zip);

  struct Case {
    const char* name;
    std::optional<std::string> resolved;
    Vec2 size;
  };
  const Case cases[] = {
      {"title.png", "title.png", {640, 480}},   {"both.png", "hd/both.png", {20, 20}},
      {"hdonly.png", "hd/hdonly.png", {6, 4}},  {"photo.png", "photo.png", {12, 8}},
      {"damaged.png", "damaged.png", {30, 40}},  // sized from its header, though it cannot be decoded
      {"broken.png", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    // The first round fills the cache and the second is served from it; both must give the same
    // result.
    for (int round = 0; round < 2; ++round) {
      const std::optional<CachedImageSize> found = image_size_cached(*store, c.name);
      // The call has to end its own use of the cache before returning, on failure as well as on
      // success.
      EXPECT_EQ(store->image_sizes.uses(), 0) << c.name;
      if (!c.resolved) {
        EXPECT_FALSE(found.has_value()) << c.name;
        continue;
      }
      ASSERT_TRUE(found.has_value()) << c.name;
      EXPECT_EQ(found->name, *c.resolved) << c.name;
      EXPECT_EQ(found->size, c.size) << c.name;
    }
  }

  const auto cache = store->image_sizes.reading();
  EXPECT_EQ(cache->size(), 6u);
  ASSERT_TRUE(cache->contains("broken.png"));
  EXPECT_FALSE(cache->at("broken.png").has_value());  // the failure is remembered
  EXPECT_TRUE(cache->contains("hd/both.png"));
  EXPECT_FALSE(cache->contains("both.png"));  // keyed by the resolved name
}

// A name that resolves to no entry gives nothing to key the cache by, so it is not remembered,
// unlike broken.png above, which exists but cannot be sized.
TEST(ImageSizeCached, MissingPictureLeavesTheCacheAlone) {
  kit::ZipWriter zip;
  zip.add_asset("other.png", kit::png_solid(1, 1));
  auto store = make_store(zip);
  // A reading use in progress would make any change fatal: the cache must not be touched.
  const auto held = store->image_sizes.reading();
  EXPECT_FALSE(image_size_cached(*store, "missing.png").has_value());
  EXPECT_TRUE(held->empty());
}

TEST(ImageSizeCached, CachedValueIsUsedWithoutReadingAgain) {
  kit::ZipWriter zip;
  zip.add_asset("pic.png", kit::png_solid(8, 8));
  auto store = make_store(zip);
  // The planted 100 x 50 differs from the real 8 x 8, so the result shows which one was used. The
  // changing use is a temporary that ends with this statement, before the lookup below.
  store->image_sizes.changing()->emplace("pic.png", Vec2{100, 50});
  const std::optional<CachedImageSize> found = image_size_cached(*store, "pic.png");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->size, (Vec2{100, 50}));
}

// The picture exists but is not cached yet, so its size has to be stored while the reading handle
// is still held. The expected message contains the name of the cache.
TEST(ImageSizeCachedDeathTest, UseDuringAnotherUseIsFatal) {
  kit::ZipWriter zip;
  zip.add_asset("pic.png", kit::png_solid(8, 8));
  auto store = make_store(zip);
  EXPECT_DEATH(
      {
        const auto held = store->image_sizes.reading();
        image_size_cached(*store, "pic.png");
      },
      "image_sizes");
}

TEST(ImageEndToEnd, PictureFromThePackageDecodesAndPremultiplies) {
  const Bytes rgba =
      concat({pixel(255, 128, 0, 128), pixel(10, 20, 30, 255), pixel(200, 200, 200, 0), pixel(255, 255, 255, 1)});
  kit::ZipWriter zip;
  // The 1 x 1 plain picture is a decoy: using it instead of the hd variant would fail the size
  // check.
  zip.add_asset("button.png", kit::png_solid(1, 1));
  zip.add_asset("hd/button.png", kit::png_rgba(2, 2, rgba));
  auto store = make_store(zip);

  const std::optional<CachedImageSize> sized = image_size_cached(*store, "button.png");
  ASSERT_TRUE(sized.has_value());
  EXPECT_EQ(sized->name, "hd/button.png");
  EXPECT_EQ(sized->size, (Vec2{2, 2}));

  // The bytes are read under the resolved name, so they belong to the same picture whose size was
  // reported.
  const std::optional<Bytes> bytes = read_asset(*store, sized->name);
  ASSERT_TRUE(bytes.has_value());
  std::optional<DecodedImage> image = decode_image_rgba(*bytes);
  ASSERT_TRUE(image.has_value());
  // Decoding returns straight alpha, so this step has to follow it exactly once; a second pass
  // would darken translucent pixels again.
  premultiply_rgba(image->pixels);
  EXPECT_EQ(image->pixels,
            concat({pixel(128, 64, 0, 128), pixel(10, 20, 30, 255), pixel(0, 0, 0, 0), pixel(1, 1, 1, 1)}));
}

}  // namespace
}  // namespace q
