/*
 * Checks the file functions against a real temporary folder: finding the user's folders, telling
 * files from folders, and replacing a file by way of a temporary one. The write tests depend on
 * the fsync defined here, which takes the calls of the code under test, notes them in one shared
 * SyncWatch and can fail them on request. A test names the path to watch, switches the watch on
 * just around the call and then reads the records. UserDirsTest changes the process environment
 * and AtomicWriteTest the shared watch, so both put things back in TearDown.
 */
#include "platform/files.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kit/portable_folder.hpp"
#include "kit/temp_folder.hpp"

namespace fs = std::filesystem;

// ---- fsync, watched ----
// The test program's own fsync stands in front of the C library's, so that
// the atomic write can be seen syncing the file before the rename and the
// folder after it, and can be made to fail.
namespace {

// One fsync call as it looked at the moment it was made. Comparing watched_inode with the inodes
// of the old and the new file tells on which side of the rename the call came.
struct SyncRecord {
  bool folder = false;
  ino_t inode = 0;
  // The inode the watched path named when the sync ran (0: none).
  ino_t watched_inode = 0;
};

// Shared between the tests and fsync below. Nothing is recorded or failed while on is false, even
// if fail_files is set.
struct SyncWatch {
  bool on = false;
  bool fail_files = false;
  fs::path watched;
  std::vector<SyncRecord> records;
};

// A local static is built at its first use, so fsync can be called at any time without depending
// on the order in which globals are initialised.
SyncWatch& sync_watch() {
  static SyncWatch watch;
  return watch;
}

// Follows symbolic links, as stat does, and gives 0 when the path cannot be examined, for example
// because it does not exist.
ino_t inode_of(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

// C linkage gives this the plain symbol name fsync, which is what lets it stand in for the
// library's function. With the watch off it just passes the call on.
extern "C" int fsync(int fd) {
  using Fsync = int (*)(int);
  // RTLD_NEXT searches the libraries after this one, so it finds the C library's function; a plain
  // lookup could return this function and recurse without end. The static keeps the result after
  // the first call.
  static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
  SyncWatch& watch = sync_watch();
  if (watch.on) {
    struct stat st {};
    ::fstat(fd, &st);
    const bool folder = S_ISDIR(st.st_mode);
    // Recorded before the sync is run or refused, so a failed attempt is in the list too.
    watch.records.push_back({folder, st.st_ino, inode_of(watch.watched)});
    // A failure is reported as the real fsync does it, with errno and -1. Folders still go
    // through, so the failure hits the step before the rename.
    if (watch.fail_files && !folder) {
      errno = EIO;
      return -1;
    }
  }
  return real(fd);
}

namespace q {
namespace {

// ---- The user's folders ----

// HOME and XDG_CONFIG_HOME set for one test and restored after it.
class UserDirsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      // nullopt stands for a variable that was not set, which is not the same as one set to an
      // empty string; TearDown needs the difference to restore it.
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
    home_ = dir_.path() / "home";
    fs::create_directories(home_ / ".config");
    ::setenv("HOME", home_.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    // saved_ runs parallel to kNames: entry i holds the old value of name i.
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i])
        ::setenv(kNames[i], saved_[i]->c_str(), 1);
      else
        ::unsetenv(kNames[i]);
    }
  }
  // Writes the file into the given config folder, or into .config under the test's home when none
  // is given.
  void user_dirs(const std::string& text, const fs::path& config = {}) {
    kit::write_text_file((config.empty() ? home_ / ".config" : config) / "user-dirs.dirs", text);
  }

  static constexpr const char* kNames[] = {"HOME", "XDG_CONFIG_HOME"};
  kit::TempFolder dir_;
  fs::path home_;

 private:
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(UserDirsTest, DocumentsLineTable) {
  struct Case {
    const char* file;
    // Under the home folder when relative, else as written.
    const char* documents;
  };
  const Case cases[] = {
      {"", "Documents"},  // no entry: the fallback
      {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "Docs"},
      {"XDG_DOCUMENTS_DIR=\"/srv/shared docs\"\n", "/srv/shared docs"},
      {"  \tXDG_DOCUMENTS_DIR=\"$HOME/Indented\"\n", "Indented"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Mes\\ \\\"docs\\\"\"\n", "Mes \"docs\""},  // backslash escapes
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente/Jahr 2024\"\n", "Dokumente/Jahr 2024"},
      {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", "Documents"},  // neither $HOME nor absolute
      {"XDG_DOCUMENTS_DIR=\"\"\n", "Documents"},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", "Documents"},   // the home itself: disabled
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "Documents"},  // the same with a separator
      {"# XDG_DOCUMENTS_DIR=\"$HOME/Commented\"\n", "Documents"},
      {"XDG_DOCUMENTS_DIR_OLD=\"$HOME/Old\"\n", "Documents"},  // another key that starts alike
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Pics\"\n"
       "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n",
       "Papers"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/No newline\"", "No newline"},
  };
  // One home serves the whole table: each case writes the same file anew, and the folder is looked
  // up again after it.
  for (const Case& c : cases) {
    user_dirs(c.file);
    const fs::path expected = c.documents[0] == '/' ? fs::path(c.documents) : home_ / c.documents;
    EXPECT_EQ(documents_folder(), expected) << c.file;
  }
}

TEST_F(UserDirsTest, PicturesComeFromTheirOwnKey) {
  user_dirs("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
  // The file has an entry for Documents but none for pictures, so the fallback under the home must
  // be used and not the other key's value.
  EXPECT_EQ(pictures_folder(), home_ / "Pictures");
  user_dirs("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_PICTURES_DIR=\"/media/photos\"\n");
  EXPECT_EQ(pictures_folder(), fs::path("/media/photos"));
  EXPECT_EQ(documents_folder(), home_ / "Papers");
}

TEST_F(UserDirsTest, ConfigFolderAndHome) {
  // XDG_CONFIG_HOME names the folder of the file; empty means unset.
  const fs::path config = dir_.path() / "elsewhere";
  fs::create_directories(config);
  // Both config folders get a file with a different entry, so the answer tells which of the two
  // was read.
  user_dirs("XDG_DOCUMENTS_DIR=\"$HOME/FromHomeConfig\"\n");
  user_dirs("XDG_DOCUMENTS_DIR=\"$HOME/FromXdgConfig\"\n", config);
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  EXPECT_EQ(documents_folder(), home_ / "FromXdgConfig");
  ::setenv("XDG_CONFIG_HOME", "", 1);
  EXPECT_EQ(documents_folder(), home_ / "FromHomeConfig");
  // A user-dirs file that is a folder reads as none.
  ::setenv("XDG_CONFIG_HOME", (dir_.path() / "odd").c_str(), 1);
  // On Linux a folder can be opened for reading and fails only when it is read, so a successful
  // open alone does not prove there is text.
  fs::create_directories(dir_.path() / "odd" / "user-dirs.dirs");
  EXPECT_EQ(documents_folder(), home_ / "Documents");
  // Without a home there is no Documents folder.
  ::setenv("HOME", "", 1);
  // XDG_CONFIG_HOME still points to the odd folder here, yet the fallback just seen is gone: it
  // needs a home, and an empty HOME counts as none.
  EXPECT_EQ(documents_folder(), std::nullopt);
  ::unsetenv("HOME");
  EXPECT_EQ(documents_folder(), std::nullopt);
  EXPECT_EQ(pictures_folder(), std::nullopt);
}

// ---- Files and folders: what counts as "portable.txt" ----

TEST(PathKinds, LinksAreFollowedAndOnlyARegularFileIsAFile) {
  kit::TempFolder dir;
  const fs::path d = dir.path();
  kit::write_text_file(d / "file", "x");
  kit::write_text_file(d / "empty", "");
  fs::create_directories(d / "folder");
  // A fifo exists but is neither a regular file nor a folder, so a mere check for existence would
  // get it wrong.
  ASSERT_EQ(::mkfifo((d / "fifo").c_str(), 0644), 0);
  fs::create_symlink(d / "file", d / "link_to_file");
  fs::create_symlink(d / "folder", d / "link_to_folder");
  // Two links in a row: the kind is that of the file at the end of the chain.
  fs::create_symlink(d / "link_to_file", d / "link_to_link");
  fs::create_symlink(d / "missing", d / "dangling");
  struct Case {
    const char* name;
    bool file;
    bool folder;
  };
  const Case cases[] = {
      {"file", true, false},         {"empty", true, false},        {"folder", false, true},
      {"fifo", false, false},        {"link_to_file", true, false}, {"link_to_folder", false, true},
      {"link_to_link", true, false}, {"dangling", false, false},    {"missing", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_is_file(d / c.name), c.file) << c.name;
    EXPECT_EQ(path_is_folder(d / c.name), c.folder) << c.name;
  }
  // A character device, which can be opened and read like a file but is not a regular one.
  EXPECT_FALSE(path_is_file("/dev/null"));
}

// ---- The atomic write ----

class AtomicWriteTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT as well, so a watch left on cannot record or fail the syncs of the
  // next test.
  void TearDown() override { sync_watch() = SyncWatch{}; }
  kit::TempFolder dir;
  // Members are initialised in the order they are declared, so dir has to stay above the two paths
  // made from it.
  fs::path target = dir.path() / "save.json";
  // In the same folder as the target, because a rename cannot cross from one file system to
  // another.
  fs::path temp = dir.path() / "save.json.tmp";
};

TEST_F(AtomicWriteTest, TheNewFileTakesTheOldOnesPlace) {
  kit::write_text_file(target, "old text");
  // A second name of the old file: a rename leaves it the old text, an
  // in-place rewrite would not.
  fs::create_hard_link(target, dir.path() / "old name");
  ASSERT_TRUE(write_file_replacing(target, temp, "new text"));
  EXPECT_EQ(kit::read_text_file(target), "new text");
  EXPECT_EQ(kit::read_text_file(dir.path() / "old name"), "old text");
  EXPECT_FALSE(fs::exists(temp));
  // A missing target is made; an empty text gives an empty file.
  const fs::path fresh = dir.path() / "fresh.json";
  ASSERT_TRUE(write_file_replacing(fresh, dir.path() / "fresh.tmp", ""));
  EXPECT_TRUE(path_is_file(fresh));
  EXPECT_EQ(kit::read_text_file(fresh), "");
  // A temporary file left by an earlier failure is replaced.
  kit::write_text_file(temp, "a longer leftover from before");
  ASSERT_TRUE(write_file_replacing(target, temp, "third"));
  // The leftover had 29 characters and the new text has 5, so a file that was not cut to length
  // would still show the old tail.
  EXPECT_EQ(kit::read_text_file(target), "third");
}

TEST_F(AtomicWriteTest, SyncsTheFileBeforeTheRenameAndTheFolderAfterIt) {
  kit::write_text_file(target, "old text");
  const ino_t old_inode = inode_of(target);
  sync_watch().watched = target;
  sync_watch().on = true;
  ASSERT_TRUE(write_file_replacing(target, temp, "new text"));
  sync_watch().on = false;
  const ino_t new_inode = inode_of(target);
  // Old and new file exist side by side until the rename, so their inodes differ. The order checks
  // below would prove nothing if they were equal.
  ASSERT_NE(new_inode, old_inode);
  const auto& r = sync_watch().records;
  ASSERT_EQ(r.size(), 2u);
  // The new file, while the old one still had the name.
  EXPECT_FALSE(r[0].folder);
  // A rename keeps the inode, so the file synced under its temporary name can be recognised as the
  // one that now bears the target's name.
  EXPECT_EQ(r[0].inode, new_inode);
  EXPECT_EQ(r[0].watched_inode, old_inode);
  // Then the folder, once the name was the new file's.
  EXPECT_TRUE(r[1].folder);
  // A rename changes the folder's entries, and these reach the disk by syncing the folder itself.
  EXPECT_EQ(r[1].inode, inode_of(dir.path()));
  EXPECT_EQ(r[1].watched_inode, new_inode);
}

TEST_F(AtomicWriteTest, TheOldFileSurvivesAFailedWrite) {
  const fs::path blocker = dir.path() / "blocker";
  // One way for the write to fail before the rename. The two flags switch on a failing fsync or a
  // small file size limit for that case alone.
  struct Case {
    const char* what;
    fs::path temp;
    bool fail_sync = false;
    bool file_size_limit = false;
  };
  const Case cases[] = {
      {"temporary folder missing", dir.path() / "no such folder" / "save.json.tmp"},
      {"temporary path is a folder", blocker},
      {"flush to disk fails", temp, true},
      {"disk full (file size limit)", temp, false, true},
  };
  // The blocker holds something, so it can neither be opened for writing nor be removed as an
  // empty folder.
  fs::create_directories(blocker / "inside");
  // Writing past the limit raises SIGXFSZ, which by default ends the process. When it is ignored
  // the write returns an error instead, as it would on a full disk.
  std::signal(SIGXFSZ, SIG_IGN);
  for (const Case& c : cases) {
    // Written afresh before the limit is lowered, so each case starts with an intact old file and
    // this write is not cut short.
    kit::write_text_file(target, "old text");
    sync_watch().on = c.fail_sync;
    sync_watch().fail_files = c.fail_sync;
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    if (c.file_size_limit) {
      rlimit small = saved;
      // Only the soft limit goes down to 4 bytes. The hard limit stays, so the process may raise
      // the soft one again without special rights. The new text has 33 bytes and cannot fit.
      small.rlim_cur = 4;
      ::setrlimit(RLIMIT_FSIZE, &small);
    }
    const bool ok = write_file_replacing(target, c.temp, "a new text longer than four bytes");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Watch and limit are back to normal before the checks, so a failed check cannot leave them in
    // force for the next case.
    sync_watch().on = false;
    EXPECT_FALSE(ok) << c.what;
    EXPECT_EQ(kit::read_text_file(target), "old text") << c.what;
  }
  std::signal(SIGXFSZ, SIG_DFL);
}

TEST_F(AtomicWriteTest, AFailedRenameLeavesTheTemporaryFileBehind) {
  // The target is a folder that is not empty: the rename is refused.
  fs::create_directories(target / "inside");
  // The temporary file is complete by the time the rename fails, and write_file_replacing does not
  // remove it, so the new text can still be found there.
  EXPECT_FALSE(write_file_replacing(target, temp, "new text"));
  EXPECT_TRUE(path_is_folder(target));
  EXPECT_EQ(kit::read_text_file(temp), "new text");
}

// ---- Writing a named file into a folder ----

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  // The span only refers to the text's memory, so the text must outlive the call it is passed to;
  // the string literals used here do.
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The folder's names, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  // A folder is listed in no particular order, hence the sort. Links appear under their own names
  // and subfolders are not entered.
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(AtomicWriteTest, IntoAFolderReplacesOnlyARegularFile) {
  const fs::path folder = dir.path() / "pictures";
  fs::create_directories(folder);
  kit::write_text_file(folder / "a.png", "old");
  fs::create_hard_link(folder / "a.png", dir.path() / "old name");
  sync_watch().watched = folder / "a.png";
  sync_watch().on = true;
  ASSERT_TRUE(write_file_into_folder(folder, "a.png", bytes_of("new bytes")));
  sync_watch().on = false;
  EXPECT_EQ(kit::read_text_file(folder / "a.png"), "new bytes");
  EXPECT_EQ(kit::read_text_file(dir.path() / "old name"), "old");  // renamed over, not rewritten
  // One file and one folder, in that order: the same two steps as for write_file_replacing.
  ASSERT_EQ(sync_watch().records.size(), 2u);
  EXPECT_FALSE(sync_watch().records[0].folder);
  EXPECT_TRUE(sync_watch().records[1].folder);
  ASSERT_TRUE(write_file_into_folder(folder, "a.png", bytes_of("again")));  // twice overwrites
  EXPECT_EQ(kit::read_text_file(folder / "a.png"), "again");
  // No temporary file may stay behind in the folder after a write that succeeded.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"a.png"}));

  kit::write_text_file(dir.path() / "elsewhere", "keep");
  // Writing through this link would change a file outside the folder, which the "keep" check below
  // would show.
  fs::create_symlink(dir.path() / "elsewhere", folder / "link.png");
  // Opening this one for writing could create its missing target, so the test checks afterwards
  // that nothing was made there.
  fs::create_symlink(dir.path() / "missing", folder / "dangling.png");
  fs::create_directories(folder / "folder.png" / "inside");
  // An empty folder is a case of its own, since it could be removed to make room where the one
  // with contents could not.
  fs::create_directories(folder / "empty.png");
  // Opening a fifo for writing waits until someone reads from it, so the refusal has to come
  // before such an open or the test would hang.
  ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0644), 0);
  for (const char* name : {"link.png", "dangling.png", "folder.png", "empty.png", "fifo.png"}) {
    EXPECT_FALSE(write_file_into_folder(folder, name, bytes_of("x"))) << name;
  }
  EXPECT_EQ(kit::read_text_file(dir.path() / "elsewhere"), "keep");
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
  EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
  EXPECT_TRUE(fs::is_directory(folder / "empty.png"));
  EXPECT_EQ(names_in(folder),
            (std::vector<std::string>{"a.png", "dangling.png", "empty.png", "fifo.png", "folder.png", "link.png"}));
}

TEST_F(AtomicWriteTest, IntoAFolderRefusesNamesThatAreNotOneName) {
  const fs::path folder = dir.path() / "pictures";
  fs::create_directories(folder / "sub");
  // The last name is built with its length, 3, because the constructor without one would stop at
  // the zero byte and give the valid name "a".
  for (const std::string& name : {std::string(""), std::string("."), std::string(".."), std::string("sub/a.png"),
                                  std::string("../a.png"), std::string("a\0b", 3)}) {
    EXPECT_FALSE(write_file_into_folder(folder, name, bytes_of("x"))) << name;
  }
  // A missing folder is refused and not created, as the listing of the parent below confirms.
  EXPECT_FALSE(write_file_into_folder(dir.path() / "no such folder", "a.png", bytes_of("x")));
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"sub"}));
  EXPECT_TRUE(fs::is_empty(folder / "sub"));
  // "../a.png" would have landed here, next to the pictures folder.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"pictures"}));
}

TEST_F(AtomicWriteTest, IntoAFolderAFailedFlushLeavesTheOldFileAndNoTemporaryOne) {
  const fs::path folder = dir.path() / "pictures";
  fs::create_directories(folder);
  kit::write_text_file(folder / "a.png", "old");
  sync_watch().on = true;
  sync_watch().fail_files = true;
  EXPECT_FALSE(write_file_into_folder(folder, "a.png", bytes_of("new")));
  // The watch goes back to its default state here, which also clears fail_files and the records.
  sync_watch() = SyncWatch{};
  EXPECT_EQ(kit::read_text_file(folder / "a.png"), "old");
  // Unlike write_file_replacing after a refused rename, this function cleans up its temporary file
  // when it fails.
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"a.png"}));
}

}  // namespace
}  // namespace q
