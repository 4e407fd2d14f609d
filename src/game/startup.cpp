/*
 * Takes the program from launch to its window. The save location comes first, because the loaded
 * store supplies the package path and the remembered fingerprint that steer the search. Candidates
 * are then gathered, one is accepted by fingerprint or checksum, and its bytes move on into the
 * zip index and the asset store. A failed search, check or index shows a message and ends with
 * status 1. A fingerprint match spares the checksum on later starts, but the file is still read
 * whole.
 */
#include "game/startup.hpp"

#include <libdeflate.h>

#include <charconv>
#include <cstdio>
#include <memory>

#include "assets/apk_archive.hpp"
#include "assets/asset_store.hpp"
#include "data/save_store.hpp"
#include "data/utf8.hpp"
#include "expected_crc32.hpp"
#include "game/create_game.hpp"
#include "platform/system.hpp"
#include "platform/window.hpp"
#include "platform/window_icon.hpp"

namespace q {

namespace fs = std::filesystem;

std::uint32_t crc32_of(const std::uint8_t* data, std::size_t size) {
  return libdeflate_crc32(0, data, size);
}

std::uint32_t expected_package_crc32() {
  return kExpectedPackageCrc32;
}

std::optional<fs::path> choose_save_path(const std::optional<fs::path>& exe,
                                         const std::function<std::optional<fs::path>()>& documents) {
  // Only the presence of portable.txt counts, not its content. With no known executable folder the
  // test is skipped.
  if (exe && path_is_file(*exe / "portable.txt")) return *exe / "saves" / kSaveFileName;
  const auto folder = documents();
  if (!folder) return std::nullopt;
  return *folder / "My Games" / "Quistral" / kSaveFileName;
}

bool has_apk_extension(std::string_view name) {
  // The last dot decides, so "game.1.APK" passes and "game.apk.zip" does not. A name that is
  // nothing but ".apk" has its dot at 0 and is refused.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view ext = name.substr(dot + 1);
  if (ext.size() != 3) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(ext[0]) == 'a' && lower(ext[1]) == 'p' && lower(ext[2]) == 'k';
}

namespace {

// Paths compare by component: repeated separators and "." components make no
// difference, while ".." stays a component of its own (through a linked
// folder "a/sub/../x" need not be "a/x").
bool same_components(const fs::path& a, const fs::path& b) {
  const auto significant = [](const fs::path& p) {
    std::vector<fs::path> parts;
    for (const fs::path& part : p) {
      // A trailing separator yields an empty component, so "a/b/" and "a/./b" both reduce to
      // "a/b".
      if (part.empty() || part == ".") continue;
      parts.push_back(part);
    }
    return parts;
  };
  return significant(a) == significant(b);
}

}  // namespace

std::vector<fs::path> find_package_candidates(std::string_view path_text, const std::optional<fs::path>& exe) {
  std::vector<fs::path> folders;
  std::vector<fs::path> candidates;
  if (!path_text.empty()) {
    const fs::path given{std::string(path_text)};
    // A relative path counts from the executable's folder; with std::filesystem an absolute one
    // replaces that folder in the join. A path that is no folder becomes a candidate whatever its
    // extension.
    const fs::path joined = exe ? *exe / given : given;
    if (path_is_folder(joined))
      folders.push_back(joined);
    else
      candidates.push_back(joined);
  }
  // The executable's folder is searched last, so what the user's path leads to is tried first.
  if (exe) folders.push_back(*exe);
  for (const fs::path& folder : folders) {
    const auto names = list_folder(folder);
    if (!names) continue;
    for (const std::string& name : *names) {
      if (has_apk_extension(name)) candidates.push_back(folder / name);
    }
  }
  std::vector<fs::path> kept;
  for (const fs::path& c : candidates) {
    if (!path_is_file(c)) continue;
    // A file equal to the one kept just before is dropped, as when the path names the very APK
    // that the folder listing then gives first.
    if (!kept.empty() && same_components(kept.back(), c)) continue;
    kept.push_back(c);
  }
  return kept;
}

std::optional<std::string> make_fingerprint(const std::optional<FileAttributes>& attributes) {
  if (!attributes) return std::nullopt;
  return std::to_string(attributes->size) + ":" + std::to_string(attributes->mtime_seconds);
}

std::optional<AcceptedPackage> verify_candidates(const std::vector<fs::path>& candidates, std::string_view checked,
                                                 std::uint32_t expected_crc) {
  for (const fs::path& path : candidates) {
    auto file = read_whole_file(path);
    if (!file) continue;
    const auto fingerprint = make_fingerprint(file->attributes);
    // An empty remembered value never matches, so a first start depends on the checksum alone.
    const bool by_fingerprint = fingerprint && !checked.empty() && *fingerprint == checked;
    if (by_fingerprint || crc32_of(file->bytes.data(), file->bytes.size()) == expected_crc) {
      // The bytes already read travel with the result, which spares a second read of the package.
      return AcceptedPackage{path, std::move(file->bytes), fingerprint};
    }
  }
  return std::nullopt;
}

std::string startup_message_text(StartupMessage kind, std::uint32_t expected_crc, std::string_view package_path,
                                 std::string_view zip_error, const std::optional<fs::path>& save_path) {
  std::string text;
  switch (kind) {
    case StartupMessage::NoCandidate:
      text = "The original APK of QUISTRAL!! 1.2.0 was not found.\n\nPut it next to this executable.";
      break;
    case StartupMessage::WrongVersion: {
      // Eight digits and the terminator fill the buffer exactly; 0x1A2B prints as 00001A2B.
      char hex[9];
      std::snprintf(hex, sizeof hex, "%08X", expected_crc);
      text = "No APK found is the expected version (CRC32 ";
      text += hex;
      text += ").\n\nThis port needs the original QUISTRAL!! 1.2.0.";
      break;
    }
    case StartupMessage::BadZip:
      text = utf8_lossy(package_path) + ": " + std::string(zip_error);
      break;
  }
  text += "\n\nIts path can also be set in \"assets\" > \"path\" of ";
  if (save_path) text += utf8_lossy(save_path->string());
  text += ".";
  return text;
}

int program_main() {
  give_large_blocks_back();
  const auto exe = exe_folder();
  const auto save_path = choose_save_path(exe, documents_folder);
  SaveStore store = load_save_store(system_files(), save_path);
  const auto [path_text, checked] = assets_path_and_checked(store);
  const std::uint32_t expected = expected_package_crc32();
  const auto fail = [&](StartupMessage kind, std::string_view package, std::string_view error) {
    show_error_message(kGameTitle, startup_message_text(kind, expected, package, error, save_path));
    return 1;
  };
  const auto candidates = find_package_candidates(path_text, exe);
  if (candidates.empty()) return fail(StartupMessage::NoCandidate, {}, {});
  auto accepted = verify_candidates(candidates, checked, expected);
  if (!accepted) return fail(StartupMessage::WrongVersion, {}, {});
  // Only the bytes are moved out here; the path and fingerprint of the accepted package are still
  // needed below.
  ZipIndexResult index = build_zip_index(std::move(accepted->bytes));
  if (!index.archive) return fail(StartupMessage::BadZip, accepted->path.string(), index.error);

  // Remember the package by its fingerprint; the file's own path is never
  // stored, "path" keeps what the user put there.
  const bool path_present = store.asset_values.contains("path");
  const bool same = accepted->fingerprint && checked == *accepted->fingerprint;
  // This point is reached only once the zip index has succeeded, so a package that cannot be
  // indexed is not remembered. The file is written when "path" is missing or the fingerprint has
  // changed: a remembered "100:5" against a present "100:9" is replaced, while an equal one leaves
  // the file alone.
  if (accepted->fingerprint && !(path_present && same)) {
    store.asset_values.insert_or_assign("path", SaveValue::of_string(path_text));
    store.asset_values.insert_or_assign("checked", SaveValue::of_string(*accepted->fingerprint));
    write_save_file(store);
  }

  auto assets = std::make_shared<AssetStore>(std::move(*index.archive));
  WindowConfig config;
  config.title = std::string(kGameTitle);
  config.width = 1280;
  config.height = 720;
  config.resizable = true;
  config.fullscreen = false;
  config.high_dpi = true;
  config.samples = 4;
  config.swap_interval = 1;
  config.icons = {{16, kWindowIcon16.data()}, {32, kWindowIcon32.data()}, {64, kWindowIcon64.data()}};
  // The callback moves the store out of this function, so it can serve one call only. Its captures
  // are references to locals, which stay alive until run_window returns.
  const bool ran = run_window(config, [&](WindowShell& shell) { return create_game(shell, std::move(store), assets); });
  return ran ? 0 : 1;
}

}  // namespace q
