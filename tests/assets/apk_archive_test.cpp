/*
 * Builds zip archives in memory and checks how they are indexed, resolved and read. ZipWriter
 * makes the bytes, build_zip_index turns them into an ApkArchive, mostly through index_of, and
 * names are then looked up in that archive. A fault in the end record or the directory count fails
 * the whole build with an error text, while a fault in one entry leaves the archive usable and
 * shows when that entry is read.
 */
#include "assets/apk_archive.hpp"

#include <gtest/gtest.h>

#include "kit/zip_writer.hpp"

namespace q {
namespace {

using kit::ZipEntrySpec;
using kit::ZipWriter;

// A failed build is recorded with its error text, then an empty archive is returned so that the
// caller can go on without touching an empty optional.
ApkArchive index_of(const Bytes& bytes) {
  auto r = build_zip_index(bytes);
  EXPECT_TRUE(r.archive) << r.error;
  return r.archive ? std::move(*r.archive) : ApkArchive{};
}

std::string text(const std::optional<Bytes>& b) {
  return b ? std::string(b->begin(), b->end()) : "<none>";
}

TEST(ZipIndex, ReadsStoredAndDeflateEntries) {
  ZipWriter w;
  w.add_asset("a.txt", "stored text", 0);
  w.add_asset("b.txt", std::string(5000, 'x') + "end", 8);
  const ApkArchive a = index_of(w.finish());
  EXPECT_EQ(text(archive_read(a, "a.txt")), "stored text");
  EXPECT_EQ(text(archive_read(a, "b.txt")), std::string(5000, 'x') + "end");
  EXPECT_FALSE(archive_read(a, "A.txt"));
  EXPECT_FALSE(archive_read(a, "assets/a.txt"));
}

TEST(ZipIndex, NotAZipFile) {
  EXPECT_EQ(build_zip_index(Bytes(21, 0)).error, "not a zip file");
  EXPECT_EQ(build_zip_index(Bytes(5000, 0)).error, "not a zip file");
  // A signature further than 65,557 bytes before the last possible record.
  ZipWriter w;
  Bytes zip = w.finish();
  // The empty zip is just its 22-byte end record. With 65,558 zeros behind it the signature is one
  // byte out of reach; dropping one zero brings it back to 65,557.
  zip.insert(zip.end(), 65558, 0);
  EXPECT_EQ(build_zip_index(zip).error, "not a zip file");
  zip.resize(zip.size() - 1);
  EXPECT_TRUE(build_zip_index(zip).archive);
}

TEST(ZipIndex, EndRecordNearestTheEndWins) {
  ZipWriter inner;
  inner.add_asset("x", "inner", 0);
  ZipWriter w;
  w.add_asset("y", "outer", 0);
  // A comment holding a whole end record with count 0.
  const Bytes fake = ZipWriter{}.finish();
  w.comment.assign(fake.begin(), fake.end());
  const auto r = build_zip_index(w.finish());
  ASSERT_TRUE(r.archive);
  // The outer directory holds "y", yet the index is empty: the record inside the comment lies
  // nearer the end and was used.
  EXPECT_TRUE(r.archive->index.empty());
}

TEST(ZipIndex, CountMismatchAndDuplicates) {
  ZipWriter w;
  w.add_asset("a", "1", 0).add_asset("a", "22", 0).add_asset("b", "3", 0);
  const ApkArchive a = index_of(w.finish());
  EXPECT_EQ(text(archive_read(a, "a")), "22");

  // Four claimed entries need a fourth header that is not there, which is an error. The claim of 1
  // below is accepted and stops after the first header.
  w.claimed_count = 4;
  EXPECT_EQ(build_zip_index(w.finish()).error, "damaged zip directory");
  w.claimed_count = 1;
  const ApkArchive one = index_of(w.finish());
  EXPECT_EQ(one.index.size(), 1u);
  w.claimed_count = -1;
  w.claimed_directory_offset = 0x7FFFFFFF;
  EXPECT_EQ(build_zip_index(w.finish()).error, "damaged zip directory");
}

TEST(ZipIndex, InvalidUtf8NameIsRepaired) {
  ZipWriter w;
  ZipEntrySpec e;
  // 0xFF cannot occur in UTF-8, so it becomes U+FFFD (EF BF BD) and the entry is found under the
  // repaired name.
  e.name = "assets/n\xFFm";
  e.data = kit::to_bytes("v");
  w.add(e);
  const ApkArchive a = index_of(w.finish());
  EXPECT_EQ(text(archive_read(a, "n\xEF\xBF\xBDm")), "v");
}

TEST(ZipIndex, BoundsAndSizesTable) {
  ZipWriter w;
  ZipEntrySpec past;  // data runs past the end of the file
  past.name = "assets/past";
  past.data = kit::to_bytes("abc");
  past.claimed_compressed = 0x7FFFFFF0;
  w.add(past);
  ZipEntrySpec stored_diff;  // stored with a larger uncompressed size
  stored_diff.name = "assets/stored";
  stored_diff.data = kit::to_bytes("abcdef");
  // Stored data has the length of its compressed size, here 6, so the claim of 100 changes
  // nothing.
  stored_diff.claimed_uncompressed = 100;
  w.add(stored_diff);
  ZipEntrySpec too_big;  // deflate producing more than claimed
  too_big.name = "assets/big";
  too_big.data = kit::to_bytes(std::string(1000, 'q'));
  too_big.method = 8;
  // The claimed size is a ceiling for deflate: 1000 bytes do not fit in 999, and nothing is
  // returned instead of a cut text.
  too_big.claimed_uncompressed = 999;
  w.add(too_big);
  ZipEntrySpec shorter;  // deflate producing less than claimed
  shorter.name = "assets/short";
  shorter.data = kit::to_bytes("hello");
  shorter.method = 8;
  shorter.claimed_uncompressed = 0xFFFFFFFF;
  w.add(shorter);
  ZipEntrySpec method12;
  method12.name = "assets/bzip";
  method12.data = kit::to_bytes("zz");
  method12.method = 12;
  w.add(method12);
  ZipEntrySpec local_extra;  // the local header's own lengths count
  local_extra.name = "assets/extra";
  local_extra.data = kit::to_bytes("payload");
  // The data starts after 30 header bytes, 12 of name and these 7. Leaving them out would return
  // seven 0xEE bytes instead of "payload".
  local_extra.local_extra = Bytes(7, 0xEE);
  w.add(local_extra);
  const ApkArchive a = index_of(w.finish());
  EXPECT_FALSE(archive_read(a, "past"));
  EXPECT_EQ(archive_resolve_name(a, "past"), "past");
  EXPECT_EQ(text(archive_read(a, "stored")), "abcdef");
  EXPECT_FALSE(archive_read(a, "big"));
  EXPECT_EQ(text(archive_read(a, "short")), "hello");
  EXPECT_FALSE(archive_read(a, "bzip"));
  EXPECT_EQ(text(archive_read(a, "extra")), "payload");
}

TEST(ZipIndex, CorruptDeflateIsNone) {
  ZipWriter w;
  ZipEntrySpec e;
  e.name = "assets/bad";
  // The low bits of the first byte ask for block type 3, which deflate reserves, so decoding fails
  // at once.
  e.data = Bytes{0xFF, 0xFF, 0xFF, 0xFF};
  e.method = 0;  // written raw, then claimed as deflate below
  w.add(e);
  Bytes zip = w.finish();
  // Patch the central header's method to 8.
  for (std::size_t i = 0; i + 4 <= zip.size(); ++i) {
    // The local header still says 0, so a reader going by that one would return the four raw
    // bytes.
    if (zip[i] == 0x50 && zip[i + 1] == 0x4B && zip[i + 2] == 1 && zip[i + 3] == 2) zip[i + 10] = 8;
  }
  const ApkArchive a = index_of(zip);
  EXPECT_FALSE(archive_read(a, "bad"));
  // A truncated stream fails too.
  const Bytes deflated = kit::deflate_raw(Bytes(100000, 7));
  EXPECT_FALSE(inflate_bounded(deflated.data(), deflated.size() / 2, 1000, 100000));
  // The third argument is no limit: 1 still lets all 100,000 bytes out, just filling the bound in
  // the fourth.
  EXPECT_TRUE(inflate_bounded(deflated.data(), deflated.size(), 1, 100000));
}

TEST(ZipIndex, NameRunningPastTheEndIsIndexedEmpty) {
  ZipWriter w;
  w.add_asset("a", "1", 0);
  Bytes zip = w.finish();
  // Make the central header's name length huge.
  for (std::size_t i = 0; i + 4 <= zip.size(); ++i) {
    if (zip[i] == 0x50 && zip[i + 1] == 0x4B && zip[i + 2] == 1 && zip[i + 3] == 2) {
      zip[i + 28] = 0xFF;
      zip[i + 29] = 0xFF;
    }
  }
  const ApkArchive a = index_of(zip);
  EXPECT_TRUE(a.index.contains(""));
  EXPECT_FALSE(archive_read(a, ""));
}

TEST(ZipIndex, ResolveHdRule) {
  ZipWriter w;
  w.add_asset("both.png", "1").add_asset("hd/both.png", "2").add_asset("plain.png", "3");
  w.add_asset("hd/only.png", "4").add_asset("hd/hd/x", "5");
  const ApkArchive a = index_of(w.finish());
  EXPECT_EQ(archive_resolve_name(a, "both.png"), "hd/both.png");
  EXPECT_EQ(archive_resolve_name(a, "plain.png"), "plain.png");
  EXPECT_EQ(archive_resolve_name(a, "only.png"), "hd/only.png");
  EXPECT_EQ(archive_resolve_name(a, "none.png"), std::nullopt);
  // The prefix is tried even on a name that already starts with "hd/".
  EXPECT_EQ(archive_resolve_name(a, "hd/x"), "hd/hd/x");
  const ApkArchive empty = index_of(ZipWriter{}.finish());
  EXPECT_EQ(archive_resolve_name(empty, "both.png"), std::nullopt);
}

TEST(ZipIndex, TextKeepsByteOrderMarkAndRepairs) {
  ZipWriter w;
  w.add_asset("t", "\xEF\xBB\xBFhi\xC0", 0);
  const ApkArchive a = index_of(w.finish());
  EXPECT_EQ(archive_read_text(a, "t"), "\xEF\xBB\xBFhi\xEF\xBF\xBD");
}

}  // namespace
}  // namespace q
