#include "kit/package_cache.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

namespace q::kit {

namespace {

namespace fs = std::filesystem;

// The file of this executable's entry of that name, none when there is no
// cache folder or the executable cannot be told.
std::optional<fs::path> entry_path(std::string_view name) {
#ifdef QUISTRAL_KIT_CACHE_DIR
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  struct stat st {};
  if (::stat(exe.c_str(), &st) != 0) return std::nullopt;
  // The path in the key keeps two executables of the same size and time apart.
  const std::size_t path_hash = std::hash<std::string>{}(exe.string());
  const std::string file = std::string(name) + "-" + exe.filename().string() + "-" + std::to_string(path_hash) + "-" +
                           std::to_string(st.st_size) + "-" + std::to_string(st.st_mtim.tv_sec) + "." +
                           std::to_string(st.st_mtim.tv_nsec) + ".zip";
  return fs::path(QUISTRAL_KIT_CACHE_DIR) / file;
#else
  (void)name;
  return std::nullopt;
#endif
}

std::optional<Bytes> read_whole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Written beside the entry and renamed over it: a reader sees the whole file
// or none, also while other processes write the same entry.
void write_entry(const fs::path& path, const Bytes& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  const fs::path part = path.string() + ".part" + std::to_string(::getpid());
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      fs::remove(part, ec);
      return;
    }
  }
  fs::rename(part, path, ec);
  if (ec) {
    fs::remove(part, ec);
    return;
  }
  // Entries of this executable's earlier builds are never read again.
  const std::string file = path.filename().string();
  const std::string stem = file.substr(0, file.rfind('-', file.rfind('-') - 1) + 1);
  for (const fs::directory_entry& e : fs::directory_iterator(path.parent_path(), ec)) {
    const std::string other = e.path().filename().string();
    if (other != file && other.starts_with(stem) && other.ends_with(".zip")) fs::remove(e.path(), ec);
  }
}

}  // namespace

Bytes cached_package(std::string_view name, const std::function<Bytes()>& build) {
  const std::optional<fs::path> path = entry_path(name);
  if (path) {
    if (std::optional<Bytes> bytes = read_whole(*path); bytes && !bytes->empty()) return std::move(*bytes);
  }
  Bytes bytes = build();
  if (path) write_entry(*path, bytes);
  return bytes;
}

}  // namespace q::kit
