// Runs the headless game for a number of ticks and prints the state hashes
// after each, one line a tick: "tick nodes actions game". With "cast" it
// plays the recorded whole run with the cast instead, prints its hash lines
// the same way and ends with "save <hash of the save file>"; with "sitting"
// it prints the headless sitting's hash lines.
//
//   determinism_run SEED TICKS
//   determinism_run cast
//   determinism_run sitting
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "determinism/cast_run.hpp"
#include "determinism/sitting.hpp"
#include "determinism/state_hash.hpp"

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "cast") {
    const q::determinism::CastWholeRun run = q::determinism::play_cast_whole_run(std::nullopt);
    for (std::size_t i = 0; i < run.hashes.size(); ++i) {
      std::printf("%s\n", q::determinism::format_hash_line(i + 1, run.hashes[i]).c_str());
    }
    std::printf("save %016" PRIx64 "\n", q::determinism::save_file_hash(run.save_file));
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc == 2 && std::string(argv[1]) == "sitting") {
    const auto hashes = q::determinism::play_sitting().hashes;
    for (std::size_t i = 0; i < hashes.size(); ++i) {
      std::printf("%s\n", q::determinism::format_hash_line(i + 1, hashes[i]).c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SEED TICKS | %s cast | %s sitting\n", argv[0], argv[0], argv[0]);
    return 2;
  }
  const int ticks = std::atoi(argv[2]);
  if (ticks <= 0) {
    std::fprintf(stderr, "TICKS must be a positive number\n");
    return 2;
  }
  const auto hashes = q::determinism::run_headless(argv[1], ticks);
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    std::printf("%s\n", q::determinism::format_hash_line(i + 1, hashes[i]).c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
