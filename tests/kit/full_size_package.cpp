/*
 * Builds large test packages by writing the small game package's assets first and then bigger
 * entries under the same names, which win on lookup. Originals are read back out of the small
 * package's zip bytes, so pictures keep their old pixels and skeleton files their old content.
 * Each build draws its noise from one generator with a fixed seed, so changing the order of the
 * steps changes the bytes. The full-size build keeps a tally of what it has added, and the gallery
 * pictures come last because they fill the remainder.
 */
#include "kit/full_size_package.hpp"

#include <libdeflate.h>
#include <spng.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/armature_writer.hpp"
#include "kit/game_package.hpp"
#include "kit/image_writer.hpp"
#include "kit/ogg_writer.hpp"

namespace q::kit {

namespace {

// Zip fields are little-endian and may sit at odd offsets, so they are put together byte by byte.
// The caller must make sure that the bytes exist.
std::uint32_t get16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}
std::uint32_t get32(const Bytes& b, std::size_t at) {
  return get16(b, at) | get16(b, at + 2) << 16;
}

// The uncompressed bytes of an asset of a package that ZipWriter wrote (no
// comment, stored or deflated entries); the last entry of that name wins, as
// in the game's index.
std::optional<Bytes> asset_of(const Bytes& zip, std::string_view name) {
  if (zip.size() < 22) return std::nullopt;
  // With no comment the zip's end record is exactly 22 bytes long, so it can be found without a
  // search. Its fields at 10 and 16 give the entry count and the start of the central directory.
  const std::size_t end = zip.size() - 22;
  if (get32(zip, end) != 0x06054b50) return std::nullopt;
  const std::string wanted = "assets/" + std::string(name);
  std::size_t at = get32(zip, end + 16);
  std::optional<Bytes> found;
  for (std::uint32_t i = 0, count = get16(zip, end + 10); i < count; ++i) {
    const std::uint32_t method = get16(zip, at + 10);
    const std::uint32_t compressed = get32(zip, at + 20);
    const std::uint32_t size = get32(zip, at + 24);
    const std::uint32_t name_size = get16(zip, at + 28);
    const std::uint32_t local = get32(zip, at + 42);
    const std::string_view entry(reinterpret_cast<const char*>(zip.data() + at + 46), name_size);
    if (entry == wanted) {
      // The local header has name and extra lengths of its own, which may differ from the central
      // ones. With a 16-byte name and no extra field the data starts at local + 30 + 16.
      const std::size_t data = local + 30 + get16(zip, local + 26) + get16(zip, local + 28);
      Bytes out(size);
      if (method == 0) {
        std::copy_n(zip.begin() + static_cast<std::ptrdiff_t>(data), size, out.begin());
      } else {
        libdeflate_decompressor* d = libdeflate_alloc_decompressor();
        // With a null last argument libdeflate accepts only output that fills the buffer exactly,
        // so a wrong size counts as a failure.
        const auto r = libdeflate_deflate_decompress(d, zip.data() + data, compressed, out.data(), size, nullptr);
        libdeflate_free_decompressor(d);
        if (r != LIBDEFLATE_SUCCESS) return std::nullopt;
      }
      found = std::move(out);
    }
    // A central entry is 46 fixed bytes followed by its name, extra field and comment.
    at += 46 + name_size + get16(zip, at + 30) + get16(zip, at + 32);
  }
  return found;
}

struct Rgba {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Bytes pixels;
};

// Any failure, empty input included, gives a 0 by 0 picture without pixels. The padding code
// depends on this when a sheet has no original.
Rgba decode_png(const Bytes& png) {
  Rgba out;
  spng_ctx* ctx = spng_ctx_new(0);
  spng_ihdr ihdr{};
  std::size_t size = 0;
  if (spng_set_png_buffer(ctx, png.data(), png.size()) == 0 && spng_get_ihdr(ctx, &ihdr) == 0 &&
      spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
    out.pixels.resize(size);
    if (spng_decode_image(ctx, out.pixels.data(), size, SPNG_FMT_RGBA8, 0) == 0) {
      out.width = ihdr.width;
      out.height = ihdr.height;
    } else {
      out.pixels.clear();
    }
  }
  spng_ctx_free(ctx);
  return out;
}

// Each draw supplies eight bytes, lowest first, so the result does not depend on the machine's
// byte order. The tail takes one draw per byte: 13 bytes use one draw for the first eight and five
// more for the rest.
void fill_noise(std::uint8_t* at, std::size_t n, std::mt19937_64& rng) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t v = rng();
    for (int k = 0; k < 8; ++k) at[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
  }
  for (; i < n; ++i) at[i] = static_cast<std::uint8_t>(rng());
}

// A picture of the given size holding the original in its top left corner,
// so the frames of a sheet keep their pixels, then rows of noise covering
// `noise_share` of the picture; the rest is transparent.
Bytes padded_picture(const Bytes& original, std::uint32_t width, std::uint32_t height, double noise_share,
                     std::mt19937_64& rng) {
  const Rgba o = decode_png(original);
  Bytes pixels(std::size_t{width} * height * 4, 0);
  // An original larger than the new picture is cut off at the right and bottom.
  const std::uint32_t copy_width = std::min(o.width, width);
  const std::uint32_t copy_height = std::min(o.height, height);
  for (std::uint32_t y = 0; y < copy_height; ++y) {
    // Rows are copied one at a time because the two pictures have different row lengths.
    std::copy_n(o.pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * o.width * 4), copy_width * 4,
                pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t{y} * width * 4));
  }
  const auto noise_rows = static_cast<std::uint32_t>(static_cast<double>(height) * noise_share);
  // At height 2048 a share of 0.35 gives 716 noise rows, so under a 64-row original the noise ends
  // at row 780. The clamp lets a share of 1.0 mean everything below the original.
  const std::uint32_t last = std::min(height, copy_height + noise_rows);
  fill_noise(pixels.data() + std::size_t{copy_height} * width * 4, std::size_t{last - copy_height} * width * 4, rng);
  return png_rgba(width, height, pixels);
}

struct PaddedPicture {
  std::string_view name;
  std::uint32_t width;
  std::uint32_t height;
};

// The sprite sheets' pictures at the texture sizes of the real sheets.
constexpr PaddedPicture kSheetPictures[] = {
    {"merge.png", 2048, 2048},     {"merge_summer.png", 2048, 2048}, {"merge_firework.png", 2048, 2048},
    {"gamesheet.png", 2048, 2048}, {"backgrounds.png", 2048, 2048},  {"gthumb.png", 1024, 1024},
};
// A third of a real sheet's picture does not compress.
constexpr double kSheetNoiseShare = 0.35;

// The gallery's pictures take the rest of the package's size.
constexpr std::string_view kGalleryPictures[] = {"gi/pic00.png", "gi/pic05.png", "hd/gi/pic05.png",
                                                 "gi/pic06.png", "gi/pic07.png", "gi/voice04.png"};
constexpr std::uint32_t kGalleryPictureWidth = 1280;

constexpr std::string_view kMusic[] = {"bgmogg/bgm0.ogg", "bgmogg/bgm1.ogg", "bgmogg/bgm2.ogg",
                                       "bgmogg/gallery_song.ogg"};
constexpr std::uint32_t kMusicRate = 44100;
// Twelve seconds, which is 529,200 frames.
constexpr std::size_t kMusicFrames = std::size_t{kMusicRate} * 12;

// Noise under a tone, so the encoder cannot shrink it to nothing.
Bytes music(float pitch, std::mt19937_64& rng) {
  std::vector<float> samples = sine_samples(kMusicRate, 2, kMusicFrames, pitch, 0.3f);
  std::uniform_real_distribution<float> noise(-0.2f, 0.2f);
  for (float& s : samples) s += noise(rng);
  return write_ogg_vorbis(samples, 2, kMusicRate);
}

// The '[' and the matching ']' of the array under `key` in a JSON text.
std::optional<std::pair<std::size_t, std::size_t>> json_array(const std::string& text, std::string_view key) {
  std::string quoted(1, '"');
  quoted.append(key).push_back('"');
  // The first match is taken, so the quoted key must not occur earlier in the text, for instance
  // as a value.
  const std::size_t k = text.find(quoted);
  if (k == std::string::npos) return std::nullopt;
  const std::size_t open = text.find('[', k);
  if (open == std::string::npos) return std::nullopt;
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        // Skips the escaped character, so that an escaped quote does not end the string.
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // Brackets and braces share one counter, which is enough for well-formed JSON. In
      // [{"a":"]"}] the depth runs 1, 2, 1, 0, and the bracket inside the string is not counted.
      ++depth;
    } else if (c == ']' || c == '}') {
      if (--depth == 0) return std::pair{open, i};
    }
  }
  return std::nullopt;
}

// A second skeleton of a character, the size of a real one: many bones,
// each with two displays, and many movements keyed on every bone.
std::string costume_file(const std::string& name) {
  // These sizes multiply to 32 * 24 * 6 = 4608 key frames per costume.
  constexpr int kBones = 32;
  constexpr int kMovements = 24;
  constexpr int kKeys = 6;
  ArmatureSpec a;
  a.name = name + "_costume";
  for (int b = 0; b < kBones; ++b) {
    ArmatureBoneSpec bone;
    bone.name = "bone" + std::to_string(b);
    bone.transform.x = 3.5 * b;
    bone.transform.y = -1.25 * b;
    bone.z = b;
    for (int d = 0; d < 2; ++d) bone.displays.push_back({a.name + "_" + bone.name + "_" + std::to_string(d), {}});
    a.bones.push_back(bone);
  }
  for (int m = 0; m < kMovements; ++m) {
    ArmatureMovementSpec movement;
    movement.name = "movement" + std::to_string(m);
    // The duration is 60, while the keys sit at frames 0, 10 and so on up to 50.
    movement.duration = 10 * kKeys;
    movement.blend_duration = 4;
    movement.looping = m % 2 == 0;
    for (int b = 0; b < kBones; ++b) {
      ArmatureMovementBoneSpec track;
      track.name = "bone" + std::to_string(b);
      for (int k = 0; k < kKeys; ++k) {
        ArmatureFrameSpec f;
        f.frame_index = 10 * k;
        f.transform.x = 0.5 * (m + b + k);
        f.transform.y = -0.25 * (m * k + b);
        f.transform.skew_x = f.transform.skew_y = 0.01 * k;
        // Alternates between the two displays that each bone was given above, so the index stays
        // in range.
        f.display_index = k % 2;
        f.z = b;
        track.frames.push_back(f);
      }
      movement.bones.push_back(std::move(track));
    }
    a.movements.push_back(std::move(movement));
  }
  ArmatureFileSpec file;
  file.armatures.push_back(std::move(a));
  return write_armature_file(file);
}

// The character's armature file with its costume's skeleton and movements
// added to its arrays.
std::string grown_armature_file(std::string original, const std::string& name) {
  const std::string costume = costume_file(name);
  std::vector<std::pair<std::size_t, std::string>> inserts;
  for (const std::string_view key : {"armature_data", "animation_data"}) {
    const auto into = json_array(original, key);
    const auto from = json_array(costume, key);
    // If either text lacks the array, that key is passed over and the other can still be merged.
    if (!into || !from) continue;
    const std::string items = costume.substr(from->first + 1, from->second - from->first - 1);
    // A comma is needed only when the array already holds something; after an empty one it would
    // break the JSON.
    const bool empty = original.find_first_not_of(" \t\r\n", into->first + 1) == into->second;
    inserts.emplace_back(into->second, (empty ? "" : ",") + items);
  }
  // Both positions were measured in the unchanged text. Inserting at the later one first keeps the
  // earlier one valid.
  std::sort(inserts.begin(), inserts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [at, text] : inserts) original.insert(at, text);
  return original;
}

Bytes build_full_size_package() {
  std::mt19937_64 rng(80);
  const Bytes base = game_package();
  ZipWriter w;
  // The base assets have to go in first, because the last entry of a name is the one that counts.
  add_game_assets(w);
  // What the entries below add to the base package, roughly.
  std::size_t size = base.size();
  const auto add = [&](std::string_view name, Bytes data, std::uint16_t method) {
    // Deflated entries are compressed here just to learn their size, and this must happen before
    // the data is moved into the writer. Zip headers are not counted.
    size += method == 0 ? data.size() : deflate_raw(data).size();
    w.add_asset(name, std::move(data), method);
  };
  for (const PaddedPicture& p : kSheetPictures) {
    add(p.name, padded_picture(asset_of(base, p.name).value_or(Bytes{}), p.width, p.height, kSheetNoiseShare, rng), 0);
  }
  for (const std::string& name : game_armature_names()) {
    const std::string file = name + ".ExportJson";
    const std::optional<Bytes> original = asset_of(base, file);
    if (!original) continue;
    add(file, to_bytes(grown_armature_file(std::string(original->begin(), original->end()), name)), 8);
  }
  float pitch = 200.0f;
  for (const std::string& name : preloaded_sound_names()) {
    // Only sounds that the base package lacks are made. The pitch moves on either way, so a
    // sound's tone depends on its place in the list and not on which others exist.
    if (!asset_of(base, name)) add(name, sine_ogg(22050, 1, 11025, pitch), 0);
    pitch += 15.0f;
  }
  for (const std::string_view name : kMusic) add(name, music(pitch += 40.0f, rng), 0);
  // Whole noise pictures fill what is left.
  const std::size_t left = size < kFullSizePackageBytes ? kFullSizePackageBytes - size : 0;
  const std::size_t per_picture = left / std::size(kGalleryPictures);
  // Noise hardly compresses, so raw bytes are a good estimate of file size. A row takes 1280 * 4 =
  // 5120 bytes, so a share of 10,240,000 bytes gives 2000 rows.
  const auto noise_rows = static_cast<std::uint32_t>(per_picture / (kGalleryPictureWidth * 4));
  for (const std::string_view name : kGalleryPictures) {
    const Bytes original = asset_of(base, name).value_or(Bytes{});
    // The noise rows are added below the original's own height, so its rows are all kept.
    const std::uint32_t height = decode_png(original).height + noise_rows;
    add(name, padded_picture(original, kGalleryPictureWidth, height, 1.0, rng), 0);
  }
  return w.finish();
}

}  // namespace

Bytes full_size_package() {
  // Built once, on the first call, since the build is costly. Callers get a copy and may change it
  // freely.
  static const Bytes package = build_full_size_package();
  return package;
}

Bytes tall_sheet_package() {
  static const Bytes package = [] {
    std::mt19937_64 rng(4096);
    ZipWriter w;
    add_game_assets(w);
    const Bytes sheet = asset_of(game_package(), "merge_firework.png").value_or(Bytes{});
    const std::uint32_t width = decode_png(sheet).width;
    // A noise share of 0.0 leaves the added rows transparent and draws nothing from the generator.
    // Keeping the sheet's width means that only its height changes.
    w.add_asset("merge_firework.png", padded_picture(sheet, width, kTallSheetHeight, 0.0, rng), 0);
    return w.finish();
  }();
  return package;
}

}  // namespace q::kit
