// Runs the headless game for a number of ticks and prints the state hashes
// after each, one line a tick: "tick nodes actions game".
//
//   determinism_run SEED TICKS
//   determinism_run sitting      (the headless sitting's hashes)
#include <cstdio>
#include <cstdlib>
#include <string>

#include "determinism/sitting.hpp"
#include "determinism/state_hash.hpp"

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "sitting") {
    const auto hashes = q::determinism::play_sitting().hashes;
    for (std::size_t i = 0; i < hashes.size(); ++i) {
      std::printf("%s\n", q::determinism::format_hash_line(i + 1, hashes[i]).c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SEED TICKS\n", argv[0]);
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
