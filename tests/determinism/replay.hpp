#pragma once
// The replay harness: a headless Game on the placeholder package, started
// from a fixed seed and a fixed save file, heard through an output that
// mixes in step with the game, driven by an input script keyed by tick,
// with one hash of the whole game state per tick. The same script
// gives the same hashes in every run.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "determinism/state_hash.hpp"
#include "game/game.hpp"
#include "platform/window.hpp"
#include "render/render_backend.hpp"

namespace q::determinism {

enum class ReplayEventKind : std::uint8_t {
  // The pointer in logical units (origin bottom left, y up).
  PointerPress = 0,
  PointerMove = 1,
  PointerRelease = 2,
  KeyDown = 3,
  KeyUp = 4,
  // Pad 0 holds the raw state (buttons mask, left stick x and y) from this
  // tick on; its edges are what the pad poll acts on.
  Pad = 5,
  // A scene request, as a menu would make it.
  Request = 6,
  // Pad 0 fails to poll from this tick on, until the next Pad event.
  PadGone = 7,
};

struct ReplayEvent {
  // Delivered before the game step of that tick (ticks count from 1).
  int tick = 1;
  ReplayEventKind kind = ReplayEventKind::PointerPress;
  Vec2 point;
  Key key = Key::Space;
  KeyModifiers mods;
  // KeyDown: the key's auto-repeat.
  bool repeat = false;
  // Pointer events: the mouse button (0 is the primary one).
  int button = 0;
  std::array<std::int32_t, 3> pad{};
  SceneRequest request;
};

struct ReplaySetup {
  std::string seed = "12345";
  // The save file's settings and statistics (no file is written).
  SaveMap save_values;
  // A whole save store (its file and the files it goes through), in place of
  // save_values.
  std::optional<SaveStore> save_store;
  std::vector<ReplayEvent> script;
  // The gallery table (the table of achievements); the package's when empty.
  GalleryTable gallery_table;
  // The rendering backend; the recording backend when none is given.
  std::function<std::unique_ptr<RenderBackend>()> backend;
  // The package; the placeholder package when empty.
  std::vector<std::uint8_t> package;
};

class ReplayRun {
 public:
  explicit ReplayRun(ReplaySetup setup);
  ~ReplayRun();
  ReplayRun(const ReplayRun&) = delete;
  ReplayRun& operator=(const ReplayRun&) = delete;

  // One frame: the tick's events, the pad poll, tick_game, and a pending
  // switch carried out as draw does (the recording backend stands in for the
  // screen captures).
  void tick();
  void run_until(int tick);
  // Delivers the event now, as the script does before a tick's game step.
  void deliver(const ReplayEvent& e);
  // Adds an event to the script, delivered when its tick comes (a recorder
  // that decides its input from what it sees); one for a tick already run is
  // never delivered.
  void add_event(const ReplayEvent& e) { setup_.script.push_back(e); }
  const std::vector<ReplayEvent>& script() const { return setup_.script; }
  Game& game() { return *game_; }
  int ticks() const { return ticks_; }
  // How often the game told the shell to quit (the pads' quit chord).
  int quit_requests() const { return quit_requests_; }

 private:
  ReplaySetup setup_;
  // Pad 0 is connected and idle until the script says otherwise.
  std::optional<std::array<std::int32_t, 3>> pad_ = std::array<std::int32_t, 3>{};
  int ticks_ = 0;
  int quit_requests_ = 0;
  std::unique_ptr<Game> game_;
};

// The hash after each of the first `ticks` ticks.
std::vector<StateHash> replay_hashes(const ReplaySetup& setup, int ticks);

// The scene request delivered before the first tick's game step.
ReplayEvent first_tick_request(const SceneRequest& request);

// The number stored under the key; none when it is missing or holds no
// number.
std::optional<double> saved_number(const SaveMap& values, std::string_view key);

// The stages (or milestones) a recorded replay reached, in order, each with
// the tick it was reached.
using ReachedStages = std::vector<std::pair<std::string, int>>;

// The names of the reached stages, in order.
std::vector<std::string> stage_names(const ReachedStages& stages);

// A gallery table of the contents 0 to count - 1, content n with the code
// prefix + n.
GalleryTable numbered_gallery_table(std::int32_t count, std::string_view code_prefix);

// The save values that pin a skin (and skip the first-start migration).
SaveMap pinned_skin(Skin skin);

// A run of the skin requested before the first tick and launched at 45
// degrees with the power 100: the press after 15 steps of the arrow's swing,
// the release at kLaunchTick in the full bar's window.
inline constexpr int kLaunchTick = 139;
ReplaySetup launched_run(Skin skin);

}  // namespace q::determinism
