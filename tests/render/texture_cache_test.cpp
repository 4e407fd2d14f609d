#include "render/texture_cache.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "assets/asset_store.hpp"
#include "kit/image_writer.hpp"
#include "kit/zip_writer.hpp"
#include "node/package_pictures.hpp"
#include "render/recording_backend.hpp"

namespace q {
namespace {

ApkArchive package_of(const kit::ZipWriter& zip) {
  ZipIndexResult result = build_zip_index(zip.finish());
  EXPECT_TRUE(result.archive) << result.error;
  return std::move(*result.archive);
}

kit::ZipWriter sample_package() {
  kit::ZipWriter zip;
  zip.add_asset("half.png", kit::png_rgba(2, 1, {255, 128, 0, 128, 10, 20, 30, 255}));
  zip.add_asset("font.png", kit::png_solid(2, 2));
  zip.add_asset("wide.png", kit::png_solid(9, 2));
  zip.add_asset("broken.png", kit::Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0});
  zip.add_asset("photo.jpg", kit::jpeg_solid(3, 2, {200, 100, 50}));
  // Rows of red 0, 50, 100, 150 and 200.
  kit::Bytes tall;
  for (std::uint8_t row = 0; row < 5; ++row) {
    const std::uint8_t r = static_cast<std::uint8_t>(row * 50);
    tall.insert(tall.end(), {r, 0, 0, 255, r, 0, 0, 255});
  }
  zip.add_asset("tall.png", kit::png_rgba(2, 5, tall));
  return zip;
}

struct CacheFixture : ::testing::Test {
  CacheFixture() : store(package_of(sample_package())) {
    auto backend = std::make_unique<RecordingBackend>();
    gpu = backend.get();
    batch = new_sprite_batch(std::move(backend));
    created_at_start = gpu->textures.size();
  }

  static SharedName name(const char* text) { return std::make_shared<const std::string>(text); }
  std::size_t created() const { return gpu->textures.size() - created_at_start; }

  AssetStore store;
  PackagePictures pictures{store};
  RecordingBackend* gpu = nullptr;
  SpriteBatch batch;
  TextureCache cache;
  std::size_t created_at_start = 0;
};

TEST_F(CacheFixture, PictureIsUploadedPremultipliedOnce) {
  const SharedName first = name("half.png");
  const LoadedTexture loaded = load_texture_by_name(cache, batch, pictures, first);
  ASSERT_TRUE(loaded.texture);
  EXPECT_EQ(loaded.width, 2.0f);
  EXPECT_EQ(loaded.height, 1.0f);
  const auto& texture = gpu->textures.at(loaded.texture.id);
  EXPECT_EQ(texture.pixels, (std::vector<std::uint8_t>{128, 64, 0, 128, 10, 20, 30, 255}));
  EXPECT_EQ(texture.filter, TextureFilter::Linear);

  // Another shared copy of the same text hits the same entry, which keeps
  // the first name.
  EXPECT_EQ(load_texture_by_name(cache, batch, pictures, name("half.png")), loaded);
  EXPECT_EQ(created(), 1u);
  ASSERT_EQ(cache.entries.size(), 1u);
  EXPECT_EQ(cache.entries.begin()->first, first);

  const LoadedTexture jpeg = load_texture_by_name(cache, batch, pictures, name("photo.jpg"));
  ASSERT_TRUE(jpeg.texture);
  EXPECT_EQ(gpu->textures.at(jpeg.texture.id).pixels.size(), 3u * 2 * 4);
}

TEST_F(CacheFixture, FailedPicturesAreRememberedWithoutTexture) {
  gpu->max_texture_side = 8;  // "wide.png" is 9 pixels wide
  for (const char* failing : {"missing.png", "broken.png", "wide.png"}) {
    for (int draw = 0; draw < 2; ++draw) {
      EXPECT_FALSE(load_texture_by_name(cache, batch, pictures, name(failing)).texture) << failing;
    }
    const auto entry = cache.entries.find(name(failing));
    ASSERT_NE(entry, cache.entries.end()) << failing;
    EXPECT_FALSE(entry->second.loaded.texture);
  }
  EXPECT_EQ(cache.entries.size(), 3u);
  EXPECT_EQ(created(), 0u);
  EXPECT_FALSE(load_texture_by_name(cache, batch, pictures, nullptr).texture);
}

TEST_F(CacheFixture, NearestFilterFromTheFirstDraw) {
  add_nearest_texture(store, "font.png");
  queue_quad(batch, GpuTexture{}, {}, {}, {});
  gpu->log.clear();
  const LoadedTexture loaded = load_texture_by_name(cache, batch, pictures, name("font.png"));
  ASSERT_TRUE(loaded.texture);
  const std::string id = std::to_string(loaded.texture.id);
  // Made linear, then the queued quad is drawn, then the filter changes.
  const std::vector<std::string> expected = {"texture " + id + " 2x2 linear",
                                             "update 128",
                                             "pipeline 1",
                                             "bindings " + std::to_string(batch.white_texture.id),
                                             "uniforms",
                                             "draw",
                                             "filter " + id + " nearest"};
  std::vector<std::string> log = gpu->log;
  log.erase(std::remove(log.begin(), log.end(), "create pipeline 1"), log.end());
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(cache.entries.begin()->second.nearest);
}

TEST_F(CacheFixture, FilterFollowsTheSetOnTheNextDraw) {
  const LoadedTexture loaded = load_texture_by_name(cache, batch, pictures, name("font.png"));
  add_nearest_texture(store, "font.png");
  queue_quad(batch, loaded.texture, {}, {}, {});
  gpu->log.clear();
  load_texture_by_name(cache, batch, pictures, name("font.png"));
  ASSERT_EQ(gpu->draws.size(), 1u);  // the quad drawn linear first
  EXPECT_EQ(gpu->log.back(), "filter " + std::to_string(loaded.texture.id) + " nearest");
  EXPECT_EQ(gpu->textures.at(loaded.texture.id).filter, TextureFilter::Nearest);

  gpu->log.clear();
  load_texture_by_name(cache, batch, pictures, name("font.png"));
  EXPECT_TRUE(gpu->log.empty());  // no change, no flush
}

// The package's reader that counts its reads and makes its jobs wait on a
// gate, so that a test decides whether the worker has finished.
class GatedPictures final : public PictureReader {
 public:
  explicit GatedPictures(const AssetStore& store) : inner_(store) {}
  std::optional<PicturePixels> read_picture(std::string_view name, std::uint32_t max_side) const override {
    ++reads;
    return inner_.read_picture(name, max_side);
  }
  PictureJob picture_job(std::string_view name, std::uint32_t max_side) const override {
    ++jobs;
    return [job = inner_.picture_job(name, max_side), gate = gate] {
      gate.wait();
      return job();
    };
  }
  bool is_nearest(std::string_view name) const override { return inner_.is_nearest(name); }

  mutable int reads = 0;
  mutable int jobs = 0;
  std::shared_ptr<std::promise<void>> open = std::make_shared<std::promise<void>>();
  std::shared_future<void> gate = open->get_future().share();

 private:
  PackagePictures inner_;
};

TEST_F(CacheFixture, PicturesDecodedAheadAreWrittenBandByBand) {
  GatedPictures gated(store);
  for (const char* picture : {"tall.png", "photo.jpg", "broken.png"}) {
    decode_picture_ahead(cache, batch, gated, name(picture));
  }
  decode_picture_ahead(cache, batch, gated, name("tall.png"));  // already decoded ahead
  EXPECT_EQ(gated.jobs, 3);
  EXPECT_EQ(cache.decoding.size(), 3u);
  EXPECT_EQ(*first_picture_ahead(cache), "broken.png");
  gated.open->set_value();

  // A damaged picture gets its failed entry when its worker is taken.
  EXPECT_FALSE(write_decoded_rows(cache, batch, name("broken.png"), 2));
  ASSERT_EQ(cache.entries.count(name("broken.png")), 1u);
  EXPECT_FALSE(cache.entries.at(name("broken.png")).loaded.texture);

  // 5 rows in bands of 2: the texture is made empty, each band's rows
  // follow the ones before, and the entry comes with the last.
  for (int band = 0; band < 2; ++band) {
    EXPECT_TRUE(write_decoded_rows(cache, batch, name("tall.png"), 2)) << band;
    EXPECT_EQ(cache.entries.count(name("tall.png")), 0u);
  }
  ASSERT_EQ(cache.writing.count(name("tall.png")), 1u);
  const GpuTexture tall = cache.writing.at(name("tall.png")).texture;
  EXPECT_EQ(gpu->textures.at(tall.id).pixels.size(), 4u * 2 * 4);
  EXPECT_FALSE(write_decoded_rows(cache, batch, name("tall.png"), 2));
  const auto made = cache.entries.find(name("tall.png"));
  ASSERT_NE(made, cache.entries.end());
  EXPECT_EQ(made->second.loaded.texture, tall);
  EXPECT_EQ(made->second.loaded.width, 2.0f);
  EXPECT_EQ(made->second.loaded.height, 5.0f);
  std::vector<std::uint8_t> expected;
  for (int row = 0; row < 5; ++row) {
    const std::uint8_t r = static_cast<std::uint8_t>(row * 50);
    expected.insert(expected.end(), {r, 0, 0, 255, r, 0, 0, 255});
  }
  EXPECT_EQ(gpu->textures.at(tall.id).pixels, expected);
  EXPECT_EQ(load_texture_by_name(cache, batch, gated, name("tall.png")), made->second.loaded);

  // The first use writes what is left; nothing is read again.
  EXPECT_EQ(*first_picture_ahead(cache), "photo.jpg");
  const LoadedTexture jpeg = load_texture_by_name(cache, batch, gated, name("photo.jpg"));
  ASSERT_TRUE(jpeg.texture);
  EXPECT_EQ(gpu->textures.at(jpeg.texture.id).pixels.size(), 3u * 2 * 4);
  EXPECT_TRUE(cache.decoding.empty());
  EXPECT_TRUE(cache.writing.empty());
  EXPECT_FALSE(first_picture_ahead(cache));
  EXPECT_EQ(gated.reads, 0);
  EXPECT_EQ(created(), 2u);

  // A picture with an entry is not decoded again; one never decoded ahead
  // has no rows to write.
  decode_picture_ahead(cache, batch, gated, name("photo.jpg"));
  EXPECT_FALSE(write_decoded_rows(cache, batch, name("font.png"), 2));
  EXPECT_EQ(gated.jobs, 3);
  EXPECT_TRUE(cache.decoding.empty());
  EXPECT_EQ(cache.entries.count(name("font.png")), 0u);
}

// The jobs of a shared store read their entry on their own thread and hold
// the store: the picture comes out whole after the store's last other owner
// let go, and a missing, damaged or too large one comes out as none.
TEST(PackagePictures, JobsOfASharedStoreReadTheirEntryOnTheirThread) {
  const struct {
    const char* name;
    std::uint32_t max_side;
    bool decoded;
  } cases[] = {{"tall.png", 8, true}, {"missing.png", 8, false}, {"broken.png", 8, false}, {"wide.png", 8, false}};
  for (const auto& c : cases) {
    auto store = std::make_shared<AssetStore>(package_of(sample_package()));
    PictureJob job = PackagePictures(std::shared_ptr<const AssetStore>(store)).picture_job(c.name, c.max_side);
    store.reset();
    const std::optional<PicturePixels> picture = std::async(std::launch::async, std::move(job)).get();
    ASSERT_EQ(picture.has_value(), c.decoded) << c.name;
    if (!c.decoded) continue;
    EXPECT_EQ(picture->width, 2u);
    EXPECT_EQ(picture->height, 5u);
    // The last row's red.
    EXPECT_EQ(picture->pixels.at(4 * 2 * 4), 200u);
  }
}

}  // namespace
}  // namespace q
