// The recorded whole run with the cast (the replay harness's START, launch,
// flight through the cast and result) played by the determinism program in
// separate processes, and its last hashes compared across builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "determinism/cast_run.hpp"
#include "kit/portable_folder.hpp"
#include "kit/process.hpp"

namespace q {
namespace {

namespace fs = std::filesystem;

// The hash lines of the recorded cast run by the determinism program.
std::string program_cast_lines() {
  kit::ProcessOptions options;
  options.args = {"cast"};
  options.timeout = std::chrono::minutes(4);
  const kit::ProcessResult r = kit::run_process(QUISTRAL_DETERMINISM_RUN, options);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  return r.out;
}

// The number of the first line where the two texts differ (1-based), 0 when equal.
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

// The text's last `count` lines.
std::string last_lines(const std::string& text, std::size_t count) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string out;
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) out += lines[i] + "\n";
  return out;
}

// Two processes play the recorded whole run with the cast to this test's own
// hashes and save file; its last hash and save hash go to
// build/cast-determinism-<build>.txt and must equal those the other builds
// left there (and, with QUISTRAL_DETERMINISM_REFERENCE naming a build's
// determinism file, the cast file beside it).
TEST(CastE2E, RecordedWholeRunAgreesAcrossProcessesAndBuilds) {
  const determinism::CastWholeRun in_process = determinism::play_cast_whole_run(std::nullopt);
  ASSERT_GT(in_process.result_tick, 0);
  std::string expected;
  for (std::size_t i = 0; i < in_process.hashes.size(); ++i) {
    expected += determinism::format_hash_line(i + 1, in_process.hashes[i]) + "\n";
  }
  char save_line[32];
  std::snprintf(save_line, sizeof save_line, "save %016llx\n",
                static_cast<unsigned long long>(determinism::save_file_hash(in_process.save_file)));
  expected += save_line;
  const std::string first = program_cast_lines();
  const std::string second = program_cast_lines();
  ASSERT_TRUE(first == expected) << "the program differs from the test's own run at line "
                                 << first_different_line(first, expected);
  ASSERT_TRUE(second == first) << "the second process differs at line " << first_different_line(second, first);

  const std::string summary = last_lines(first, 2);
  const fs::path folder = QUISTRAL_BUILDS_FOLDER;
  const fs::path own = folder / ("cast-determinism-" + std::string(QUISTRAL_BUILD_NAME) + ".txt");
  kit::write_text_file(own, summary);
  std::vector<fs::path> others;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (e.path() != own && name.starts_with("cast-determinism-") && name.ends_with(".txt")) others.push_back(e.path());
  }
  if (const char* reference = std::getenv("QUISTRAL_DETERMINISM_REFERENCE"); reference && *reference) {
    const fs::path path = fs::path(reference).parent_path() / ("cast-" + fs::path(reference).filename().string());
    ASSERT_TRUE(fs::is_regular_file(path)) << path << " (beside QUISTRAL_DETERMINISM_REFERENCE) is missing";
    ASSERT_FALSE(fs::equivalent(path, own)) << path << " is this build's own file";
    if (std::find(others.begin(), others.end(), path) == others.end()) others.push_back(path);
  }
  for (const fs::path& other : others) {
    EXPECT_EQ(kit::read_text_file(other), summary)
        << other << " differs from " << own << " (a stale file goes away when that build's tests run again)";
  }
}

}  // namespace
}  // namespace q
