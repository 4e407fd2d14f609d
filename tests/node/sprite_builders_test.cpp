/*
 * Checks how sprites and nine-slices are built from atlas frames and picture files: their size,
 * offset, texture name and what comes back when nothing is found. Frames are put straight into the
 * store, while files come from a small package built in memory. Pixel sizes turn into units at one
 * half throughout. A builder returns a handle to a live node even on failure, and such a node has
 * no texture source and no size.
 */
#include "node/sprite_builders.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/image_writer.hpp"
#include "kit/zip_writer.hpp"

namespace q {
namespace {

std::shared_ptr<const SpriteFrame> make_frame(std::string texture, Rect rect, Vec2 offset, Vec2 source,
                                              bool rotated = false) {
  auto frame = std::make_shared<SpriteFrame>();
  frame->texture = std::move(texture);
  frame->rect = rect;
  frame->offset = offset;
  frame->source_size = source;
  frame->rotated = rotated;
  return frame;
}

// The picture name of a named source, or "<none>".
std::string name_of(const TextureSource& source) {
  // Two things can be absent: the source may hold no name at all, giving a null pointer, or the
  // shared name it holds may itself be null.
  const SharedName* name = texture_source_name(source);
  return name && *name ? **name : std::string("<none>");
}

TEST(SetSpriteFrame, TrimmedFrameSitsCentredAndMovedByItsOffset) {
  const auto frame = make_frame("sheet.png", Rect{3, 4, 100, 60}, Vec2{4, -2}, Vec2{120, 80}, true);
  SpriteContent content;
  // The node's size is half the untrimmed source, 120 x 80 to 60 x 40. The trimmed rect draws as
  // 50 x 30, leaving margins of 5 on each side, and half the trim offset is added: 5 + 2 = 7 and 5
  // - 1 = 4. Flipped in x, the offset changes sign: 5 - 2 = 3.
  const Size2 size = set_sprite_frame(content, frame);
  EXPECT_EQ(size, (Size2{60, 40}));
  EXPECT_EQ(content.sprite_frame, frame);
  EXPECT_EQ(name_of(content.texture_source), "sheet.png");
  EXPECT_EQ(content.rect, (Rect{3, 4, 100, 60}));
  EXPECT_TRUE(content.rotated);
  EXPECT_EQ(content.unflipped_offset, (Vec2{2, -1}));
  EXPECT_EQ(content.offset_position, (Vec2{7, 4}));

  // Flips are kept and mirror the trim offset.
  SpriteContent flipped;
  flipped.flip_x = true;
  set_sprite_frame(flipped, frame);
  EXPECT_TRUE(flipped.flip_x);
  EXPECT_EQ(flipped.offset_position, (Vec2{3, 4}));
  flipped.flip_y = true;
  // Setting a flip does not move the sprite by itself. The offset is worked out again here from
  // the size passed in, and y becomes 5 + 1 = 6.
  update_sprite_offset(flipped, size);
  EXPECT_EQ(flipped.offset_position, (Vec2{3, 6}));
}

struct BuilderFixture : ::testing::Test {
  BuilderFixture() : store(make_archive()) {
    auto frames = store.sprite_frames.changing();
    // The package has no sheet.png, and these tests need none: a frame's own numbers are enough to
    // build a sprite, without opening its picture.
    frames->emplace("star.png", make_frame("sheet.png", Rect{0, 0, 40, 20}, Vec2{0, 0}, Vec2{40, 20}));
    frames->emplace("box.png", make_frame("sheet.png", Rect{0, 0, 180, 60}, Vec2{0, 0}, Vec2{180, 60}));
  }

  // Static because it runs while `store` is being initialised, before the other members exist.
  static ApkArchive make_archive() {
    kit::ZipWriter zip;
    zip.add_asset("pic.png", kit::png_solid(640, 480));
    zip.add_asset("hd/wide.png", kit::png_solid(90, 30));
    zip.add_asset("wide.png", kit::png_solid(9, 3));
    zip.add_asset("broken.png", kit::to_bytes("not a picture"));
    ZipIndexResult index = build_zip_index(zip.finish());
    EXPECT_TRUE(index.archive) << index.error;
    // If indexing failed, the check above has reported it, and an empty archive lets the fixture
    // finish building.
    return index.archive ? std::move(*index.archive) : ApkArchive{};
  }

  const Node& at(NodeHandle h) { return *arena.resolve(h); }

  AssetStore store;
  NodeArena arena;
};

TEST_F(BuilderFixture, SpriteFromFrameIsUnattachedAndSized) {
  const NodeHandle h = sprite_from_frame(arena, store, "star.png");
  const Node& n = at(h);
  EXPECT_FALSE(n.parent);
  EXPECT_EQ(node_kind(n.node_content), NodeKind::Sprite);
  EXPECT_EQ(n.content_size, (Size2{20, 10}));
  EXPECT_EQ(n.anchor, (Vec2{0.5f, 0.5f}));
  EXPECT_EQ(std::get<SpriteContent>(n.node_content).sprite_frame->texture, "sheet.png");

  // Frame names are matched with their case, so this one is not found. The result is still a
  // usable sprite node, only empty.
  const Node& missing = at(sprite_from_frame(arena, store, "Star.png"));
  EXPECT_EQ(node_kind(missing.node_content), NodeKind::Sprite);
  EXPECT_FALSE(has_texture_source(std::get<SpriteContent>(missing.node_content).texture_source));
  EXPECT_EQ(missing.content_size, (Size2{0, 0}));
}

TEST_F(BuilderFixture, SpriteFromImageFileShowsTheWholePictureAtHalfSize) {
  const Node& pic = at(sprite_from_image_file(arena, store, "pic.png"));
  const auto& content = std::get<SpriteContent>(pic.node_content);
  EXPECT_EQ(content.rect, (Rect{0, 0, 640, 480}));
  EXPECT_EQ(pic.content_size, (Size2{320, 240}));
  EXPECT_EQ(content.offset_position, (Vec2{0, 0}));
  EXPECT_FALSE(content.sprite_frame);
  EXPECT_EQ(name_of(content.texture_source), "pic.png");

  // Both wide.png and hd/wide.png are in the package and the hd one wins: 90 x 30 gives 45 x 15,
  // where the plain file would have given 4.5 x 1.5.
  const Node& wide = at(sprite_from_image_file(arena, store, "wide.png"));
  EXPECT_EQ(name_of(std::get<SpriteContent>(wide.node_content).texture_source), "hd/wide.png");
  EXPECT_EQ(wide.content_size, (Size2{45, 15}));

  // The broken file is asked for twice, so a request after a failed one must also end in an empty
  // sprite.
  for (const char* name : {"broken.png", "absent.png", "broken.png"}) {
    const Node& none = at(sprite_from_image_file(arena, store, name));
    EXPECT_FALSE(has_texture_source(std::get<SpriteContent>(none.node_content).texture_source)) << name;
    EXPECT_EQ(none.content_size, (Size2{0, 0}));
  }
}

TEST_F(BuilderFixture, NineSliceUsesTheFrameThenThePictureFile) {
  const NodeHandle framed = make_nine_slice_sprite(arena, store, "box.png", std::nullopt, 200, 50);
  const Node& f = at(framed);
  const auto& nine = std::get<NineSliceSpriteContent>(f.node_content);
  EXPECT_EQ(f.content_size, (Size2{200, 50}));
  EXPECT_EQ(nine.full_size, (Size2{90, 30}));
  // Without an inner rect the middle third is taken on each axis: 90 x 30 gives 30 x 10, starting
  // at (30, 10).
  EXPECT_EQ(nine.inner_rect, (Rect{30, 10, 30, 10}));
  EXPECT_EQ(nine.sprite.sprite_frame->texture, "sheet.png");

  // No frame has this name, so the picture file is used. The inner rect passed in is already in
  // units and is kept as it is, not halved.
  const Node& file = at(make_nine_slice_sprite(arena, store, "wide.png", Rect{4, 2, 10, 10}, 12, 6));
  const auto& from_file = std::get<NineSliceSpriteContent>(file.node_content);
  EXPECT_EQ(name_of(from_file.sprite.texture_source), "hd/wide.png");
  EXPECT_EQ(from_file.full_size, (Size2{45, 15}));
  EXPECT_EQ(from_file.inner_rect, (Rect{4, 2, 10, 10}));

  const Node& nothing = at(make_nine_slice_sprite(arena, store, "absent.png", std::nullopt, 10, 10));
  const auto& empty = std::get<NineSliceSpriteContent>(nothing.node_content);
  EXPECT_FALSE(has_texture_source(empty.sprite.texture_source));
  EXPECT_EQ(empty.full_size, (Size2{0, 0}));
  EXPECT_EQ(empty.inner_rect, (Rect{0, 0, 0, 0}));

  // The temporary sprites are gone: only the three results are alive.
  EXPECT_EQ(live_node_handles(arena).size(), 3u);
}

}  // namespace
}  // namespace q
