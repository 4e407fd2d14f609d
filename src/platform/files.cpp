/*
 * Wraps POSIX file calls, reporting a failed call as false or an empty optional. Replacing writes
 * fill a temporary file, flush it and rename it over the target, so the target name leads to
 * either the old or the new content; the plain write truncates in place and has no such guarantee.
 * The class at the end forwards the FileServices interface to the free functions above it.
 */
#include "platform/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace q {

namespace fs = std::filesystem;

namespace {

FileAttributes attributes_of(const struct stat& st) {
  FileAttributes a;
  a.size = static_cast<std::uint64_t>(st.st_size);
  // Whole seconds only; a time before 1970 becomes 0.
  a.mtime_seconds = st.st_mtim.tv_sec < 0 ? 0 : static_cast<std::int64_t>(st.st_mtim.tv_sec);
  return a;
}

// Reads XDG_<key>_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (or ~/.config).
std::optional<fs::path> xdg_user_dir(std::string_view key, std::string_view fallback) {
  const auto home = environment_variable("HOME");
  // Both the default configuration folder and the fallback lie under the home, so without one
  // there is no answer at all.
  if (!home || home->empty()) return std::nullopt;
  fs::path config;
  if (const auto xdg = environment_variable("XDG_CONFIG_HOME"); xdg && !xdg->empty()) {
    config = *xdg;
  } else {
    config = fs::path(*home) / ".config";
  }
  // A file that cannot be opened yields no lines, which leads straight to the fallback after the
  // loop.
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  const std::string prefix = "XDG_" + std::string(key) + "_DIR=";
  while (std::getline(in, line)) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
    std::string value = line.substr(start + prefix.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // Only "$HOME/..." and absolute paths are valid in this file.
    if (value.rfind("$HOME", 0) == 0) {
      // Drops the five characters of "$HOME": with the home /home/me, "$HOME/Docs" becomes
      // /home/me/Docs.
      value = *home + value.substr(5);
    } else if (value.empty() || value[0] != '/') {
      continue;
    }
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped += value[i];
    }
    // The home itself ("$HOME" or "$HOME/") marks a disabled entry.
    const auto without_end_separators = [](std::string p) {
      while (p.size() > 1 && p.back() == '/') p.pop_back();
      return fs::path(p);
    };
    // Paths compare by their parts, and an end separator counts as an empty last part, so
    // /home/me/ would differ from /home/me without the trimming.
    if (without_end_separators(unescaped) == without_end_separators(*home)) continue;
    return fs::path(unescaped);
  }
  return fs::path(*home) / fallback;
}

// One write may take only part of the data, so the loop goes on from what was accepted. An
// interrupted call wrote nothing and is repeated; empty data succeeds without a call.
bool write_all(int fd, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<fs::path> exe_folder() {
  std::string buf(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  // readlink cuts a long path silently and adds no end mark, so a completely filled buffer may
  // hold a shortened path and counts as failure.
  if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return std::nullopt;
  buf.resize(static_cast<std::size_t>(n));
  const fs::path exe(buf);
  if (!exe.has_parent_path() || exe.parent_path() == exe) return std::nullopt;
  return exe.parent_path();
}

std::optional<fs::path> documents_folder() {
  return xdg_user_dir("DOCUMENTS", "Documents");
}
std::optional<fs::path> pictures_folder() {
  return xdg_user_dir("PICTURES", "Pictures");
}

bool path_is_file(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool path_is_folder(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Answers for folders and other kinds too, not just regular files; links are followed.
std::optional<FileAttributes> file_attributes(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return attributes_of(st);
}

std::optional<std::vector<std::string>> list_folder(const fs::path& path) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  // readdir gives no particular order; sorting by bytes makes the result repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// Sizes the buffer from fstat but trusts only a read of 0 as the end, so a file that grows or
// shrinks meanwhile is still taken up to its real end. The attributes are those from before the
// reading.
std::optional<ReadFile> read_whole_file(const fs::path& path) {
  // O_NONBLOCK keeps a FIFO from blocking the open; it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // Asks the open descriptor and not the path, so the checked file is the one that gets read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  ReadFile result;
  result.attributes = attributes_of(st);
  const auto expected = static_cast<std::uint64_t>(st.st_size);
  try {
    result.bytes.resize(static_cast<std::size_t>(expected));
  } catch (const std::bad_alloc&) {
    ::close(fd);
    return std::nullopt;
  }
  std::size_t done = 0;
  for (;;) {
    // A full buffer would ask for 0 bytes, and that answer looks like the end of the file. An
    // empty file comes here at once. If 10 bytes were expected and 5000 are there, probes add 4096
    // and then 894 before one returns 0.
    if (done == result.bytes.size()) {
      // The file may have grown since fstat: keep reading what is there.
      std::uint8_t probe[4096];
      const ssize_t n = ::read(fd, probe, sizeof probe);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ::close(fd);
        return std::nullopt;
      }
      if (n == 0) break;
      result.bytes.insert(result.bytes.end(), probe, probe + n);
      done = result.bytes.size();
      continue;
    }
    const ssize_t n = ::read(fd, result.bytes.data() + done, result.bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) {
      // The file ended early: cuts off the zero bytes that the resize left behind the data.
      result.bytes.resize(done);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return result;
}

// The temporary path must be on the target's file system, since rename cannot cross to another.
// Until the rename succeeds the old target is untouched.
bool write_file_replacing(const fs::path& target, const fs::path& temp, std::string_view data) {
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  // The data is flushed before the rename, or a crash could leave the target's name on incomplete
  // content.
  const bool written = write_all(fd, data) && ::fsync(fd) == 0;
  // close stands first in the condition so that it also runs after a failed write.
  if (::close(fd) != 0 || !written) return false;
  if (::rename(temp.c_str(), target.c_str()) != 0) return false;
  // Syncing the folder makes the rename itself durable. The replacement has already happened, so a
  // failure here does not change the result. A bare file name has no parent path, hence ".".
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

namespace {

// A name of the folder that nothing uses yet, created for writing only;
// never a link followed. -1 when none could be made.
int create_temporary_file(int folder_fd, std::string& name) {
  static std::uint64_t counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The mix only makes a clash unlikely; O_EXCL below is what guarantees a new file.
    const std::uint64_t unique =
        (static_cast<std::uint64_t>(::getpid()) << 32) ^ (++counter * 0x9E3779B97F4A7C15ULL) ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Sixteen hexadecimal digits and the closing zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(unique));
    name = std::string(".quistral-") + text + ".tmp";
    const int fd = ::openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // Only a name already taken is worth another try; any other error would likely repeat, so it
    // returns -1 at once.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Nothing, or a regular file, stands at the name (links not followed).
bool target_is_replaceable(int folder_fd, const char* name) {
  struct stat st {};
  // Only a missing entry counts as free; after other errors the kind of the target is unknown and
  // the answer is no.
  if (::fstatat(folder_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode);
}

}  // namespace

// Temporary file, checks and rename all go through one open folder descriptor, so they stay in the
// same folder even if its path is renamed meanwhile.
bool write_file_into_folder(const fs::path& folder, std::string_view name, std::span<const std::uint8_t> bytes) {
  // A slash would lead out of the folder, and a zero byte would cut the name short in the C calls.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return false;
  }
  const std::string target(name);
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  bool done = false;
  std::string temp;
  if (target_is_replaceable(dfd, target.c_str())) {
    const int fd = create_temporary_file(dfd, temp);
    if (fd >= 0) {
      const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      const bool written = write_all(fd, data) && ::fsync(fd) == 0;
      const bool closed = ::close(fd) == 0;
      // Checked again just before the rename, which itself never follows a
      // link at the target.
      done = written && closed && target_is_replaceable(dfd, target.c_str()) &&
             ::renameat(dfd, temp.c_str(), dfd, target.c_str()) == 0;
      // A failed attempt takes its temporary file away again.
      if (!done) ::unlinkat(dfd, temp.c_str(), 0);
      if (done) ::fsync(dfd);
    }
  }
  ::close(dfd);
  return done;
}

bool write_file(const fs::path& path, std::string_view data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = write_all(fd, data);
  return ::close(fd) == 0 && written;
}

bool create_folders(const fs::path& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // The return value of create_directories is false for a folder that already exists, so the
  // outcome is checked by looking at the path.
  return !ec && path_is_folder(path);
}

bool rename_file(const fs::path& from, const fs::path& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// Copies the text, as later changes to the environment may invalidate the pointer. A variable set
// to nothing gives an empty string, not an empty optional.
std::optional<std::string> environment_variable(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

namespace {

class SystemFiles final : public FileServices {
 public:
  std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) const override {
    auto file = read_whole_file(path);
    if (!file) return std::nullopt;
    // A member of a local is not moved on return by itself; without the move the whole content
    // would be copied.
    return std::move(file->bytes);
  }
  bool exists(const std::filesystem::path& path) const override { return file_attributes(path).has_value(); }
  // The q:: is needed: unqualified, the name would find this member and call itself without end.
  bool create_folders(const std::filesystem::path& path) const override { return q::create_folders(path); }
  bool rename_file(const std::filesystem::path& from, const std::filesystem::path& to) const override {
    return q::rename_file(from, to);
  }
  bool write_file_replacing(const std::filesystem::path& target, const std::filesystem::path& temp,
                            std::string_view data) const override {
    return q::write_file_replacing(target, temp, data);
  }
};

}  // namespace

const FileServices& system_files() {
  // Built on the first call and kept until the process exits, so callers may hold on to the
  // reference.
  static const SystemFiles files;
  return files;
}

}  // namespace q
