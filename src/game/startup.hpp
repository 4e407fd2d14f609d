#pragma once
// Start-up: the save folder, the package search and verification, the
// start-up message, then the window.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"

namespace q {

// The standard CRC-32 of zip and PNG.
std::uint32_t crc32_of(const std::uint8_t* data, std::size_t size);

// The expected CRC-32 of the build.
std::uint32_t expected_package_crc32();

// Where the save file lives: "saves" beside the executable when a regular
// file "portable.txt" is there, else "My Games/Quistral" in the Documents
// folder, which is asked for only then.
std::optional<std::filesystem::path> choose_save_path(
    const std::optional<std::filesystem::path>& exe,
    const std::function<std::optional<std::filesystem::path>()>& documents);

// True when the name's extension is "apk" in any ASCII letter case.
bool has_apk_extension(std::string_view name);

// The package candidates in search order, after the filters.
std::vector<std::filesystem::path> find_package_candidates(std::string_view path_text,
                                                           const std::optional<std::filesystem::path>& exe);

// "size:seconds" of the attributes; none when they could not be read (such a
// fingerprint never matches and is never stored).
std::optional<std::string> make_fingerprint(const std::optional<FileAttributes>& attributes);

struct AcceptedPackage {
  std::filesystem::path path;
  FileBytes bytes;
  std::optional<std::string> fingerprint;
};

// Reads each candidate in turn and accepts the first whose fingerprint equals
// `checked` or whose CRC-32 equals `expected_crc`.
std::optional<AcceptedPackage> verify_candidates(const std::vector<std::filesystem::path>& candidates,
                                                 std::string_view checked, std::uint32_t expected_crc);

enum class StartupMessage { NoCandidate, WrongVersion, BadZip };

// The full text of the start-up message box, note included. Paths are shown
// with U+FFFD in place of bytes that are not UTF-8.
std::string startup_message_text(StartupMessage kind, std::uint32_t expected_crc, std::string_view package_path,
                                 std::string_view zip_error, const std::optional<std::filesystem::path>& save_path);

inline constexpr std::string_view kGameTitle = "QUISTRAL!!";

// The program: returns the process's exit status (1 after a start-up message
// or when no window can be shown).
int program_main();

}  // namespace q
