#pragma once
// The monkey: seeded random pointer, key and pad events fed to the headless
// Game through the replay harness, one tick of 1/60 s at a time, with checks
// after every step. Every event goes to a text log as it is delivered, so a
// run that fails (or dies) can be replayed from the log alone.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_services.hpp"
#include "determinism/replay.hpp"
#include "game/play/state.hpp"
#include "kit/temp_folder.hpp"

namespace q::monkey {

// The screens the monkey must reach; a run's pause and result count apart,
// and so does a run with its tutorial.
enum class MonkeyScene : std::uint8_t { Title, Tutorial, Run, Pause, Result, Options, Gallery, GalleryPage };
inline constexpr std::array<MonkeyScene, 8> kAllScenes{
    MonkeyScene::Title,  MonkeyScene::Tutorial, MonkeyScene::Run,     MonkeyScene::Pause,
    MonkeyScene::Result, MonkeyScene::Options,  MonkeyScene::Gallery, MonkeyScene::GalleryPage};
std::string_view scene_name(MonkeyScene scene);

// The monkey's screen for the game's state; none between scenes.
std::optional<MonkeyScene> monkey_scene(Game& game);

struct MonkeyOptions {
  std::uint64_t seed = 1;
  int ticks = 20000;
  // Where the event log goes; it is written as the run goes.
  std::filesystem::path log_path;
  // Replays this log's events instead of drawing new ones.
  std::optional<std::filesystem::path> replay_from;
  // Writes the state hash of every tick there (format_hash_line), to find
  // where two replays of one log part.
  std::optional<std::filesystem::path> hashes_to;
};

// What the game holds on the title, 90 ticks after an entry.
struct TitleHoldings {
  std::size_t live_nodes = 0;
  std::size_t node_slots = 0;
  // Button and armature event callbacks.
  std::size_t callbacks = 0;
};

struct MonkeyReport {
  // The options' seed, or the replayed log's.
  std::uint64_t seed = 0;
  int ticks = 0;
  std::size_t events = 0;
  // Ticks spent on each screen, by kAllScenes' order.
  std::array<int, kAllScenes.size()> ticks_in{};
  // Times each screen was entered.
  std::array<int, kAllScenes.size()> entered{};
  std::size_t save_writes = 0;
  int quit_requests = 0;
  std::vector<TitleHoldings> title_visits;
  // The first broken check, with its tick; empty when all held.
  std::string failure;
  bool log_written = false;
};

// Files in memory. Every save file written goes through the check, and the
// first fault it names is kept with the text.
class CheckingFiles final : public FileServices {
 public:
  CheckingFiles();
  ~CheckingFiles();
  CheckingFiles(const CheckingFiles&) = delete;
  CheckingFiles& operator=(const CheckingFiles&) = delete;

  // Why a written text is wrong; empty when it is right.
  std::function<std::string(std::string_view text)> check;
  mutable std::size_t writes = 0;
  mutable std::string failure;

  void put(const std::filesystem::path& path, std::string text);
  std::optional<std::string> text_of(const std::filesystem::path& path) const;

  std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path& path) const override;
  bool exists(const std::filesystem::path& path) const override;
  bool create_folders(const std::filesystem::path& path) const override;
  bool rename_file(const std::filesystem::path& from, const std::filesystem::path& to) const override;
  bool write_file_replacing(const std::filesystem::path& target, const std::filesystem::path& temp,
                            std::string_view data) const override;

 private:
  mutable std::map<std::filesystem::path, std::string> files_;
};

// HOME in a fresh folder (the gallery saves pictures under it) and no web
// page opened, for the object's lifetime.
class QuietSurroundings {
 public:
  QuietSurroundings();
  ~QuietSurroundings();
  QuietSurroundings(const QuietSurroundings&) = delete;
  QuietSurroundings& operator=(const QuietSurroundings&) = delete;

 private:
  kit::TempFolder home_;
  std::optional<std::string> old_home_;
  std::optional<std::string> old_config_;
};

// Why the text is not the whole save file of the store, read back with the
// store's own reader: "does not load", "differs at <key>" (a key missing,
// extra or of another value) or "differs in its assets at <key>"; empty
// when it is whole.
std::string save_text_fault(const SaveStore& store, std::string_view text);

// Whether the least live nodes (beyond kNodeSlack) or callbacks of the later
// half of the title's visits exceed the least of the earlier half: something
// kept per visit raises the floor, while the title's own animations only
// move its count around it. The first visit (the start-up's) is left out;
// false with fewer than five. The slots are a high-water mark that the
// largest screen sets, and only shown.
inline constexpr std::size_t kNodeSlack = 4;
bool holdings_grow(const std::vector<TitleHoldings>& visits);

// One log line for the event (without the end of line), and back.
std::string format_event(const determinism::ReplayEvent& e);
std::optional<determinism::ReplayEvent> parse_event(std::string_view line);

// A whole log: its seed and ticks line, then the events.
struct MonkeyLog {
  std::uint64_t seed = 0;
  int ticks = 0;
  std::vector<determinism::ReplayEvent> events;
};
std::optional<MonkeyLog> read_log(const std::filesystem::path& path);

// Runs the monkey. The log is written to options.log_path while it runs.
MonkeyReport run_monkey(const MonkeyOptions& options);

}  // namespace q::monkey
