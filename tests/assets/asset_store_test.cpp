/*
 * Checks the asset store: its reads of the package, its sprite sheets and the use counts of its
 * caches. load_sprite_sheet resolves a name, parses the plist, adds the frames whose names are not
 * cached yet and records the sheet, even when nothing could be read. A recorded sheet is skipped
 * until reset_skin_assets or forget_sprite_frame empties that record. The caches are reached
 * through guards from reading() and changing(), and a guard has to end before a conflicting use
 * begins, or the process ends.
 */
#include "assets/asset_store.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/plist_writer.hpp"
#include "kit/zip_writer.hpp"

namespace q {
namespace {

// A package that cannot be indexed is reported and then replaced by an empty one, so that a store
// is still returned.
std::unique_ptr<AssetStore> make_store(const kit::ZipWriter& zip) {
  ZipIndexResult result = build_zip_index(zip.finish());
  EXPECT_TRUE(result.archive.has_value()) << result.error;
  if (!result.archive) return std::make_unique<AssetStore>(ApkArchive{});
  return std::make_unique<AssetStore>(std::move(*result.archive));
}

kit::PlistFrameSpec frame_spec(std::string name, float x = 1, float y = 2, float w = 3, float h = 4) {
  kit::PlistFrameSpec f;
  f.name = std::move(name);
  f.x = x;
  f.y = y;
  f.width = w;
  f.height = h;
  f.source_width = w + 2;
  f.source_height = h + 2;
  return f;
}

std::string sheet(std::vector<kit::PlistFrameSpec> frames, std::optional<std::string_view> texture = "sheet.png") {
  return kit::sprite_sheet_plist(frames, texture);
}

// The marker tells an uncached frame from a cached one whose texture name is empty, which is an
// expected result in some tests.
std::string texture_of(const AssetStore& store, std::string_view frame) {
  const std::shared_ptr<const SpriteFrame> f = get_sprite_frame(store, frame);
  return f ? f->texture : "<no frame>";
}

bool sheet_recorded(const AssetStore& store, std::string_view name) {
  return store.loaded_sheets.reading()->contains(name);
}

// The guard is a temporary and ends with this statement, so calls may stand between loads without
// blocking them.
std::size_t frame_count(const AssetStore& store) {
  return store.sprite_frames.reading()->size();
}

// Readers count up from 0 and a change counts as -1, so a guard that was not released makes one of
// these differ from 0.
void expect_caches_free(const AssetStore& store) {
  EXPECT_EQ(store.sprite_frames.uses(), 0);
  EXPECT_EQ(store.bitmap_fonts.uses(), 0);
  EXPECT_EQ(store.image_sizes.uses(), 0);
  EXPECT_EQ(store.armatures.uses(), 0);
  EXPECT_EQ(store.nearest_textures.uses(), 0);
  EXPECT_EQ(store.loaded_sheets.uses(), 0);
}

TEST(AssetStore, WrapsTheArchiveReads) {
  kit::ZipWriter zip;
  zip.add_asset("a.txt", "top", 0).add_asset("hd/a.txt", "hd\xFF", 8).add_asset("b.txt", "only top");
  const auto store = make_store(zip);
  EXPECT_EQ(resolve_asset_name(*store, "a.txt"), "hd/a.txt");
  EXPECT_EQ(resolve_asset_name(*store, "b.txt"), "b.txt");
  EXPECT_EQ(resolve_asset_name(*store, "c.txt"), std::nullopt);
  // Reading takes the name as it stands and gives "top"; a caller that wants the "hd/" file has to
  // resolve the name first.
  EXPECT_EQ(read_asset(*store, "a.txt"), kit::to_bytes("top"));
  EXPECT_EQ(read_asset_text(*store, "hd/a.txt"), "hd\xEF\xBF\xBD");
  EXPECT_EQ(read_asset(*store, "missing"), std::nullopt);
  expect_caches_free(*store);
}

TEST(SpriteSheet, LoadsFramesFromAPackagedSheet) {
  kit::PlistFrameSpec rotated = frame_spec("b.png", 10, 20, 30, 40);
  rotated.offset_x = -1.5f;
  rotated.offset_y = 2.25f;
  rotated.source_width = 64;
  rotated.source_height = 48;
  rotated.rotated = true;
  kit::ZipWriter zip;
  zip.add_asset("ui/sheet.plist", sheet({frame_spec("a.png"), rotated}, "sheet.png"));
  const auto store = make_store(zip);

  load_sprite_sheet(*store, "ui/sheet.plist");
  const std::shared_ptr<const SpriteFrame> b = get_sprite_frame(*store, "b.png");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->texture, "ui/sheet.png");  // the sheet's folder + textureFileName
  EXPECT_EQ(b->rect, (Rect{10, 20, 30, 40}));
  EXPECT_EQ(b->offset, (Vec2{-1.5f, 2.25f}));
  EXPECT_EQ(b->source_size, (Vec2{64, 48}));
  EXPECT_TRUE(b->rotated);
  const std::shared_ptr<const SpriteFrame> a = get_sprite_frame(*store, "a.png");
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->rotated);
  EXPECT_EQ(a->rect, (Rect{1, 2, 3, 4}));
  // Shared, not copied.
  EXPECT_EQ(get_sprite_frame(*store, "a.png").get(), a.get());
  EXPECT_EQ(get_sprite_frame(*store, "A.png"), nullptr);
  EXPECT_EQ(get_sprite_frame(*store, "sheet.plist"), nullptr);
  expect_caches_free(*store);
}

TEST(SpriteSheet, TextureNameRule) {
  struct Case {
    const char* label;
    std::vector<std::string> entries;  // sheets written under these names
    std::vector<std::string> pictures;
    std::optional<std::string_view> texture_file_name;
    std::optional<std::string_view> explicit_texture;
    const char* expected;
  };
  // Without an explicit texture the name is the folder of the sheet entry that was read plus
  // textureFileName, and the package is not searched for it: "not resolved again" stays at t.png
  // although hd/t.png is there. An explicit texture goes through the "hd/" preference and is used
  // only when the package holds it. In "explicit, missing" m.png is in neither place, so the
  // result is the "hd/" of the sheet plus t.png.
  const Case cases[] = {
      {"top level", {"s.plist"}, {}, "t.png", std::nullopt, "t.png"},
      {"hd preferred", {"s.plist", "hd/s.plist"}, {}, "t.png", std::nullopt, "hd/t.png"},
      {"hd only", {"hd/s.plist"}, {}, "t.png", std::nullopt, "hd/t.png"},
      {"not resolved again", {"s.plist"}, {"hd/t.png"}, "t.png", std::nullopt, "t.png"},
      {"explicit, hd held", {"s.plist"}, {"m.png", "hd/m.png"}, "t.png", "m.png", "hd/m.png"},
      {"explicit, top held", {"hd/s.plist"}, {"m.png"}, "t.png", "m.png", "m.png"},
      {"explicit, missing", {"hd/s.plist"}, {}, "t.png", "m.png", "hd/t.png"},
      {"no textureFileName", {"s.plist"}, {}, std::nullopt, std::nullopt, ""},
      {"no textureFileName, hd", {"hd/s.plist"}, {}, std::nullopt, std::nullopt, "hd/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    kit::ZipWriter zip;
    for (const std::string& e : c.entries) zip.add_asset(e, sheet({frame_spec("f.png")}, c.texture_file_name));
    for (const std::string& p : c.pictures) zip.add_asset(p, "not decoded here");
    const auto store = make_store(zip);
    load_sprite_sheet(*store, "s.plist", c.explicit_texture);
    EXPECT_EQ(texture_of(*store, "f.png"), c.expected);
  }
}

TEST(SpriteSheet, IsReadOncePerNameEvenWhenItFailed) {
  kit::ZipWriter zip;
  zip.add_asset("s.plist", sheet({frame_spec("f.png"), frame_spec("g.png")}));
  const auto store = make_store(zip);
  load_sprite_sheet(*store, "s.plist");
  ASSERT_EQ(frame_count(*store), 2u);
  // Removed by hand so that a second read would show by putting "f.png" back.
  store->sprite_frames.changing()->erase("f.png");
  load_sprite_sheet(*store, "s.plist");  // not read again
  EXPECT_EQ(get_sprite_frame(*store, "f.png"), nullptr);

  // A missing sheet is recorded too, so later loads of it do not search the package again.
  load_sprite_sheet(*store, "missing.plist");
  EXPECT_TRUE(sheet_recorded(*store, "missing.plist"));
  EXPECT_TRUE(sheet_recorded(*store, "s.plist"));
  EXPECT_FALSE(sheet_recorded(*store, "S.plist"));
  expect_caches_free(*store);
}

TEST(SpriteSheet, FirstDefinitionOfAFrameNameWins) {
  kit::ZipWriter zip;
  zip.add_asset("one.plist", sheet({frame_spec("f.png", 1, 1, 1, 1), frame_spec("F.png", 9, 9, 9, 9)}, "one.png"));
  zip.add_asset("two.plist", sheet({frame_spec("f.png", 2, 2, 2, 2), frame_spec("g.png")}, "two.png"));
  const auto store = make_store(zip);
  load_sprite_sheet(*store, "one.plist");
  load_sprite_sheet(*store, "two.plist", "two.png");
  EXPECT_EQ(texture_of(*store, "f.png"), "one.png");
  EXPECT_EQ(get_sprite_frame(*store, "f.png")->rect, (Rect{1, 1, 1, 1}));
  EXPECT_EQ(get_sprite_frame(*store, "F.png")->rect, (Rect{9, 9, 9, 9}));  // letter case matters
  EXPECT_EQ(texture_of(*store, "g.png"), "two.png");                       // "two.png" itself is not packaged
  EXPECT_EQ(frame_count(*store), 3u);
}

TEST(SpriteSheet, HdPrefixedSheetNameIsAnotherEntry) {
  kit::ZipWriter zip;
  zip.add_asset("hd/s.plist", sheet({frame_spec("f.png")}, "t.png"));
  const auto store = make_store(zip);
  load_sprite_sheet(*store, "s.plist");
  // The frames are emptied but not the sheet record, so "f.png" can only return if the next name
  // is read as a sheet of its own. It is: the record holds names as they were asked for, not the
  // entry they resolve to.
  store->sprite_frames.changing()->clear();
  load_sprite_sheet(*store, "hd/s.plist");  // resolves to "hd/s.plist" and is read
  EXPECT_TRUE(sheet_recorded(*store, "s.plist"));
  EXPECT_TRUE(sheet_recorded(*store, "hd/s.plist"));
  EXPECT_EQ(texture_of(*store, "f.png"), "hd/t.png");
}

TEST(SpriteSheet, MalformedFramesGetZerosAndAreNeverRefused) {
  // three.png lacks its fourth number and gets 0 for it. In bad.png none of the four parts is a
  // number, not even 1-2, so all are 0; its offset is an integer element instead of a string, and
  // its source size uses the first two of three values. plain.png is a string where a dict
  // belongs. Each is still cached under its name, so lookups of these four do not give null.
  const std::string members =
      "<key>three.png</key><dict><key>frame</key><string>{{5,6},{7}}</string>"
      "<key>rotated</key><string>true</string></dict>"
      "<key>plain.png</key><string>{{1,2},{3,4}}</string>"
      "<key>bad.png</key><dict><key>frame</key><string>{{x,-},{1-2,.}}</string>"
      "<key>offset</key><integer>3</integer><key>sourceSize</key><string>{8,9,10}</string>"
      "<key>rotated</key><true/></dict>"
      "<key>empty.png</key><dict/>";
  kit::ZipWriter zip;
  zip.add_asset("s.plist", kit::sprite_sheet_plist_raw(members, "t.png"));
  const auto store = make_store(zip);
  load_sprite_sheet(*store, "s.plist");
  ASSERT_EQ(frame_count(*store), 4u);
  const auto three = get_sprite_frame(*store, "three.png");
  EXPECT_EQ(three->rect, (Rect{5, 6, 7, 0}));
  EXPECT_FALSE(three->rotated);  // a string "true" is not a flag
  const auto plain = get_sprite_frame(*store, "plain.png");
  EXPECT_EQ(plain->rect, Rect{});
  EXPECT_EQ(plain->source_size, Vec2{});
  EXPECT_EQ(plain->texture, "t.png");
  const auto bad = get_sprite_frame(*store, "bad.png");
  EXPECT_EQ(bad->rect, Rect{});
  EXPECT_EQ(bad->offset, Vec2{});
  EXPECT_EQ(bad->source_size, (Vec2{8, 9}));
  EXPECT_TRUE(bad->rotated);
  EXPECT_EQ(get_sprite_frame(*store, "empty.png")->rect, Rect{});
}

TEST(SpriteSheet, UnreadableSheetsAddNoFrames) {
  struct Case {
    const char* label;
    std::string text;
  };
  // This well-formed member is placed inside two of the broken sheets, so a reader that searched
  // more loosely would find "f.png" and fail the count.
  const std::string frames = "<key>frames</key><dict><key>f.png</key><dict/></dict>";
  // The frames are taken from the dict that is the root's first child: a dict after an array is
  // not looked at, and text alone gives no child at all.
  const Case cases[] = {
      {"not xml", "just text"},
      {"unclosed", "<plist><dict>" + frames},
      {"root without children", "<plist>text</plist>"},
      {"first child not a dict", "<plist><array/><dict>" + frames + "</dict></plist>"},
      {"empty dict", "<plist><dict/></plist>"},
      {"no frames member", "<plist><dict><key>metadata</key><dict/></dict></plist>"},
      {"frames not a dict", "<plist><dict><key>frames</key><array><dict/></array></dict></plist>"},
      {"frames empty", "<plist><dict><key>frames</key><dict/></dict></plist>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    kit::ZipWriter zip;
    zip.add_asset("s.plist", c.text);
    const auto store = make_store(zip);
    load_sprite_sheet(*store, "s.plist");
    EXPECT_EQ(frame_count(*store), 0u);
    EXPECT_TRUE(sheet_recorded(*store, "s.plist"));
    expect_caches_free(*store);
  }
  // A sheet whose entry cannot be read (method 12).
  kit::ZipWriter zip;
  zip.add_asset("s.plist", sheet({frame_spec("f.png")}), 12);
  const auto store = make_store(zip);
  load_sprite_sheet(*store, "s.plist");
  EXPECT_EQ(frame_count(*store), 0u);
  EXPECT_TRUE(sheet_recorded(*store, "s.plist"));
}

TEST(SpriteSheet, MetadataThatIsNotADictGivesTheFolderAlone) {
  kit::ZipWriter zip;
  zip.add_asset("hd/s.plist",
                "<plist><dict><key>metadata</key><string>x</string><key>frames</key>"
                "<dict><key>f.png</key><dict/></dict></dict></plist>");
  // An integer textureFileName counts as missing. This sheet lies at the top, so its folder is
  // empty and so is the texture name.
  zip.add_asset("u.plist",
                "<plist><dict><key>metadata</key><dict><key>textureFileName</key><integer>1</integer></dict>"
                "<key>frames</key><dict><key>g.png</key><dict/></dict></dict></plist>");
  const auto store = make_store(zip);
  load_sprite_sheet(*store, "s.plist");
  load_sprite_sheet(*store, "u.plist");
  EXPECT_EQ(texture_of(*store, "f.png"), "hd/");
  EXPECT_EQ(texture_of(*store, "g.png"), "");
}

TEST(SkinAssets, ResetEmptiesFramesSheetsAndArmatures) {
  kit::ZipWriter zip;
  zip.add_asset("gamesheet.plist", sheet({frame_spec("g.png"), frame_spec("c_taichifly.png")}, "gamesheet.png"));
  zip.add_asset("backgrounds.plist", sheet({frame_spec("bg.png")}, "backgrounds.png"));
  // "c_taichifly.png" is in this sheet and in gamesheet.plist, with a rect of sevens here so that
  // the source of the cached frame can be told.
  zip.add_asset("merge.plist", sheet({frame_spec("c_taichifly.png", 7, 7, 7, 7), frame_spec("m.png")}, "x.png"));
  const auto store = make_store(zip);
  load_sprite_sheet(*store, "gamesheet.plist");
  load_sprite_sheet(*store, "backgrounds.plist");
  load_sprite_sheet(*store, "merge.plist", "merge.png");
  store->armatures.changing()->emplace("tavisa", nullptr);
  store->bitmap_fonts.changing()->emplace("f.fnt", nullptr);
  store->nearest_textures.changing()->emplace("f.png");
  store->image_sizes.changing()->emplace("p.png", Vec2{2, 3});
  // Taken before the reset: the shared pointer owns the frame, so clearing the cache does not free
  // it.
  const std::shared_ptr<const SpriteFrame> held = get_sprite_frame(*store, "g.png");

  reset_skin_assets(*store);
  EXPECT_EQ(frame_count(*store), 0u);
  EXPECT_TRUE(store->loaded_sheets.reading()->empty());
  EXPECT_TRUE(store->armatures.reading()->empty());
  EXPECT_EQ(get_sprite_frame(*store, "g.png"), nullptr);
  // The caches a skin change does not touch.
  EXPECT_EQ(store->bitmap_fonts.reading()->size(), 1u);
  EXPECT_EQ(store->nearest_textures.reading()->size(), 1u);
  EXPECT_EQ(store->image_sizes.reading()->size(), 1u);
  // A frame held before the reset stays valid.
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held->texture, "gamesheet.png");
  EXPECT_EQ(held->rect, (Rect{1, 2, 3, 4}));

  // The skin change sequence: the start sheets are read again, then
  // "c_taichifly.png" is dropped and left to the next sheet that holds it.
  load_sprite_sheet(*store, "gamesheet.plist");
  load_sprite_sheet(*store, "backgrounds.plist");
  // Without this the copy from gamesheet.plist would stay, because the first definition of a name
  // wins over merge.plist. The sheet record is emptied as well, so sheets loaded before may be
  // read again afterwards.
  forget_sprite_frame(*store, "c_taichifly.png");
  EXPECT_NE(get_sprite_frame(*store, "g.png"), nullptr);
  EXPECT_NE(get_sprite_frame(*store, "bg.png"), nullptr);
  EXPECT_EQ(get_sprite_frame(*store, "c_taichifly.png"), nullptr);
  EXPECT_TRUE(store->loaded_sheets.reading()->empty());
  load_sprite_sheet(*store, "merge.plist", "merge.png");
  const auto taichi = get_sprite_frame(*store, "c_taichifly.png");
  ASSERT_NE(taichi, nullptr);
  EXPECT_EQ(taichi->rect, (Rect{7, 7, 7, 7}));
  EXPECT_EQ(taichi->texture, "x.png");           // "merge.png" is not in the package
  load_sprite_sheet(*store, "gamesheet.plist");  // read again, adds only new names
  // gamesheet.plist holds this name too, but the frame from merge.plist came first and keeps its
  // place, down to the same pointer.
  EXPECT_EQ(get_sprite_frame(*store, "c_taichifly.png"), taichi);
  expect_caches_free(*store);
}

TEST(SkinAssets, ForgettingAnUncachedFrameStillEmptiesTheSheetSet) {
  kit::ZipWriter zip;
  zip.add_asset("s.plist", sheet({frame_spec("f.png")}));
  const auto store = make_store(zip);
  load_sprite_sheet(*store, "s.plist");
  // The name differs in letter case, so no frame is dropped; the sheet record is emptied whether
  // or not a frame was found.
  forget_sprite_frame(*store, "F.png");
  EXPECT_TRUE(store->loaded_sheets.reading()->empty());
  EXPECT_NE(get_sprite_frame(*store, "f.png"), nullptr);
}

TEST(CacheUse, ReadingUsesShareAndEveryUseIsReleased) {
  const auto store = make_store(kit::ZipWriter{});
  {
    const auto first = store->sprite_frames.reading();
    const auto second = store->sprite_frames.reading();
    EXPECT_EQ(store->sprite_frames.uses(), 2);
    EXPECT_EQ(get_sprite_frame(*store, "x"), nullptr);  // a lookup under a lookup
    EXPECT_EQ(store->sprite_frames.uses(), 2);
  }
  EXPECT_EQ(store->sprite_frames.uses(), 0);
  {
    const auto change = store->image_sizes.changing();
    // -1 marks the one changing use, which bars further uses of this cache until the guard ends.
    EXPECT_EQ(store->image_sizes.uses(), -1);
    // Other caches stay free.
    add_nearest_texture(*store, "t.png");
  }
  EXPECT_TRUE(is_nearest_texture(*store, "t.png"));
  EXPECT_FALSE(is_nearest_texture(*store, "T.png"));
  expect_caches_free(*store);
}

using CacheUseDeathTest = ::testing::Test;

TEST_F(CacheUseDeathTest, ConflictingNestedUseEndsTheProcess) {
  // In this style the test program is started anew for each death check, so the set-up below runs
  // again in each child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  kit::ZipWriter zip;
  zip.add_asset("s.plist", sheet({frame_spec("f.png")}));
  const auto store = make_store(zip);
  // The store starts with no sheet recorded, which matters: a recorded sheet would be skipped and
  // not reach the frame cache. The pattern has to match only part of the message.
  EXPECT_DEATH(
      {
        const auto reading = store->sprite_frames.reading();
        load_sprite_sheet(*store, "s.plist");  // would change sprite_frames under a lookup
      },
      "le cache sprite_frames est d");
  // Here the conflict is on the sheet record, which a load has to change to add its name.
  EXPECT_DEATH(
      {
        const auto reading = store->loaded_sheets.reading();
        load_sprite_sheet(*store, "s.plist");
      },
      "loaded_sheets");
  // A lookup is a reading use, so even that is refused while the same cache is being changed.
  EXPECT_DEATH(
      {
        const auto change = store->sprite_frames.changing();
        get_sprite_frame(*store, "f.png");
      },
      "sprite_frames");
  EXPECT_DEATH(
      {
        const auto change = store->armatures.changing();
        reset_skin_assets(*store);
      },
      "armatures");
  // Two changing uses of one cache conflict as well, although both come from the same scope.
  EXPECT_DEATH(
      {
        const auto change = store->image_sizes.changing();
        const auto again = store->image_sizes.changing();
      },
      "image_sizes");
  EXPECT_DEATH(
      {
        const auto change = store->nearest_textures.changing();
        is_nearest_texture(*store, "t.png");
      },
      "nearest_textures");
}

}  // namespace
}  // namespace q
