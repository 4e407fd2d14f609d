/*
 * Lays out a game folder on disk that the built binary can be started from. The constructor copies
 * the binary, writes the marker and the package, and last the save file, whose "checked" value is
 * taken from the package as it lies on disk. A step that fails throws.
 */
#include "kit/portable_folder.hpp"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "data/save_store.hpp"
#include "platform/files.hpp"

namespace q::kit {

namespace fs = std::filesystem;

fs::path game_binary() {
  return fs::path(QUISTRAL_BINARY);
}

// A file that cannot be opened reads as empty text.
std::string read_text_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text_file(const fs::path& path, std::string_view text) {
  // A bare file name has no parent folder to create.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

PortableFolder::PortableFolder(const Bytes& package, const PortableOptions& options)
    : package_name_(options.package_name) {
  fs::copy_file(game_binary(), exe(), fs::copy_options::overwrite_existing);
  if (options.portable_marker) write_text_file(root() / "portable.txt", "");
  // The parameter hides the method of the same name, hence this->.
  write_text_file(this->package(), std::string_view(reinterpret_cast<const char*>(package.data()), package.size()));
  if (options.accept_by_fingerprint) {
    SaveStore store;
    store.file_path = save_file();
    store.files = &system_files();
    store.asset_values["path"] = SaveValue::of_string("");
    // The package must be written before this: its size and time go into the value, and writing it
    // again later can make the saved value stale.
    store.asset_values["checked"] = SaveValue::of_string(fingerprint());
    fs::create_directories(save_file().parent_path());
    if (!write_save_file(store)) throw std::runtime_error("cannot write the save file");
  }
}

std::string PortableFolder::fingerprint() const {
  struct stat st {};
  if (::stat(package().c_str(), &st) != 0) throw std::runtime_error("stat");
  // 1000 bytes last modified at second 1700000000 give "1000:1700000000"; fractions of a second
  // are dropped.
  return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec);
}

}  // namespace q::kit
