/*
 * Plays the game with random or replayed input and reports what went wrong. On each tick
 * run_monkey takes events from Monkey::draw or from a log that was read, writes them to the new
 * log, delivers them, advances the game and then looks at the screen and at the save checks. The
 * game's files live in memory in CheckingFiles, which has every written save read back through
 * save_text_fault. format_event and parse_event are two sides of one line format, so a change to
 * one needs the same change in the other.
 */
#include "monkey/monkey.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "game/focus.hpp"
#include "game/play/state.hpp"
#include "kit/temp_folder.hpp"
#include "platform/web_link.hpp"
#include "ui/focus_geometry.hpp"

namespace q::monkey {

using determinism::ReplayEvent;
using determinism::ReplayEventKind;

namespace {

// ---- The save file, checked at every write ----

bool same_value(const SaveValue& a, const SaveValue& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case SaveValue::Kind::Number:
      // NaN is unequal to itself, so without the second test a NaN that was saved and read
      // correctly would count as a difference.
      return a.number == b.number || (std::isnan(a.number) && std::isnan(b.number));
    case SaveValue::Kind::Bool:
      return a.boolean == b.boolean;
    case SaveValue::Kind::String:
      return a.string == b.string;
  }
  return false;
}

// The first key whose value differs between the maps, or none.
std::optional<std::string> first_difference(const SaveMap& written, const SaveMap& read) {
  for (const auto& [key, value] : written) {
    const auto it = read.find(key);
    if (it == read.end()) return key + " (missing)";
    if (!same_value(value, it->second)) return key;
  }
  // Shared keys were compared above; this pass only finds keys that the first map lacks.
  for (const auto& [key, value] : read) {
    if (!written.contains(key)) return key + " (extra)";
  }
  return std::nullopt;
}

// ---- The log's text ----

void append_float(std::string& out, float v) {
  std::array<char, 32> digits{};
  // Without a precision to_chars writes the shortest text that reads back as the same float, so a
  // replay gets exactly the points of the first run.
  const auto r = std::to_chars(digits.data(), digits.data() + digits.size(), v);
  out.append(digits.data(), r.ptr);
}

// Packs the modifiers into one number for the log: shift with alt is 1 + 4 = 5, and mods_of(5)
// gives the same pair back.
int mods_bits(const KeyModifiers& m) {
  return (m.shift ? 1 : 0) | (m.control ? 2 : 0) | (m.alt ? 4 : 0) | (m.logo ? 8 : 0);
}

KeyModifiers mods_of(int bits) {
  // The values go in by position, so they must keep the order shift, control, alt, logo.
  return KeyModifiers{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
}

// The words of a line, split at spaces.
std::vector<std::string_view> words(std::string_view line) {
  // The results are views into the caller's text and last only as long as it stays unchanged.
  std::vector<std::string_view> out;
  while (!line.empty()) {
    const std::size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const std::size_t end = line.find(' ');
    out.push_back(line.substr(0, end));
    if (end == std::string_view::npos) break;
    line.remove_prefix(end);
  }
  return out;
}

template <typename T>
bool parse_number(std::string_view text, T& out) {
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  // The number must fill the whole text: "12" passes, "12x" and an empty word do not.
  return r.ec == std::errc{} && r.ptr == text.data() + text.size();
}

// ---- Drawing events ----

// splitmix64: the monkey's own generator, apart from the game's.
class Dice {
 public:
  // The same seed gives the same sequence, so each extra or missing draw shifts all that follows
  // from the same Dice.
  explicit Dice(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 to n - 1.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  // The top 53 bits times 2^-53 give a value from 0 up to but not including 1, so chance(0) never
  // holds and chance(1) always does.
  bool chance(double p) { return static_cast<double>(next() >> 11) * 0x1.0p-53 < p; }
  // The fraction is rounded to float and can become 1 there, so hi itself can come out.
  float between(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(static_cast<double>(next() >> 11) * 0x1.0p-53);
  }

 private:
  std::uint64_t state_;
};

// random_key draws from this list, and parse_event takes its size as the bound for key numbers in
// a log. That fits only while the listed keys are numbered from 0 without gaps.
constexpr std::array<Key, 11> kKeys{Key::Other, Key::F11, Key::Enter, Key::KeypadEnter, Key::Space, Key::Left,
                                    Key::Right, Key::Up,  Key::Down,  Key::Escape,      Key::P};
// The pad's buttons as the input layer reads them: up, down, left, right,
// start, back, A, B; then two it ignores.
constexpr std::array<std::int32_t, 10> kPadBits{0x0001, 0x0002, 0x0004, 0x0008, 0x0010,
                                                0x0020, 0x1000, 0x2000, 0x0100, 0x4000};

// Makes the input of one tick at a time. What happens now goes into out_; what must follow (moves,
// releases, key repeats, an idle pad) is booked in later_ and sent when draw reaches its tick.
// draw therefore has to be called with rising ticks, and a press it has sent gets its release only
// if the calls go on.
class Monkey {
 public:
  explicit Monkey(std::uint64_t seed) : dice_(seed) {}

  // The events of the tick, drawn with a look at the game.
  // `entered` counts the entries of each screen, `last_entry` holds the tick
  // of each one's last entry (0 for none).
  std::vector<ReplayEvent> draw(Game& game, int tick, const std::optional<MonkeyScene>& scene,
                                const std::array<int, kAllScenes.size()>& entered,
                                const std::array<int, kAllScenes.size()>& last_entry);

 private:
  void press_at(int tick, Vec2 at, int button, int hold);
  void tap_item(Game& game, int tick);
  void key(int tick, Key k, KeyModifiers mods, int hold);
  void pad(int tick, std::int32_t buttons, std::int32_t x, std::int32_t y, int hold);
  void nudge(Game& game, int tick, MonkeyScene scene, MonkeyScene target);
  Vec2 random_point() { return {dice_.between(-80.0f, 650.0f), dice_.between(-80.0f, 400.0f)}; }
  // The centre of a focusable item, or anywhere when there is none.
  Vec2 item_point(Game& game);
  Key random_key() { return kKeys[static_cast<std::size_t>(dice_.below(static_cast<int>(kKeys.size())))]; }
  KeyModifiers random_mods() { return dice_.chance(0.1) ? mods_of(dice_.below(16)) : KeyModifiers{}; }
  void random_pad(int tick, int hold);

  Dice dice_;
  std::vector<ReplayEvent> out_;
  // Events waiting for their tick, by tick.
  std::multimap<int, ReplayEvent> later_;
  // The first tick at which a new press, or new pad input, may start. This keeps one press or pad
  // state from overlapping the next.
  int pointer_free_at_ = 0;
  int pad_free_at_ = 0;
  // No new input before this tick while the screen stays the same.
  int quiet_until_ = 0;
  std::optional<MonkeyScene> quiet_scene_;
};

// Sends a press now and books its moves and release. With tick 100 and hold 5, moves can fall on
// 101 to 104, the release is on 105 and the next press can start at 106. A hold of 0 has no moves
// and books the release for the same tick.
void Monkey::press_at(int tick, Vec2 at, int button, int hold) {
  // A press while another is under way is dropped, not put off.
  if (tick < pointer_free_at_) return;
  ReplayEvent e;
  e.tick = tick;
  e.kind = ReplayEventKind::PointerPress;
  e.point = at;
  e.button = button;
  out_.push_back(e);
  // A drag now and then, ending inside or outside the screen.
  const bool drag = dice_.chance(0.2);
  Vec2 p = at;
  for (int t = 1; t < hold; ++t) {
    // In a drag about half of the ticks bring a move, each up to 40 away from the last point on
    // either axis.
    if (!drag || !dice_.chance(0.5)) continue;
    p = Vec2{p.x + dice_.between(-40.0f, 40.0f), p.y + dice_.between(-40.0f, 40.0f)};
    ReplayEvent m;
    m.tick = tick + t;
    m.kind = ReplayEventKind::PointerMove;
    m.point = p;
    later_.emplace(m.tick, m);
  }
  ReplayEvent up;
  up.tick = tick + hold;
  up.kind = ReplayEventKind::PointerRelease;
  // The release is where the last move ended, or at the press when there was no move.
  up.point = p;
  up.button = button;
  later_.emplace(up.tick, up);
  pointer_free_at_ = tick + hold + 1;
}

Vec2 Monkey::item_point(Game& game) {
  const std::vector<FocusItem> items = focusable_items(game);
  // Dice::below divides by its argument, so an empty list must not get to it.
  if (items.empty()) return random_point();
  const FocusItem& item = items[static_cast<std::size_t>(dice_.below(static_cast<int>(items.size())))];
  return node_center(game.nodes, item.node);
}

void Monkey::tap_item(Game& game, int tick) {
  press_at(tick, item_point(game), 0, 1 + dice_.below(8));
}

void Monkey::random_pad(int tick, int hold) {
  std::int32_t buttons = 0;
  // Mostly a single button; otherwise each button joins with a chance of one in five, so that
  // several, or none, can be down together.
  if (dice_.chance(0.7)) {
    buttons = kPadBits[static_cast<std::size_t>(dice_.below(static_cast<int>(kPadBits.size())))];
  } else {
    for (const std::int32_t bit : kPadBits)
      if (dice_.chance(0.2)) buttons |= bit;
  }
  std::int32_t x = 0;
  std::int32_t y = 0;
  if (dice_.chance(0.3)) {
    // The ends of the signed 16-bit range, the centre, and two neighbouring values on either side
    // of it.
    constexpr std::array<std::int32_t, 7> axis{-32768, -15699, -15698, 0, 15698, 15699, 32767};
    x = axis[static_cast<std::size_t>(dice_.below(static_cast<int>(axis.size())))];
    y = axis[static_cast<std::size_t>(dice_.below(static_cast<int>(axis.size())))];
  }
  pad(tick, buttons, x, y, hold);
}

// Unlike presses and pad input, keys have no busy time: several can be held at once, and the same
// key can go down again before its release.
void Monkey::key(int tick, Key k, KeyModifiers mods, int hold) {
  ReplayEvent e;
  e.tick = tick;
  e.kind = ReplayEventKind::KeyDown;
  e.key = k;
  e.mods = mods;
  out_.push_back(e);
  // Held keys repeat now and then.
  if (hold > 30 && dice_.chance(0.5)) {
    ReplayEvent r = e;
    r.tick = tick + 30;
    r.repeat = true;
    later_.emplace(r.tick, r);
  }
  ReplayEvent up = e;
  up.tick = tick + hold;
  up.kind = ReplayEventKind::KeyUp;
  later_.emplace(up.tick, up);
}

// A pad event carries the whole state, buttons and both axes, so letting go is a second event with
// the default state. With tick 50 and hold 1 that one goes out at 51, and new pad input is taken
// from 52.
void Monkey::pad(int tick, std::int32_t buttons, std::int32_t x, std::int32_t y, int hold) {
  if (tick < pad_free_at_) return;
  ReplayEvent e;
  e.tick = tick;
  e.kind = ReplayEventKind::Pad;
  e.pad = {buttons, x, y};
  out_.push_back(e);
  ReplayEvent idle;
  idle.tick = tick + hold;
  idle.kind = ReplayEventKind::Pad;
  later_.emplace(idle.tick, idle);
  pad_free_at_ = tick + hold + 1;
}

// Real input toward the target screen: a run is paused,
// resumed or launched and then left alone, a gallery's pictures are tapped,
// the title's buttons and the menus' items are tapped at random, and the
// other screens are left with the back key.
void Monkey::nudge(Game& game, int tick, MonkeyScene scene, MonkeyScene target) {
  // The targets that lie within a run. For these a paused game is resumed; for the others a run is
  // paused first and then left through an item of the pause menu.
  const bool in_a_run = target == MonkeyScene::Tutorial || target == MonkeyScene::Run || target == MonkeyScene::Pause ||
                        target == MonkeyScene::Result;
  switch (scene) {
    case MonkeyScene::Title:
    case MonkeyScene::Tutorial:
    case MonkeyScene::Result:
      tap_item(game, tick);
      return;
    case MonkeyScene::Run:
      // Escape leads to the pause screen, which is either the target itself or the way out of the
      // run.
      if (target == MonkeyScene::Pause || !in_a_run) {
        key(tick, Key::Escape, {}, 2);
      } else if (play_scene(game).play_state.kind == play::PlayStateKind::Start && tick >= pointer_free_at_) {
        // A launch in the middle of the screen, then no input until the
        // flight has come to rest.
        const Vec2 at{dice_.between(200.0f, 370.0f), dice_.between(100.0f, 220.0f)};
        press_at(tick, at, 0, 10 + dice_.below(40));
        // An upper limit: draw ends the quiet time as soon as the screen changes.
        quiet_until_ = tick + 6000;
      }
      return;
    case MonkeyScene::Pause:
      // The target is never Pause here, since draw nudges only when screen and target differ; a
      // run target therefore means resuming.
      if (in_a_run)
        key(tick, Key::P, {}, 2);
      else
        tap_item(game, tick);
      return;
    case MonkeyScene::Gallery:
      if (target == MonkeyScene::GalleryPage)
        tap_item(game, tick);
      else
        key(tick, Key::Escape, {}, 2);
      return;
    case MonkeyScene::Options:
    case MonkeyScene::GalleryPage:
      key(tick, Key::Escape, {}, 2);
      return;
  }
}

// Due follow-ups come first, then at most one new piece of input: a nudge toward a neglected
// screen or a random choice. On most ticks nothing new is drawn.
std::vector<ReplayEvent> Monkey::draw(Game& game, int tick, const std::optional<MonkeyScene>& scene,
                                      const std::array<int, kAllScenes.size()>& entered,
                                      const std::array<int, kAllScenes.size()>& last_entry) {
  out_.clear();
  // This comes before the quiet test, so the release of a launch still goes out while new input is
  // held back.
  for (auto it = later_.begin(); it != later_.end() && it->first <= tick;) {
    out_.push_back(it->second);
    it = later_.erase(it);
  }
  if (tick < quiet_until_ && scene == quiet_scene_) return out_;
  quiet_until_ = 0;
  // Remembered before nudge can start a quiet time, which then lasts only while this same screen
  // is up.
  quiet_scene_ = scene;
  // The screen entered least (the first of them) is the target; long
  // after its last entry, nudges lead toward it.
  std::size_t target = 0;
  for (std::size_t i = 1; i < entered.size(); ++i) {
    if (entered[i] < entered[target]) target = i;
  }
  // A screen never entered has 0 as its last entry, so nudges toward it can start at tick 1201.
  // With a chance of 0.02 a tick they come about every 50 ticks while the other conditions hold.
  if (scene && *scene != kAllScenes[target] && tick - last_entry[target] > 1200 && dice_.chance(0.02)) {
    nudge(game, tick, *scene, kAllScenes[target]);
    // Nothing can be due in this tick still, as the holds that nudge uses are at least 1.
    return out_;
  }
  // New random input comes on about one tick in 12.
  if (!dice_.chance(0.08)) return out_;
  const int roll = dice_.below(100);
  // The bounds add up: 28 in 100 are item taps, 18 presses anywhere, 24 keys, 18 pad input, 8
  // bursts and the last 4 a lost pad.
  if (roll < 28) {
    tap_item(game, tick);
  } else if (roll < 46) {
    // Anywhere, the other buttons too, short and long presses.
    const int button = dice_.chance(0.85) ? 0 : 1 + dice_.below(2);
    press_at(tick, random_point(), button, 1 + dice_.below(dice_.chance(0.8) ? 12 : 120));
  } else if (roll < 70) {
    key(tick, random_key(), random_mods(), 1 + dice_.below(dice_.chance(0.9) ? 6 : 60));
  } else if (roll < 88) {
    random_pad(tick, 1 + dice_.below(20));
  } else if (roll < 96) {
    // A burst: presses and releases, keys and pad edges within one tick.
    const int n = 2 + dice_.below(4);
    // Two to five actions. Only the first press and the first pad state get through, as each makes
    // its device busy past this tick; keys are not limited. Releases with hold 0 wait in later_
    // and go out after all the presses of the burst.
    for (int i = 0; i < n; ++i) {
      const int what = dice_.below(3);
      if (what == 0) {
        const Vec2 at = dice_.chance(0.5) ? random_point() : item_point(game);
        press_at(tick, at, 0, 0);
      } else if (what == 1) {
        key(tick, random_key(), random_mods(), 0);
      } else {
        // A hold of 1, so the pad goes idle on the next tick and not within the burst.
        random_pad(tick, 1);
      }
    }
  } else if (tick >= pad_free_at_) {
    // The pad goes away and comes back idle a while later.
    ReplayEvent gone;
    gone.tick = tick;
    gone.kind = ReplayEventKind::PadGone;
    out_.push_back(gone);
    const int back = 1 + dice_.below(300);
    ReplayEvent idle;
    idle.tick = tick + back;
    idle.kind = ReplayEventKind::Pad;
    later_.emplace(idle.tick, idle);
    // Keeps other pad input away until the pad is back, so that no button event comes from a pad
    // that is gone.
    pad_free_at_ = tick + back + 1;
  }
  // Releases within the same tick go out with it.
  for (auto it = later_.begin(); it != later_.end() && it->first <= tick;) {
    out_.push_back(it->second);
    it = later_.erase(it);
  }
  return out_;
}

// ---- The log file ----

class LogFile {
 public:
  // An existing file is emptied. If it cannot be opened, write does nothing and open() tells the
  // caller.
  explicit LogFile(const std::filesystem::path& path) : file_(std::fopen(path.c_str(), "w")) {}
  ~LogFile() {
    if (file_) std::fclose(file_);
  }
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;
  bool open() const { return file_ != nullptr; }
  // Written at once, so that the log is whole up to the tick a crash ends.
  void write(const std::string& text) {
    if (!file_) return;
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
  }

 private:
  std::FILE* file_;
};

}  // namespace

CheckingFiles::CheckingFiles() = default;
CheckingFiles::~CheckingFiles() = default;

// Puts a file in place without counting or checking it as a save write.
void CheckingFiles::put(const std::filesystem::path& path, std::string text) {
  files_[path] = std::move(text);
}

std::optional<std::string> CheckingFiles::text_of(const std::filesystem::path& path) const {
  const auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::vector<std::uint8_t>> CheckingFiles::read_file(const std::filesystem::path& path) const {
  const auto it = files_.find(path);
  if (it == files_.end()) return std::nullopt;
  return std::vector<std::uint8_t>(it->second.begin(), it->second.end());
}

bool CheckingFiles::exists(const std::filesystem::path& path) const {
  return files_.contains(path);
}

// Files are kept by their full path in memory, so there are no folders to make.
bool CheckingFiles::create_folders(const std::filesystem::path&) const {
  return true;
}

bool CheckingFiles::rename_file(const std::filesystem::path& from, const std::filesystem::path& to) const {
  const auto it = files_.find(from);
  if (it == files_.end()) return false;
  files_[to] = it->second;
  files_.erase(from);
  return true;
}

// Keeps the text in memory and has it checked on the spot, while the game still holds the values
// it was made from. The temporary path is not used. The game is told that the write succeeded even
// when the check finds a fault; the fault is left in failure for run_monkey to pick up.
bool CheckingFiles::write_file_replacing(const std::filesystem::path& target, const std::filesystem::path&,
                                         std::string_view data) const {
  ++writes;
  files_[target] = std::string(data);
  // Only the first fault is kept, and later writes are no longer checked.
  if (failure.empty() && check) {
    const std::string what = check(data);
    if (!what.empty()) failure = "save write " + std::to_string(writes) + " " + what + ":\n" + std::string(data);
  }
  return true;
}

// Points the process at a temporary home and turns link opening into a no-op. The old values are
// copied to strings because setenv and unsetenv can make the pointers from getenv invalid.
QuietSurroundings::QuietSurroundings() {
  if (const char* h = std::getenv("HOME")) old_home_ = h;
  if (const char* c = std::getenv("XDG_CONFIG_HOME")) old_config_ = c;
  ::setenv("HOME", home_.path().c_str(), 1);
  ::unsetenv("XDG_CONFIG_HOME");
  // Links the game opens under random taps would otherwise start real programs.
  set_url_opener([](std::span<const std::string>) {});
}

QuietSurroundings::~QuietSurroundings() {
  // An unset variable is unset again and not left empty, as programs can treat the two
  // differently.
  const auto restore = [](const char* name, const std::optional<std::string>& value) {
    if (value)
      ::setenv(name, value->c_str(), 1);
    else
      ::unsetenv(name);
  };
  restore("HOME", old_home_);
  restore("XDG_CONFIG_HOME", old_config_);
  reset_url_opener();
}

// Gives an empty string when the text reads back to the store's values, else words that follow
// "save write N". "(missing)" marks a key that the store has and the text lacks, "(extra)" the
// reverse.
std::string save_text_fault(const SaveStore& store, std::string_view text) {
  // The text read back through the save store's own reader.
  class OneFile final : public FileServices {
   public:
    explicit OneFile(std::string_view text) : text_(text) {}
    std::optional<std::vector<std::uint8_t>> read_file(const std::filesystem::path&) const override {
      // The same text whatever path is asked for; all that would change a file is refused.
      return std::vector<std::uint8_t>(text_.begin(), text_.end());
    }
    bool exists(const std::filesystem::path&) const override { return true; }
    bool create_folders(const std::filesystem::path&) const override { return false; }
    bool rename_file(const std::filesystem::path&, const std::filesystem::path&) const override { return false; }
    bool write_file_replacing(const std::filesystem::path&, const std::filesystem::path&,
                              std::string_view) const override {
      return false;
    }

   private:
    std::string_view text_;
  };
  const OneFile file(text);
  const SaveStore read = load_save_store(file, std::filesystem::path(kSaveFileName));
  // The reader wants to set the file aside, so there are no values worth comparing.
  if (read.move_aside_pending) return "does not load";
  if (const auto key = first_difference(store.values, read.values)) return "differs at " + *key;
  if (const auto key = first_difference(store.asset_values, read.asset_values)) {
    return "differs in its assets at " + *key;
  }
  return "";
}

bool holdings_grow(const std::vector<TitleHoldings>& visits) {
  // The first visit is the start-up's title, which holds less.
  if (visits.size() < 5) return false;
  // Splits the visits after the first into two halves: with 9 visits half is 5, so 1 to 4 are
  // compared with 5 to 8.
  const std::size_t half = 1 + (visits.size() - 1) / 2;
  // The least of each half counts, so one visit with a passing excess does not look like growth;
  // even the leanest later visit must hold more.
  const auto least = [&](std::size_t from, std::size_t to) {
    TitleHoldings l = visits[from];
    for (std::size_t i = from; i < to; ++i) {
      l.live_nodes = std::min(l.live_nodes, visits[i].live_nodes);
      l.callbacks = std::min(l.callbacks, visits[i].callbacks);
    }
    return l;
  };
  const TitleHoldings earlier = least(1, half);
  const TitleHoldings later = least(half, visits.size());
  // Nodes may differ by the slack, callbacks by nothing. The slot count is recorded but plays no
  // part here.
  return later.live_nodes > earlier.live_nodes + kNodeSlack || later.callbacks > earlier.callbacks;
}

std::string_view scene_name(MonkeyScene scene) {
  switch (scene) {
    case MonkeyScene::Title:
      return "title";
    case MonkeyScene::Tutorial:
      return "tutorial";
    case MonkeyScene::Run:
      return "run";
    case MonkeyScene::Pause:
      return "pause";
    case MonkeyScene::Result:
      return "result";
    case MonkeyScene::Options:
      return "options";
    case MonkeyScene::Gallery:
      return "gallery";
    case MonkeyScene::GalleryPage:
      return "gallery page";
  }
  return "?";
}

// Splits a run into four screens by its state. None stands for moments that belong to no screen,
// such as the interlude.
std::optional<MonkeyScene> monkey_scene(Game& game) {
  const std::optional<Scene> kind = scene_kind(game);
  if (!kind) return std::nullopt;
  switch (*kind) {
    case Scene::Title:
      return MonkeyScene::Title;
    case Scene::Options:
      return MonkeyScene::Options;
    case Scene::Gallery:
      return MonkeyScene::Gallery;
    case Scene::GalleryPage:
      return MonkeyScene::GalleryPage;
    case Scene::Run:
    case Scene::RunWithTutorial: {
      const play::PlayScene& run = play_scene(game);
      // Tested first, so a tutorial that is paused or shows a result still counts as the tutorial.
      if (run.tutorial) return MonkeyScene::Tutorial;
      if (run.play_state.kind == play::PlayStateKind::Pause) return MonkeyScene::Pause;
      if (run.play_state.kind == play::PlayStateKind::Result) return MonkeyScene::Result;
      return MonkeyScene::Run;
    }
    case Scene::Interlude:
      return std::nullopt;
  }
  return std::nullopt;
}

// One line without its line break: the tick, a letter for the kind, then the values. Button 0
// pressed at (200.5, 96) on tick 120 gives "120 d 0 200.5 96".
std::string format_event(const ReplayEvent& e) {
  std::string out = std::to_string(e.tick);
  const auto point = [&] {
    out += ' ';
    append_float(out, e.point.x);
    out += ' ';
    append_float(out, e.point.y);
  };
  switch (e.kind) {
    case ReplayEventKind::PointerPress:
      out += " d " + std::to_string(e.button);
      point();
      break;
    case ReplayEventKind::PointerMove:
      out += " m";
      point();
      break;
    case ReplayEventKind::PointerRelease:
      out += " u " + std::to_string(e.button);
      point();
      break;
    case ReplayEventKind::KeyDown:
      out += " k " + std::to_string(static_cast<int>(e.key)) + ' ' + std::to_string(mods_bits(e.mods)) + ' ' +
             (e.repeat ? '1' : '0');
      break;
    case ReplayEventKind::KeyUp:
      out += " K " + std::to_string(static_cast<int>(e.key)) + ' ' + std::to_string(mods_bits(e.mods));
      break;
    case ReplayEventKind::Pad:
      out += " p " + std::to_string(e.pad[0]) + ' ' + std::to_string(e.pad[1]) + ' ' + std::to_string(e.pad[2]);
      break;
    case ReplayEventKind::PadGone:
      out += " g";
      break;
    case ReplayEventKind::Request:
      // The monkey makes no requests but through input.
      out += " ?";
      break;
  }
  return out;
}

// "120 k 3 5 0" reads as key number 3 going down at tick 120 with shift and alt, not a repeat.
// Wrong word counts, unknown letters and values out of range give none.
std::optional<ReplayEvent> parse_event(std::string_view line) {
  const std::vector<std::string_view> w = words(line);
  if (w.size() < 2 || w[1].size() != 1) return std::nullopt;
  ReplayEvent e;
  // Ticks start at 1, as the loop in run_monkey does.
  if (!parse_number(w[0], e.tick) || e.tick < 1) return std::nullopt;
  const auto sized = [&](std::size_t n) { return w.size() == n; };
  const auto key_of = [&](std::string_view text) {
    int k = 0;
    if (!parse_number(text, k) || k < 0 || k >= static_cast<int>(kKeys.size())) return false;
    e.key = static_cast<Key>(k);
    return true;
  };
  const auto mods_from = [&](std::string_view text) {
    int m = 0;
    if (!parse_number(text, m) || m < 0 || m > 15) return false;
    e.mods = mods_of(m);
    return true;
  };
  switch (w[1][0]) {
    case 'd':
    case 'u':
      e.kind = w[1][0] == 'd' ? ReplayEventKind::PointerPress : ReplayEventKind::PointerRelease;
      // The word count is tested first, since the words after it are read without a check of their
      // own.
      if (!sized(5) || !parse_number(w[2], e.button) || !parse_number(w[3], e.point.x) ||
          !parse_number(w[4], e.point.y))
        return std::nullopt;
      return e;
    case 'm':
      e.kind = ReplayEventKind::PointerMove;
      if (!sized(4) || !parse_number(w[2], e.point.x) || !parse_number(w[3], e.point.y)) return std::nullopt;
      return e;
    case 'k':
      e.kind = ReplayEventKind::KeyDown;
      if (!sized(5) || !key_of(w[2]) || !mods_from(w[3]) || (w[4] != "0" && w[4] != "1")) return std::nullopt;
      e.repeat = w[4] == "1";
      return e;
    case 'K':
      e.kind = ReplayEventKind::KeyUp;
      if (!sized(4) || !key_of(w[2]) || !mods_from(w[3])) return std::nullopt;
      return e;
    case 'p':
      e.kind = ReplayEventKind::Pad;
      if (!sized(5) || !parse_number(w[2], e.pad[0]) || !parse_number(w[3], e.pad[1]) || !parse_number(w[4], e.pad[2]))
        return std::nullopt;
      return e;
    case 'g':
      e.kind = ReplayEventKind::PadGone;
      if (!sized(2)) return std::nullopt;
      return e;
    default:
      return std::nullopt;
  }
}

// One line that does not parse voids the whole log, because a replay with an event left out would
// be a different run. The order of the lines is kept as it is.
std::optional<MonkeyLog> read_log(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  MonkeyLog log;
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  const std::vector<std::string_view> head = words(line);
  if (head.size() != 4 || head[0] != "seed" || head[2] != "ticks" || !parse_number(head[1], log.seed) ||
      !parse_number(head[3], log.ticks))
    return std::nullopt;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const std::optional<ReplayEvent> e = parse_event(line);
    if (!e) return std::nullopt;
    log.events.push_back(*e);
  }
  return log;
}

MonkeyReport run_monkey(const MonkeyOptions& options) {
  MonkeyReport report;
  std::optional<MonkeyLog> replay;
  std::uint64_t seed = options.seed;
  int ticks = options.ticks;
  if (options.replay_from) {
    // The old log is read in full before the new one is opened and emptied, so both paths may name
    // the same file.
    replay = read_log(*options.replay_from);
    if (!replay) {
      report.failure = "the log " + options.replay_from->string() + " does not read";
      return report;
    }
    // The log's seed and length win over the options: the seed also sets up the game and the
    // earned pictures, so events replayed under another seed would meet another game.
    seed = replay->seed;
    ticks = replay->ticks;
  }
  report.seed = seed;

  LogFile log(options.log_path);
  report.log_written = log.open();
  log.write("seed " + std::to_string(seed) + " ticks " + std::to_string(ticks) + "\n");

  // Declared before the game so that it outlives it; the environment is restored only after the
  // game is gone. The same holds for files, to which the save store keeps a pointer.
  QuietSurroundings quiet;
  CheckingFiles files;
  determinism::ReplaySetup setup;
  setup.seed = std::to_string(seed);
  determinism::ReplayRun run(std::move(setup));
  Game& game = run.game();
  game.save_store.files = &files;
  game.save_store.file_path = std::filesystem::path("/monkey/save") / kSaveFileName;
  files.check = [&game](std::string_view text) { return save_text_fault(game.save_store, text); };
  // About half of the gallery's pictures earned, so that its pages open;
  // the rest are left to be earned in play.
  Dice earned(seed ^ 0x5EEDull);
  for (const GalleryContent& content : game.gallery_table) {
    if (earned.chance(0.5)) unlock_achievement(game.save_store, game.gallery_table, content.id);
  }
  // A request to quit is counted, and the run goes on to its last tick.
  game.host.request_quit = [&report] { ++report.quit_requests; };

  std::optional<LogFile> hash_file;
  if (options.hashes_to) hash_file.emplace(*options.hashes_to);
  Monkey monkey(seed);
  std::size_t next_replayed = 0;
  std::optional<MonkeyScene> last_scene;
  std::array<int, kAllScenes.size()> last_entry{};
  std::string text;
  for (int tick = 1; tick <= ticks; ++tick) {
    const std::optional<MonkeyScene> scene = monkey_scene(game);
    std::vector<ReplayEvent> events;
    if (replay) {
      // The cursor only moves forward, so the events have to be in tick order, as a written log
      // has them.
      while (next_replayed < replay->events.size() && replay->events[next_replayed].tick <= tick) {
        events.push_back(replay->events[next_replayed++]);
      }
    } else {
      events = monkey.draw(game, tick, scene, report.entered, last_entry);
    }
    text.clear();
    for (const ReplayEvent& e : events) {
      text += format_event(e);
      text += '\n';
    }
    // Written before delivery, so that an event that brings the game down is already in the log.
    if (!text.empty()) log.write(text);
    for (const ReplayEvent& e : events) run.deliver(e);
    report.events += events.size();
    run.tick();
    report.ticks = tick;
    if (hash_file)
      hash_file->write(
          determinism::format_hash_line(static_cast<std::uint64_t>(tick), determinism::hash_game_state(game)) + "\n");

    const std::optional<MonkeyScene> now = monkey_scene(game);
    if (now) {
      const auto i = static_cast<std::size_t>(*now);
      ++report.ticks_in[i];
      // Passing through a moment with no screen sets last_scene to none, so coming back to the
      // same screen counts as a new entry.
      if (now != last_scene) {
        last_entry[i] = tick;
        ++report.entered[i];
      }
    }
    // The title settled a while after each entry: what the game holds
    // there must not grow from one visit to the next.
    if (now == MonkeyScene::Title && tick - last_entry[static_cast<std::size_t>(MonkeyScene::Title)] == 90) {
      // The equality makes this happen once per entry: a title entered at tick 300 is measured at
      // 390, and one left before that is not measured.
      report.title_visits.push_back(TitleHoldings{
          live_node_handles(game.nodes).size(), game.nodes.slots.size(),
          game.button_callbacks.tap.size() + game.button_callbacks.press.size() + game.event_callbacks.size()});
    }
    last_scene = now;
    if (!files.failure.empty()) {
      // The run ends at the first fault, with the log complete up to this tick.
      report.failure = "tick " + std::to_string(tick) + ": " + files.failure;
      break;
    }
  }
  report.save_writes = files.writes;
  return report;
}

}  // namespace q::monkey
