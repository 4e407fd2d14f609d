#pragma once
// Staged replays: a ReplayRun played by a driver that waits for each
// stage's state of the game and then adds the stage's input to the script,
// hashing every tick. The recorded script then replays on its own. The
// waits, grid points and script events that the recorded replays share are
// here too.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "determinism/replay.hpp"

namespace q::determinism {

struct StagedRecord {
  // The input the driver gave, by tick.
  std::vector<ReplayEvent> script;
  std::vector<StateHash> hashes;
  // The stages reached, in order, each with the tick it was reached.
  ReachedStages stages;
  // The save values at the end.
  SaveMap save_values;
  int quit_requests = 0;
};

// One stage: wait `delay` ticks, then until `ready` holds (at most `limit`
// ticks), then `settle` ticks more, then give the input.
struct Stage {
  std::string name;
  int delay;
  std::function<bool(Game&)> ready;
  std::function<void()> act;
  int settle = 0;
  int limit = 3000;
};

class Driver {
 public:
  // `after_step`, when given, sees the game after each tick.
  Driver(ReplayRun& run, StagedRecord& record, std::function<void(Game&)> after_step = {})
      : run_(run), record_(record), after_step_(std::move(after_step)) {}

  // One tick, hashed, then seen by `after_step`.
  void step();
  // False when the stage did not come in time.
  bool play(const Stage& s);
  // The stages in order, up to the first that does not come.
  void play_all(std::span<const Stage> stages);
  // `ticks` ticks more, then the script, the save values and the quit
  // requests into the record.
  void finish(int ticks);

  // The tick that input given now comes on.
  int next() const { return run_.ticks() + 1; }
  void add(ReplayEvent e) { run_.add_event(e); }
  void pointer(int tick, ReplayEventKind kind, Vec2 p);
  void press(Vec2 p) { pointer(next(), ReplayEventKind::PointerPress, p); }
  void release(Vec2 p) { pointer(next(), ReplayEventKind::PointerRelease, p); }
  // A press on the next tick, the release `held` ticks later (at the least
  // one).
  void tap(Vec2 p, int held = 1);
  // A press, `steps` moves a tick apart along the line, the release.
  void drag(Vec2 from, Vec2 to, int steps = 8);
  void key(Key k);
  // The buttons held from the next tick for `held` ticks, then none.
  void pad(std::int32_t buttons, int held);

 private:
  ReplayRun& run_;
  StagedRecord& record_;
  std::function<void(Game&)> after_step_;
};

// The scene is current, with no transition or switch pending.
bool in(Game& g, Scene s);
// The title's main menu is up, its letters in place.
bool title_menu_up(Game& g);
// The gallery grid is up and its BACK answers.
bool grid_up(Game& g);
// The centre of the grid's cell `i` (six a row from the top left).
Vec2 grid_cell(std::int32_t i);
// The tutorial's message box shows its whole text.
bool box_typed(Game& g);
// The same, in that step and sub-step of the tutorial.
bool typed_at(Game& g, std::uint8_t step, std::int32_t sub_step);
// The tutorial's flight runs (is not held) in that step and sub-step.
bool lesson_flying(Game& g, std::uint8_t step, std::int32_t sub_step);
// The tutorial's practice launch: the arrow swings through 40 to 50
// degrees; the power bar is nearly full.
bool arrow_near_45(Game& g);
bool power_near_full(Game& g);

}  // namespace q::determinism
