#pragma once
// The file operations the layers above the platform need, as an interface the
// platform implements (system_files in platform/files.hpp), so that they do
// not depend on the platform layer.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace q {

class FileServices {
 public:
  // A whole regular file, or none when it is not one or cannot be read.
  virtual std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) const = 0;
  // Whether the path names something whose attributes can be read.
  virtual bool exists(const std::filesystem::path& path) const = 0;
  // Creates the folder and its missing parents.
  virtual bool create_folders(const std::filesystem::path& path) const = 0;
  // Renames a file, replacing the destination.
  virtual bool rename_file(const std::filesystem::path& from, const std::filesystem::path& to) const = 0;
  // Writes `temp`, flushes it and renames it over `target`, so a crash leaves
  // either file whole.
  virtual bool write_file_replacing(const std::filesystem::path& target, const std::filesystem::path& temp,
                                    std::string_view data) const = 0;

 protected:
  ~FileServices() = default;
};

}  // namespace q
