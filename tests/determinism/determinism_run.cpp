// Runs the headless game for a number of ticks and prints the state hashes
// after each, one line a tick: "tick nodes actions game audio". With the
// name of a pinned replay it plays that replay instead and prints its hash
// lines the same way; "cast" and "specials" end with "save <hash of the save
// file>".
//
//   determinism_run SEED TICKS
//   determinism_run cast | sitting | tutorial | demonstrations | specials
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "determinism/cast_run.hpp"
#include "determinism/demonstrations.hpp"
#include "determinism/sitting.hpp"
#include "determinism/special_runs.hpp"
#include "determinism/state_hash.hpp"
#include "determinism/whole_tutorial.hpp"

namespace {

using q::determinism::StateHash;

// A replay's per-tick hashes, and its save file when the replay keeps one.
struct Played {
  std::vector<StateHash> hashes;
  std::optional<std::string> save_file;
};

const std::vector<std::pair<std::string, std::function<Played()>>>& replays() {
  using namespace q::determinism;
  static const std::vector<std::pair<std::string, std::function<Played()>>> list = {
      {"cast",
       [] {
         CastWholeRun run = play_cast_whole_run(std::nullopt);
         return Played{std::move(run.hashes), std::move(run.save_file)};
       }},
      {"sitting",
       [] {
         return Played{play_sitting().hashes, std::nullopt};
       }},
      {"tutorial",
       [] {
         return Played{play_whole_tutorial().hashes, std::nullopt};
       }},
      {"demonstrations",
       [] {
         const DemonstrationsRecord r = play_demonstrations();
         ReplaySetup setup = demonstrations_setup();
         setup.script = r.script;
         return Played{replay_hashes(setup, static_cast<int>(r.hashes.size())), std::nullopt};
       }},
      {"specials",
       [] {
         SpecialRunsRecord r = play_special_runs();
         return Played{std::move(r.hashes), std::move(r.save_file)};
       }},
  };
  return list;
}

int print(const Played& played) {
  for (std::size_t i = 0; i < played.hashes.size(); ++i) {
    std::printf("%s\n", q::determinism::format_hash_line(i + 1, played.hashes[i]).c_str());
  }
  if (played.save_file) std::printf("save %016" PRIx64 "\n", q::determinism::save_file_hash(*played.save_file));
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) {
    for (const auto& [name, play] : replays()) {
      if (name == argv[1]) return print(play());
    }
  }
  if (argc != 3) {
    std::string names;
    for (const auto& [name, play] : replays()) names += (names.empty() ? "" : " | ") + name;
    std::fprintf(stderr, "usage: %s SEED TICKS | %s %s\n", argv[0], argv[0], names.c_str());
    return 2;
  }
  const int ticks = std::atoi(argv[2]);
  if (ticks <= 0) {
    std::fprintf(stderr, "TICKS must be a positive number\n");
    return 2;
  }
  return print(Played{q::determinism::run_headless(argv[1], ticks), std::nullopt});
}
