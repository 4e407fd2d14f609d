#pragma once
// Files and folders: the few operating-system services start-up and the save
// store need.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_services.hpp"

namespace q {

using FileBytes = std::vector<std::uint8_t>;

// Size in bytes and last-write time in whole seconds since 1970 (0 for
// earlier times).
struct FileAttributes {
  std::uint64_t size = 0;
  std::int64_t mtime_seconds = 0;
};

// The folder of the running executable, or none.
std::optional<std::filesystem::path> exe_folder();

// The user's Documents folder: XDG_DOCUMENTS_DIR from the user-dirs file,
// else $HOME/Documents; none without a home.
std::optional<std::filesystem::path> documents_folder();
// The user's Pictures folder, the same way (XDG_PICTURES_DIR, $HOME/Pictures).
std::optional<std::filesystem::path> pictures_folder();

// Links followed. A regular file only (a FIFO or device is not a file).
bool path_is_file(const std::filesystem::path& path);
bool path_is_folder(const std::filesystem::path& path);

// Attributes of the file the path names (links followed), or none.
std::optional<FileAttributes> file_attributes(const std::filesystem::path& path);

// Names in the folder (no "." and ".."), sorted by their bytes; none when the
// folder cannot be listed.
std::optional<std::vector<std::string>> list_folder(const std::filesystem::path& path);

// A whole regular file with the attributes of the very file read (taken from
// the open descriptor); none when it is not a regular file or cannot be read.
struct ReadFile {
  FileBytes bytes;
  std::optional<FileAttributes> attributes;
};
std::optional<ReadFile> read_whole_file(const std::filesystem::path& path);

// Writes the bytes to `temp`, flushes them to disk, renames `temp` over
// `target` and syncs the folder, so a crash leaves either file whole.
bool write_file_replacing(const std::filesystem::path& target, const std::filesystem::path& temp,
                          std::string_view data);

// Writes the bytes as the file `name` of the folder through a new temporary
// file in the same folder, flushed and renamed over the target, so a crash
// leaves either file whole and an existing file is replaced. Refused (false)
// for a name that is empty, "." or "..", or holds "/" or a NUL byte, and
// when something other than a regular file (a link, a folder) stands at the
// target: that is never followed nor replaced.
bool write_file_into_folder(const std::filesystem::path& folder, std::string_view name,
                            std::span<const std::uint8_t> bytes);

// Creates the folder and its missing parents.
bool create_folders(const std::filesystem::path& path);

// Renames a file, replacing the destination.
bool rename_file(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes a new file (or truncates) with the bytes, without the rename dance.
bool write_file(const std::filesystem::path& path, std::string_view data);

// The functions above as the FileServices of the layers that may not name
// the platform.
const FileServices& system_files();

// The value of an environment variable, or none when unset.
std::optional<std::string> environment_variable(const char* name);

}  // namespace q
