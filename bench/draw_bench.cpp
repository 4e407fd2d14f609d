// One frame of 10,000 sprites cut from one sprite sheet: the CPU cost of the
// tree drawing and batching with the recording backend beside a plain loop
// that builds the same vertices, and the whole frame on the OpenGL backend in
// a hidden window (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "assets/asset_store.hpp"
#include "game/game.hpp"
#include "kit/gl_test_window.hpp"
#include "kit/image_writer.hpp"
#include "kit/plist_writer.hpp"
#include "kit/zip_writer.hpp"
#include "node/node_draw.hpp"
#include "node/sprite_builders.hpp"
#include "render/frame.hpp"
#include "render/gl_backend.hpp"
#include "render/recording_backend.hpp"
#include "render/sprite_batch.hpp"

namespace {

using namespace q;

constexpr int kSpriteCount = 10000;
constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;

// A 256 x 256 sheet of 8 x 8 cells of 32 pixels; "big" frames fill a cell
// (16 x 16 logical units on screen), "small" frames are its 8 x 8 corner.
kit::ZipWriter sheet_package() {
  kit::Bytes rgba(256 * 256 * 4);
  for (std::size_t i = 0; i < 256 * 256; ++i) {
    rgba[i * 4 + 0] = static_cast<std::uint8_t>(i);
    rgba[i * 4 + 1] = static_cast<std::uint8_t>(i >> 8);
    rgba[i * 4 + 2] = 128;
    rgba[i * 4 + 3] = 255;
  }
  std::vector<kit::PlistFrameSpec> big;
  std::vector<kit::PlistFrameSpec> small;
  for (int cell = 0; cell < 64; ++cell) {
    const float x = static_cast<float>(cell % 8 * 32);
    const float y = static_cast<float>(cell / 8 * 32);
    big.push_back({"big" + std::to_string(cell) + ".png", x, y, 32, 32, 0, 0, 32, 32, false});
    small.push_back({"small" + std::to_string(cell) + ".png", x, y, 8, 8, 0, 0, 8, 8, false});
  }
  kit::ZipWriter zip;
  zip.add_asset("sheet.png", kit::png_rgba(256, 256, rgba), 0);
  zip.add_asset("big.plist", kit::sprite_sheet_plist(big, "sheet.png"));
  zip.add_asset("small.plist", kit::sprite_sheet_plist(small, "sheet.png"));
  return zip;
}

ApkArchive sheet_archive() {
  ZipIndexResult result = build_zip_index(sheet_package().finish());
  if (!result.archive) {
    std::fprintf(stderr, "bench package: %s\n", result.error.c_str());
    std::abort();
  }
  return std::move(*result.archive);
}

// The scene: 10,000 sprites of the sheet's frames in turn under one root,
// scattered over the logical screen, some turned and faded.
struct SheetScene {
  explicit SheetScene(bool small_frames) : store(sheet_archive()) {
    load_sprite_sheet(store, "big.plist");
    load_sprite_sheet(store, "small.plist");
    root = insert_node(arena, Node{});
    const std::string prefix = small_frames ? "small" : "big";
    for (int i = 0; i < kSpriteCount; ++i) {
      const NodeHandle s = sprite_from_frame(arena, store, prefix + std::to_string(i % 64) + ".png");
      Node* n = arena.resolve(s);
      n->position = Vec2{static_cast<float>((i * 37) % 569), static_cast<float>((i * 53) % 320)};
      if (i % 4 == 0) n->rotation = Vec2{static_cast<float>(i % 90), static_cast<float>(i % 90)};
      add_child(arena, root, s, -1, i % 3 - 1);
      if (i % 5 == 0) set_opacity(arena, s, 200);
    }
  }

  AssetStore store;
  NodeArena arena;
  TextureCache cache;
  NodeHandle root;
};

PixelRect game_viewport() {
  return letterbox_viewport(static_cast<float>(kWindowWidth), static_cast<float>(kWindowHeight), kLogicalWidth,
                            kLogicalHeight);
}

// ---- Recording backend: the CPU side only ----

// One frame of the tree, out of line so that a profiler can count its
// instructions on their own.
[[gnu::noinline]] void record_frame(const DrawContext& context, const PixelRect& viewport, NodeHandle root) {
  begin_frame(context.sprite_batch, viewport, kLogicalWidth, kLogicalHeight);
  draw_node_tree(context, root, kIdentityTransform);
  end_frame(context.sprite_batch);
}

void BM_DrawSheetSprites10000Recording(benchmark::State& state) {
  SheetScene scene(state.range(0) != 0);
  auto owned = std::make_unique<RecordingBackend>();
  RecordingBackend* rec = owned.get();
  rec->keep_vertices = false;
  rec->keep_log = false;
  SpriteBatch batch = new_sprite_batch(std::move(owned));
  const DrawContext context{scene.arena, scene.store, batch, scene.cache};
  const PixelRect viewport = game_viewport();
  // The first frame uploads the sheet.
  begin_frame(batch, viewport, kLogicalWidth, kLogicalHeight);
  draw_node_tree(context, scene.root, kIdentityTransform);
  end_frame(batch);
  std::size_t draws = 0;
  std::size_t frames = 0;
  for (auto _ : state) {
    rec->draws.clear();
    rec->viewports.clear();
    rec->scissors.clear();
    record_frame(context, viewport, scene.root);
    draws += rec->draws.size();
    ++frames;
  }
  state.counters["draws_per_frame"] = static_cast<double>(draws) / static_cast<double>(frames);
  state.SetItemsProcessed(state.iterations() * kSpriteCount);
}
BENCHMARK(BM_DrawSheetSprites10000Recording)->ArgName("small")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The yardstick for the one above: the same scene's quads built by a plain
// loop over a flat array of the sprites' fields, each sprite turned about its
// centre and placed, its texture coordinates and colour worked out, and its
// four vertices written to one array; no tree, no texture lookup, no draws.
struct PlainSprite {
  Vec2 position;
  // Degrees; the scene turns both axes alike.
  float rotation = 0.0f;
  Vec2 half_size;
  Rect rect;
  float opacity = 1.0f;
};

// Out of line, so that a profiler can count its instructions on their own.
[[gnu::noinline]] void build_plain_vertices(const std::vector<PlainSprite>& sprites, Vertex* out) {
  constexpr float kSheetSize = 256.0f;
  for (const PlainSprite& s : sprites) {
    float cosine = 1.0f;
    float sine = 0.0f;
    if (s.rotation != 0.0f) {
      const float r = -s.rotation * kDegreeInRadians;
      cosine = std::cos(r);
      sine = std::sin(r);
    }
    const float hx = s.half_size.x;
    const float hy = s.half_size.y;
    const float corner_x[4] = {-hx, hx, -hx, hx};
    const float corner_y[4] = {-hy, -hy, hy, hy};
    const float u0 = s.rect.x / kSheetSize;
    const float u1 = (s.rect.x + s.rect.width) / kSheetSize;
    const float v0 = (s.rect.y + s.rect.height) / kSheetSize;
    const float v1 = s.rect.y / kSheetSize;
    const float us[4] = {u0, u1, u0, u1};
    const float vs[4] = {v0, v0, v1, v1};
    const float o = s.opacity;
    for (int i = 0; i < 4; ++i) {
      *out++ = Vertex{cosine * corner_x[i] - sine * corner_y[i] + s.position.x,
                      sine * corner_x[i] + cosine * corner_y[i] + s.position.y,
                      us[i],
                      vs[i],
                      o,
                      o,
                      o,
                      o};
    }
  }
}

void BM_PlainVertexLoop10000(benchmark::State& state) {
  SheetScene scene(state.range(0) != 0);
  std::vector<PlainSprite> sprites;
  for (const NodeHandle& handle : scene.arena.resolve(scene.root)->children) {
    const Node& node = *scene.arena.resolve(handle);
    const auto& sprite = std::get<SpriteContent>(node.node_content);
    sprites.push_back(PlainSprite{node.position, node.rotation.x,
                                  Vec2{node.content_size.width / 2.0f, node.content_size.height / 2.0f}, sprite.rect,
                                  node.displayed_opacity / 255.0f});
  }
  std::vector<Vertex> vertices(sprites.size() * 4);
  for (auto _ : state) {
    build_plain_vertices(sprites, vertices.data());
    benchmark::DoNotOptimize(vertices.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kSpriteCount);
}
BENCHMARK(BM_PlainVertexLoop10000)->ArgName("small")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// ---- OpenGL backend ----

// Forwards every call to the GL backend, counting the draws.
class CountingBackend final : public RenderBackend {
 public:
  explicit CountingBackend(std::unique_ptr<RenderBackend> inner) : inner_(std::move(inner)) {}

  ShaderResult create_shader(SpriteShader kind, const ShaderMeta& meta) override {
    return inner_->create_shader(kind, meta);
  }
  PipelineId create_pipeline(const PipelineDesc& desc) override { return inner_->create_pipeline(desc); }
  BufferId create_vertex_buffer(std::size_t bytes) override { return inner_->create_vertex_buffer(bytes); }
  BufferId create_index_buffer(std::span<const std::uint16_t> indices) override {
    return inner_->create_index_buffer(indices);
  }
  void update_buffer(BufferId buffer, std::span<const std::uint8_t> bytes) override {
    inner_->update_buffer(buffer, bytes);
  }
  GpuTexture create_texture(std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> rgba,
                            TextureFilter filter) override {
    return inner_->create_texture(width, height, rgba, filter);
  }
  void write_texture_rows(GpuTexture texture, std::uint16_t first_row, std::uint16_t rows,
                          std::span<const std::uint8_t> rgba) override {
    inner_->write_texture_rows(texture, first_row, rows, rgba);
  }
  void set_texture_filter(GpuTexture texture, TextureFilter filter) override {
    inner_->set_texture_filter(texture, filter);
  }
  void delete_texture(GpuTexture texture) override { inner_->delete_texture(texture); }
  std::uint32_t max_texture_size() const override { return inner_->max_texture_size(); }
  void begin_pass() override { inner_->begin_pass(); }
  void end_pass() override { inner_->end_pass(); }
  void commit() override { inner_->commit(); }
  void clear(std::array<float, 4> color, std::uint8_t stencil) override { inner_->clear(color, stencil); }
  void set_viewport(const PixelRect& rect) override { inner_->set_viewport(rect); }
  void set_scissor(const PixelRect& rect) override { inner_->set_scissor(rect); }
  void apply_pipeline(PipelineId pipeline) override { inner_->apply_pipeline(pipeline); }
  void apply_bindings(const Bindings& bindings) override { inner_->apply_bindings(bindings); }
  void apply_uniforms(const std::array<float, 16>& mvp) override { inner_->apply_uniforms(mvp); }
  void draw(std::uint32_t first, std::uint32_t count, std::uint32_t instances) override {
    ++draws;
    inner_->draw(first, count, instances);
  }
  std::vector<std::uint8_t> read_pixels(const PixelRect& rect) override { return inner_->read_pixels(rect); }

  std::size_t draws = 0;

 private:
  std::unique_ptr<RenderBackend> inner_;
};

// Frame time: begin, draw the tree, end (flush and commit), then glFinish.
void BM_DrawSheetSprites10000Gl(benchmark::State& state) {
  // The kit's hidden window, set up like the game's: GL 3.3 core, stencil 8,
  // 4 x multisampling.
  const ::testing::AssertionResult window = kit::make_gl_test_window_current(kWindowWidth, kWindowHeight);
  if (!window) {
    state.SkipWithError(window.message());
    return;
  }
  // The samples per pixel of the window's framebuffer that the frames draw into.
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  SheetScene scene(state.range(0) != 0);
  auto owned = std::make_unique<CountingBackend>(std::make_unique<GlBackend>());
  CountingBackend* counting = owned.get();
  {
    SpriteBatch batch = new_sprite_batch(std::move(owned));
    const DrawContext context{scene.arena, scene.store, batch, scene.cache};
    const PixelRect viewport = game_viewport();
    // The first frame uploads the sheet.
    begin_frame(batch, viewport, kLogicalWidth, kLogicalHeight);
    draw_node_tree(context, scene.root, kIdentityTransform);
    end_frame(batch);
    glFinish();
    counting->draws = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
      begin_frame(batch, viewport, kLogicalWidth, kLogicalHeight);
      draw_node_tree(context, scene.root, kIdentityTransform);
      end_frame(batch);
      glFinish();
      ++frames;
    }
    state.counters["draws_per_frame"] = static_cast<double>(counting->draws) / static_cast<double>(frames);
    state.counters["msaa_samples"] = samples;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    state.SetLabel(renderer ? renderer : "?");
    // The scene's textures go with the batch while the context is current.
    scene.cache.entries.clear();
  }
  state.SetItemsProcessed(state.iterations() * kSpriteCount);
}
BENCHMARK(BM_DrawSheetSprites10000Gl)->ArgName("small")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
