// Starts the real binary in temporary folders and checks what it shows and
// what it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "expected_crc32.hpp"
#include "kit/portable_folder.hpp"
#include "kit/process.hpp"
#include "kit/x11_window.hpp"
#include "kit/zip_writer.hpp"

namespace q {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test builds a temporary folder around a generated package, runs the real executable from
// it, and compares exit status, error text and save file with exact expectations. The failure
// cases run with the headless options and end with status 1 and a message. The last test needs a
// display and starts the program twice on one folder, so its second half depends on the save file
// left by the first.
const char* const kNoDisplay[] = {"DISPLAY", "WAYLAND_DISPLAY"};

kit::ProcessOptions headless() {
  kit::ProcessOptions o;
  for (const char* v : kNoDisplay) o.env.emplace_back(v);
  o.timeout = 60s;
  return o;
}

// Gives eight upper-case hex digits padded with zeros, so a value of 0x1A2B would read "00001A2B".
// The ninth byte of the buffer holds the terminator.
std::string expected_crc_text() {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(kExpectedPackageCrc32));
  return buf;
}

// Starts with its own blank line and ends without a newline, so callers append it directly to a
// sentence and add the final "\n" themselves.
std::string note(const fs::path& save) {
  return "\n\nIts path can also be set in \"assets\" > \"path\" of " + save.string() + ".";
}

kit::Bytes small_package() {
  kit::ZipWriter w;
  w.add_asset("hello.txt", "hello");
  return w.finish();
}

// The zip is well formed but named "game.zip", and the expected text is that nothing was found,
// not that a version is wrong. The last check requires that this failed start creates no save
// file.
TEST(StartupE2E, MessageANoCandidate) {
  kit::PortableFolder folder(small_package(), {.accept_by_fingerprint = false, .package_name = "game.zip"});
  const auto r = kit::run_process(folder.exe(), headless());
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err,
            "QUISTRAL!!\n\nThe original APK of QUISTRAL!! 1.2.0 was not found.\n\nPut it next to this "
            "executable." +
                note(folder.save_file()) + "\n");
  EXPECT_FALSE(fs::exists(folder.save_file()));
}

TEST(StartupE2E, MessageBWrongVersion) {
  kit::PortableFolder folder(small_package(), {.accept_by_fingerprint = false});
  const auto r = kit::run_process(folder.exe(), headless());
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, "QUISTRAL!!\n\nNo APK found is the expected version (CRC32 " + expected_crc_text() +
                       ").\n\nThis port needs the original QUISTRAL!! 1.2.0." + note(folder.save_file()) + "\n");
}

TEST(StartupE2E, MessageCBadZipTable) {
  struct Case {
    kit::Bytes bytes;
    const char* error;
  };
  kit::ZipWriter damaged;
  damaged.add_asset("a", "b");
  // One asset was added but three are claimed, so the directory contradicts its own count and must
  // be reported as damaged.
  damaged.claimed_count = 3;
  const Case cases[] = {{kit::to_bytes("certainly not a zip file"), "not a zip file"},
                        {damaged.finish(), "damaged zip directory"}};
  for (const Case& c : cases) {
    kit::PortableFolder folder(c.bytes);
    // Taken before the run, because a start that fails on an unreadable package must leave the
    // save file's text as it was.
    const std::string before = kit::read_text_file(folder.save_file());
    const auto r = kit::run_process(folder.exe(), headless());
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "QUISTRAL!!\n\n" + folder.package().string() + ": " + c.error + note(folder.save_file()) + "\n");
    EXPECT_EQ(kit::read_text_file(folder.save_file()), before);
  }
}

TEST(StartupE2E, MessageShowsAPackagePathThatIsNotUtf8WithReplacementCharacters) {
  // 0xE9 opens a three-byte UTF-8 sequence, but 0xFF can never continue one. Both bytes are
  // therefore invalid separately, and the message shows two U+FFFD characters.
  kit::PortableFolder folder(kit::to_bytes("certainly not a zip file"), {.package_name = "caf\xE9\xFF.apk"});
  const auto r = kit::run_process(folder.exe(), headless());
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, "QUISTRAL!!\n\n" + (folder.root() / "caf\uFFFD\uFFFD.apk").string() + ": not a zip file" +
                       note(folder.save_file()) + "\n");
}

TEST(StartupE2E, PortableFolderNamedLikeTheMarkerDoesNotCount) {
  kit::PortableFolder folder(small_package(),
                             {.portable_marker = false, .accept_by_fingerprint = false, .package_name = "none.zip"});
  // A directory takes the marker's name here. The save path in the message must then lie under
  // HOME rather than beside the executable.
  fs::create_directories(folder.root() / "portable.txt");
  const fs::path home = folder.root() / "home";
  fs::create_directories(home);
  kit::ProcessOptions o = headless();
  // Both variables point inside the temporary folder, which keeps the run away from the real home
  // directory.
  o.env.push_back("HOME=" + home.string());
  o.env.push_back("XDG_CONFIG_HOME=" + (home / ".config").string());
  const auto r = kit::run_process(folder.exe(), o);
  EXPECT_EQ(r.exit_status, 1);
  const fs::path save = home / "Documents" / "My Games" / "Quistral" / "android_save.json";
  EXPECT_NE(r.err.find(note(save)), std::string::npos) << r.err;
}

TEST(StartupE2E, AcceptedPackageOpensTheWindowAndRemembersIt) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
  kit::PortableFolder folder(small_package());
  // "checked" matches but "path" is missing: the first start writes both; the
  // loader's first skin lookup adds the version and skin migration.
  kit::write_text_file(folder.save_file(), "{\"assets\": {\"checked\": \"" + folder.fingerprint() +
                                               "\"}, \"stats\": {\"best_record\": 3}}");
  kit::ProcessOptions o;
  o.timeout = 30s;
  {
    kit::RunningProcess game(folder.exe(), o);
    // At least 3 s, and on a loaded machine until the migration is written.
    std::this_thread::sleep_for(3s);
    // Running out of time does not fail here; the exact comparison of the save file further down
    // catches a missing migration.
    for (const auto give_up = std::chrono::steady_clock::now() + 60s;
         std::chrono::steady_clock::now() < give_up &&
         kit::read_text_file(folder.save_file()).find("game_version") == std::string::npos;) {
      std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(game.running()) << "the game ended on its own";
    ASSERT_TRUE(kit::wait_for_window_of(game.pid(), 60s)) << "the game window did not appear";
    kit::ProcessOptions list;
    list.args = {"-root", "-tree"};
    const auto windows = kit::run_process("/usr/bin/xwininfo", list);
    ASSERT_EQ(windows.exit_status, 0) << "xwininfo -root -tree: " << windows.err;
    EXPECT_NE(windows.out.find("QUISTRAL!!"), std::string::npos) << windows.out;
    EXPECT_EQ(game.terminate(), 0);
  }
  // The whole text is compared, so key order, two-space indentation and the final newline count
  // too. The existing best_record of 3 must survive the added keys.
  EXPECT_EQ(kit::read_text_file(folder.save_file()),
            "{\n  \"assets\": {\n    \"checked\": \"" + folder.fingerprint() +
                "\",\n    \"path\": \"\"\n  },\n  \"settings\": {\n    \"skin_selected\": 2\n  },\n"
                "  \"stats\": {\n    \"best_record\": 3,\n    \"game_version\": 12\n  }\n}\n");
  struct stat before {};
  ::stat(folder.save_file().c_str(), &before);
  // Lets the clock move on, so that a rewrite by the second start would get a different
  // modification time.
  std::this_thread::sleep_for(20ms);
  {
    kit::RunningProcess game(folder.exe(), o);
    // The window up, then 2 s more of the loading, which must not write
    // the save file again.
    ASSERT_TRUE(kit::wait_for_window_of(game.pid(), 60s)) << "the game window did not appear";
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(game.running());
    EXPECT_EQ(game.terminate(), 0);
  }
  struct stat after {};
  ::stat(folder.save_file().c_str(), &after);
  // A save that replaces the file by renaming a new one over it would change the inode, while
  // writing in place would keep the inode but change the time, hence both checks.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
}

}  // namespace
}  // namespace q
