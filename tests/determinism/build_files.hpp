#pragma once
// Hash files that each build's tests leave side by side in one folder,
// <folder>/<prefix><build>.txt, so that separate builds can be compared.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace q::determinism {

// The number of the first line where the two texts differ (1-based), 0 when
// they are equal.
std::size_t first_different_line(const std::string& a, const std::string& b);

struct BuildFiles {
  std::filesystem::path own;
  // Every other build's file of the same prefix, and the reference build's.
  std::vector<std::filesystem::path> others;
  // Why the reference build's file cannot be compared; empty when it can or
  // when no reference is named.
  std::string reference_error;
};

// Writes `text` as this build's file and lists the files to compare it with.
// When QUISTRAL_DETERMINISM_REFERENCE names a build's "determinism-<build>.txt",
// that build's file of this prefix, beside it, must exist and is among them.
BuildFiles write_build_file(const std::filesystem::path& folder, const std::string& prefix, const std::string& build,
                            const std::string& text);

}  // namespace q::determinism
