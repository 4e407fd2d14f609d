#pragma once
// A temporary game folder for end-to-end tests: a copy of the built binary,
// "portable.txt", a package and a save file that accepts it by fingerprint.
#include <filesystem>
#include <string>
#include <vector>

#include "kit/temp_folder.hpp"
#include "kit/zip_writer.hpp"

namespace q::kit {

struct PortableOptions {
  bool portable_marker = true;        // write "portable.txt" beside the binary
  bool accept_by_fingerprint = true;  // save file whose "checked" matches the package
  std::string package_name = "game.apk";
};

class PortableFolder {
 public:
  PortableFolder(const Bytes& package, const PortableOptions& options = {});
  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path exe() const { return root() / "quistral"; }
  std::filesystem::path package() const { return root() / package_name_; }
  std::filesystem::path save_file() const { return root() / "saves" / "android_save.json"; }
  // "size:seconds" of the package as the program will compute it.
  std::string fingerprint() const;

 private:
  TempFolder dir_;
  std::string package_name_;
};

// The path of the built game binary.
std::filesystem::path game_binary();

std::string read_text_file(const std::filesystem::path& path);
void write_text_file(const std::filesystem::path& path, std::string_view text);

}  // namespace q::kit
