/*
 * Tests the decisions made at startup: where the save file goes, which files could be the game's
 * package, which of them is accepted, and what the player is told otherwise. Candidates are found
 * by path and file type, then verified in list order by fingerprint or CRC32. The file tests work
 * in temporary folders with tiny files in place of real packages.
 */
#include "game/startup.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>

#include "kit/portable_folder.hpp"
#include "kit/temp_folder.hpp"

namespace q {
namespace {

namespace fs = std::filesystem;

// Only the last extension counts, in either case. A name that is nothing but ".apk" is a dot file
// with no extension.
TEST(Startup, ApkExtensionTable) {
  struct Case {
    const char* name;
    bool apk;
  } cases[] = {{"x.apk", true}, {"x.APK", true},      {"a.b.Apk", true}, {".apk", false},
               {"apk", false},  {"x.apk.zip", false}, {"..", false},     {"x.apks", false}};
  for (const Case& c : cases) EXPECT_EQ(has_apk_extension(c.name), c.apk) << c.name;
}

TEST(Startup, Crc32IsTheStandardOne) {
  const std::string text = "123456789";
  // 0xCBF43926 is the well-known check value of CRC-32 for these nine digits; the verification
  // test uses it again.
  EXPECT_EQ(crc32_of(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), 0xCBF43926u);
}

TEST(Startup, SaveFolderRule) {
  kit::TempFolder dir;
  const fs::path exe = dir.path() / "bin";
  const fs::path docs_path = dir.path() / "docs";
  int asked = 0;
  const auto docs = [&]() -> std::optional<fs::path> {
    ++asked;
    return docs_path;
  };
  const auto no_docs = []() -> std::optional<fs::path> { return std::nullopt; };
  // A folder named portable.txt does not switch on portable mode; only the file written further
  // down does, whatever its text.
  fs::create_directories(exe / "portable.txt");
  EXPECT_EQ(choose_save_path(exe, docs), docs_path / "My Games" / "Quistral" / "android_save.json");
  EXPECT_EQ(choose_save_path(exe, no_docs), std::nullopt);
  fs::remove(exe / "portable.txt");
  kit::write_text_file(exe / "portable.txt", "anything");
  // The earlier calls raised the counter, so it starts again before the check that portable mode
  // never calls docs.
  asked = 0;
  EXPECT_EQ(choose_save_path(exe, docs), exe / "saves" / "android_save.json");
  EXPECT_EQ(asked, 0);  // the Documents folder is not needed
  EXPECT_EQ(choose_save_path(std::nullopt, docs), docs_path / "My Games" / "Quistral" / "android_save.json");
}

class CandidateTest : public ::testing::Test {
 protected:
  kit::TempFolder dir;
  // Must stay below dir: members are initialised in declaration order, and this one reads
  // dir.path().
  fs::path exe = dir.path() / "G";
  void SetUp() override { fs::create_directories(exe); }
  void file(const fs::path& p) { kit::write_text_file(p, "x"); }
};

TEST_F(CandidateTest, ExecutableFolderOnly) {
  file(exe / "b.APK");
  file(exe / "a.apk");
  file(exe / "y.Apk");
  file(exe / "notes.txt");
  // A folder and a pipe with matching names must be left out. Opening a pipe for reading can block
  // until something writes to it, so the type matters before any read. The files were made out of
  // order, yet the result is sorted by name.
  fs::create_directories(exe / "x.apk");
  ::mkfifo((exe / "pipe.apk").c_str(), 0644);
  EXPECT_EQ(find_package_candidates("", exe), (std::vector<fs::path>{exe / "a.apk", exe / "b.APK", exe / "y.Apk"}));
  EXPECT_TRUE(find_package_candidates("", std::nullopt).empty());
}

// What the setting names comes first, then the executable's folder. When both give the same file
// side by side, it is listed once, in the setting's spelling.
TEST_F(CandidateTest, PathSettingTable) {
  fs::create_directories(exe / "sub");
  file(exe / "sub" / "game.apk");
  file(exe / "main.apk");
  const fs::path other = dir.path() / "other";
  fs::create_directories(other);
  file(other / "o.apk");
  // Relative file, absolute folder, missing file, the executable's folder itself.
  EXPECT_EQ(find_package_candidates("sub/game.apk", exe),
            (std::vector<fs::path>{exe / "sub/game.apk", exe / "main.apk"}));
  EXPECT_EQ(find_package_candidates(other.string(), exe), (std::vector<fs::path>{other / "o.apk", exe / "main.apk"}));
  EXPECT_EQ(find_package_candidates("missing.apk", exe), (std::vector<fs::path>{exe / "main.apk"}));
  EXPECT_EQ(find_package_candidates(".", exe), (std::vector<fs::path>{exe / "." / "main.apk"}));
  // ".." is a component of its own: through a linked folder it names another file.
  fs::create_directory_symlink(other, exe / "link");
  // The link leads to other, whose parent is dir, so the setting names this file. Folding ".." in
  // the text would give exe / "main.apk" and lose it.
  file(dir.path() / "main.apk");
  EXPECT_EQ(find_package_candidates("link/../main.apk", exe),
            (std::vector<fs::path>{exe / "link/../main.apk", exe / "main.apk"}));
  EXPECT_EQ(find_package_candidates(".//main.apk", exe), (std::vector<fs::path>{exe / ".//main.apk"}));
  // Without an executable folder the text is used as written.
  EXPECT_EQ(find_package_candidates((exe / "main.apk").string(), std::nullopt),
            (std::vector<fs::path>{exe / "main.apk"}));
}

// The setting and the folder each give a, b, making a, b, a, b. Equal entries are merged only when
// they are neighbours, as with the single main.apk above.
TEST_F(CandidateTest, NonAdjacentDuplicatesStay) {
  file(exe / "a.apk");
  file(exe / "b.apk");
  EXPECT_EQ(find_package_candidates(".", exe).size(), 4u);
}

TEST_F(CandidateTest, VerificationByFingerprintOrCrc) {
  const fs::path wrong = exe / "a.apk";
  const fs::path right = exe / "b.apk";
  kit::write_text_file(wrong, "not this one");
  kit::write_text_file(right, "123456789");
  // An empty fingerprint leaves the decision to the CRC: the first file fails it, the second
  // passes and is returned with its 9 bytes.
  const auto found = verify_candidates({wrong, right}, "", 0xCBF43926u);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, right);
  EXPECT_EQ(found->bytes.size(), 9u);
  // Same size and time, other bytes: accepted by the fingerprint alone.
  const auto fp = make_fingerprint(file_attributes(wrong));
  ASSERT_TRUE(fp);
  const auto by_fp = verify_candidates({wrong, right}, *fp, 0xCBF43926u);
  ASSERT_TRUE(by_fp);
  EXPECT_EQ(by_fp->path, wrong);
  // A file that cannot be read counts as no match, and with no match left the result is empty.
  EXPECT_FALSE(verify_candidates({wrong, exe / "gone.apk"}, "", 0xCBF43926u));
  EXPECT_FALSE(make_fingerprint(std::nullopt));
}

TEST(Startup, FingerprintText) {
  EXPECT_EQ(make_fingerprint(FileAttributes{305608, 1700000000}), "305608:1700000000");
  // An empty file still has a fingerprint, unlike missing attributes, which give none.
  EXPECT_EQ(make_fingerprint(FileAttributes{0, 0}), "0:0");
}

TEST(Startup, MessageTexts) {
  // With no save path the text ends in "of ." because nothing stands in for the path.
  const std::string note_none = "\n\nIts path can also be set in \"assets\" > \"path\" of .";
  EXPECT_EQ(startup_message_text(StartupMessage::NoCandidate, 0, "", "", std::nullopt),
            "The original APK of QUISTRAL!! 1.2.0 was not found.\n\nPut it next to this executable." + note_none);
  // The CRC is padded to eight upper-case digits, so 0x12abcd shows as 0012ABCD.
  EXPECT_EQ(startup_message_text(StartupMessage::WrongVersion, 0x0012abcd, "", "", fs::path("/s/android_save.json")),
            "No APK found is the expected version (CRC32 0012ABCD).\n\nThis port needs the original QUISTRAL!! "
            "1.2.0.\n\nIts path can also be set in \"assets\" > \"path\" of /s/android_save.json.");
  EXPECT_EQ(startup_message_text(StartupMessage::BadZip, 0, "/g/x.apk", "damaged zip directory", std::nullopt),
            "/g/x.apk: damaged zip directory" + note_none);
}

// E9 followed by a space is an unfinished sequence and becomes one replacement character, while
// the valid pair C3 A9 stays. FF gives one, and ED A0 80, an encoded surrogate, gives one for each
// byte, four in all.
TEST(Startup, MessagePathsThatAreNotUtf8ShowReplacementCharacters) {
  EXPECT_EQ(startup_message_text(StartupMessage::BadZip, 0, "/g/caf\xE9 \xC3\xA9.apk", "not a zip file",
                                 fs::path("/s/\xFF\xED\xA0\x80/android_save.json")),
            "/g/caf\uFFFD \xC3\xA9.apk: not a zip file\n\nIts path can also be set in \"assets\" > \"path\" of "
            "/s/\uFFFD\uFFFD\uFFFD\uFFFD/android_save.json.");
}

}  // namespace
}  // namespace q
