// The save file as outside input: a headless game built from the file on the
// test kit's package and played through the title, the options, the gallery
// with one of its pages, a run and the title again. Every save file the game
// writes must read back, with the save store's own reader, to what the store
// held (numbers the reader cannot take back as the writer's stand-ins) and
// keep every key read from the input; a file that did not load is moved
// aside unchanged. Any violation aborts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "data/json.hpp"
#include "data/save_store.hpp"
#include "determinism/replay.hpp"
#include "game/scene_switch.hpp"
#include "kit/game_package.hpp"
#include "monkey/monkey.hpp"
#include "render/recording_backend.hpp"

namespace {

using q::SaveMap;
using q::SaveStore;
using q::SaveValue;
using q::determinism::ReplayEvent;
using q::determinism::ReplayEventKind;

const std::filesystem::path& save_path() {
  static const std::filesystem::path path = std::filesystem::path("/fuzz/saves") / q::kSaveFileName;
  return path;
}

// A number as the writer leaves it in the file.
double as_written(double v) {
  if (std::isnan(v)) return 0.0;
  if (std::isinf(v)) return v > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
  return v;
}

bool same_as_written(const SaveValue& held, const SaveValue& read) {
  if (held.kind != read.kind) return false;
  switch (held.kind) {
    case SaveValue::Kind::Number:
      return as_written(held.number) == read.number;
    case SaveValue::Kind::Bool:
      return held.boolean == read.boolean;
    case SaveValue::Kind::String:
      return held.string == read.string;
  }
  return false;
}

// The first key of `held` missing from `read` or of another value there, and
// the first key of `read` that `held` lacks.
std::string map_fault(const SaveMap& held, const SaveMap& read) {
  for (const auto& [key, value] : held) {
    const auto it = read.find(key);
    if (it == read.end()) return "lost " + q::write_json_string(key);
    if (!same_as_written(value, it->second)) return "changed " + q::write_json_string(key);
  }
  for (const auto& [key, value] : read) {
    if (!held.contains(key)) return "gained " + q::write_json_string(key);
  }
  return "";
}

// Every key the input's store held is still there.
std::string keys_fault(const SaveMap& input, const SaveMap& read) {
  for (const auto& [key, value] : input) {
    if (!read.contains(key)) return "dropped the input's key " + q::write_json_string(key);
  }
  return "";
}

// Why a written save text is wrong, or empty. Without `live` (while the game
// is being built) only the input's keys are checked.
std::string text_fault(const SaveStore* live, const SaveStore& input, std::string_view text) {
  q::monkey::CheckingFiles one;
  one.put(save_path(), std::string(text));
  const SaveStore read = q::load_save_store(one, save_path());
  if (read.move_aside_pending) return "does not load";
  for (const std::string& what :
       {keys_fault(input.values, read.values), keys_fault(input.asset_values, read.asset_values),
        live ? map_fault(live->values, read.values) : std::string(),
        live ? map_fault(live->asset_values, read.asset_values) : std::string()}) {
    if (!what.empty()) return what;
  }
  return "";
}

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "save_fuzz: %s\n", what.c_str());
  std::abort();
}

// Plays the game with keys and scene requests, checking the save file's
// writes after every step.
class Player {
 public:
  Player(q::determinism::ReplayRun& run, const q::monkey::CheckingFiles& files) : run_(run), files_(files) {}

  void step() {
    run_.tick();
    ++ticks_;
    if (!files_.failure.empty()) fail("step " + std::to_string(ticks_) + ": " + files_.failure);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  // Steps until the game shows the screen, at most `limit` of them.
  bool reach(q::monkey::MonkeyScene scene, int limit) {
    for (int i = 0; i < limit && q::monkey::monkey_scene(run_.game()) != scene; ++i) step();
    return q::monkey::monkey_scene(run_.game()) == scene;
  }
  // Each key pressed for two steps and released for two.
  void keys(std::initializer_list<q::Key> keys) {
    for (const q::Key key : keys) {
      ReplayEvent e;
      e.kind = ReplayEventKind::KeyDown;
      e.key = key;
      run_.deliver(e);
      steps(2);
      e.kind = ReplayEventKind::KeyUp;
      run_.deliver(e);
      steps(2);
    }
  }
  void request(q::SceneTarget target) {
    ReplayEvent e;
    e.kind = ReplayEventKind::Request;
    e.request = q::cut_request(target);
    run_.deliver(e);
    step();
  }

 private:
  q::determinism::ReplayRun& run_;
  const q::monkey::CheckingFiles& files_;
  int ticks_ = 0;
};

// The title, a run, the options, the gallery and one of its pages, each with
// input that reads and writes its settings.
void play(Player& p, q::Game& game) {
  using q::Key;
  using Screen = q::monkey::MonkeyScene;
  // The title: once its menu is there, the display setting toggled twice,
  // the sound switch at the menu's foot, then START.
  if (!p.reach(Screen::Title, 10)) fail("the title never showed");
  for (int i = 0; i < 200 && game.menu_list.empty(); ++i) p.step();
  p.steps(10);
  p.keys({Key::F11, Key::F11, Key::Down, Key::Down, Key::Down, Key::Down, Key::Enter, Key::Up, Key::Up, Key::Up,
          Key::Enter});
  // A run (with its tutorial when the file says it is the first game): the
  // launch meter's tap and the pause.
  if (!p.reach(Screen::Run, 60) && !p.reach(Screen::Tutorial, 1)) p.request(q::SceneTarget{q::Scene::Run});
  p.steps(30);
  p.keys({Key::Space, Key::Escape});
  // The options, from 0.5 s after their build: the sliders, the
  // speedometer and the skins.
  p.request(q::SceneTarget{q::Scene::Options});
  p.steps(32);
  p.keys({Key::Down, Key::Right, Key::Right, Key::Down, Key::Left, Key::Down, Key::Enter, Key::Down, Key::Right,
          Key::Enter, Key::Down, Key::Enter});
  // The gallery: a page opens from the grid when its picture was earned,
  // otherwise by request; its back action stores the position.
  p.request(q::SceneTarget{q::Scene::Gallery});
  p.steps(32);
  p.keys({Key::Down, Key::Right, Key::Enter});
  if (!p.reach(Screen::GalleryPage, 20) && !game.gallery_table.empty()) {
    p.request(q::SceneTarget{q::Scene::GalleryPage, false, game.gallery_table.front().id});
  }
  p.steps(32);
  p.keys({Key::Escape});
  p.reach(Screen::Gallery, 60);
}

// The kit's package, built once per process.
const std::vector<std::uint8_t>& package() {
  static const std::vector<std::uint8_t> bytes = q::kit::game_package();
  return bytes;
}

}  // namespace

// Builds the package before the first input, whose time limit it would
// otherwise count against.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  (void)package();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const q::monkey::QuietSurroundings quiet;

  const std::string input(reinterpret_cast<const char*>(data), size);
  q::monkey::CheckingFiles files;
  files.put(save_path(), input);
  const SaveStore loaded = q::load_save_store(files, save_path());
  const SaveStore* live = nullptr;
  files.check = [&](std::string_view text) { return text_fault(live, loaded, text); };

  q::determinism::ReplaySetup setup;
  setup.package = package();
  setup.save_store = loaded;
  // Nothing of the drawing is kept: textures keep their size but no pixels.
  setup.backend = [] {
    auto backend = std::make_unique<q::RecordingBackend>();
    backend->keep_pixels = false;
    backend->keep_vertices = false;
    backend->keep_log = false;
    return backend;
  };
  q::determinism::ReplayRun run(std::move(setup));
  q::Game& game = run.game();
  live = &game.save_store;
  // What the game wrote while it was built must be what its store holds now.
  if (files.writes > 0) {
    if (const std::string what = text_fault(live, loaded, *files.text_of(save_path())); !what.empty()) {
      fail("after the start: " + what);
    }
  }
  Player player(run, files);
  play(player, game);
  if (files.writes == 0) fail("the game never wrote its save file");
  const std::string what = text_fault(live, loaded, *files.text_of(save_path()));
  if (!what.empty()) fail("at the end: " + what);
  // A file that did not load is kept beside the new one as it was.
  const auto aside = files.text_of(std::filesystem::path(save_path()) += ".bad");
  if (loaded.move_aside_pending != aside.has_value()) fail("a file that did not load was not moved aside");
  if (aside && *aside != input) fail("the file moved aside is not the one read");
  return 0;
}
