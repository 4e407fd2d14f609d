#pragma once
// Hashes of everything a game step can change, and a headless game that a
// fixed clock drives, for the determinism checks: two runs with the same seed
// must give the same hashes at every tick, in one process, in two processes
// and in every build type.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/game.hpp"

namespace q::determinism {

// A hash of 64-bit words in the manner of FNV-1a, one round a word (the
// high half folded down after the multiply); byte buffers eight bytes a
// word; floats by their bit patterns, so -0 and 0 (and NaN payloads) differ.
class StateHasher {
 public:
  std::uint64_t value() const { return h_; }
  void word(std::uint64_t v);
  void bits(float v);
  void bits(double v);
  void text(const std::string& s);
  // The length, then the bytes eight to a word, the last word zero-filled.
  void bytes(std::span<const std::uint8_t> data);

 private:
  std::uint64_t h_ = 14695981039346656037ull;
};

// The state in three parts, so that a difference shows where it lies.
struct StateHash {
  // Every slot of the arena: generations, node fields and contents.
  std::uint64_t nodes = 0;
  // The running Actions of every node, children and extras included.
  std::uint64_t actions = 0;
  // The rest of the Game: generator, scene state, loader, requests,
  // transition, input state, clock, callback tables.
  std::uint64_t game = 0;
  // What the player hears, as far as the game decides it: the output's
  // format, both volumes, every voice in order (its sound, music or effect,
  // looping, loop point, own volume, paused, read position), the voice
  // counter, the sound cache's paths and states, and the samples that the
  // stand-in output mixed in the last step.
  std::uint64_t audio = 0;

  friend bool operator==(const StateHash&, const StateHash&) = default;
};

StateHash hash_game_state(const Game& game);

// "tick nodes actions game audio" with the hashes in 16 hexadecimal digits.
std::string format_hash_line(std::uint64_t tick, const StateHash& hash);

// The headless game: the placeholder package, the recording backend, the
// stand-in output that mixes in step with the game and a clock that advances 1/60 s per tick. A fixed schedule of scene
// requests leads through a fade, a shutter and a cut; the action showcase is
// built under every new root.
class HeadlessRun {
 public:
  explicit HeadlessRun(const std::string& seed_text);
  ~HeadlessRun();
  HeadlessRun(const HeadlessRun&) = delete;
  HeadlessRun& operator=(const HeadlessRun&) = delete;

  // The scheduled request, the clock, update and draw.
  void tick();
  Game& game() { return *game_; }
  int ticks() const { return ticks_; }

 private:
  void show_actions_under_a_new_root();

  double clock_ = 1000.0;
  int ticks_ = 0;
  std::optional<NodeHandle> showcase_parent_;
  std::unique_ptr<Game> game_;
};

// The hash after each of the first `ticks` ticks of a HeadlessRun.
std::vector<StateHash> run_headless(const std::string& seed_text, int ticks);

}  // namespace q::determinism
