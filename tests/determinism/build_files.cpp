/*
 * Writes one build's text into a shared folder and gathers the paths of the other texts to compare
 * it with. These come from the same folder and, when the environment names one, from a reference
 * build's folder. An unusable reference is told only through reference_error, so a caller has to
 * check it as well as the list.
 */
#include "determinism/build_files.hpp"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "kit/portable_folder.hpp"

namespace q::determinism {

namespace fs = std::filesystem;

std::size_t first_different_line(const std::string& a, const std::string& b) {
  std::istringstream x(a);
  std::istringstream y(b);
  std::string lx;
  std::string ly;
  for (std::size_t line = 1;; ++line) {
    const bool more_x = static_cast<bool>(std::getline(x, lx));
    const bool more_y = static_cast<bool>(std::getline(y, ly));
    if (!more_x && !more_y) return 0;
    if (more_x != more_y || lx != ly) return line;
  }
}

BuildFiles write_build_file(const fs::path& folder, const std::string& prefix, const std::string& build,
                            const std::string& text) {
  BuildFiles files;
  files.own = folder / (prefix + build + ".txt");
  kit::write_text_file(files.own, text);
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (e.path() != files.own && name.starts_with(prefix) && name.ends_with(".txt")) files.others.push_back(e.path());
  }
  const char* reference = std::getenv("QUISTRAL_DETERMINISM_REFERENCE");
  if (!reference || !*reference) return files;
  const fs::path showcase = reference;
  const std::string stem = showcase.stem().string();
  const std::string showcase_prefix = "determinism-";
  if (!stem.starts_with(showcase_prefix)) {
    files.reference_error = showcase.string() + " (QUISTRAL_DETERMINISM_REFERENCE) is not a determinism-<build>.txt";
    return files;
  }
  // With the prefix "cast-", a reference named determinism-release.txt leads to cast-release.txt
  // in the same folder.
  const fs::path path = showcase.parent_path() / (prefix + stem.substr(showcase_prefix.size()) + ".txt");
  if (!fs::is_regular_file(path)) {
    files.reference_error = path.string() + " (beside QUISTRAL_DETERMINISM_REFERENCE) is missing";
  } else if (fs::equivalent(path, files.own)) {
    // The test is for the same file on disk, so another spelling of its path is caught too.
    files.reference_error = path.string() + " is this build's own file";
  } else if (std::find(files.others.begin(), files.others.end(), path) == files.others.end()) {
    files.others.push_back(path);
  }
  return files;
}

}  // namespace q::determinism
